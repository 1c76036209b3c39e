/*
 * Checks host_gx::VertexDecoder against vertex data built by hand. A test describes a layout
 * through GX calls, appends the matching big-endian bytes with PutBig and PutFloat, and passes
 * them to the fixture's Decode, which returns the decoded vertex for comparison. The bytes must
 * follow the attribute order of the stream: matrix indices, position, normal, colours, texture
 * coordinates. Layout calls must come before Decode, since the decoder is built there from the
 * live state.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GXState.h"
#include "platform/gx/GXVertex.h"

namespace {

// `value` in `bytes` big-endian bytes.
void PutBig(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Goes from the top byte down: 0xFFF0 in 2 bytes gives FF, F0. The multiplication binds before
    // the shift, and `bytes` may be at most 4, as a shift by 32 is undefined.
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> 8 * i));
}

// Sends the bit pattern, not a converted number: 1.5 becomes 3F C0 00 00.
void PutFloat(std::vector<uint8_t>& out, float v) { PutBig(out, std::bit_cast<uint32_t>(v), 4); }

class GXVertexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXInit(m_fifo, sizeof m_fifo);
        // Tests start with no attributes, so the decoder sees only those they name. Formats
        // outlive GXInit, so a test also sets the format of each attribute it uses.
        GXClearVtxDesc();
    }

    // Decodes `data` with the live description and format 0 over a vertex
    // filled with a marker, so that a field left unwritten shows; a run of
    // three such vertices decodes to three alike.
    host_gx::DecodedVertex Decode(const std::vector<uint8_t>& data)
    {
        const host_gx::VertexDecoder decoder(host_gx::GetState(), GX_VTXFMT0);
        // `data` must hold exactly one vertex; a mismatch means that the layout and the bytes
        // appended by the test disagree.
        EXPECT_EQ(decoder.VertexBytes(), data.size());
        host_gx::DecodedVertex v;
        std::memset(&v, 0xA5, sizeof v);
        decoder.Decode(data.data(), v);
        std::vector<uint8_t> run;
        for (int i = 0; i < 3; ++i)
            run.insert(run.end(), data.begin(), data.end());
        host_gx::DecodedVertex three[3];
        // A different marker from the one above: a byte that both decoding paths leave unwritten
        // would be 0xA5 in one and 0x5A in the other, and the comparison would fail.
        std::memset(three, 0x5A, sizeof three);
        decoder.Decode(run.data(), 3, three);
        for (const host_gx::DecodedVertex& each : three)
            EXPECT_EQ(std::memcmp(&each, &v, sizeof v), 0);
        return v;
    }

    alignas(32) uint8_t m_fifo[64 * 1024];
};

// Direct floats, colours and matrix indices in every combination the
// renderer's vertices come in: each value lands in its own field, absent
// ones read as zeros, and the presence bits name what came.
TEST_F(GXVertexTest, DirectAttributesLandInTheirFieldsAndAbsentOnesReadZero)
{
    struct Case {
        bool matrixIndices, normal, twoColours, xyOnly, sOnly;
    };
    const Case cases[] = {{false, true, false, false, false},
                          {true, true, true, false, false},
                          {true, false, false, true, true},
                          {false, false, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.matrixIndices << c.normal << c.twoColours << c.xyOnly << c.sOnly);
        // Drops the attributes of the previous case, which would otherwise still count towards the
        // vertex size.
        GXClearVtxDesc();
        std::vector<uint8_t> data;
        if (c.matrixIndices) {
            GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
            // Index 1 without index 0, so its value must land in slot 1 and not in the first free
            // one.
            GXSetVtxDesc(static_cast<GXAttr>(GX_VA_TEX0MTXIDX + 1), GX_DIRECT);
            // Matrix indices are single bytes ahead of all else. The third case, for example,
            // takes 2 of them, 8 bytes of position, 4 of colour and 4 of texture coordinate: 18 in
            // all.
            data.push_back(GX_PNMTX3);
            data.push_back(GX_TEXMTX5);
        }
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, c.xyOnly ? GX_POS_XY : GX_POS_XYZ, GX_F32, 0);
        for (int i = 0; i < (c.xyOnly ? 2 : 3); ++i)
            PutFloat(data, 1.5f + static_cast<float>(i));
        if (c.normal) {
            GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
            for (float n : {0.0f, -1.0f, 0.25f})
                PutFloat(data, n);
        }
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        PutBig(data, 0x11223344, 4);
        if (c.twoColours) {
            GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
            PutBig(data, 0x55667788, 4);
        }
        // Coordinate 1 is sent without coordinate 0, so tex[0] must read zero while tex[1] holds
        // the values.
        GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, c.sOnly ? GX_TEX_S : GX_TEX_ST, GX_F32, 0);
        PutFloat(data, -7.0f);
        if (!c.sOnly)
            PutFloat(data, 8.5f);

        const host_gx::DecodedVertex v = Decode(data);
        EXPECT_EQ(v.pos[0], 1.5f);
        EXPECT_EQ(v.pos[1], 2.5f);
        EXPECT_EQ(v.pos[2], c.xyOnly ? 0.0f : 3.5f);
        EXPECT_EQ(v.normal[1], c.normal ? -1.0f : 0.0f);
        EXPECT_EQ(v.normal[2], c.normal ? 0.25f : 0.0f);
        EXPECT_EQ(v.binormal[0], 0.0f);
        EXPECT_EQ(v.tex[0][0], 0.0f);
        EXPECT_EQ(v.tex[1][0], -7.0f);
        EXPECT_EQ(v.tex[1][1], c.sOnly ? 0.0f : 8.5f);
        EXPECT_EQ(v.tex[7][1], 0.0f);
        EXPECT_EQ(v.colour[0], 0x11223344u);
        EXPECT_EQ(v.colour[1], c.twoColours ? 0x55667788u : 0u);
        // Only colours and the normal have presence bits here; position and texture coordinates
        // add none.
        EXPECT_EQ(v.present, host_gx::DecodedVertex::kHasColour0 |
                                 (c.twoColours ? host_gx::DecodedVertex::kHasColour1 : 0) |
                                 (c.normal ? host_gx::DecodedVertex::kHasNormal : 0));
        // The exception to absent values reading zero: without an index, the vertex takes the
        // current position matrix from the state.
        EXPECT_EQ(v.posMatrix, c.matrixIndices ? GX_PNMTX3 : host_gx::GetState().currentPosMatrix);
        // One bit per texture matrix index: index 1 alone gives 1 << 1, which is 2.
        EXPECT_EQ(v.texMatrixPresent, c.matrixIndices ? 2u : 0u);
        EXPECT_EQ(v.texMatrix[1], c.matrixIndices ? GX_TEXMTX5 : 0u);
        EXPECT_EQ(v.texMatrix[0], 0u);
    }
}

// A layout with one attribute that needs converting reads every attribute,
// the direct floats around it included.
TEST_F(GXVertexTest, ScaledComponentsBesideDirectFloats)
{
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    // The single index byte puts the position at offset 1 and the floats at offset 7, so the
    // decoder must cope with unaligned values.
    std::vector<uint8_t> data = {GX_PNMTX2};
    // Four fraction bits divide by 16: 32 gives 2, 0xFFF0 is -16 as a signed value and gives -1,
    // and 8 gives 0.5.
    for (uint32_t p : {32u, 0xFFF0u, 8u})
        PutBig(data, p, 2);
    PutFloat(data, 0.75f);
    PutFloat(data, -0.5f);
    const host_gx::DecodedVertex v = Decode(data);
    EXPECT_EQ(v.posMatrix, GX_PNMTX2);
    EXPECT_EQ(v.pos[0], 2.0f);
    EXPECT_EQ(v.pos[1], -1.0f);
    EXPECT_EQ(v.pos[2], 0.5f);
    EXPECT_EQ(v.tex[0][0], 0.75f);
    EXPECT_EQ(v.tex[0][1], -0.5f);
    EXPECT_EQ(v.present, 0u);
    EXPECT_EQ(v.colour[0], 0u);
}

} // namespace
