/*
 * Drives the GX calls and reads back what they left through host_gx::GetState and
 * host_gx::GetStats. The fixture runs GXInit before every test, which resets the state and the
 * primitive and vertex counts, but vertex formats and the XF flush setting survive it, so a test
 * that draws sets the format it uses. Refused calls show through AssertCounter, whose total grows
 * over its lifetime, so later expectations include earlier failures. GetState returns the live
 * state by reference, so a test that needs old values copies it first.
 */
#include "platform/gx/GX.h"
#include "platform/gx/GXState.h"

#include <gtest/gtest.h>

#include <vector>

#include "AssertCounter.h"

namespace {

// The buffers are members, so the FIFO pointer that GXInit records stays valid for the whole of a
// test.
class GXTest : public ::testing::Test {
protected:
    void SetUp() override { GXInit(m_fifo, sizeof m_fifo); }

    // GXInit asserts unless the FIFO is 32-byte aligned and large enough; half this size is
    // already refused.
    alignas(32) uint8_t m_fifo[64 * 1024];
    // Serves as a destination address for display copies: the tests check its recording and its
    // alignment, never its contents.
    alignas(32) uint8_t m_frameBuffer[64];
};

TEST_F(GXTest, InitRestoresPowerOnStateAndTakesTheFifo)
{
    // A copy, not a reference: the calls below change the live state.
    const host_gx::State powerOn = host_gx::GetState();
    // Dirty both kinds of setting, those GXInit must reset and those it must keep, then draw a
    // quad so that the statistics are not zero either.
    GXSetCullMode(GX_CULL_NONE);
    GXSetCopyClear(GXColor{1, 2, 3, 4}, 5);
    GXSetMisc(GX_MT_XF_FLUSH, 8);
    GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_POS, GX_POS_XY, GX_S16, 3);
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXBegin(GX_QUADS, GX_VTXFMT5, 4);
    for (int i = 0; i < 4; ++i)
        GXPosition2s16(0, 0);
    GXEnd();

    GXInit(m_fifo, sizeof m_fifo);
    const host_gx::State& s = host_gx::GetState();
    EXPECT_EQ(s.fifo, m_fifo);
    EXPECT_EQ(s.fifoSize, sizeof m_fifo);
    EXPECT_EQ(s.cullMode, GX_CULL_BACK);
    EXPECT_EQ(s.copyClearColour, (GXColor{0, 0, 0, 0}));
    EXPECT_EQ(s.copyClearZ, GX_MAX_Z24);
    EXPECT_EQ(s.vtxDesc[GX_VA_POS], GX_NONE);
    EXPECT_EQ(host_gx::GetStats().primitives, 0u);
    EXPECT_EQ(host_gx::GetStats().vertices, 0u);
    // Start-up sets these before the FIFO exists: they survive.
    EXPECT_EQ(s.xfFlushVertices, 8u);
    EXPECT_EQ(s.vtxFormats[GX_VTXFMT5][GX_VA_POS].fraction, 3u);
    // The power-on copy with the two survivors put in must equal the whole state, so a field that
    // GXInit forgets to reset fails here even if no line above names it. The FIFO fields match
    // because SetUp passed the same buffer and size.
    host_gx::State expected = powerOn;
    expected.xfFlushVertices = 8;
    expected.vtxFormats[GX_VTXFMT5][GX_VA_POS] = s.vtxFormats[GX_VTXFMT5][GX_VA_POS];
    EXPECT_TRUE(s == expected);
}

TEST_F(GXTest, InitRefusesAMisalignedOrSmallFifo)
{
    AssertCounter asserts;
    // Each call breaks one rule alone: the first has the full size but starts 4 bytes off
    // alignment, the second is aligned but half the size.
    GXInit(m_fifo + 4, sizeof m_fifo);
    GXInit(m_fifo, 32 * 1024);
    EXPECT_EQ(asserts.Failures(), 2);
}

// The scale must never copy more lines than the external buffer holds, and
// should use nearly all of them.
TEST_F(GXTest, YScaleFactorFitsTheExternalBuffer)
{
    struct Case {
        uint16_t efb, xfb;
    };
    for (const Case c : {Case{448, 448}, Case{480, 528}, Case{480, 574}, Case{228, 456}}) {
        // The source comes first: GXSetDispCopyYScale is given only the scale, so the line count
        // it returns depends on the height set here.
        GXSetDispCopySrc(0, 0, 640, c.efb);
        const float scale = GXGetYScaleFactor(c.efb, c.xfb);
        const uint32_t lines = GXSetDispCopyYScale(scale);
        EXPECT_LE(lines, c.xfb) << c.efb << " -> " << c.xfb;
        // At most three lines may go unused: for 480 -> 528 the result must lie between 525 and
        // 528. Adding to the left side avoids an unsigned subtraction.
        EXPECT_GE(lines + 3, c.xfb) << c.efb << " -> " << c.xfb;
    }
}

TEST_F(GXTest, DisplayCopyRecordsItsSourceAndDestination)
{
    GXSetDispCopySrc(0, 16, 640, 448);
    GXSetDispCopyDst(640, 448);
    // At a scale of 1 the copy yields as many lines as its source, hence the 448 expected below.
    GXSetDispCopyYScale(1.0f);
    GXCopyDisp(m_frameBuffer, GX_TRUE);

    const host_gx::Stats& s = host_gx::GetStats();
    EXPECT_EQ(s.copies, 1u);
    EXPECT_EQ(s.lastCopy.dest, m_frameBuffer);
    EXPECT_EQ(s.lastCopy.source.top, 16u);
    EXPECT_EQ(s.lastCopy.lines, 448u);
    EXPECT_TRUE(s.lastCopy.clear);
}

TEST_F(GXTest, CopyArgumentsOutsideTheHardwareAreRefused)
{
    AssertCounter asserts;
    // The sums decide: 500 + 29 ends at 529, one line too far, and 8 + 640 ends at 648. The width
    // 630 leaves a remainder of 6 when divided by 16.
    GXSetDispCopySrc(0, 500, 640, 29); // past line 528
    GXSetDispCopySrc(8, 0, 640, 16);   // past pixel 640
    GXSetDispCopyDst(630, 16);         // not whole 16-pixel units
    EXPECT_EQ(asserts.Failures(), 3);

    // Valid settings first, so that the address is the only thing wrong with the copy and the
    // total rises by exactly one.
    GXSetDispCopySrc(0, 0, 640, 16);
    GXSetDispCopyDst(640, 16);
    GXCopyDisp(m_frameBuffer + 4, GX_FALSE); // not 32-aligned
    EXPECT_EQ(asserts.Failures(), 4);
}

TEST_F(GXTest, ImmediatePrimitivesAreCountedAndCheckedWhenRead)
{
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_S16, 0);
    std::vector<host_gx::DrawRecord> drawn;
    // While a sink is set, vertex data is read and checked, and finished primitives are appended
    // to the vector. The sink points at a local, so it is taken away again below before the vector
    // dies.
    host_gx::SetDrawSink(&drawn);
    // Eight vertices make two quads but count as one primitive: the statistics count GXBegin/GXEnd
    // pairs, not shapes.
    GXBegin(GX_QUADS, GX_VTXFMT0, 8);
    EXPECT_TRUE(GXVertexDataRead());
    for (int i = 0; i < 8; ++i)
        GXPosition2s16(static_cast<int16_t>(i), 0);
    GXEnd();
    EXPECT_EQ(host_gx::GetStats().primitives, 1u);
    EXPECT_EQ(host_gx::GetStats().vertices, 8u);
    ASSERT_EQ(drawn.size(), 1u);
    // The loop sends its index as x, and with no fraction bits the last vertex reads back as 7.
    EXPECT_EQ(drawn[0].vertices[7].x, 7.0f);

    // The counter lives to the end of the test, so the expected totals climb 1, 2, 3, 4 with one
    // failure per mistake.
    AssertCounter asserts;
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2s16(0, 0);
    GXEnd(); // three vertices short
    EXPECT_EQ(asserts.Failures(), 1);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    for (int i = 0; i < 4; ++i)
        GXPosition2s16(0, 0); // one too many
    GXEnd();
    EXPECT_EQ(asserts.Failures(), 2);
    // The total goes from 1 to 2 over two faulty primitives: the triangle with a surplus vertex
    // still counts, the surplus being dropped with an assertion.
    EXPECT_EQ(host_gx::GetStats().primitives, 2u); // the short one is not drawn
    GXPosition2s16(0, 0); // outside a primitive
    EXPECT_EQ(asserts.Failures(), 3);
    GXClearVtxDesc();
    GXBegin(GX_POINTS, GX_VTXFMT0, 1); // a vertex of nothing
    // Checked before GXEnd, which shows that GXBegin itself reports the empty description.
    EXPECT_EQ(asserts.Failures(), 4);
    GXEnd();
    host_gx::SetDrawSink(nullptr);

    // Unread, a primitive is only counted: its data may be left unsent.
    const host_gx::Stats before = host_gx::GetStats();
    // The description is still empty and no vertex follows, yet nothing asserts without a sink.
    // The vertex count rises by the 4 announced here, not by vertices received.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    EXPECT_FALSE(GXVertexDataRead());
    GXEnd();
    EXPECT_EQ(host_gx::GetStats().primitives, before.primitives + 1);
    EXPECT_EQ(host_gx::GetStats().vertices, before.vertices + 4);
    EXPECT_EQ(asserts.Failures(), 4);
}

TEST_F(GXTest, SavedViewportScissorAndProjectionRestoreExactly)
{
    GXSetViewport(1.0f, 2.0f, 300.0f, 200.0f, 0.0f, 1.0f);
    GXSetScissor(4, 5, 300, 200);
    // Only the entries an orthographic projection keeps are set. The shear entry [0][2] stays 0,
    // so reading it in place of the offset [0][3] would give 0 instead of -1.
    Mtx44 ortho{};
    ortho[0][0] = 0.5f;
    ortho[0][3] = -1.0f;
    ortho[1][1] = -0.25f;
    ortho[1][3] = 1.0f;
    ortho[2][2] = -0.002f;
    ortho[2][3] = -1.0f;
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);

    float viewport[6];
    float projection[7];
    uint32_t scissor[4];
    GXGetViewportv(viewport);
    GXGetProjectionv(projection);
    GXGetScissor(&scissor[0], &scissor[1], &scissor[2], &scissor[3]);
    // Copied before the settings are overwritten, to compare against after the restore.
    const host_gx::State saved = host_gx::GetState();

    GXSetViewport(0.0f, 0.0f, 640.0f, 448.0f, 0.0f, 1.0f);
    GXSetScissor(0, 0, 640, 448);
    const Mtx44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // A perspective projection on purpose: the restore must bring back the type as well as the
    // numbers.
    GXSetProjection(identity, GX_PERSPECTIVE);

    GXSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
    GXSetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    // There is no type argument: it travels as element 0 of the seven floats, followed by the six
    // matrix terms.
    GXSetProjectionv(projection);

    const host_gx::State& s = host_gx::GetState();
    EXPECT_EQ(s.viewport.left, saved.viewport.left);
    EXPECT_EQ(s.viewport.width, saved.viewport.width);
    EXPECT_EQ(s.scissor.left, 4u);
    EXPECT_EQ(s.scissor.height, 200u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s.projection[i], saved.projection[i]) << i;
    EXPECT_EQ(s.projection[0], static_cast<float>(GX_ORTHOGRAPHIC));
    EXPECT_EQ(s.projection[2], -1.0f); // the x offset, not the shear term
}

} // namespace

namespace {

// Every call checks its arguments against what the chip holds: one
// assertion, and the state as it was.
TEST_F(GXTest, CallsOutOfRangeAreRefusedAndChangeNothing)
{
    // These are static so that the lambdas below can use them without a capture.
    static const Mtx m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    static const Mtx23 ind = {{0.5f, 0, 0}, {0, 0.5f, 0}};
    static const GXLightObj light{};
    const struct {
        const char* what;
        // A plain function pointer, to which only lambdas without captures convert. A new case
        // must therefore use constants or the statics above.
        void (*call)();
    } cases[] = {
        {"descriptor of a matrix array", [] { GXSetVtxDesc(GX_POS_MTX_ARRAY, GX_DIRECT); }},
        {"indexed matrix index", [] { GXSetVtxDesc(GX_VA_PNMTXIDX, GX_INDEX8); }},
        {"unsigned normals", [] { GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_U8, 0); }},
        {"vertex format 8", [] { GXSetVtxAttrFmt(static_cast<GXVtxFmt>(8), GX_VA_POS, GX_POS_XYZ, GX_F32, 0); }},
        {"array of an index", [] { GXSetArray(GX_VA_PNMTXIDX, nullptr, 0); }},
        {"position matrix between slots", [] { GXLoadPosMtxImm(m, 1); }},
        {"position matrix past the last slot", [] { GXLoadPosMtxImm(m, 30); }},
        {"2x4 post-transform matrix", [] { GXLoadTexMtxImm(m, GX_PTTEXMTX0, GX_MTX2x4); }},
        {"the identity slot", [] { GXLoadTexMtxImm(m, GX_IDENTITY, GX_MTX3x4); }},
        {"texture matrix as the current matrix", [] { GXSetCurrentMtx(GX_TEXMTX0); }},
        {"generator matrix between slots",
         [] { GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, 31, GX_FALSE, GX_PTIDENTITY); }},
        {"nine generators", [] { GXSetNumTexGens(9); }},
        {"three channels", [] { GXSetNumChans(3); }},
        {"no stages", [] { GXSetNumTevStages(0); }},
        {"seventeen stages", [] { GXSetNumTevStages(17); }},
        {"five indirect stages", [] { GXSetNumIndStages(5); }},
        {"control of the zero channel",
         [] { GXSetChanCtrl(GX_COLOR_ZERO, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE); }},
        {"stage 16", [] { GXSetTevOrder(static_cast<GXTevStageID>(16), GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0); }},
        {"texture map 8", [] { GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, 8, GX_COLOR0A0); }},
        {"combiner operation 2",
         [] {
             // The cast forces a value through the enum's type; the other arguments are valid, so
             // only the operation can be refused.
             GXSetTevColorOp(GX_TEVSTAGE0, static_cast<GXTevOp>(2), GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
         }},
        {"constant colour selection 9", [] { GXSetTevKColorSel(GX_TEVSTAGE0, static_cast<GXTevKColorSel>(9)); }},
        {"constant alpha selection 12", [] { GXSetTevKAlphaSel(GX_TEVSTAGE0, static_cast<GXTevKAlphaSel>(12)); }},
        {"a dynamic indirect matrix", [] { GXSetIndTexMtx(GX_ITM_S0, ind, 0); }},
        {"indirect scale exponent -18", [] { GXSetIndTexMtx(GX_ITM_0, ind, -18); }},
        {"indirect matrix 4",
         [] {
             GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, static_cast<GXIndTexMtxID>(4),
                              GX_ITW_OFF, GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
         }},
        {"depth function 8", [] { GXSetZMode(GX_TRUE, static_cast<GXCompare>(8), GX_TRUE); }},
        {"blend mode 4", [] { GXSetBlendMode(static_cast<GXBlendMode>(4), GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR); }},
        {"depth texture of intensities", [] { GXSetZTexture(GX_ZT_ADD, GX_TF_I8, 0); }},
        {"fog type 3", [] { GXSetFog(static_cast<GXFogType>(3), 0, 1, 0, 1, GXColor{}); }},
        {"scissor past the hardware", [] { GXSetScissor(0, 0, 1707, 10); }},
        {"two lights at once", [] { GXLoadLightObjImm(&light, static_cast<GXLightID>(GX_LIGHT0 | GX_LIGHT1)); }},
    };
    // Several cases sit one step past a limit, such as nine generators or seventeen stages, so a
    // bound that is off by one shows.
    for (const auto& c : cases) {
        // Copied anew for each case, so a call that does change the state is blamed on its own
        // entry and not on those after it.
        const host_gx::State before = host_gx::GetState();
        // A fresh counter starts at zero, so each case must fail exactly once: silence and a
        // double report are both errors.
        AssertCounter asserts;
        c.call();
        EXPECT_EQ(asserts.Failures(), 1) << c.what;
        EXPECT_TRUE(host_gx::GetState() == before) << c.what;
    }
}

} // namespace
