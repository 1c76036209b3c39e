/*
 * Drives the environment map with fake factory and camera hooks, then draws it once with real
 * pixels. The hooks write to the fixture's counters through a global pointer, so a call such as
 * EnvMap::Render() can be followed into the map's callback, on to EnvMap::RenderGeometry() and
 * back to the test. The tests cover which cube face is drawn in a frame, the order of the copies,
 * the sphere mesh's display list, calls made without a forest, and the swap of cube map textures
 * for the sphere map. The maps and hooks are process-wide state, so setup installs them and
 * teardown takes them out again.
 */
#include "engine/effects/EnvMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "ForestFixtures.h"
#include "GLTestSupport.h"
#include "RenderStateFixture.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoCubeMapCam.h"
#include "engine/effects/KoDynamicEnvMapWii.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/WiiFrameState.h"
#include "platform/gx/GXState.h"

namespace {

// What the environment map asked of the hooks.
struct Calls {
    int created = 0, cleared = 0, updated = 0, prepared = 0, rendered = 0;
    std::vector<KoRenderTarget*> targets; // current when the environment was drawn
    std::vector<KoCamera*> overrides;     // override camera while drawing
    // Holds whatever camera was last passed to setOverrideCamera. The render hook samples it
    // during the draw, and a test reads it afterwards to see that it went back to null.
    KoCamera* override = nullptr;
};
// The hook lambdas capture nothing, so they find the running test's record through this pointer.
// They use it unchecked, so it must be set for as long as the hooks are installed.
Calls* g_calls = nullptr;

class EnvMapTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        g_calls = &m_calls;
        EnvMapFactoryHooks factory;
        factory.autoCreateObjects = [](KoRenderForest*) { ++g_calls->created; };
        factory.clear = [] { ++g_calls->cleared; };
        factory.update = [] { ++g_calls->updated; };
        factory.prepareForRendering = [](const KoFloatInVec&) { ++g_calls->prepared; };
        factory.render = [] {
            ++g_calls->rendered;
            // The target and the override camera are saved at the moment of drawing because the
            // override is gone by the time Render() returns.
            g_calls->targets.push_back(KoRenderTarget::ms_pCurrentRenderTarget);
            g_calls->overrides.push_back(g_calls->override);
        };
        SetEnvMapFactoryHooks(factory);
        KoCameraHooks cameras;
        cameras.setOverrideCamera = [](KoCamera* camera) { g_calls->override = camera; };
        SetCameraHooks(cameras);
        m_envMap.Init(GX_TF_RGB565, 16, false, GX_TF_RGB565, 8, false);
        // Closes the loop from the map back to the hooks: drawing a face runs this callback, and
        // RenderGeometry() ends in factory.render above, provided an environment forest is set.
        m_envMap.m_pRenderEnvironmentCallbackFunc = [] { EnvMap::RenderGeometry(); };
        // The static EnvMap functions work on the map behind this global, so it has to point at
        // the fixture's own map before a test calls them.
        g_pDynamicEnvMap = &m_envMap;
    }
    void TearDown() override
    {
        host_gx::SetDrawSink(nullptr);
        EnvMap::s_pCurrentEnvMapForest = nullptr;
        EnvMap::s_pAltGeometryResetFunc = nullptr;
        g_pDynamicEnvMap = nullptr;
        // The hooks are replaced before g_calls is cleared, as a late call would otherwise write
        // through a null pointer.
        SetEnvMapFactoryHooks({});
        SetCameraHooks({});
        FrameCounter = 0;
        g_calls = nullptr;
    }

    Calls m_calls;
    KoDynamicEnvMapWii m_envMap;
};

TEST_F(EnvMapTest, OneFacePerFrameChosenByTheFrameNumber)
{
    // Both results fit (frame × faces per frame + index) mod 6: 7 × 1 + 0 leaves 1, and 7 × 2 + 1
    // = 15 leaves 3.
    EXPECT_EQ(KoDynamicEnvMapWii::FaceFor(7, 1, 0), 1u);
    EXPECT_EQ(KoDynamicEnvMapWii::FaceFor(7, 2, 1), 3u);

    KoRenderForest* forest = reinterpret_cast<KoRenderForest*>(&m_calls); // only compared
    EnvMap::CreateGeometry(forest);
    EXPECT_EQ(m_calls.created, 1);
    // Frame 7 with one face per frame selects face 1, which is the render target expected below.
    FrameCounter = 7;
    const uint32_t copies = host_gx::GetStats().texCopies;
    EnvMap::Render(KoVector3(1, 2, 3), nullptr);
    ASSERT_EQ(m_calls.rendered, 1);
    EXPECT_EQ(m_calls.targets[0], m_envMap.m_pCubeMapRenderTarget[1]);
    ASSERT_NE(m_calls.overrides[0], nullptr);
    EXPECT_EQ(m_calls.override, nullptr); // cleared afterwards
    // The face, then the sphere map.
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 2);
    // Only the last copy is recorded, so finding the sphere map's image here proves the fold came
    // after the face was copied out.
    EXPECT_EQ(host_gx::GetStats().lastTexCopy.dest, m_envMap.m_pSphereMapTextureResource->m_pAllocatedImageData.get());

    // An alternate function draws from the next render on.
    static int alternate = 0;
    // This render still uses the factory hook, taking rendered to 2, and only stores the function.
    // The next one runs it, so alternate becomes 1 while rendered stays at 2.
    EnvMap::Render(KoVector3(1, 2, 3), [] { ++alternate; });
    EXPECT_EQ(m_calls.rendered, 2);
    EnvMap::Render(KoVector3(1, 2, 3), nullptr);
    EXPECT_EQ(alternate, 1);
    EXPECT_EQ(m_calls.rendered, 2);
}

TEST_F(EnvMapTest, SphereGeometryFitsItsListAndStopsShortOfTheEquator)
{
    ASSERT_NE(KoDynamicEnvMapWii::ms_SphereGenDL, nullptr);
    EXPECT_LE(KoDynamicEnvMapWii::ms_SphereGenDLSize, KoDynamicEnvMapWii::DisplayListBytes(30));
    std::vector<host_gx::DrawRecord> draws;
    host_gx::SetDrawSink(&draws);
    // The display list holds only draw commands with inline vertices, so the vertex layout must be
    // set up here to match: a float position followed by a float normal.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXCallDisplayList(KoDynamicEnvMapWii::ms_SphereGenDL,
                      static_cast<uint32_t>(KoDynamicEnvMapWii::ms_SphereGenDLSize));
    host_gx::SetDrawSink(nullptr);
    ASSERT_EQ(draws.size(), 14u); // the cap and 13 rings
    EXPECT_EQ(draws[0].primitive, GX_TRIANGLEFAN);
    // 32 is the fan's centre plus 31 rim vertices, where 30 segments need one more vertex to close
    // the circle. A ring's strip has two such rows, 2 × 31 = 62.
    EXPECT_EQ(draws[0].count, 32);
    // Largest angle from the z axis in degrees, taken from the arc cosine of z. The clamp to 1
    // matters because rounding just above it would make acos return NaN.
    float widest = 0.0f;
    for (size_t n = 1; n < draws.size(); ++n) {
        EXPECT_EQ(draws[n].primitive, GX_TRIANGLESTRIP);
        EXPECT_EQ(draws[n].count, 62);
        for (const host_gx::DrawnVertex& v : draws[n].vertices)
            widest = std::fmax(widest, std::acos(std::fmin(1.0f, v.z)) * 57.29578f);
    }
    EXPECT_NEAR(widest, 84.0f, 0.01f);
}

TEST_F(EnvMapTest, FactoryCallsNeedAnEnvironmentForest)
{
    // No forest has been set yet, so these four calls must return without reaching a hook. The
    // same calls get through once CreateGeometry() has stored one.
    EnvMap::DestroyGeometry();
    EnvMap::Update();
    EnvMap::PrepareForRendering(KoFloatInVec(0.02f));
    EnvMap::RenderGeometry();
    EXPECT_EQ(m_calls.cleared + m_calls.updated + m_calls.prepared + m_calls.rendered, 0);

    EnvMap::CreateGeometry(reinterpret_cast<KoRenderForest*>(&m_calls));
    EnvMap::Update();
    EnvMap::PrepareForRendering(KoFloatInVec(0.02f));
    EnvMap::DestroyGeometry();
    EXPECT_EQ(m_calls.updated, 1);
    EXPECT_EQ(m_calls.prepared, 1);
    EXPECT_EQ(m_calls.cleared, 1);
    EXPECT_EQ(EnvMap::GetCurrentEnvMapForrest(), nullptr);
}

// Collects a forest's textures in visiting order.
class TextureList : public ITextureCallBack {
public:
    bool Apply(KoRenderTexture* texture) override
    {
        textures.push_back(texture);
        return true;
    }
    std::vector<KoRenderTexture*> textures;
};

TEST_F(EnvMapTest, OnlyCubeMapTexturesArePointedAtTheSphereMap)
{
    LoadedForest loaded(model::BuildForest(RichForest()));
    ASSERT_NE(loaded.forest, nullptr);
    TextureList list;
    loaded.forest->ForAllTextures(list);
    KoRenderTexture *paint = nullptr, *dots = nullptr, *none = nullptr;
    for (KoRenderTexture* t : list.textures) {
        KoRenderTextureResource* r = t->m_pTextureResource;
        // slot is a reference to one of the three local pointers, chosen by whether the texture
        // has no resource, a resource with an alpha texture, or one without. The next line then
        // keeps the first texture of that kind.
        KoRenderTexture*& slot = r == nullptr ? none : (r->m_texinfo.pHWAlphaTexture ? paint : dots);
        slot = slot == nullptr ? t : slot;
    }
    ASSERT_TRUE(paint != nullptr && dots != nullptr);
    KoRenderTextureResource* paintResource = paint->m_pTextureResource;
    KoRenderTextureResource* dotsResource = dots->m_pTextureResource;
    paintResource->m_texinfo.cubemap = 1;
    // The bit is cleared so that a true OrigTexHadAlphaTex() further down can only come from
    // ReplaceTextures(). It is cleared again before the second visit, where it has to stay clear.
    paint->m_flags &= ~(1u << 16);

    EnvMap::ReplaceTextures(loaded.forest); // no environment: nothing changes
    EXPECT_EQ(paint->m_pTextureResource.get(), paintResource);

    EnvMap::CreateGeometry(loaded.forest);
    EnvMap::ReplaceTextures(loaded.forest);
    KoRenderTextureResource* sphere = m_envMap.m_pSphereMapTextureResource;
    EXPECT_EQ(paint->m_pTextureResource.get(), sphere);
    EXPECT_TRUE(paint->OrigTexHadAlphaTex());
    EXPECT_EQ(dots->m_pTextureResource.get(), dotsResource);
    if (none != nullptr) {
        EXPECT_EQ(none->m_pTextureResource.get(), nullptr);
    }

    // The sphere map is a cube map itself: a second visit leaves it be.
    paint->m_flags &= ~(1u << 16);
    EnvMap::ReplaceTextures(loaded.forest);
    EXPECT_EQ(paint->m_pTextureResource.get(), sphere);
    EXPECT_FALSE(paint->OrigTexHadAlphaTex());
    paint->m_pTextureResource = paintResource; // the forest frees its own
}

} // namespace

// Through the gl back end: a red ceiling over a green floor, rendered into
// all six faces round a level camera and folded, leaves the sphere map red
// at its top and green at its bottom, as a surface facing up reflects the
// ceiling.
class EnvMapPictureTest : public EnvMapTest {
protected:
    static void DrawCeilingAndFloor()
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        // Both quads list their corners in the same order but are seen from opposite sides, the
        // camera being between them, so culling either side would lose the ceiling or the floor.
        GXSetCullMode(GX_CULL_NONE);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        // The count must equal the vertices sent before GXEnd(): two heights times four corners.
        // At y = 50 the colour is pure red, at y = -50 pure green.
        GXBegin(GX_QUADS, GX_VTXFMT1, 8);
        for (const float y : {50.0f, -50.0f}) {
            const uint8_t red = y > 0.0f ? 255 : 0;
            constexpr float kCorners[4][2] = {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}};
            for (const auto& corner : kCorners) {
                GXPosition3f32(corner[0], y, corner[1]);
                GXColor4u8(red, static_cast<uint8_t>(255 - red), 0, 255);
            }
        }
        GXEnd();
    }

    // The sphere map's texel at (x, y): RGB565 in 4×4 tiles, big-endian.
    std::array<int, 3> Texel(uint32_t x, uint32_t y) const
    {
        const uint32_t size = m_envMap.m_SphereTextureMapPixelSize;
        const uint8_t* texels = m_envMap.m_pSphereMapTextureResource->m_pAllocatedImageData.get();
        // Whole tiles first, then the texel within its tile, at two bytes a texel. In a map 8
        // wide, (5, 6) is in tile 1 × 2 + 1 = 3, so it is texel 3 × 16 + 2 × 4 + 1 = 57, at byte
        // 114.
        const uint32_t at = (((y / 4) * (size / 4) + x / 4) * 16 + (y % 4) * 4 + x % 4) * 2;
        const uint32_t v = uint32_t{texels[at]} << 8 | texels[at + 1];
        // Shifting the fields up leaves the low bits zero, so full red reads 248 and full green
        // 252, never 255. The test's limits of 200 and 60 leave room for that and for filtering.
        return {static_cast<int>(v >> 11) << 3, static_cast<int>((v >> 5) & 63) << 2, static_cast<int>(v & 31) << 3};
    }

    // As a member it is constructed before SetUp() runs and destroyed after TearDown(), so it
    // spans the fixture's whole use of GX.
    gl_test::Installed m_gl;
};

TEST_F(EnvMapPictureTest, TheSphereMapShowsWhatIsAboveAtItsTop)
{
    KoCubeMapCam level;
    KoCubeMapCam cube;
    KoVector3 centre(0.0f, 0.0f, 0.0f);
    m_envMap.m_pRenderEnvironmentCallbackFunc = DrawCeilingAndFloor;
    // Starting at face 0 with kNumFaces draws the complete cube in one call, since a fold from a
    // partly drawn cube would not show both colours reliably.
    m_envMap.Render(&level, &cube, &centre, 0, KoDynamicEnvMapWii::kNumFaces);

    const uint32_t size = m_envMap.m_SphereTextureMapPixelSize;
    // The samples lie on the vertical centre line, midway down the upper and lower halves, well
    // away from the horizon where the colours meet and from the rim.
    const std::array<int, 3> top = Texel(size / 2, size / 4);
    const std::array<int, 3> bottom = Texel(size / 2, size * 3 / 4);
    EXPECT_GT(top[0], 200) << "red above";
    EXPECT_LT(top[1], 60);
    EXPECT_GT(bottom[1], 200) << "green below";
    EXPECT_LT(bottom[0], 60);
}
