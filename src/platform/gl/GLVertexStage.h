#pragma once

#include <cstdint>

#include "platform/gx/GXState.h"
#include "platform/gx/GXVertex.h"

// The chip's vertex stage on the processor: position and normal matrices,
// projection and viewport, both colour channels with the hardware lights,
// and the texture-coordinate generators. Its output is what the rasteriser
// interpolates.
namespace host_gl {

// One transformed vertex, laid out as the vertex buffer holds it.
struct OutVertex {
    // Clip coordinates for an OpenGL viewport over the whole embedded frame
    // buffer, whose row 0 is the frame buffer's top line.
    float clip[4];
    float colour[2][4]; // channels 0 and 1, 0 to 1
    float tex[8][3];    // s, t, q
    float fogZ;         // the depth fog reads: eye distance, or screen depth for orthographic fog
};

// Kinds of state the stage cannot express (reported once each).
enum class VertexLimit : uint8_t { None = 0, Emboss = 1, TexOffsets = 2 };

class VertexStage {
public:
    // Takes what every vertex of a draw shares from `s`.
    void Prepare(const host_gx::State& s);
    void Transform(const host_gx::DecodedVertex& in, OutVertex& out) const;
    // The kinds of state met that the stage leaves out, a bit per VertexLimit.
    uint32_t Limits() const { return m_limits; }

private:
    void Light(const host_gx::DecodedVertex& in, const float view[3], const float normal[3], OutVertex& out) const;
    void TexGen(const host_gx::DecodedVertex& in, OutVertex& out) const;

    const host_gx::State* m_state = nullptr;
    bool m_perspective = true;
    float m_projection[6] = {};
    // Clip-space scale and offset that place the chip's viewport in the frame.
    float m_scaleX = 1, m_offsetX = 0, m_scaleY = 1, m_offsetY = 0, m_scaleZ = 1, m_offsetZ = 0;
    float m_lightColours[8][4] = {};
    // The material and ambient registers of channels 0 and 1, unpacked once
    // for the primitive rather than for each vertex.
    float m_material[2][4] = {}, m_ambient[2][4] = {};
    bool m_orthoFog = false;
    float m_fogNear = 0, m_fogFar = 1;
    uint32_t m_limits = 0;
};

} // namespace host_gl
