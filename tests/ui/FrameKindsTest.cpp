// The kinds that draw more than one quad: a message box's frame of nine
// pieces, and the particles of an emitter attached to a particle system;
// and the frame's state after a game callback has drawn.
#include <algorithm>
#include <cmath>

#include "UiRenderTest.h"
#include "UiTestSet.h"
#include "framework/GameTime.h"
#include "ui/objects/CCallbackObject.h"
#include "ui/objects/CParticleSystemObject.h"
#include "ui/objects/UiParticleEmitter.h"
#include "ui/viff/ViffRenderer.h"

namespace {

using Vertex = host_gx::DrawnVertex;

class FrameKindsTest : public UiRenderTest {};

// The strip's corners as drawn: top-left, top-right, bottom-left,
// bottom-right.
struct Piece {
    float left, top, right, bottom;
};
Piece PieceOf(const host_gx::DrawRecord& strip)
{
    const Vertex& tl = strip.vertices[0];
    const Vertex& br = strip.vertices[3];
    return {tl.x, tl.y, br.x, br.y};
}

// A box 160 by 120 tool pixels at (160, 120), its border 10 across and 20
// down: corners and edges of the edge texture round a middle of the fill,
// row by row from the top left, the middle as far as the border leaves.
// A piece named "-" is left out, and a border wider than half the box
// meets the other side's in its middle.
TEST_F(FrameKindsTest, AMessageBoxDrawsItsFrameOfNinePiecesRowByRow)
{
    UiTestSet set(Source("keyset box size 0.25 0.25\nkey a frame 0 pos 0.25 0.25 rgba 255 255 255 200\n"
                         "object b MSGB keys box frame e e e e f e e e e border 10 20\n"
                         "object holed MSGB keys box frame e e e e - e e e e border 10 20\n"
                         "object wide MSGB keys box frame e e e e f e e e e border 100 20\n"
                         "scene s objects b holed wide\n",
                         {Texture("e", 8, 8, 8, 8), Texture("f", 4, 4, 8, 8)}));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    ASSERT_TRUE(g_scene_manager.GetObject(Hash("b"))->Render());
    ASSERT_EQ(m_drawn.size(), 9u);
    const float xs[4] = {160, 170, 310, 320}, ys[4] = {120, 140, 220, 240};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(3 * row + column);
            const Piece p = PieceOf(m_drawn[static_cast<size_t>(3 * row + column)]);
            EXPECT_NEAR(p.left, xs[column], 1e-3f);
            EXPECT_NEAR(p.right, xs[column + 1], 1e-3f);
            EXPECT_NEAR(p.top, ys[row], 1e-3f);
            EXPECT_NEAR(p.bottom, ys[row + 1], 1e-3f);
        }
    // The middle's texture is its used 4 x 4 texels of an 8 x 8 image.
    EXPECT_FLOAT_EQ(m_drawn[4].vertices[3].s, 0.5f);
    EXPECT_FLOAT_EQ(m_drawn[0].vertices[3].s, 1.0f);
    EXPECT_EQ(Chip().material[0], (GXColor{255, 255, 255, 200}));

    m_drawn.clear();
    ASSERT_TRUE(g_scene_manager.GetObject(Hash("holed"))->Render());
    EXPECT_EQ(m_drawn.size(), 8u) << "the middle left out";

    m_drawn.clear();
    ASSERT_TRUE(g_scene_manager.GetObject(Hash("wide"))->Render());
    ASSERT_EQ(m_drawn.size(), 9u);
    EXPECT_NEAR(PieceOf(m_drawn[0]).right, 240.0f, 1e-3f);
    EXPECT_NEAR(PieceOf(m_drawn[4]).left, PieceOf(m_drawn[4]).right, 1e-3f) << "no middle across";
    g_scene_manager.KillScene(Hash("s"));
}

// One particle a step (50 a second at 50 steps a second), each living ten
// steps and fading over its last four, born in the box at (64, 96)-(192,
// 144) with the velocity (1, 2) a step, falling by 0.5 a step, growing from
// 4 to 8 pixels. At most three live, so three are drawn, each a square of
// its size about where it stands.
TEST_F(FrameKindsTest, AnAttachedEmitterBearsParticlesInTheBoxMovesThemAndDrawsThem)
{
    GameTime::ms_fLogicTime = KoFloatInVec(0.02f);
    UiTestSet set(Source("keyset burst size 0.2 0.1 particle\n"
                         "key a frame 0 pos 0.1 0.2 rgba 255 255 255 255 particle 0 50 10 4 4 8 1 0.5 0 1 2 1 2 0 0\n"
                         "keyset flood size 0.2 0.1 particle\n"
                         "key a frame 0 particle 0 4000000000 10 4 4 8 1 0 0 0 0 0 0 0 0\n"
                         "object p PART keys burst texture t max 3\nobject f PART keys flood texture t max 5\n"
                         "scene s objects p f\n",
                         {Texture("t", 8, 8, 8, 8)}));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    auto* p = static_cast<CParticleSystemObject*>(g_scene_manager.GetObject(Hash("p")));
    ASSERT_EQ(p->m_pEmitter, nullptr) << "the runtime attaches none";
    g_scene_manager.UpdateScenes();
    p->m_pEmitter = new UiParticleEmitter(static_cast<uint32_t>(int32_t{p->m_pParticleObjectData->max_particles}));

    g_scene_manager.UpdateScenes();
    const std::vector<UiParticleEmitter::Particle>& live = p->m_pEmitter->Particles();
    ASSERT_EQ(live.size(), 1u);
    const UiParticleEmitter::Particle first = live[0];
    EXPECT_GE(first.x, 64.0f);
    EXPECT_LE(first.x, 192.0f);
    EXPECT_GE(first.y, 96.0f);
    EXPECT_LE(first.y, 144.0f);
    g_scene_manager.UpdateScenes();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_FLOAT_EQ(live[0].x, first.x + 1.0f);
    EXPECT_FLOAT_EQ(live[0].y, first.y + 2.5f) << "its velocity, and gravity's pull";
    for (int step = 0; step < 20; ++step)
        g_scene_manager.UpdateScenes();
    EXPECT_EQ(live.size(), 3u) << "no more than its capacity";

    ASSERT_TRUE(p->Render());
    ASSERT_EQ(m_drawn.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Piece square = PieceOf(m_drawn[i]);
        const float size = 4.0f + 4.0f * static_cast<float>(live[i].age) / 10.0f;
        EXPECT_NEAR(square.right - square.left, size, 1e-3f);
        EXPECT_NEAR((square.left + square.right) / 2, live[i].x, 1e-3f);
        EXPECT_NEAR((square.top + square.bottom) / 2, live[i].y, 1e-3f);
    }
    EXPECT_EQ(live[0].age, 9);

    // A rate beyond any room fills the room at once, the surplus dropped.
    auto* flood = static_cast<CParticleSystemObject*>(g_scene_manager.GetObject(Hash("f")));
    flood->m_pEmitter = new UiParticleEmitter(5);
    g_scene_manager.UpdateScenes();
    g_scene_manager.UpdateScenes();
    EXPECT_EQ(flood->m_pEmitter->Particles().size(), 5u);
    g_scene_manager.KillScene(Hash("s"));
    GameTime::ms_fLogicTime = KoFloatInVec(1.0f / 60.0f);
}

// A game callback that draws its own 3D view (a projection, a camera's
// matrix, depth on) leaves the chip as it likes: the objects drawn after it
// draw in the frame's own pixel projection, with no transform and no depth.
class Drawing3D : public CVornToolCallbackClass {
public:
    Drawing3D() { m_callbackID = Hash("draw3d"); }
    bool RenderObject(uint32_t, const CCallbackObject*, const PosData&) override
    {
        const Mtx44 perspective = {{1.7f, 0, 0, 0}, {0, 1.7f, 0, 0}, {0, 0, -1.0f, -2.0f}, {0, 0, -1.0f, 0}};
        GXSetProjection(perspective, GX_PERSPECTIVE);
        const Mtx moved = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}};
        GXLoadPosMtxImm(moved, GX_PNMTX0);
        RVL_SetZModeCached(true, GX_LEQUAL, true);
        return true;
    }
};

TEST_F(FrameKindsTest, ACallbackThatDrawsIn3DLeavesTheFramesStateForTheObjectsAfterIt)
{
    Drawing3D callback;
    g_scene_manager.m_callbackTree.Insert(&callback);
    UiTestSet set(Source("keyset k size 0.5 0.25 gouraud\nkey a frame 0\nobject c GNRC keys k id draw3d\n"
                         "scene s objects c\n"));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    ViffRenderer::BeginFrame(0, false);
    ASSERT_TRUE(g_scene_manager.GetObject(Hash("c"))->Render());
    EXPECT_EQ(Chip().projection[0], static_cast<float>(GX_ORTHOGRAPHIC));
    EXPECT_FLOAT_EQ(Chip().projection[3], -2.0f / 448.0f);
    for (int w = 0; w < 12; ++w)
        EXPECT_EQ(Chip().matrices[GX_PNMTX0 * 4 + w], w % 5 == 0 ? 1.0f : 0.0f) << w;
    EXPECT_FALSE(Chip().z.compare);
    ViffRenderer::EndFrame();
    g_scene_manager.KillScene(Hash("s"));
    g_scene_manager.m_callbackTree.Remove(&callback);
}

} // namespace
