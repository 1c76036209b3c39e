#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "RenderStateFixture.h"
#include "TexturedMaterialFixture.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoImmediateDraw.h"
#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "engine/effects/KoTrailBackEnd.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/particles/CameraParticleSystemRenderer.h"
#include "engine/state/KoTempAlloc.h"
#include "foundation/ByteOrder.h"
#include "platform/MTX.h"

namespace {

using IP = KoPlatformImmediatePrimitive;

// A reset chip, a fresh frame of temporary memory, the debug primitives'
// buffers and a sink for what is drawn.
class ImmediateDrawTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        KoTempAllocInit(64 * 1024, 64 * 1024);
        KoLightManager::Initialise();
        IP::Initialise();
        Debug_InitDebugPrims(false);
        Debug_SetBatch(0);
        host_gx::SetDrawSink(&m_sink);
    }
    void TearDown() override
    {
        host_gx::SetDrawSink(nullptr);
        Debug_DeleteDebugPrims();
        IP::Cleanup();
    }

    // What was drawn, without the empty draws that align a raw list's
    // vertices.
    const std::vector<host_gx::DrawRecord>& Drawn()
    {
        m_drawn.clear();
        for (const host_gx::DrawRecord& record : m_sink)
            if (record.count != 0)
                m_drawn.push_back(record);
        return m_drawn;
    }

    std::vector<host_gx::DrawRecord> m_sink;
    std::vector<host_gx::DrawRecord> m_drawn;
};

// ---- Immediate primitives

// A budget of 3 reserves 12 + 72 + 32 bytes and plays a 96-byte list of
// triangles in format 1, the vertices big-endian with the colour red first.
TEST_F(ImmediateDrawTest, APrimitiveIsPlayedAsARawList)
{
    TexturedMaterial m;
    void* p = IP::StartPrim(3, SPTYPE_TRIANGLELIST, SPVERTEX_PUC, m.texture, SPBLEND_NONE, SPCULL_NONE);
    ASSERT_NE(p, nullptr);
    auto* list = static_cast<uint8_t*>(p) - 12;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list) % 32, 0u);
    EXPECT_EQ(IP::ms_pDL, list);
    EXPECT_EQ(IP::ms_uDLSize, 96u); // 116 rounded down
    for (int i = 0; i < 3; ++i)
        IP::SetVertexPUC(p, KoVector3(float(i), 2.0f, -3.0f), KoVector2{0.25f * i, 0.5f}, 0x80FF0000u);
    EXPECT_EQ(static_cast<uint8_t*>(p), list + 12 + 72);
    const uint8_t colour[4] = {list[24], list[25], list[26], list[27]};
    EXPECT_EQ(colour[0], 0xFF);
    EXPECT_EQ(colour[1], 0x00);
    EXPECT_EQ(colour[3], 0x80);
    const uint32_t calls = host_gx::GetStats().displayListCalls;
    IP::EndPrim(p);

    EXPECT_EQ(IP::ms_pDL, nullptr);
    EXPECT_EQ(list[9], 0x91);
    EXPECT_EQ(LoadBE16(list + 10), 3);
    EXPECT_EQ(host_gx::GetStats().displayListCalls, calls + 1);
    EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(m_drawn[0].primitive, GX_TRIANGLES);
    EXPECT_EQ(m_drawn[0].format, GX_VTXFMT1);
    ASSERT_EQ(m_drawn[0].count, 3);
    EXPECT_EQ(m_drawn[0].vertices[2].x, 2.0f);
    EXPECT_EQ(m_drawn[0].vertices[2].z, -3.0f);
    EXPECT_EQ(m_drawn[0].vertices[2].colour, 0xFF000080u);
    EXPECT_EQ(m_drawn[0].vertices[2].s, 0.5f);
    EXPECT_EQ(m_drawn[0].vertices[2].matrix, static_cast<uint32_t>(GX_PNMTX0));
}

TEST_F(ImmediateDrawTest, VerticesPastTheBudgetAreDroppedAndTheRestPlayed)
{
    TexturedMaterial m;
    void* p = IP::StartPrim(2, SPTYPE_LINELIST, SPVERTEX_PUC, m.texture, SPBLEND_NONE, SPCULL_NONE);
    ASSERT_NE(p, nullptr);
    void* const start = p;
    for (int i = 0; i < 5; ++i)
        IP::SetVertexPUC(p, KoVector3(float(i), 0, 0), KoVector2{0, 0}, 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<uint8_t*>(p), static_cast<uint8_t*>(start) + 48);
    EXPECT_EQ(IP::ms_uDroppedVertices, 3u);
    TTYCapture tty(tty::kGraphics);
    IP::EndPrim(p);
    EXPECT_NE(tty.Take().find("3 vertices past its budget of 2 dropped"), std::string::npos);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(m_drawn[0].primitive, GX_LINES);
    EXPECT_EQ(m_drawn[0].count, 2);
    EXPECT_EQ(m_drawn[0].vertices[1].x, 1.0f);
}

// What the chip could not be told is refused before anything is reserved;
// an ended primitive's end is only reported.
TEST_F(ImmediateDrawTest, PrimitivesThatCannotBeDrawnAreRefused)
{
    TexturedMaterial m;
    struct Case {
        unsigned int vertices;
        uint32_t contents;
        KoRenderTexture* texture;
    };
    const Case cases[] = {
        {4, SPVERTEX_PUC, nullptr},                              // coordinates without a texture
        {4, SPVERTEX_PUC | SPVERTEX_HAS_TEXCOORD1, m.texture},   // a second coordinate set
        {65536, SPVERTEX_PC, nullptr},                           // more than the 16-bit count
        {3000, SPVERTEX_PUCN, m.texture},                        // more than the frame's memory
    };
    void* const next = KoTempAllocGetMem1Next();
    for (const Case& c : cases) {
        EXPECT_EQ(IP::StartPrim(c.vertices, SPTYPE_TRIANGLESTRIP, static_cast<KoVertexContents>(c.contents),
                                c.texture, SPBLEND_NONE, SPCULL_NONE),
                  nullptr)
            << c.vertices << " " << c.contents;
        EXPECT_EQ(IP::ms_pDL, nullptr);
    }
    EXPECT_EQ(KoTempAllocGetMem1Next(), next);

    TTYCapture tty(tty::kGraphics);
    void* p = nullptr;
    IP::EndPrim(p);
    EXPECT_EQ(tty.Take(), "Immediate primitive ended without one open\n");
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(ImmediateDrawTest, VertexSizesFollowTheContents)
{
    TexturedMaterial m;
    const std::pair<uint32_t, uint32_t> cases[] = {
        {SPVERTEX_PC, 16}, {SPVERTEX_PCN, 28}, {SPVERTEX_PUC, 24}, {SPVERTEX_PUN, 32}, {SPVERTEX_PUCN, 36},
        {SPVERTEX_PC | SPVERTEX_HAS_TANGENT, 16},
    };
    for (const auto& [contents, size] : cases) {
        void* p = IP::StartPrim(1, SPTYPE_POINTLIST, static_cast<KoVertexContents>(contents), m.texture,
                                SPBLEND_NONE, SPCULL_NONE);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(IP::ms_uCurrenVertexSize, size) << contents;
        p = static_cast<uint8_t*>(p) + size;
        IP::EndPrim(p);
        ASSERT_FALSE(Drawn().empty());
        EXPECT_EQ(Drawn().back().count, 1);
    }
    EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
}

// Blended primitives leave the depth buffer alone; culling obeys the
// reversed winding.
TEST_F(ImmediateDrawTest, BlendingAndCullingFollowTheirTables)
{
    struct Case {
        KoPrimBlend blend;
        KoPrimCull cull;
        uint8_t reverse;
        int blendMode;
        bool zUpdate;
        GXCullMode chipCull;
    };
    const Case cases[] = {
        {SPBLEND_NONE, SPCULL_FRONT_FACES, 1, kBlendOpaque, true, GX_CULL_BACK},
        {SPBLEND_ADDATIVE, SPCULL_FRONT_FACES, 0, 2, false, GX_CULL_FRONT},
        {SPBLEND_SUBTRACTIVE, SPCULL_BACK_FACES, 1, 3, false, GX_CULL_FRONT},
        {SPBLEND_ALPHA_BLEND, SPCULL_DONT_CARE, 1, kBlendAlpha, false, GX_CULL_NONE},
        {static_cast<KoPrimBlend>(9), SPCULL_NONE, 0, kBlendOpaque, true, GX_CULL_NONE},
    };
    for (const Case& c : cases) {
        RVL_gReverseCullMode = c.reverse;
        void* p = IP::StartPrim(3, SPTYPE_TRIANGLEFAN, SPVERTEX_PC, nullptr, c.blend, c.cull);
        ASSERT_NE(p, nullptr);
        p = static_cast<uint8_t*>(p) + 48;
        IP::EndPrim(p);
        EXPECT_EQ(RVL_PixelBlendMode, c.blendMode) << c.blend;
        EXPECT_EQ(RVL_ZMode, PackZMode(true, GX_LEQUAL, c.zUpdate)) << c.blend;
        EXPECT_EQ(Chip().z.update, c.zUpdate) << c.blend;
        EXPECT_EQ(Chip().cullMode, c.chipCull) << c.cull;
    }
    RVL_gReverseCullMode = 1;
    // Untextured vertex colours in one stage, unlit.
    EXPECT_EQ(Chip().numTevStages, 1);
    EXPECT_EQ(Chip().numTexGens, 0);
    EXPECT_EQ(Chip().channels[0].materialSource, GX_SRC_VTX);
    EXPECT_FALSE(Chip().channels[0].enable);
}

// A texture with an alpha map takes a second stage for its alpha; one with
// alpha multiplies it in; lit vertices take the light group's ambient.
TEST_F(ImmediateDrawTest, TexturedAndLitPrimitivesSetUpTheirStages)
{
    TexturedMaterial m;
    struct Case {
        uint32_t alphaMapOffset;
        uint8_t alpha;
        uint8_t stages;
        uint8_t stage0AlphaB; // texture alpha in the product, or zero
    };
    const Case cases[] = {{64, 0, 2, GX_CA_ZERO}, {0, 1, 1, GX_CA_TEXA}, {0, 0, 1, GX_CA_ZERO}};
    for (const Case& c : cases) {
        m.resource->m_texinfo.alpha_map_offset = c.alphaMapOffset;
        m.resource->m_texinfo.alpha = c.alpha;
        void* p = IP::StartPrim(1, SPTYPE_POINTLIST, SPVERTEX_PUCN, m.texture, SPBLEND_ALPHA_BLEND, SPCULL_NONE);
        ASSERT_NE(p, nullptr);
        p = static_cast<uint8_t*>(p) + 36;
        IP::EndPrim(p);
        EXPECT_EQ(Chip().numTevStages, c.stages);
        EXPECT_EQ(Chip().tevStages[0].alphaIn.b, c.stage0AlphaB);
        EXPECT_EQ(Chip().numTexGens, 1);
        EXPECT_EQ(Chip().texMaps[GX_TEXMAP0].object, *m.resource->m_texinfo.pHWTexture);
    }
    EXPECT_EQ(Chip().tevStages[1].texSwap, GX_TEV_SWAP1);
    EXPECT_TRUE(Chip().channels[0].enable);
    EXPECT_EQ(Chip().channels[0].diffuse, GX_DF_CLAMP);
}

// Two primitives with the same set-up and something between them: the second
// set-up leaves the chip, the engine's caches and the texture as a full one
// does (made full by an unrelated chip setting just before it), and sends
// nothing when nothing came between.
TEST_F(ImmediateDrawTest, ARepeatedSetUpEndsAsAFullOne)
{
    struct Case {
        const char* name;
        void (*between)(TexturedMaterial&);
        bool sendsNothing;
        void (*before)(TexturedMaterial&) = [](TexturedMaterial&) {};
    };
    const Case cases[] = {
        {"nothing", [](TexturedMaterial&) {}, true},
        {"a stage count", [](TexturedMaterial&) { GXSetNumTevStages(3); }, false},
        {"a channel", [](TexturedMaterial&) { GXSetChanCtrl(GX_ALPHA0, GX_TRUE, GX_SRC_VTX, GX_SRC_VTX, 1, GX_DF_SIGN,
                                                            GX_AF_SPEC); }, false},
        {"blending", [](TexturedMaterial&) { DispEnvSetPixelBlendMode(kBlendOpaque); }, false},
        {"the blend cache", [](TexturedMaterial&) { RVL_PixelBlendMode = kBlendOpaque; }, false},
        {"the alpha map", [](TexturedMaterial& t) { t.resource->m_texinfo.alpha_map_offset = 64; }, false},
        {"the wrap modes", [](TexturedMaterial& t) { t.texture->m_flags ^= 1u << 30; }, false},
        {"the resource's wrap", [](TexturedMaterial& t) { t.resource->m_texinfo.wrap_t = GX_MIRROR; }, false},
        {"the resource's wrap, as before the first", [](TexturedMaterial& t) { t.resource->m_texinfo.wrap_t = GX_MIRROR; },
         false, [](TexturedMaterial& t) { t.resource->m_texinfo.wrap_t = GX_MIRROR; }},
        {"the texture object", [](TexturedMaterial& t) { t.resource->m_texinfo.pHWTexture->lodBias = 1.0f; }, false},
        // What one wheel's trail leaves for the next: its matrices, its depth
        // scale and a depth mode put back through the cache.
        {"matrices, the depth scale and a depth mode",
         [](TexturedMaterial&) {
             RVL_SetZModeCached(true, GX_LEQUAL, true);
             GXSetZScaleOffset(1.0f, -0.0001f);
             RVL_SetZModeCached(true, GX_LEQUAL, false);
             GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX1);
             GXLoadTexMtxImm(g_MTXIdentity, GX_TEXMTX9, GX_MTX3x4);
         },
         true},
        {"a depth mode", [](TexturedMaterial&) { RVL_SetZModeCached(false, GX_ALWAYS, true); }, false},
    };
    struct Outcome {
        host_gx::State chip;
        int blend, zMode;
        uint32_t wrapS, wrapT;
        GXTexObj object;
        bool sentNothing;
    };
    const auto draw = [](TexturedMaterial& t) {
        void* p = IP::StartPrim(4, SPTYPE_TRIANGLESTRIP, SPVERTEX_PUC, t.texture, SPBLEND_ALPHA_BLEND, SPCULL_NONE);
        ASSERT_NE(p, nullptr);
        p = static_cast<uint8_t*>(p) + 4 * IP::kVertexPUCBytes;
        IP::EndPrim(p);
    };
    // One texture for both runs of a case, restored before each, so that the
    // chip's texture addresses agree.
    TexturedMaterial t;
    const WiiTextureInfo info = t.resource->m_texinfo;
    const GXTexObj object = *info.pHWTexture;
    const uint32_t flags = t.texture->m_flags;
    const auto run = [&](const Case& c, bool full) {
        ResetRenderChip(m_fifo, sizeof m_fifo);
        t.resource->m_texinfo = info;
        *info.pHWTexture = object;
        t.texture->m_flags = flags;
        c.before(t);
        draw(t);
        c.between(t);
        if (full)
            GXSetCopyClear(Chip().copyClearColour, Chip().copyClearZ);
        const uint64_t before = GXGetSettingsGeneration();
        draw(t);
        const WiiTextureInfo& now = t.resource->m_texinfo;
        return Outcome{Chip(), RVL_PixelBlendMode, RVL_ZMode, now.wrap_s, now.wrap_t, *now.pHWTexture,
                       GXGetSettingsGeneration() == before};
    };
    for (const Case& c : cases) {
        const Outcome repeated = run(c, false);
        const Outcome full = run(c, true);
        EXPECT_TRUE(repeated.chip == full.chip) << c.name;
        EXPECT_EQ(repeated.blend, full.blend) << c.name;
        EXPECT_EQ(repeated.zMode, full.zMode) << c.name;
        EXPECT_EQ(repeated.wrapS, full.wrapS) << c.name;
        EXPECT_EQ(repeated.wrapT, full.wrapT) << c.name;
        EXPECT_EQ(repeated.object, full.object) << c.name;
        EXPECT_EQ(repeated.sentNothing, c.sendsNothing) << c.name;
        EXPECT_FALSE(full.sentNothing) << c.name;
    }
}

// A display list gets the whole set-up however recently it was sent: the
// list, played after the chip changed, puts it back.
TEST_F(ImmediateDrawTest, ARecordedSetUpIsRecordedWhole)
{
    TexturedMaterial m;
    const auto setUp = [&m] {
        void* p = IP::StartPrim(4, SPTYPE_TRIANGLESTRIP, SPVERTEX_PUC, m.texture, SPBLEND_ALPHA_BLEND, SPCULL_NONE);
        ASSERT_NE(p, nullptr);
        IP::InitPrimHW();
        IP::Cleanup();
    };
    setUp();
    const host_gx::State sent = Chip();
    alignas(32) static uint8_t list[4096];
    GXBeginDisplayList(list, sizeof list);
    setUp();
    GXSetNumTevStages(3);
    setUp();
    const uint32_t bytes = GXEndDisplayList();
    ASSERT_NE(bytes, 0u);
    GXSetNumTevStages(2);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_VTX, GX_SRC_VTX, 1, GX_DF_SIGN, GX_AF_SPEC);
    GXCallDisplayList(list, bytes);
    EXPECT_TRUE(Chip() == sent);
}

// ---- Debug primitives

// A set keeps one vertex free: 4093 + 2 fits in 4096, 4094 + 2 does not; a
// box needs its 24 vertices at once.
TEST_F(ImmediateDrawTest, DebugSetsDropWholeCallsAtTheirCapacity)
{
    const KoVector3 a(0, 0, 0), b(1, 1, 1);
    s3dLines[0].vertsUsed = 4094;
    Debug_DrawLine3D(a, b, 1, 2);
    EXPECT_EQ(s3dLines[0].vertsUsed, 4094u);
    s3dLines[0].vertsUsed = 4093;
    Debug_DrawLine3D(a, b, 1, 2);
    EXPECT_EQ(s3dLines[0].vertsUsed, 4095u);

    s3dLines[0].vertsUsed = 4096 - 20;
    Debug_DrawAabb3D(a, b, 3);
    EXPECT_EQ(s3dLines[0].vertsUsed, 4076u);
    s3dLines[0].vertsUsed = 4096 - 25;
    Debug_DrawAabb3D(a, b, 3);
    EXPECT_EQ(s3dLines[0].vertsUsed, 4095u);

    // Batch 1 has its own, smaller sets; unknown batches change nothing.
    Debug_SetBatch(1);
    Debug_SetBatch(7);
    EXPECT_EQ(g_iCurrentBatch, 1u);
    Debug_DrawTri3D(a, b, a, 4);
    EXPECT_EQ(s3dTris[1].vertsUsed, 3u);
    EXPECT_EQ(s3dLines[1].maxVerts, 1024u);
    Debug_ResetBatchedPrims(0);
    Debug_ResetBatchedPrims(9);
    EXPECT_EQ(s3dLines[0].vertsUsed, 0u);
    EXPECT_EQ(s3dTris[1].vertsUsed, 3u);
    Debug_SetBatch(0);

    // After deleting, every call is dropped until the next init.
    Debug_DeleteDebugPrims();
    Debug_DrawLine3D(a, b, 1, 2);
    EXPECT_EQ(s3dLines[0].vertsUsed, 0u);
}

// The list length is the header, the vertices and the closing bytes rounded
// down to 32: 15 vertices play 256 bytes.
TEST_F(ImmediateDrawTest, RawListsAreCutToWholeBlocks)
{
    auto* list = static_cast<uint8_t*>(KoTempAllocMem1(12 + 240 + 32));
    ASSERT_NE(list, nullptr);
    std::memset(list, 0, 12 + 240);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    EXPECT_EQ(KoPlayRawDisplayList(list, 0x91, 15, list + 12 + 240), 256u);
    EXPECT_EQ(list[9], 0x91);
    EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].count, 15);
}

// Only 3D lines: the common state, the current camera and one list of lines,
// no screen projection. A second flush draws the same again.
TEST_F(ImmediateDrawTest, AFlushPlaysEachNonEmptySetOnce)
{
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    Debug_DrawLine3D(KoVector3(1, 2, 3), KoVector3(4, 5, 6), 0xFF0000FFu, 0x00FF00FFu);
    Debug_DrawAabb3D(KoVector3(0, 0, 0), KoVector3(1, 2, 3), 0xFFFFFFFFu);
    Debug_FlushBatchedPrims();
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(m_drawn[0].primitive, GX_LINES);
    ASSERT_EQ(m_drawn[0].count, 26);
    EXPECT_EQ(m_drawn[0].vertices[1].y, 5.0f);
    EXPECT_EQ(m_drawn[0].vertices[1].colour, 0x00FF00FFu);
    // Edge (0, 1) of the box runs along x; edge (3, 7) is the far corner's.
    EXPECT_EQ(m_drawn[0].vertices[3].x, 1.0f);
    EXPECT_EQ(m_drawn[0].vertices[25].z, 3.0f);
    EXPECT_EQ(m_drawn[0].vertices[25].y, 2.0f);
    EXPECT_NE(s_CurrentProjection, PROJTYPE_ORTHO);
    EXPECT_EQ(RVL_ZMode, PackZMode(true, GX_LEQUAL, false));

    Debug_FlushBatchedPrims();
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(m_drawn[1], m_drawn[0]);
}

TEST_F(ImmediateDrawTest, AFlushOfNothingSendsNothing)
{
    RVL_ZMode = -1;
    const host_gx::State before = Chip();
    const uint32_t calls = host_gx::GetStats().displayListCalls;
    Debug_FlushBatchedPrims();
    EXPECT_EQ(Chip(), before);
    EXPECT_EQ(host_gx::GetStats().displayListCalls, calls);
    EXPECT_TRUE(Drawn().empty());
}

// Screen rectangles go to the 2D triangles, drawn on the screen projection
// without depth test; both batches are played.
TEST_F(ImmediateDrawTest, RectanglesAndSpheresQueueTheirVertices)
{
    Debug_SetBatch(1);
    Debug_DrawRect2D(10, 20, 30, 40, 0x11223344u);
    Debug_SetBatch(0);
    Debug_DrawSphere3d(0, 0, 0, 2, 0xFFFFFFFFu);
    Debug_FlushBatchedPrims();
    ASSERT_EQ(Drawn().size(), 2u);
    const host_gx::DrawRecord& ring = m_drawn[0];
    EXPECT_EQ(ring.primitive, GX_LINES);
    ASSERT_EQ(ring.count, 24);
    for (const host_gx::DrawnVertex& v : ring.vertices) {
        EXPECT_NEAR(v.x * v.x + v.z * v.z, 4.0f, 1e-4f);
        EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    }
    EXPECT_NEAR(ring.vertices[23].x, ring.vertices[0].x, 1e-4f);
    EXPECT_NEAR(ring.vertices[23].z, ring.vertices[0].z, 1e-4f);

    const host_gx::DrawRecord& rect = m_drawn[1];
    EXPECT_EQ(rect.primitive, GX_TRIANGLES);
    ASSERT_EQ(rect.count, 6);
    const float corners[6][2] = {{10, 20}, {40, 20}, {40, 60}, {10, 20}, {40, 60}, {10, 60}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rect.vertices[i].x, corners[i][0]) << i;
        EXPECT_EQ(rect.vertices[i].y, corners[i][1]) << i;
        EXPECT_EQ(rect.vertices[i].colour, 0x11223344u);
    }
    EXPECT_EQ(s_CurrentProjection, PROJTYPE_ORTHO);
    EXPECT_EQ(RVL_ZMode, PackZMode(false, GX_LEQUAL, false));
}

// An oriented box: half-extents about the origin placed by the inner matrix,
// then the outer one.
TEST_F(ImmediateDrawTest, OrientedBoxesTransformTheirCornersTwice)
{
    KoMatrix44 outer, inner;
    outer.SetToIdentity();
    outer.SetRowW(KoVector4(10, 0, 0, 1));
    inner.SetToIdentity();
    inner.SetRowX(KoVector4(2, 0, 0, 0)); // x doubled first
    Debug_DrawOOBB(outer, inner, KoVector4(1, 2, 3, 0), 0xFFu);
    Debug_FlushBatchedPrims();
    ASSERT_EQ(Drawn().size(), 1u);
    ASSERT_EQ(m_drawn[0].count, 24);
    // Pair (0, 1): corners 0 (-x, -y, -z) and 1 (-x, -y, +z).
    EXPECT_EQ(m_drawn[0].vertices[0].x, 8.0f);
    EXPECT_EQ(m_drawn[0].vertices[0].y, -2.0f);
    EXPECT_EQ(m_drawn[0].vertices[0].z, -3.0f);
    EXPECT_EQ(m_drawn[0].vertices[1].z, 3.0f);
}

// ---- Camera particles and trails

struct Snow : CameraParticleSystemBase {};

TEST_F(ImmediateDrawTest, CameraParticlesAreCameraFacingQuads)
{
    TexturedMaterial m;
    auto snow = std::make_unique<Snow>();
    auto* particles = new CameraParticleSystemBase::Particle[3]{{{0, 0, 0}, 0}, {{5, 0, 0}, 0}, {{0, 0, -5}, 0}};
    snow->m_pBuffer = particles;
    snow->m_uNumParticles = 3;
    snow->m_fPartilceSize = 2.0f;
    snow->m_fA = 0.5f;
    auto renderer = std::make_unique<CameraParticleSystemRenderer>();
    renderer->Init(snow.get());
    EXPECT_EQ(renderer->m_Vtx[0].x, -1.0f);
    EXPECT_EQ(renderer->m_Vtx[0].y, 1.0f);
    EXPECT_EQ(renderer->m_Vtx[2].y, -1.0f);
    EXPECT_EQ(renderer->m_colour.a, 127);

    // No texture: nothing is drawn and no state is sent.
    const host_gx::State before = Chip();
    renderer->Render(0.5f);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(Chip(), before);

    snow->m_pTexture = m.texture;
    PSMTXIdentity(g_hwCamera.m_HWViewMatInv);
    renderer->Render(0.5f);
    ASSERT_EQ(Drawn().size(), 1u);
    const host_gx::DrawRecord& quads = m_drawn[0];
    EXPECT_EQ(quads.primitive, GX_QUADS);
    ASSERT_EQ(quads.count, 12);
    const float st[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(quads.vertices[i].s, st[i % 4][0]) << i;
        EXPECT_EQ(quads.vertices[i].t, st[i % 4][1]) << i;
        EXPECT_EQ(quads.vertices[i].matrix, static_cast<uint32_t>(GX_PNMTX1));
    }
    EXPECT_EQ(quads.vertices[4].x, 4.0f); // second particle, corner (-1, 1)
    EXPECT_EQ(quads.vertices[9].z, -5.0f);
    EXPECT_EQ(Chip().material[0].a, 63);
    EXPECT_EQ(Chip().numTevStages, 1);
    EXPECT_EQ(Chip().tevStages[0].alphaIn.b, GX_CA_TEXA);

    m.resource->m_texinfo.alpha_map_offset = 64;
    renderer->Render(1.0f);
    EXPECT_EQ(Chip().numTevStages, 2);
    EXPECT_EQ(Chip().material[0].a, 127);
    delete[] particles;
}

TEST_F(ImmediateDrawTest, SkidMarksLieOnTheRoadWithoutDepthWrites)
{
    SkidMarkBackEnd::BeginPlatformRender();
    EXPECT_FALSE(Chip().z.update);
    EXPECT_EQ(Chip().zOffset, -0.0001f);
    TexturedMaterial m;
    void* strip = SkidMarkBackEnd::BeginTrail(m.material, 4);
    ASSERT_NE(strip, nullptr);
    for (int i = 0; i < 4; ++i)
        IP::SetVertexPUC(strip, KoVector3(float(i), 0, 0), KoVector2{0, 0}, 0xFF808080u);
    SkidMarkBackEnd::EndTrail(strip);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(m_drawn[0].primitive, GX_TRIANGLESTRIP);
    EXPECT_EQ(m_drawn[0].count, 4);
    EXPECT_EQ(Chip().cullMode, GX_CULL_NONE);
    SkidMarkBackEnd::EndPlatformRender();
    EXPECT_TRUE(Chip().z.update);
    EXPECT_EQ(Chip().zOffset, 0.0f);

    // Without a texture the trail cannot be drawn: it is skipped.
    EXPECT_EQ(SkidMarkBackEnd::BeginTrail(nullptr, 4), nullptr);
}

TEST_F(ImmediateDrawTest, TrailsAreAdditiveOnlyForTheAdditiveFill)
{
    TexturedMaterial m;
    const std::pair<uint32_t, int> cases[] = {{4, 2}, {3, kBlendAlpha}, {0, kBlendAlpha}};
    for (const auto& [fill, blend] : cases) {
        m.material->m_uFillType = fill;
        void* trail = TrailShapeBackEnd::BeginTrail(m.material, m.material, 3);
        ASSERT_NE(trail, nullptr);
        for (int i = 0; i < 3; ++i)
            IP::SetVertexPUC(trail, KoVector3(0, float(i), 0), KoVector2{0, 0}, 0xFFFFFFFFu);
        TrailShapeBackEnd::EndTrail(trail);
        EXPECT_EQ(RVL_PixelBlendMode, blend) << fill;
        EXPECT_FALSE(Chip().z.update);
        EXPECT_EQ(Chip().cullMode, GX_CULL_NONE);
    }
    EXPECT_EQ(Drawn().size(), 3u);
    EXPECT_EQ(m_drawn[0].primitive, GX_TRIANGLES);
}

} // namespace
