#pragma once

#include <cstdint>

#include "platform/gx/GXState.h"

// The vertex decoder: one vertex of the data the chip is sent, in the layout
// that the vertex description and a vertex format give, read into floats and
// colours. Indexed attributes are read from their arrays (big-endian, or in
// host order for arrays the processor writes); an element outside game memory
// reads as absent. The decoded vertex is laid out as a renderer's vertex
// buffer takes it, so that it is decoded where it is drawn from.
namespace host_gx {

struct DecodedVertex {
    float pos[3];               // z is 0 for XY positions
    float normal[3];
    float binormal[3];
    float tangent[3];
    float tex[8][2];            // t is 0 for S-only coordinates
    uint32_t colour[2];         // RGBA8, red in the top byte
    uint8_t posMatrix;          // GX_PNMTX*: the vertex's own, else the current one
    uint8_t present;            // kHasColour0, kHasColour1, kHasNormal
    uint8_t texMatrixPresent;   // a bit per coordinate that brought its own matrix index
    uint8_t pad;
    uint8_t texMatrix[8];       // matrix index per coordinate, when present

    static constexpr uint8_t kHasColour0 = 1, kHasColour1 = 2, kHasNormal = 4;
};
static_assert(sizeof(DecodedVertex) == 132);

class VertexDecoder {
public:
    VertexDecoder(const State& s, GXVtxFmt format);

    // Bytes one vertex takes in the data.
    uint32_t VertexBytes() const { return m_vertexBytes; }
    // Decodes the vertex at `data`, which holds VertexBytes() bytes.
    void Decode(const uint8_t* data, DecodedVertex& out) const;
    // Decodes `count` vertices one after another from `data` into `out`.
    void Decode(const uint8_t* data, uint32_t count, DecodedVertex* out) const;

private:
    // One attribute the vertex holds, in the order its data follows: worked
    // out once for the primitive, not for each of its vertices.
    struct Step {
        uint8_t attribute;
        uint8_t bytes;
        uint8_t type; // GXAttrType
        uint8_t kind; // how the step reads (Kind)
        uint8_t count;
        uint8_t present;          // the bit it sets in DecodedVertex::present when read
        uint8_t texMatrixPresent; // the bit it sets in DecodedVertex::texMatrixPresent
        uint16_t offset;
        void (*read)(const uint8_t* in, uint32_t count, uint32_t fraction, bool hostOrder, float* out);
        const AttrFormat* format;
    };
    // kBigFloats: direct big-endian floats, `count` of them, at `offset` in
    // the vertex (the commonest vertex data by far); kFloats: other direct
    // components through `read`; kColour: a direct RGBA8 colour at `offset`;
    // kMatrixIndex: a matrix index byte at `offset`; kGeneral: any other.
    enum Kind : uint8_t { kGeneral, kBigFloats, kFloats, kColour, kMatrixIndex };

    // When every step is a direct big-endian word or a matrix index byte, a
    // vertex is those words and bytes moved into place: the plan holds where
    // each comes from and goes, and the presence bits are the layout's.
    struct Move {
        uint16_t from, to;
    };
    static constexpr uint32_t kMostWords = 2 * 3 + 2 + 8 * 2; // position, normal, colours, coordinates
    void Plan();
    // Zeros the vertex and sets the position matrix every layout starts from.
    void Clear(DecodedVertex& out) const;
    void DecodePlanned(const uint8_t* data, DecodedVertex& out) const;

    const State& m_state;
    uint32_t m_vertexBytes;
    uint32_t m_steps = 0;
    uint8_t m_posMatrix;
    bool m_planned = false;
    uint8_t m_words = 0, m_bytes = 0;
    uint8_t m_present = 0, m_texMatrixPresent = 0;
    Step m_step[GX_VA_MAX_ATTR];
    Move m_word[kMostWords];
    Move m_byte[GX_VA_TEX7MTXIDX + 1];
};

// Bytes one vertex of `format` takes with the vertex description of `s`.
uint32_t VertexBytes(const State& s, GXVtxFmt format);

} // namespace host_gx
