#pragma once

#include <cstdint>

#include "platform/gx/GXState.h"

// The vertex decoder: one vertex of the data the chip is sent, in the layout
// that the vertex description and a vertex format give, read into floats and
// colours. Indexed attributes are read from their arrays (big-endian, or in
// host order for arrays the processor writes); an element outside game memory
// reads as absent.
namespace host_gx {

struct DecodedVertex {
    // Which attributes the vertex held: bit GX_VA_POS and so on.
    uint32_t present = 0;
    uint8_t posMatrix = 0;      // GX_PNMTX*: the vertex's own, else the current one
    uint8_t texMatrix[8] = {};  // matrix index per coordinate, when present
    float pos[3] = {};          // z is 0 for XY positions
    float normal[3] = {};
    float binormal[3] = {};
    float tangent[3] = {};
    uint32_t colour[2] = {};    // RGBA8, red in the top byte
    float tex[8][2] = {};       // t is 0 for S-only coordinates

    bool Has(uint32_t attribute) const { return (present >> attribute & 1) != 0; }
};

class VertexDecoder {
public:
    VertexDecoder(const State& s, GXVtxFmt format);

    // Bytes one vertex takes in the data.
    uint32_t VertexBytes() const { return m_vertexBytes; }
    // Decodes the vertex at `data`, which holds VertexBytes() bytes.
    void Decode(const uint8_t* data, DecodedVertex& out) const;

private:
    // One attribute the vertex holds, in the order its data follows: worked
    // out once for the primitive, not for each of its vertices.
    struct Step {
        uint8_t attribute;
        uint8_t bytes;
        uint8_t type; // GXAttrType
        // How the step reads: any way (kGeneral), or a direct element of
        // `count` components into the floats at `offset` in the vertex
        // (kFloats) through `read`.
        uint8_t kind;
        uint8_t count;
        uint16_t offset;
        void (*read)(const uint8_t* in, uint32_t count, uint32_t fraction, bool hostOrder, float* out);
        const AttrFormat* format;
    };
    static constexpr uint8_t kGeneral = 0, kFloats = 1;

    const State& m_state;
    uint32_t m_vertexBytes;
    uint32_t m_steps = 0;
    Step m_step[GX_VA_MAX_ATTR];
};

// Bytes one vertex of `format` takes with the vertex description of `s`.
uint32_t VertexBytes(const State& s, GXVtxFmt format);

} // namespace host_gx
