#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gl/GLFragmentProgram.h"
#include "platform/gl/GLTextureCache.h"
#include "platform/gl/GLVertexStage.h"
#include "platform/gx/GXRenderer.h"
#include "platform/os/HostAllocator.h"

// The gl back end of the graphics module: an OpenGL framebuffer of the
// embedded frame buffer's largest size (RGBA8, 24-bit depth) that every
// primitive is drawn into, through the vertex stage on the processor, one
// generated fragment program per combiner state, and the chip's blending,
// logic op, depth, masks, culling and scissor. Needs a current context
// (GLContext.h) from Start to Stop.
namespace host_gl {

// What the back end met that it cannot express; each kind is reported once
// on the system channel and the draw goes on without it.
enum class Unsupported : uint8_t {
    EmbossCoordinates,
    TexCoordOffsets,
    BumpAlphaChannel,
    DynamicIndirectMatrix,
    IndirectAlpha,
    FogRangeAdjust,
    PaletteTexture,
    TextureOutsideMemory,
    Count
};
const char* Describe(Unsupported kind);

class GLRenderer final : public host_gx::Renderer {
public:
    // Makes the framebuffer and buffers; false, with the reason, when the
    // context lacks what they need.
    bool Start(char* error, size_t errorSize);
    void Stop();

    void Draw(const host_gx::State& s, GXPrimitive type, GXVtxFmt format, uint16_t count,
              const uint8_t* vertices) override;
    void Clear(const host_gx::Rect& r, uint32_t rgba, uint32_t z) override;
    void ReadPixels(const host_gx::Rect& r, uint32_t* colour, uint32_t* depth, uint32_t stride) override;
    void TextureMemoryWritten(uint32_t address, uint32_t bytes) override;
    void TexturesInvalidated() override;

    // Kinds met so far, a bit per Unsupported.
    uint32_t UnsupportedMet() const { return m_unsupported; }
    uint32_t ProgramsBuilt() const { return m_programsBuilt; }
    const TextureCache& Textures() const { return m_textures; }

private:
    struct Program {
        GLuint name;
        GLint texSize, reg, konst, alphaRef, fog, fogColour, indMatrix, indScale, zBias, pointSize, dstAlpha;
    };
    struct KeyHash {
        size_t operator()(const FragmentKey& k) const { return static_cast<size_t>(HashOf(k)); }
    };
    template <typename T>
    using HostVector = std::vector<T, host_memory::HostAllocator<T>>;

    const Program* ProgramFor(const FragmentKey& key);
    void SetUniforms(const Program& p, const host_gx::State& s, const FragmentKey& key);
    void BindTextures(const host_gx::State& s, const FragmentKey& key);
    void SetPixelState(const host_gx::State& s);
    void Report(Unsupported kind);
    void Upload(const OutVertex* vertices, uint32_t count, GLintptr& offset);

    GLuint m_framebuffer = 0, m_colour = 0, m_depth = 0;
    GLuint m_vertexArray = 0, m_vertexBuffer = 0;
    GLsizeiptr m_bufferSize = 0, m_bufferUsed = 0;
    GLuint m_vertexShader = 0;
    std::unordered_map<FragmentKey, Program, KeyHash, std::equal_to<FragmentKey>,
                       host_memory::HostAllocator<std::pair<const FragmentKey, Program>>>
        m_programs;
    TextureCache m_textures;
    VertexStage m_stage;
    HostVector<OutVertex> m_transformed;
    HostVector<OutVertex> m_expanded;
    HostVector<uint32_t> m_rows;
    uint32_t m_unsupported = 0;
    uint32_t m_programsBuilt = 0;
};

} // namespace host_gl
