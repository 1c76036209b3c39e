/*
 * Exercises GX display lists by recording GX calls or hand-building command bytes, playing them,
 * and comparing what comes out. A fixture resets GX before each test and registers a vector as the
 * draw sink, so finished primitives arrive there as decoded vertices, while register state and
 * error counts are read back as snapshots. A recorded list goes through begin, calls, end and play
 * in that order, and the size returned by the end call is what the play call takes. GX state is
 * global, so it also carries over from one step of a test to the next, and several tests reset
 * part of it midway for that reason.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <vector>

#include "AssertCounter.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXCommand.h"
#include "platform/gx/GXState.h"

namespace {

// Image data for the scene's texture object, on the 32-byte boundary GX asks of texture pointers.
struct alignas(32) Texels {
    uint8_t bytes[64];
};

// The opcode byte of a draw has the primitive in its upper bits and the vertex format in its low
// three: GX_TRIANGLESTRIP, 0x98, with GX_VTXFMT1 gives 0x99.
constexpr uint8_t DrawCommand(GXPrimitive type, GXVtxFmt format)
{
    return static_cast<uint8_t>(uint32_t{type} | format);
}

// Appends the low bytes of the value, most significant first, so PutBE(out, 3, 2) appends 00 03.
// The width must be at most 4, since a wider one would shift a 32-bit value by 32 or more.
void PutBE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> 8 * i));
}

// Owns the memory GX is pointed at during a test: the FIFO, the vertex and matrix arrays and the
// list buffer. They have to outlive the calls that use them, which is why they are members and not
// locals of the helpers.
class GXDisplayListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Puts the global state and counters back to their initial values, so no test depends on
        // the one before it.
        GXInit(m_fifo, sizeof m_fifo);
        host_gx::SetDrawSink(&m_drawn);
    }
    // The sink is a pointer to a member, so it has to be unregistered before the fixture is
    // destroyed.
    void TearDown() override { host_gx::SetDrawSink(nullptr); }

    // A list buffer in game memory, 32-aligned, with room to check that
    // nothing is written past `size`.
    uint8_t* List(uint32_t size)
    {
        // Aligning uses up at most 31 of the 64 spare bytes, which leaves at least 33 bytes of
        // 0xEE past the requested size. Another call refills the same vector and may move it, so a
        // pointer from an earlier call must not be used afterwards.
        m_listMemory.assign(size + 64, 0xEE);
        auto* p = m_listMemory.data();
        while (reinterpret_cast<uintptr_t>(p) & 31)
            ++p;
        return p;
    }

    // One call of every recordable kind, then a primitive drawn from indexed
    // and direct data.
    void SendScene()
    {
        // The layout starts empty so that the size of a vertex depends only on the descriptors
        // that follow, not on what ran earlier.
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_NBT, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX8);
        GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
        GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_NBT, GX_NRM_NBT, GX_S8, 6);
        GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_TEX0, GX_TEX_ST, GX_S16, 4);
        GXSetArray(GX_VA_POS, m_positions, 6);
        // Texture coordinates are read from the same bytes as the positions but 8 apart instead of
        // 6, so one index picks different values for the two attributes.
        GXSetArray(GX_VA_TEX0, m_positions, 8);
        // The matrices are floats as the processor stores them, unlike the big-endian vertex data,
        // so their arrays are declared through the host-order call.
        GXSetArrayHostOrder(GX_POS_MTX_ARRAY, m_matrices, sizeof(Mtx));
        GXSetArrayHostOrder(GX_NRM_MTX_ARRAY, m_matrices, sizeof(Mtx));
        GXSetArrayHostOrder(GX_TEX_MTX_ARRAY, m_matrices, sizeof(Mtx));
        GXLoadPosMtxIndx(1, GX_PNMTX2);
        GXLoadNrmMtxIndx3x3(0, GX_PNMTX4);
        // Matrix ids count rows, and a 3x4 matrix takes three, so adding 3 * 5 selects the sixth
        // post-transform matrix.
        GXLoadTexMtxIndx(1, GX_PTTEXMTX0 + 3 * 5, GX_MTX3x4);
        GXInvalidateVtxCache();

        GXSetProjection(m_matrices44, GX_PERSPECTIVE);
        GXSetViewportJitter(1.0f, 2.0f, 320.0f, 224.0f, 0.25f, 0.75f, 1);
        GXSetScissor(3, 4, 600, 400);
        GXSetZScaleOffset(0.5f, 0.125f);
        GXLoadPosMtxImm(m_matrices[0], GX_PNMTX7);
        GXLoadNrmMtxImm(m_matrices[1], GX_PNMTX7);
        GXLoadTexMtxImm(m_matrices[0], GX_TEXMTX9, GX_MTX3x4);
        GXLoadTexMtxImm(m_matrices[1], GX_TEXMTX2, GX_MTX2x4);
        GXLoadTexMtxImm(m_matrices[1], GX_PTTEXMTX19, GX_MTX3x4);
        GXSetCurrentMtx(GX_PNMTX7);
        GXSetNumTexGens(3);
        GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX9, GX_TRUE, GX_PTTEXMTX19);
        GXSetLineWidth(12, 3);
        GXSetPointSize(9, 5);
        GXEnableTexOffsets(GX_TEXCOORD6, GX_TRUE, GX_FALSE);

        GXSetNumChans(2);
        GXSetChanCtrl(GX_COLOR1A1, GX_TRUE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT3 | GX_LIGHT5, GX_DF_CLAMP, GX_AF_SPOT);
        GXSetChanAmbColor(GX_ALPHA0, GXColor{1, 2, 3, 4});
        GXSetChanMatColor(GX_COLOR1A1, GXColor{5, 6, 7, 8});
        GXLightObj light{};
        GXInitLightColor(&light, GXColor{9, 10, 11, 12});
        GXInitLightAttn(&light, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        GXInitLightPos(&light, 0.0f, 0.0f, -1.0f);
        GXInitSpecularDir(&light, 0.6f, 0.0f, -0.8f);
        GXLoadLightObjImm(&light, GX_LIGHT6);

        GXTexObj texture;
        GXInitTexObj(&texture, m_texels, 16, 8, GX_TF_RGB5A3, GX_REPEAT, GX_MIRROR, GX_TRUE);
        // Follows GXInitTexObj because that call fills in default filter and LOD settings, which
        // would replace these if the order were turned round.
        GXInitTexObjLOD(&texture, GX_LIN_MIP_NEAR, GX_NEAR, 0.5f, 3.0f, -1.25f, GX_TRUE, GX_FALSE, GX_ANISO_2);
        GXLoadTexObj(&texture, GX_TEXMAP5);
        GXInvalidateTexAll();

        GXSetNumTevStages(3);
        // The disable flag is combined with a map number, so both the map and the switched-off
        // lookup have to survive recording.
        GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD2, GX_TEXMAP5 | GX_TEX_DISABLE, GX_COLOR1A1);
        GXSetTevOp(GX_TEVSTAGE1, GX_DECAL);
        GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_C2, GX_CC_KONST, GX_CC_HALF, GX_CC_APREV);
        GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_A1, GX_CA_KONST, GX_CA_TEXA, GX_CA_ZERO);
        GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_COMP_GR16_EQ, GX_TB_SUBHALF, GX_CS_DIVIDE_2, GX_FALSE, GX_TEVREG2);
        GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_4, GX_TRUE, GX_TEVREG1);
        GXSetTevColor(GX_TEVREG1, GXColor{13, 14, 15, 16});
        GXSetTevKColor(GX_KCOLOR3, GXColor{17, 18, 19, 20});
        GXSetTevKColorSel(GX_TEVSTAGE2, GX_TEV_KCSEL_K3_A);
        GXSetTevKAlphaSel(GX_TEVSTAGE2, GX_TEV_KASEL_K2_A);
        GXSetTevSwapMode(GX_TEVSTAGE2, GX_TEV_SWAP3, GX_TEV_SWAP1);
        GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
        GXSetNumIndStages(2);
        GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD7, GX_TEXMAP6);
        GXSetIndTexCoordScale(GX_INDTEXSTAGE1, GX_ITS_256, GX_ITS_2);
        const Mtx23 ind = {{0.5f, -0.25f, 1.0f}, {-1.0f, 0.0f, 0.001f}};
        GXSetIndTexMtx(GX_ITM_2, ind, -17);
        GXSetTevIndirect(GX_TEVSTAGE2, GX_INDTEXSTAGE1, GX_ITF_5, GX_ITB_STU, GX_ITM_T2, GX_ITW_0, GX_ITW_16, GX_TRUE,
                         GX_TRUE, GX_ITBA_U);

        GXSetZMode(GX_FALSE, GX_GREATER, GX_FALSE);
        GXSetZCompLoc(GX_FALSE);
        GXSetColorUpdate(GX_FALSE);
        GXSetAlphaUpdate(GX_FALSE);
        GXSetCullMode(GX_CULL_ALL);
        GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_INVDSTALPHA, GX_BL_DSTALPHA, GX_LO_SET);
        GXSetAlphaCompare(GX_GEQUAL, 0x80, GX_AOP_XNOR, GX_NEQUAL, 0xFF);
        GXSetDither(GX_FALSE);
        GXSetDstAlpha(GX_TRUE, 0x7F);
        GXSetFieldMask(GX_FALSE, GX_TRUE);
        GXSetCoPlanar(GX_TRUE);
        GXSetZTexture(GX_ZT_ADD, GX_TF_Z24X8, 0xABCDEF);
        GXSetFog(GX_FOG_ORTHO_REVEXP2, 750.0f, 10500.0f, 0.1f, 20000.0f, GXColor{127, 127, 127, 0});
        const GXFogAdjTable table = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFF}};
        GXSetFogRangeAdj(GX_TRUE, 320, &table);

        // The count must equal the number of vertices sent before GXEnd. One vertex here takes 1 +
        // 2 + 9 + 4 + 1 = 17 bytes: matrix index, position index, NBT, colour and texture index.
        // The attributes must also be sent in that order, since nothing in the stream labels them.
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT3, 3);
        for (uint8_t v = 0; v < 3; ++v) {
            // Position matrices lie three rows apart, so the three vertices name GX_PNMTX2,
            // GX_PNMTX3 and GX_PNMTX4.
            GXMatrixIndex1x8(static_cast<uint8_t>(GX_PNMTX2 + 3 * v));
            GXPosition1x16(v);
            for (int i = 0; i < 9; ++i) // the NBT triple, signed 8-bit
                GXMatrixIndex1x8(static_cast<uint8_t>(i));
            GXColor4u8(v, 2, 3, 4);
            GXTexCoord1x8(v);
        }
        GXEnd();
    }

    // Indexed attributes and matrices are fetched from these arrays when they are used, so this
    // has to run before a scene that relies on their values.
    void FillArrays()
    {
        // Big-endian positions, signed 16-bit with 4 fraction bits.
        const int16_t positions[] = {16, 32, -48, 160, -1, 0, 0x7FFF, -0x8000, 8};
        for (int i = 0; i < 9; ++i) {
            // The high byte goes first whatever the host's byte order: -48 is 0xFFD0 and is stored
            // as FF D0, which with 4 fraction bits reads as -3.0.
            m_positions[2 * i] = static_cast<uint8_t>(positions[i] >> 8);
            m_positions[2 * i + 1] = static_cast<uint8_t>(positions[i]);
        }
        // Each element spells out its own place, so a wrong matrix, row or column shows in the
        // value: 123 is matrix 1, row 2, column 3.
        for (int m = 0; m < 2; ++m)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    m_matrices[m][r][c] = static_cast<float>(m * 100 + r * 10 + c);
        // Swapping row and column flips the sign, so a transposed load cannot pass for a correct
        // one: row 0, column 1 holds -0.5 and row 1, column 0 holds 0.5.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m_matrices44[r][c] = static_cast<float>(r - c) * 0.5f;
    }

    // GXInit wants a 32-byte aligned FIFO of at least 64 KB, which this just meets.
    alignas(32) uint8_t m_fifo[64 * 1024];
    // Raw bytes shared by several uses: big-endian positions, texture coordinates, and the colour
    // array of the colour format test.
    uint8_t m_positions[64] = {};
    Mtx m_matrices[2] = {};
    Mtx44 m_matrices44 = {};
    Texels m_texels[1] = {};
    std::vector<uint8_t> m_listMemory;
    // Filled by the draw sink, one record for a primitive in the order drawn. Tests clear it
    // between steps when they need to count afresh.
    std::vector<host_gx::DrawRecord> m_drawn;
};

TEST_F(GXDisplayListTest, RecordedCallsPlayBackAsDirectCallsDid)
{
    FillArrays();
    // Snapshots are held by value, since the live state goes on changing under the later calls.
    const host_gx::State start = host_gx::GetState();
    SendScene();
    const host_gx::State direct = host_gx::GetState();
    const host_gx::Stats directStats = host_gx::GetStats();
    const std::vector<host_gx::DrawRecord> directDraws = m_drawn;
    ASSERT_EQ(directDraws.size(), 1u);
    // If the scene changed nothing, the comparison after playback would pass without proving
    // anything.
    ASSERT_FALSE(direct == start);
    // The second vertex: its own colour, texture coordinates 1 of the array.
    EXPECT_EQ(directDraws[0].vertices[1].colour, 0x01020304u);
    // Index 1 with a stride of 8 starts at byte 8, where the values -1 and 0 lie. With 4 fraction
    // bits that gives -1/16 = -0.0625 and 0.
    EXPECT_EQ(directDraws[0].vertices[1].s, -0.0625f);
    EXPECT_EQ(directDraws[0].vertices[1].t, 0.0f);

    // Playback has to start from the same initial state and zero counters as the direct run, or
    // leftovers of the direct run could hide a call the list failed to record.
    GXInit(m_fifo, sizeof m_fifo);
    m_drawn.clear();
    const host_gx::State before = host_gx::GetState();
    uint8_t* list = List(1024);
    GXBeginDisplayList(list, 1024);
    SendScene();
    const uint32_t size = GXEndDisplayList();
    // Zero is what a failed recording returns, so the size must be checked before the list is
    // played.
    ASSERT_NE(size, 0u);
    EXPECT_EQ(size % 32, 0u);
    // Recording leaves the state alone and draws nothing.
    EXPECT_TRUE(host_gx::GetState() == before);
    EXPECT_TRUE(m_drawn.empty());
    EXPECT_EQ(host_gx::GetStats().primitives, 0u);

    GXCallDisplayList(list, size);
    EXPECT_TRUE(host_gx::GetState() == direct);
    EXPECT_EQ(m_drawn, directDraws);
    EXPECT_EQ(host_gx::GetStats().primitives, directStats.primitives);
    EXPECT_EQ(host_gx::GetStats().vtxCacheInvalidations, directStats.vtxCacheInvalidations);
    EXPECT_EQ(host_gx::GetStats().texInvalidations, directStats.texInvalidations);
    EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
    // The buffer past the padded list is untouched.
    EXPECT_EQ(list[size], 0xEE);
}

TEST_F(GXDisplayListTest, AnOverflowingRecordingWritesNothingPastItsBuffer)
{
    // A matrix record takes 50 of the 64 bytes and leaves 14, too few for the second one. The
    // 2-byte cull record would still fit in those, yet the recording as a whole has to report 0,
    // since a list with a gap in the middle would play wrongly.
    const Mtx m = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    uint8_t* list = List(64);
    const host_gx::State before = host_gx::GetState();
    GXBeginDisplayList(list, 64);
    GXLoadPosMtxImm(m, GX_PNMTX0); // 50 bytes: fits
    GXLoadPosMtxImm(m, GX_PNMTX1); // does not
    GXSetCullMode(GX_CULL_NONE);   // would fit, but the list is already lost
    EXPECT_EQ(GXEndDisplayList(), 0u);
    for (uint32_t i = 64; i < 96; ++i)
        EXPECT_EQ(list[i], 0xEE) << i;
    EXPECT_TRUE(host_gx::GetState() == before);

    // The next recording starts afresh.
    GXBeginDisplayList(list, 64);
    GXSetCullMode(GX_CULL_NONE);
    // The 2-byte record is padded to the next multiple of 32. A size above zero also shows that
    // the overflow mark was cleared by the new begin call.
    EXPECT_EQ(GXEndDisplayList(), 32u);
}

TEST_F(GXDisplayListTest, ImmediateVerticesInAListAreSizedByTheListsOwnFormat)
{
    uint8_t* list = List(128);
    GXBeginDisplayList(list, 128);
    // These calls are recorded and not applied, so the live layout does not describe the vertices
    // that follow. The recorder has to follow the descriptors in the list itself to know that each
    // position takes 12 bytes.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXBegin(GX_POINTS, GX_VTXFMT1, 2);
    GXPosition3f32(1.5f, -2.0f, 3.0f);
    GXPosition3f32(4.0f, 5.0f, -6.25f);
    GXEnd();
    const uint32_t size = GXEndDisplayList();
    EXPECT_TRUE(m_drawn.empty());

    // Vertex data follows the command big-endian, as the chip reads it.
    const uint8_t* draw = std::find(list, list + size, DrawCommand(GX_POINTS, GX_VTXFMT1));
    // Covers both a missing opcode, where the search returns the end, and a draw too short for the
    // bytes read below: opcode, two count bytes and the first float, indices 0 to 6.
    ASSERT_LT(draw + 7, list + size);
    EXPECT_EQ(draw[2], 2);
    EXPECT_EQ(
        std::bit_cast<float>(uint32_t{draw[3]} << 24 | uint32_t{draw[4]} << 16 | uint32_t{draw[5]} << 8 | draw[6]),
        1.5f);

    GXCallDisplayList(list, size);
    ASSERT_EQ(m_drawn.size(), 1u);
    // The layout has no matrix index, so the vertex carries the current position matrix,
    // GX_PNMTX0.
    EXPECT_EQ(m_drawn[0].vertices[1], (host_gx::DrawnVertex{4.0f, 5.0f, -6.25f, GX_PNMTX0}));
}

// Draws of one format in one list, a layout change between them: each draw is
// sized by the layout it is played with, whether draws follow each other or
// a state record comes between.
TEST_F(GXDisplayListTest, DrawsInAListAreSizedByTheLayoutTheyArePlayedWith)
{
    uint8_t* list = List(256);
    GXBeginDisplayList(list, 256);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    // Setting a colour format does not put colours in the vertices; only the descriptor does. The
    // first two draws therefore use 12 bytes a vertex, and the last uses 16 once the descriptor is
    // changed, all under one format number.
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXBegin(GX_POINTS, GX_VTXFMT1, 1);
    GXPosition3f32(1.0f, 2.0f, 3.0f);
    GXEnd();
    GXBegin(GX_POINTS, GX_VTXFMT1, 1);
    GXPosition3f32(4.0f, 5.0f, 6.0f);
    GXEnd();
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXBegin(GX_POINTS, GX_VTXFMT1, 2);
    GXPosition3f32(7.0f, 8.0f, 9.0f);
    GXColor1u32(0x11223344);
    GXPosition3f32(10.0f, 11.0f, 12.0f);
    GXColor1u32(0x55667788);
    GXEnd();
    const uint32_t size = GXEndDisplayList();
    ASSERT_NE(size, 0u);

    // Empties the live layout so that playback can take vertex sizes from nowhere but the list.
    GXClearVtxDesc();
    GXCallDisplayList(list, size);
    EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
    ASSERT_EQ(m_drawn.size(), 3u);
    EXPECT_EQ(m_drawn[1].vertices[0].x, 4.0f);
    ASSERT_EQ(m_drawn[2].vertices.size(), 2u);
    EXPECT_EQ(m_drawn[2].vertices[1].x, 10.0f);
    EXPECT_EQ(m_drawn[2].vertices[1].colour, 0x55667788u);

    // Played again, the list starts from the layout the first draw wants.
    m_drawn.clear();
    // The first playing left colours switched on in the live layout. The list's own clear has to
    // take effect before its first draw, or those 12-byte vertices would be read as 16 bytes and
    // the draws after them would be misplaced.
    GXCallDisplayList(list, size);
    EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
    ASSERT_EQ(m_drawn.size(), 3u);
    EXPECT_EQ(m_drawn[1].vertices[0].z, 6.0f);
}

// A geometry list as the data files hold it: indexed matrix loads and indexed
// strips, against arrays in big-endian (graphics data) and host order.
TEST_F(GXDisplayListTest, HandBuiltIndexedStripsDecode)
{
    // The element values are chosen so that a missed byte swap, a wrong stride or lost sign
    // extension changes the result.
    struct alignas(32) Data {
        float bePositions[6];     // two XYZ floats, big-endian
        uint8_t s16Positions[12]; // two XYZ signed 16-bit with 8 fraction bits
        Mtx palette[2];           // host order, written by the processor
    };
    // make_unique zeroes the struct, so palette entry 0 stays all zeros and loading it by mistake
    // would not match entry 1.
    auto data = std::make_unique<Data>();
    const float floats[6] = {1.0f, 2.0f, 3.0f, -0.5f, 1e6f, -7.0f};
    for (int i = 0; i < 6; ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(floats[i]);
        std::vector<uint8_t> be;
        PutBE(be, bits, 4);
        // The swapped bytes are copied in as bytes and never pass through a float, because the
        // reversed pattern need not be a meaningful number on the host.
        std::memcpy(&data->bePositions[i], be.data(), 4);
    }
    // With 8 fraction bits, 256 is 1.0, -128 is -0.5 and 384 is 1.5; 0x7FFF and -0x8000 are the
    // two ends of the range.
    const int16_t s16[6] = {256, -128, 1, 0x7FFF, -0x8000, 384};
    for (int i = 0; i < 6; ++i) {
        data->s16Positions[2 * i] = static_cast<uint8_t>(s16[i] >> 8);
        data->s16Positions[2 * i + 1] = static_cast<uint8_t>(s16[i]);
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            data->palette[1][r][c] = static_cast<float>(10 * r + c);

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    // The second strip's format can be set up ahead of time, since formats are kept apart by
    // number and this strip names only GX_VTXFMT1.
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_S16, 8);
    GXSetArray(GX_VA_POS, data->bePositions, 12);
    GXSetArrayHostOrder(GX_POS_MTX_ARRAY, data->palette, sizeof(Mtx));

    std::vector<uint8_t> bytes;
    bytes.push_back(0x20); // palette entry 1 into position matrix 1 (words 12-23)
    PutBE(bytes, 1, 2);
    // The upper 4 bits hold the word count less one and the lower 12 the destination word.
    // GX_PNMTX1 is row 3, or word 12, so 12 words to there encode as 0xB00C.
    PutBE(bytes, (12 - 1) << 12 | GX_PNMTX1 * 4, 2);
    bytes.push_back(DrawCommand(GX_TRIANGLESTRIP, GX_VTXFMT1));
    PutBE(bytes, 3, 2);
    // Each vertex is two bytes, a matrix index and a position index, in the order of the
    // attributes. Reusing index 0 for the third vertex shows that indices are followed and not
    // merely counted.
    for (uint8_t v : {0, 1, 0}) {
        bytes.push_back(GX_PNMTX1);
        bytes.push_back(v);
    }
    // Lists are played in multiples of 32 bytes, and a zero byte is a no-op, so the 14 bytes of
    // commands are padded with zeros.
    bytes.resize(32, 0x00);
    uint8_t* list = List(64);
    std::memcpy(list, bytes.data(), 32);
    GXCallDisplayList(list, 32);

    // The same strip with 16-bit indices into signed 16-bit positions.
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_NONE);
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetArray(GX_VA_POS, data->s16Positions, 6);
    // Vertices no longer carry a matrix index, so this is the matrix expected in the second draw.
    GXSetCurrentMtx(GX_PNMTX3);
    bytes.assign({DrawCommand(GX_TRIANGLESTRIP, GX_VTXFMT2), 0, 3, 0, 0, 0, 1, 0, 0});
    bytes.resize(32, 0x00);
    std::memcpy(list, bytes.data(), 32);
    GXCallDisplayList(list, 32);

    EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
    // Word w of the matrix is row w / 4, column w % 4: word 7 is row 1, column 3 and must hold 13.
    for (int w = 0; w < 12; ++w)
        EXPECT_EQ(host_gx::GetState().matrices[GX_PNMTX1 * 4 + w], static_cast<float>(10 * (w / 4) + w % 4)) << w;
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(m_drawn[0].primitive, GX_TRIANGLESTRIP);
    EXPECT_EQ(m_drawn[0].format, GX_VTXFMT1);
    const std::vector<host_gx::DrawnVertex> floatsDrawn = {
        {1.0f, 2.0f, 3.0f, GX_PNMTX1}, {-0.5f, 1e6f, -7.0f, GX_PNMTX1}, {1.0f, 2.0f, 3.0f, GX_PNMTX1}};
    EXPECT_EQ(m_drawn[0].vertices, floatsDrawn);
    const std::vector<host_gx::DrawnVertex> fixedDrawn = {{1.0f, -0.5f, 1.0f / 256, GX_PNMTX3},
                                                          {127.99609375f, -128.0f, 1.5f, GX_PNMTX3},
                                                          {1.0f, -0.5f, 1.0f / 256, GX_PNMTX3}};
    EXPECT_EQ(m_drawn[1].vertices, fixedDrawn);
}

// The sink widens every colour format to RGBA8 as the chip does, from
// indexed colour arrays.
TEST_F(GXDisplayListTest, ColoursOfEveryFormatWidenToRGBA8)
{
    struct Case {
        GXCompType type;
        std::vector<uint8_t> bytes;
        uint32_t rgba;
    };
    // Narrow channels widen by repeating their top bits, so the largest value becomes 0xFF: a
    // 4-bit 8 becomes 0x88, and a 6-bit 1 becomes 1 << 2 | 1 >> 4 = 4. Formats without alpha come
    // out opaque, and the fourth byte of GX_RGBX8 is ignored.
    const Case cases[] = {
        {GX_RGB565, {0xF8, 0x1F}, 0xFF00FFFFu},             // red 31, green 0, blue 31
        {GX_RGB8, {0x12, 0x34, 0x56}, 0x123456FFu},
        {GX_RGBX8, {0x12, 0x34, 0x56, 0x78}, 0x123456FFu},
        {GX_RGBA4, {0x1F, 0x8C}, 0x11FF88CCu},
        {GX_RGBA6, {0xFC, 0x00, 0x41}, 0xFF000404u},         // 63, 0, 1, 1
        {GX_RGBA8, {0x12, 0x34, 0x56, 0x78}, 0x12345678u},
    };
    for (const Case& c : cases) {
        // Only the case's own bytes are replaced. The array is read at index 0, so what longer
        // earlier cases left behind them is not part of the colour.
        std::copy(c.bytes.begin(), c.bytes.end(), m_positions);
        m_drawn.clear();
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
        GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_POS, GX_POS_XY, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_CLR0, GX_CLR_RGBA, c.type, 0);
        GXSetArray(GX_VA_CLR0, m_positions, 4);
        GXBegin(GX_POINTS, GX_VTXFMT5, 1);
        GXPosition2f32(1.0f, 2.0f);
        GXColor1x8(0);
        GXEnd();
        ASSERT_EQ(m_drawn.size(), 1u);
        EXPECT_EQ(m_drawn[0].vertices[0].colour, c.rgba) << "format " << c.type;
    }
}

// A caller may leave kinds of setting out of the settings generation: the
// count it reads then stands still while only those change, whether set
// directly or played from a list, and moves with every other setting.
TEST_F(GXDisplayListTest, TheSettingsGenerationLeavesOutTheKindsItIsTold)
{
    FillArrays();
    GXSetArrayHostOrder(GX_POS_MTX_ARRAY, m_matrices, sizeof(Mtx));
    // Both lists share one buffer, because a second List call would overwrite the first. The
    // second starts at 256, a multiple of 32, and so stays aligned.
    uint8_t* list = List(256 + 32);
    GXBeginDisplayList(list, 256);
    GXLoadPosMtxImm(m_matrices[1], GX_PNMTX3);
    // Only the index is recorded; the matrix itself comes from the array set above when the list
    // is played.
    GXLoadPosMtxIndx(0, GX_PNMTX4);
    const uint32_t matrixList = GXEndDisplayList();
    uint8_t* otherList = list + 256;
    GXBeginDisplayList(otherList, 32);
    GXSetColorUpdate(GX_FALSE);
    const uint32_t otherSize = GXEndDisplayList();
    ASSERT_NE(matrixList, 0u);
    ASSERT_NE(otherSize, 0u);

    // The kinds are separate bits, so they can be combined into a mask of what to leave out.
    constexpr uint32_t kAllKinds = GX_SETTINGS_MATRICES | GX_SETTINGS_DEPTH_SCALE | GX_SETTINGS_PIXEL_MODES;
    struct Case {
        const char* what;
        std::function<void()> call;
        uint32_t kind; // 0: none of the kinds
    };
    const Case cases[] = {
        {"a position matrix", [&] { GXLoadPosMtxImm(m_matrices[0], GX_PNMTX1); }, GX_SETTINGS_MATRICES},
        {"a normal matrix", [&] { GXLoadNrmMtxImm(m_matrices[0], GX_PNMTX1); }, GX_SETTINGS_MATRICES},
        {"a texture matrix", [&] { GXLoadTexMtxImm(m_matrices[0], GX_TEXMTX1, GX_MTX2x4); }, GX_SETTINGS_MATRICES},
        {"an indexed load", [] { GXLoadPosMtxIndx(1, GX_PNMTX2); }, GX_SETTINGS_MATRICES},
        {"matrices from a list", [&] { GXCallDisplayList(list, matrixList); }, GX_SETTINGS_MATRICES},
        {"the depth scale", [] { GXSetZScaleOffset(0.5f, 0.25f); }, GX_SETTINGS_DEPTH_SCALE},
        {"the z mode", [] { GXSetZMode(GX_TRUE, GX_LESS, GX_FALSE); }, GX_SETTINGS_PIXEL_MODES},
        {"culling", [] { GXSetCullMode(GX_CULL_FRONT); }, GX_SETTINGS_PIXEL_MODES},
        {"blending", [] { GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR); },
         GX_SETTINGS_PIXEL_MODES},
        {"the alpha test", [] { GXSetAlphaCompare(GX_GREATER, 1, GX_AOP_AND, GX_ALWAYS, 0); },
         GX_SETTINGS_PIXEL_MODES},
        {"the colour update", [] { GXSetColorUpdate(GX_FALSE); }, 0},
        {"the current matrix", [] { GXSetCurrentMtx(GX_PNMTX1); }, 0},
        {"a setting from a list", [&] { GXCallDisplayList(otherList, otherSize); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t every = GXGetSettingsGeneration();
        const uint64_t ignoringIt = GXGetSettingsGeneration(c.kind);
        // The mask names the kinds other than the one under test, so this count must still move.
        // For the depth scale it leaves out matrices and pixel modes; for a case with kind 0 it
        // leaves out all three.
        const uint64_t ignoringOthers = GXGetSettingsGeneration(kAllKinds & ~c.kind);
        c.call();
        EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
        // The last case turns colour update off when an earlier case already has, so the count has
        // to rise even when a setting is given the value it holds.
        EXPECT_GT(GXGetSettingsGeneration(), every);
        EXPECT_GT(GXGetSettingsGeneration(kAllKinds & ~c.kind), ignoringOthers);
        // A kind of 0 leaves nothing out, so there is no standstill to expect from it.
        if (c.kind != 0) {
            EXPECT_EQ(GXGetSettingsGeneration(c.kind), ignoringIt);
        }
    }
}

// Data files pad between commands with runs of no-ops of any length, a run
// of draws among them; a command in the list's last bytes still plays.
TEST_F(GXDisplayListTest, NoOpsOfAnyLengthBetweenCommandsArePassed)
{
    // Host-only records use opcodes counted from a base by their row in the command table, so the
    // opcode is derived here and follows any reordering of that table.
    const uint8_t cull = host_gx::kHostCommandBase + host_gx::RowOf<host_gx::CullModeCmd>(host_gx::Commands{});
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    // Differs from the mode at the end of the list, so that the last record has a visible effect.
    GXSetCullMode(GX_CULL_BACK);
    std::vector<uint8_t> bytes;
    // A draw takes 1 + 2 + 12 = 15 bytes, so ten draws and 0 + 1 + ... + 9 = 45 no-ops come to
    // 195. Their x is the number of no-ops before them, which shows a lost or repeated draw. The
    // zero coordinates look just like no-ops, so vertex data must be stepped over by size.
    for (uint32_t nops = 0; nops < 10; ++nops) {
        bytes.insert(bytes.end(), nops, 0x00);
        bytes.push_back(DrawCommand(GX_POINTS, GX_VTXFMT0));
        PutBE(bytes, 1, 2);
        for (float f : {static_cast<float>(nops), 0.0f, 0.0f})
            PutBE(bytes, std::bit_cast<uint32_t>(f), 4);
    }
    constexpr uint32_t kSize = 224;
    ASSERT_LT(bytes.size(), kSize - 2);
    // Fills up to the last two bytes, leaving a 2-byte cull record to end exactly at byte 224,
    // seven times 32.
    bytes.resize(kSize - 2, 0x00);
    bytes.push_back(cull);
    // The cull mode sits in the top two bits of the record's data byte.
    bytes.push_back(uint8_t{GX_CULL_FRONT} << 6);
    uint8_t* list = List(kSize);
    std::memcpy(list, bytes.data(), kSize);

    GXCallDisplayList(list, kSize);
    EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
    ASSERT_EQ(m_drawn.size(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(m_drawn[i].vertices.at(0).x, static_cast<float>(i)) << i;
    EXPECT_EQ(host_gx::GetState().cullMode, GX_CULL_FRONT);
}

// Lists come from data files: a bad one stops where it goes wrong, with what
// came before it applied and nothing after it.
TEST_F(GXDisplayListTest, ABadListStopsAtTheBadCommand)
{
    const uint8_t cull = host_gx::kHostCommandBase + host_gx::RowOf<host_gx::CullModeCmd>(host_gx::Commands{});
    const uint8_t desc = host_gx::kHostCommandBase + host_gx::RowOf<host_gx::VtxDescCmd>(host_gx::Commands{});
    const uint8_t matrix = host_gx::kHostCommandBase + host_gx::RowOf<host_gx::PosMatrixCmd>(host_gx::Commands{});
    // The 5-bit value is 12, the attribute GX_VA_CLR1: 12 << 3 | 1 << 1 is 0x62.
    const uint8_t colourDirect = 0x62; // GX_VA_CLR0 + 1 in 5 bits, GX_DIRECT in 2
    // Gives the draw in the cases below a known size of 12 bytes a vertex.
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    // With the 2-byte cull record in front, 29 no-ops put the opcode at byte 31, the last of the
    // list, with none of its data behind it.
    std::vector<uint8_t> pastTheEnd(29, 0x00);
    pastTheEnd.push_back(matrix); // a 50-byte record at the last byte
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes; // after a record that turns culling off
    };
    // Where more bytes fit, a case ends with a descriptor record that would switch on GX_VA_CLR1
    // if playback went on. The triangles need 3 * 12 = 36 bytes, but only 27 remain after the cull
    // record and the draw header. The matrix load of 0xB0FC asks for 12 words from word 252, which
    // runs past the 256 words of that memory.
    const Case cases[] = {
        {"unknown command", {0x01, desc, colourDirect}},
        {"light load, which lists here do not hold", {0x38, 0, 0, 0, 0, desc, colourDirect}},
        {"vertices past the end", {DrawCommand(GX_TRIANGLES, GX_VTXFMT0), 0, 3}},
        {"matrix load outside matrix memory", {0x20, 0, 0, 0xB0, 0xFC, desc, colourDirect}},
        {"matrix load with no array", {0x28, 0, 0, 0x84, 0x00, desc, colourDirect}},
        {"state record out of range", {desc, 0xAA, desc, colourDirect}}, // a descriptor for a matrix array
        {"state record past the end", pastTheEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, so that finding culling off afterwards proves the list's first
        // record was applied.
        GXSetCullMode(GX_CULL_BACK);
        std::vector<uint8_t> bytes = {cull, 0x00};
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        bytes.resize(32, 0x00);
        uint8_t* list = List(32);
        std::memcpy(list, bytes.data(), 32);
        // The counters run on from case to case, so each is compared with its value just before
        // the play.
        const host_gx::Stats before = host_gx::GetStats();
        GXCallDisplayList(list, 32);
        EXPECT_EQ(host_gx::GetStats().displayListErrors, before.displayListErrors + 1);
        EXPECT_EQ(host_gx::GetStats().primitives, before.primitives);
        EXPECT_EQ(host_gx::GetState().cullMode, GX_CULL_NONE);
        EXPECT_EQ(host_gx::GetState().vtxDesc[GX_POS_MTX_ARRAY], GX_NONE);
        // Still off only if the descriptor record after the bad command was not carried out.
        EXPECT_EQ(host_gx::GetState().vtxDesc[GX_VA_CLR1], GX_NONE);
    }
}

TEST_F(GXDisplayListTest, MisuseOfListsIsCaught)
{
    AssertCounter asserts;
    uint8_t* list = List(64);
    // The refused begin must not leave a recording open, since the begin that follows is expected
    // to add no failure of its own.
    GXBeginDisplayList(list + 4, 64); // not 32-aligned
    EXPECT_EQ(asserts.Failures(), 1);
    GXBeginDisplayList(list, 64);
    GXCallDisplayList(list, 32);                   // no list within a list
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR); // not a recordable call
    EXPECT_EQ(asserts.Failures(), 3);
    // Neither refused call left a record, and an empty recording returns 0 just as an overflowing
    // one does.
    EXPECT_EQ(GXEndDisplayList(), 0u); // nothing recorded
    // The refused call was not applied directly either, so the initial pixel format stands.
    EXPECT_EQ(host_gx::GetState().pixelFormat, GX_PF_RGB8_Z24);
}

} // namespace
