#pragma once

#include <cstdint>

#include "platform/gl/GLFragmentProgram.h"
#include "platform/gx/GXState.h"
#include "platform/gx/GXVertex.h"

// The chip's vertex stage as the GL vertex program: position and normal
// matrices, projection and viewport, both colour channels with the hardware
// lights, and the texture-coordinate generators, all run by the rasteriser's
// own generated code. The processor only decodes the vertices the chip is
// sent into InVertex records and gathers the state the program reads into
// VertexUniforms.
namespace host_gl {

// One decoded vertex, laid out as the vertex buffer holds it.
using InVertex = host_gx::DecodedVertex;

// The state a vertex program is made for: what its channels light with and
// how its generators make coordinates, fixed in its code so that the
// rasteriser's generated code runs only what the draw asks.
struct VertexKey {
    struct Channel {
        uint8_t enable, ambientSource, materialSource, lightMask, diffuse, attenuation;
    };
    struct Gen {
        uint8_t function, source, normalise, post; // post: a post-transform matrix applies
    };
    uint8_t numTexGens;
    uint8_t perspective;
    uint8_t orthoFog;
    uint8_t pad;
    Channel channels[4];
    Gen gens[GX_MAX_TEXCOORD];
    // The outputs the fragment program reads (FragmentInputs): only those
    // are written, as the rasteriser stores and clips every one written.
    uint16_t outputs;
};
bool operator==(const VertexKey& a, const VertexKey& b);
uint64_t HashOf(const VertexKey& key);

// What the vertex program reads besides the vertex and its key: matrix
// memory, the projection placed in the frame, lights and registers.
struct VertexUniforms {
    float matrices[host_gx::kMatrixWords];
    float normals[host_gx::kNormalWords];
    float postMatrices[host_gx::kPostWords];
    float projection[6];
    float clipScale[4];  // x, y, z
    float clipOffset[4]; // x, y, z
    float lightColour[8][4];
    float lightA[8][3], lightK[8][3], lightPos[8][3], lightDir[8][3];
    float material[2][4], ambient[2][4];
    int32_t texMatrix[8]; // each generator's matrix, and its post-transform matrix's row
    int32_t postRow[8];
    float fogRange[2]; // near, far
    float pointSize;
};

// Kinds of state the program cannot express (reported once each).
enum class VertexLimit : uint8_t { None = 0, Emboss = 1, TexOffsets = 2 };

// The key of the program that transforms with `s` for a fragment program
// reading `outputs`, and its uniforms; `limits` gets a bit per VertexLimit
// the state asks for.
VertexKey MakeVertexKey(const host_gx::State& s, uint16_t outputs, uint32_t& limits);
void MakeVertexUniforms(const host_gx::State& s, VertexUniforms& u);
// GLSL 4.50 source of the separable vertex program for `key`.
HostString VertexSource(const VertexKey& key);

} // namespace host_gl
