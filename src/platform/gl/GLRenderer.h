#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/gl/GLFragmentProgram.h"
#include "platform/gl/GLTextureCache.h"
#include "platform/gl/GLVertexStage.h"
#include "platform/gx/GXRenderer.h"
#include "platform/os/HostAllocator.h"

// The gl back end of the graphics module: an OpenGL framebuffer of the
// embedded frame buffer's largest size (RGBA8, 24-bit depth) that every
// primitive is drawn into, through the vertex stage as a vertex program (the
// processor only decodes the vertices), one generated fragment program per
// combiner state, and the chip's blending, logic op, depth, masks, culling
// and scissor. Needs a current context (GLContext.h) from Start to Stop.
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
    void TextureCopied(uint32_t address, uint32_t bytes, const host_gx::Rect& source, uint32_t format, bool box,
                       uint32_t width, uint32_t height) override;
    void TexturesInvalidated() override;

    // Kinds met so far, a bit per Unsupported.
    uint32_t UnsupportedMet() const { return m_unsupported; }
    uint32_t ProgramsBuilt() const { return m_programsBuilt; }
    // Rectangles read back from the framebuffer so far.
    uint32_t ReadBacks() const { return m_readBacks; }
    const TextureCache& Textures() const { return m_textures; }

private:
    // A program's uniform values, as last set: a draw sets only those that
    // changed.
    struct Uniforms {
        float reg[16], konst[16], alphaRef[2], fog[4], fogColour[3], indMatrix[18], indScale[3];
        float zBias, dstAlpha;
        float texSize[2 * GX_MAX_TEXMAP];
        bool operator==(const Uniforms&) const = default;
    };
    struct Program {
        GLuint name;
        GLint texSize, reg, konst, alphaRef, fog, fogColour, indMatrix, indScale, zBias, dstAlpha;
        bool set; // `last` holds what the program was given
        Uniforms last;
    };
    // A vertex program and where its uniforms lie.
    struct VertexProgram {
        GLuint name;
        GLint matrices, normals, post, projection, clipScale, clipOffset, lightColour, lightA, lightK, lightPos,
            lightDir, material, ambient, texMatrix, postRow, fogRange, pointSize;
        bool set;
        VertexUniforms last;
    };
    // The fixed-function state a draw needs, as last set on the context.
    struct PixelState {
        GLenum blend, source, destination, alphaSource, alphaDestination, equation, alphaEquation, logicOp;
        GLenum depthFunction;
        GLboolean depthTest, depthMask, colourMask, alphaMask;
        GLenum cull;
        GLint scissor[4];
        float lineWidth;
        bool operator==(const PixelState&) const = default;
    };
    struct KeyHash {
        size_t operator()(const FragmentKey& k) const { return static_cast<size_t>(HashOf(k)); }
        size_t operator()(const VertexKey& k) const { return static_cast<size_t>(HashOf(k)); }
    };
    template <typename T>
    using HostVector = std::vector<T, host_memory::HostAllocator<T>>;

    // Finds the programs, textures and settings a draw of `drawnCount`
    // vertices drawn as `mode` needs and binds those that differ from the
    // bound ones; false when it draws nothing.
    bool Prepare(const host_gx::State& s, GLenum mode, uint32_t drawnCount);
    Program* ProgramFor(const FragmentKey& key);
    VertexProgram* VertexProgramFor(const VertexKey& key);
    // The textures and samplers each unit is to hold.
    struct Bindings {
        GLuint textures[GX_MAX_TEXMAP], samplers[GX_MAX_TEXMAP];
    };
    static Uniforms MakeUniforms(const host_gx::State& s, const FragmentKey& key);
    void SetUniforms(Program& p, const Uniforms& u);
    void SetVertexUniforms(VertexProgram& p, const VertexUniforms& u);
    void FindTextures(const host_gx::State& s, const FragmentKey& key, Bindings& b);
    void Bind(const Bindings& b);
    static PixelState MakePixelState(const host_gx::State& s);
    void Apply(const PixelState& p);
    // Issues the waiting draws (in the driver's memory scope): draws in a row
    // that share every setting are sent as one.
    void Flush();
    // Forgets what the context has bound: the next draw sets it all.
    void Unbound();
    void Report(Unsupported kind);
    // A stream buffer of `bytes`, mapped for good, in place of the last;
    // false when the driver cannot map it.
    bool MakeStream(GLsizeiptr bytes);
    // Unmaps and deletes the stream buffer, if any.
    void DropStream();
    // Room for `count` vertices in the stream buffer; `first` is the first's
    // index. Null when the driver cannot give that much.
    InVertex* Map(uint32_t count, GLint& first);

    GLuint m_framebuffer = 0, m_colour = 0, m_depth = 0;
    GLuint m_vertexArray = 0, m_vertexBuffer = 0;
    GLsizeiptr m_bufferSize = 0, m_bufferUsed = 0;
    uint8_t* m_stream = nullptr; // the stream buffer's mapping
    // What the context has bound, so that a draw changes only what differs.
    GLuint m_pipeline = 0;
    GLuint m_boundProgram = 0, m_boundVertexProgram = 0;
    GLuint m_boundTextures[GX_MAX_TEXMAP] = {}, m_boundSamplers[GX_MAX_TEXMAP] = {};
    PixelState m_pixel{};
    bool m_pixelSet = false;
    uint32_t m_deletionsSeen = 0;
    // The last draw's program key, its program, the vertex outputs it reads
    // and the settings generation they were made at (0: none).
    FragmentKey m_key{};
    Program* m_keyProgram = nullptr;
    uint16_t m_keyInputs = 0;
    // The settings generation of the state the bound settings were found for
    // (0: none, or they may no longer stand).
    uint64_t m_boundSettings = 0;
    uint64_t m_keyGeneration = 0;
    std::unordered_map<FragmentKey, Program, KeyHash, std::equal_to<FragmentKey>,
                       host_memory::HostAllocator<std::pair<const FragmentKey, Program>>>
        m_programs;
    std::unordered_map<VertexKey, VertexProgram, KeyHash, std::equal_to<VertexKey>,
                       host_memory::HostAllocator<std::pair<const VertexKey, VertexProgram>>>
        m_vertexPrograms;
    TextureCache m_textures;
    VertexUniforms m_vertexUniforms{};
    // The draws waiting to be issued, all with the bound settings.
    GLenum m_batchMode = 0;
    HostVector<GLint> m_batchFirsts;
    HostVector<GLsizei> m_batchCounts;
    HostVector<InVertex> m_decoded; // a draw of quads, before it is split
    // The last draw's vertex decoder, the settings generation it was made at
    // (0: the state was not the live one) and its vertex format.
    std::optional<host_gx::VertexDecoder> m_decoder;
    uint64_t m_decoderSettings = 0;
    GXVtxFmt m_decoderFormat = GX_VTXFMT0;
    uint32_t m_unsupported = 0;
    uint32_t m_programsBuilt = 0;
    uint32_t m_readBacks = 0;
};

} // namespace host_gl
