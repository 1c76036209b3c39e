/*
 * Checks the layer that sets the graphics chip's state, by reading back a chip modelled on the
 * host and the engine's own record of what it last sent. The cached setters compare a request with
 * that record and not with the chip, so several tests write to GX directly, behind the record, to
 * see whether a later call reaches the chip. Others run tables of requests against the state they
 * should leave. The records and switches are globals, so the blend and scissor tests turn off the
 * switches they use.
 */
#include "engine/state/KoHWRenderState.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RenderStateFixture.h"

namespace {

using HWRenderStateTest = RenderStateTest;

TEST_F(HWRenderStateTest, ResetPutsChipAndCachesInTheEngineDefaults)
{
    // Disturb what the reset must restore.
    DispEnvSetPixelBlendMode(1);
    DispEnvSetAlphaTest(2, 0x80, 0, 7, 0);
    RVL_SetZModeCached(false, GX_ALWAYS, false);
    GXSetNumChans(2);
    GXSetFog(GX_FOG_PERSP_LIN, 1.0f, 2.0f, 1.0f, 2.0f, GXColor{1, 2, 3, 4});
    g_hwCamera.m_bFogEnabled = true;

    DispInitRVLHardwareState();

    EXPECT_EQ(RVL_gZCompLocMode, 1);
    EXPECT_EQ(RVL_gCoPlanarMode, 0);
    EXPECT_EQ(RVL_gAlphaCompareMode, 0);
    EXPECT_EQ(RVL_PixelBlendMode, kBlendOpaque);
    // The low bits hold the function, 3 for GX_LEQUAL, and bits 4 and 5 are set because compare
    // and update are both on.
    EXPECT_EQ(RVL_ZMode, 0x33);
    EXPECT_EQ(RVL_gEFBPixfmt, GX_PF_RGB8_Z24);
    EXPECT_EQ(RVL_gEFBZfmt, GX_ZC_LINEAR);

    const host_gx::State& s = Chip();
    EXPECT_EQ(s.pixelFormat, GX_PF_RGB8_Z24);
    EXPECT_EQ(s.blend, (host_gx::Blend{GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR}));
    EXPECT_EQ(s.alphaCompare, (host_gx::AlphaCompare{GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0}));
    EXPECT_EQ(s.z, (host_gx::ZMode{true, GX_LEQUAL, true}));
    EXPECT_FALSE(s.zBeforeTexture);
    EXPECT_TRUE(s.colourUpdate);
    EXPECT_FALSE(s.alphaUpdate);
    EXPECT_EQ(s.numChans, 0);
    EXPECT_EQ(s.material[0], (GXColor{255, 255, 255, 255}));
    EXPECT_EQ(s.numTexGens, 1);
    EXPECT_EQ(s.numTevStages, 1);
    // Stage 3 takes coordinate 3, but GX has eight coordinates, so stage 12 has none to take.
    EXPECT_EQ(s.tevStages[3].coord, GX_TEXCOORD3);
    EXPECT_EQ(s.tevStages[12].coord, GX_TEXCOORD_NULL);
    // Red feeds the three colour channels and green feeds alpha, which suits a texture that keeps
    // intensity and alpha in two channels.
    EXPECT_EQ(s.swapTables[1], (host_gx::SwapTable{GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_GREEN}));
    EXPECT_EQ(s.fog.type, GX_FOG_NONE);
    EXPECT_FALSE(g_hwCamera.m_bFogEnabled);
    EXPECT_FALSE(s.fog.rangeAdjust);
    EXPECT_EQ(s.lineWidth, 6);

    // The sphere-map post matrix takes a normal's x and y from [-1, 1] to
    // [0.025, 0.975], y flipped.
    const float* post = &s.postMatrices[(GX_PTTEXMTX19 - GX_PTTEXMTX0) * 4];
    // For a normal of 1, x gives 0.475 + 0.5 = 0.975 and y gives -0.475 + 0.5 = 0.025.
    EXPECT_FLOAT_EQ(post[0] * 1.0f + post[3], 0.975f);
    EXPECT_FLOAT_EQ(post[5] * 1.0f + post[7], 0.025f);
    EXPECT_FLOAT_EQ(post[11], 1.0f);

    EXPECT_FLOAT_EQ(g_BumpMtx[0][0], -2.0f);
    EXPECT_FLOAT_EQ(g_BumpMtx[2][2], -2.0f);
    EXPECT_FLOAT_EQ(g_MTXIdentity[1][1], 1.0f);
    EXPECT_FLOAT_EQ(g_MTXIdentity[0][3], 0.0f);
}

TEST_F(HWRenderStateTest, AntiAliasedModeTakesTheSixteenBitFormat)
{
    // The mode is set before the reset because the reset chooses the pixel format from it. GX can
    // antialias in one format, 16-bit colour with 16-bit depth.
    GXRenderModeObj mode = WiiRenderMode::ms_Info;
    mode.aa = 1;
    WiiRenderMode::SetWiiRenderMode(mode);
    DispInitRVLHardwareState();
    EXPECT_EQ(RVL_gEFBPixfmt, GX_PF_RGB565_Z16);
    EXPECT_EQ(Chip().pixelFormat, GX_PF_RGB565_Z16);
}

TEST_F(HWRenderStateTest, BlendModesSendTheirFactorsAndRecordTheMode)
{
    struct Case {
        int mode;
        GXBlendMode type;
        GXBlendFactor source, destination;
        int recorded;
    };
    // Modes 8, 42 and -1 get the factors of mode 0 and are also recorded as 0, so the record may
    // differ from the number passed in. Mode 7 turns blending off.
    const Case cases[] = {
        {0, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 0},
        {1, GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, 1},
        {2, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, 2},
        {3, GX_BM_SUBTRACT, GX_BL_SRCALPHA, GX_BL_ONE, 3},
        {4, GX_BM_BLEND, GX_BL_INVSRCALPHA, GX_BL_SRCALPHA, 4},
        {5, GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, 5},
        {6, GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_DSTALPHA, 6},
        {7, GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, 7},
        {8, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 0},
        {9, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ZERO, 9},
        {10, GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, 10},
        {42, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 0},
        {-1, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 0},
    };
    for (const Case& c : cases) {
        // Starts from a different mode, so the expected state cannot be left over from before. The
        // opaque mode itself starts from mode 1.
        DispEnvSetPixelBlendMode(kBlendOpaque == c.mode ? 1 : kBlendOpaque);
        DispEnvSetPixelBlendMode(c.mode);
        EXPECT_EQ(Chip().blend, (host_gx::Blend{static_cast<uint8_t>(c.type), static_cast<uint8_t>(c.source),
                                                static_cast<uint8_t>(c.destination), GX_LO_CLEAR}))
            << c.mode;
        EXPECT_EQ(RVL_PixelBlendMode, c.recorded) << c.mode;
    }
}

TEST_F(HWRenderStateTest, DisabledBlendChangesSendAndRecordNothing)
{
    const host_gx::Blend before = Chip().blend;
    // The switch holds back the direct and the cached call alike, and the record with them, so
    // record and chip still agree once it is cleared.
    RVL_gDisableBlendChanges = true;
    DispEnvSetPixelBlendMode(1);
    RVL_SetPixelBlendModeCached(1);
    RVL_gDisableBlendChanges = false;
    EXPECT_EQ(Chip().blend, before);
    EXPECT_EQ(RVL_PixelBlendMode, kBlendOpaque);
}

TEST_F(HWRenderStateTest, AlphaTestMapsTheEngineComparisonsAndKeepsLowReferenceBytes)
{
    // Engine comparison 2 becomes GX_LEQUAL and 6 becomes GX_GREATER. The reference 0x180 keeps
    // its low byte, 0x80. The record holds the engine's number for the first comparison, not the
    // GX value.
    DispEnvSetAlphaTest(2, 0x180, 0, 6, 5);
    EXPECT_EQ(Chip().alphaCompare, (host_gx::AlphaCompare{GX_LEQUAL, 0x80, GX_AOP_AND, GX_GREATER, 5}));
    EXPECT_EQ(RVL_gAlphaCompareMode, 2);
}

// The fall-back test is sent only when another test is on, and moves the Z
// compare after texturing once.
TEST_F(HWRenderStateTest, ReleasingTheAlphaTestGoesThroughTheCache)
{
    RVL_SetPunchThroughAlphaTest();
    EXPECT_EQ(Chip().alphaCompare, (host_gx::AlphaCompare{GX_GEQUAL, 128, GX_AOP_AND, GX_ALWAYS, 0}));
    EXPECT_EQ(RVL_gAlphaCompareMode, 1);
    // The test throws pixels away by their texture's alpha, so depth has to be compared after
    // texturing, or a discarded pixel would still write its depth.
    EXPECT_EQ(RVL_gZCompLocMode, 0);

    // The fall-back passes an alpha of 1 or more, so fully clear pixels still draw nothing, and it
    // is recorded as mode 0.
    RVL_ReleaseAlphaTest();
    EXPECT_EQ(Chip().alphaCompare, (host_gx::AlphaCompare{GX_GEQUAL, 1, GX_AOP_AND, GX_ALWAYS, 0}));
    EXPECT_EQ(RVL_gAlphaCompareMode, 0);

    // The record already says 0, so the second release sends nothing and the chip keeps this
    // GX_NEVER.
    GXSetAlphaCompare(GX_NEVER, 0, GX_AOP_AND, GX_NEVER, 0); // behind the cache
    RVL_ReleaseAlphaTest();
    EXPECT_EQ(Chip().alphaCompare.comp0, GX_NEVER);
}

TEST_F(HWRenderStateTest, ZModeIsSentOnlyWhenTheCacheDiffers)
{
    GXSetZMode(GX_FALSE, GX_NEVER, GX_FALSE); // behind the cache, which still says 0x33
    // The request equals the record, so nothing is sent although the chip holds something else.
    RVL_SetZModeCached(true, GX_LEQUAL, true);
    EXPECT_EQ(Chip().z.function, GX_NEVER);

    // -1 makes the record differ from 0x33, which forces the next call through to the chip.
    RVL_SetPackedZModeCached(-1);
    RVL_SetPackedZModeCached(0x33);
    EXPECT_EQ(Chip().z, (host_gx::ZMode{true, GX_LEQUAL, true}));
    // 7 is GX_ALWAYS with the compare and update bits clear.
    RVL_SetPackedZModeCached(7);
    EXPECT_EQ(Chip().z, (host_gx::ZMode{false, GX_ALWAYS, false}));
    EXPECT_EQ(RVL_ZMode, 7);
}

TEST_F(HWRenderStateTest, DefaultVertexFormatsFillFormatsOneAndTwo)
{
    // Taken before the call, to show that format 0 is left as it was.
    const host_gx::AttrFormat before = Chip().vtxFormats[GX_VTXFMT0][GX_VA_NRM];
    Wii_SetupDefaultVertexFormats();
    const auto& f = Chip().vtxFormats;
    EXPECT_EQ(f[GX_VTXFMT1][GX_VA_TEX7], (host_gx::AttrFormat{GX_TEX_ST, GX_F32, 0}));
    // Nine fraction bits make 512 stand for 1.0, so a 16-bit coordinate reaches about 64 repeats
    // either way.
    EXPECT_EQ(f[GX_VTXFMT2][GX_VA_TEX7], (host_gx::AttrFormat{GX_TEX_ST, GX_S16, 9}));
    // Six fraction bits make 64 stand for 1.0, which leaves room in a signed byte for the parts of
    // a unit normal.
    EXPECT_EQ(f[GX_VTXFMT2][GX_VA_NRM], (host_gx::AttrFormat{GX_NRM_XYZ, GX_S8, 6}));
    EXPECT_EQ(f[GX_VTXFMT2][GX_VA_POS], (host_gx::AttrFormat{GX_POS_XYZ, GX_F32, 0}));
    EXPECT_EQ(f[GX_VTXFMT1][GX_VA_CLR1], (host_gx::AttrFormat{GX_CLR_RGBA, GX_RGBA8, 0}));
    EXPECT_EQ(f[GX_VTXFMT0][GX_VA_NRM], before);
}

// A request against an optional master area, with the rectangle the chip should get and the return
// value, which is false when no area is left.
struct ScissorCase {
    const char* name;
    bool master;
    // x, y, width, height, x offset, y offset, flip base (which the y offset
    // moves by twice its value)
    int32_t masterArgs[7];
    uint32_t request[4];
    bool ignoreOffsets;
    host_gx::Rect expected;
    bool kept;
};

TEST_F(HWRenderStateTest, ScissorStaysInsideTheMasterArea)
{
    // Offsets 10 and 20 move (100, 40) to (110, 60). Ignored, the request starts above the
    // master's top at 50, so 10 lines go and 40 of its 50 remain. A flip base of 448 measures y
    // from the bottom: 448 - 20 - 40 = 388. With a y offset of 8, the base 432 becomes 448 and y
    // becomes 28, which gives 380. The large negative bases leave y unflipped. A request outside
    // the master becomes an empty rectangle at (639, 527), the last pixel of the 640 by 528 frame
    // buffer.
    const ScissorCase cases[] = {
        {"no master, empty", false, {}, {10, 10, 0, 50}, false, {10, 10, 0, 50}, false},
        {"no master", false, {}, {1, 2, 3, 4}, false, {1, 2, 3, 4}, true},
        {"offsets", true, {100, 50, 200, 100, 10, 20, -4200}, {100, 40, 50, 50}, false, {110, 60, 50, 50}, true},
        {"offsets ignored", true, {100, 50, 200, 100, 10, 20, -4200}, {100, 40, 50, 50}, true, {100, 50, 50, 40}, true},
        {"flipped", true, {0, 0, 640, 448, 0, 0, 448}, {10, 20, 30, 40}, false, {10, 388, 30, 40}, true},
        {"flipped, offset", true, {0, 0, 640, 448, 0, 8, 432}, {10, 20, 30, 40}, false, {10, 380, 30, 40}, true},
        {"clamped", true, {0, 0, 640, 448, 0, 0, -4096}, {600, 400, 100, 100}, false, {600, 400, 40, 48}, true},
        {"outside", true, {100, 50, 200, 100, 0, 0, -4096}, {0, 0, 50, 50}, false, {639, 527, 0, 0}, false},
    };
    for (const ScissorCase& c : cases) {
        // Setting a master area turns this on, so it is cleared first for the cases without one.
        RVL_gMasterScissorActive = false;
        if (c.master) {
            const int32_t* m = c.masterArgs;
            RVL_SetMasterScissor(m[0], m[1], m[2], m[3], m[4], m[5], m[6]);
        }
        const uint32_t* r = c.request;
        EXPECT_EQ(RVL_GXSetScissor(r[0], r[1], r[2], r[3], c.ignoreOffsets), c.kept) << c.name;
        EXPECT_EQ(Chip().scissor, c.expected) << c.name;
    }
    RVL_gMasterScissorActive = false;
}

TEST_F(HWRenderStateTest, DirectProjectionIsSentOnceInPixelsOfTheDrawableFrame)
{
    DispSetDirectProjection();
    EXPECT_EQ(s_CurrentProjection, PROJTYPE_ORTHO);
    float p[7];
    // Seven floats come back: the type, then a scale and an offset for x, y and z.
    GXGetProjectionv(p);
    EXPECT_EQ(p[0], static_cast<float>(GX_ORTHOGRAPHIC));
    // Pixel (640, 448) lands on the clip-space corner (1, -1).
    EXPECT_FLOAT_EQ(p[1] * 640.0f + p[2], 1.0f);
    EXPECT_FLOAT_EQ(p[3] * 448.0f + p[4], -1.0f);
    EXPECT_EQ(Chip().currentPosMatrix, GX_PNMTX0);
    EXPECT_FLOAT_EQ(MatrixRow(GX_PNMTX0, 2)[2], 1.0f);

    const float other[7] = {static_cast<float>(GX_ORTHOGRAPHIC), 1, 0, 1, 0, 1, 0};
    // The next call finds s_CurrentProjection already orthographic and sends nothing, so this
    // scale of 1 stays on the chip. Code that sets a projection directly therefore has to change
    // that record too.
    GXSetProjectionv(other); // behind the cache
    DispSetDirectProjection();
    GXGetProjectionv(p);
    EXPECT_EQ(p[1], 1.0f);
}

TEST_F(HWRenderStateTest, SavedViewportComesBackWithItsDepths)
{
    // Values that differ from those the reset sets, so a field left out of the restore would show.
    GXSetViewport(1.0f, 2.0f, 300.0f, 200.0f, 0.25f, 0.75f);
    GXSetScissor(5, 6, 70, 80);
    DispSetDirectProjection();
    SSavedViewportInfo saved{};
    SaveViewportInfo(saved);
    // A copy of the chip's whole state, as a reference would follow the changes made below.
    const host_gx::State before = Chip();

    // Opens viewport and scissor to the full 640 by 448 frame and marks the projection unknown, so
    // the next direct projection is sent and not skipped.
    ResetViewportInfo(0.0f, 1.0f);
    EXPECT_EQ(Chip().viewport.width, 640.0f);
    EXPECT_EQ(Chip().viewport.height, 448.0f);
    EXPECT_EQ(Chip().scissor, (host_gx::Rect{0, 0, 640, 448}));
    EXPECT_EQ(s_CurrentProjection, PROJTYPE_UNKNOWN);

    RestoreViewportInfo(saved);
    EXPECT_EQ(Chip().viewport, before.viewport);
    EXPECT_EQ(Chip().viewport.nearZ, 0.25f);
    EXPECT_EQ(Chip().viewport.farZ, 0.75f);
    EXPECT_EQ(Chip().scissor, before.scissor);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Chip().projection[i], before.projection[i]) << i;
    // The record has to come back together with the seven floats, or it would no longer tell what
    // the chip holds.
    EXPECT_EQ(s_CurrentProjection, PROJTYPE_ORTHO);
}

} // namespace
