#include "platform/gl/GLRenderer.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/DebugChannels.h"
#include "platform/gx/GXEnum.h"
#include "platform/gx/GXVertex.h"
#include "platform/os/HostMemoryScope.h"

namespace host_gl {

namespace {

constexpr GLsizei kEfbWidth = GX_EFB_MAX_WIDTH;
constexpr GLsizei kEfbHeight = GX_EFB_MAX_HEIGHT;
constexpr GLsizeiptr kStreamBytes = 8 << 20;
// The most vertices of a list sent as one draw. The rasteriser shades a
// draw's vertices, up to 4,096 at a time, into a block it allocates and
// frees each time, about 230 bytes a vertex; past 128 KiB such a block is
// memory the kernel maps and clears anew (700 pages for a strip of 2,000
// quads), below it the allocator keeps it. A multiple of 6: whole
// triangles, lines and quads.
constexpr GLsizei kListChunk = 480;

GLenum Primitive(GXPrimitive type)
{
    switch (type) {
    case GX_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case GX_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    case GX_LINES:
        return GL_LINES;
    case GX_LINESTRIP:
        return GL_LINE_STRIP;
    case GX_POINTS:
        return GL_POINTS;
    default:
        return GL_TRIANGLES; // quads are split into triangles
    }
}

GLenum Compare(uint32_t f)
{
    constexpr GLenum kCompare[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return kCompare[f & 7];
}

// Factor 2 and 3 name the other side's colour: the destination's for the
// source factor and the source's for the destination factor.
// With a constant destination alpha the combiner's alpha comes in as the
// second source.
GLenum BlendFactor(uint32_t f, bool source, bool secondSource)
{
    switch (f) {
    case GX_BL_ZERO:
        return GL_ZERO;
    case GX_BL_ONE:
        return GL_ONE;
    case GX_BL_SRCCLR:
        return source ? GL_DST_COLOR : GL_SRC_COLOR;
    case GX_BL_INVSRCCLR:
        return source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case GX_BL_SRCALPHA:
        return secondSource ? GL_SRC1_ALPHA : GL_SRC_ALPHA;
    case GX_BL_INVSRCALPHA:
        return secondSource ? GL_ONE_MINUS_SRC1_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case GX_BL_DSTALPHA:
        return GL_DST_ALPHA;
    default:
        return GL_ONE_MINUS_DST_ALPHA;
    }
}

GLenum LogicOp(uint32_t op)
{
    constexpr GLenum kOps[16] = {GL_CLEAR,  GL_AND,   GL_AND_REVERSE, GL_COPY,          GL_AND_INVERTED, GL_NOOP,
                                 GL_XOR,    GL_OR,    GL_NOR,         GL_EQUIV,         GL_INVERT,       GL_OR_REVERSE,
                                 GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND, GL_SET};
    return kOps[op & 15];
}

// A separable program of one stage, bound into the pipeline beside the
// other stage's; 0, with the compiler's or linker's log, when it fails.
GLuint Build(GLenum kind, const HostString& source, char* log, size_t logSize)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glGetShaderInfoLog(shader, static_cast<GLsizei>(logSize), nullptr, log);
        glDeleteShader(shader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        glGetProgramInfoLog(program, static_cast<GLsizei>(logSize), nullptr, log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool AlphaFormat(const host_gx::State& s) { return s.pixelFormat == GX_PF_RGBA6_Z24; }

// Read-back rows put in place four pixels at a time: colour bytes R G B A to
// 0xRRGGBBAA, and depth from 32 bits to 24.
void SwapBytesNarrow(uint32_t* row, uint32_t count)
{
    uint32_t x = 0;
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    for (; x + 4 <= count; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i v = _mm_loadu_si128(at);
        // Swap the bytes of each half, then the halves.
        const __m128i halves = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low), 8),
                                            _mm_and_si128(_mm_srli_epi16(v, 8), low));
        _mm_storeu_si128(at, _mm_or_si128(_mm_slli_epi32(halves, 16), _mm_srli_epi32(halves, 16)));
    }
    for (; x < count; ++x)
        row[x] = __builtin_bswap32(row[x]);
}

void DropLowByteNarrow(uint32_t* row, uint32_t count)
{
    uint32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(at, _mm_srli_epi32(_mm_loadu_si128(at), 8));
    }
    for (; x < count; ++x)
        row[x] >>= 8;
}

// The same eight pixels at a time, where the processor has 256-bit integer
// vectors (a whole frame is read back at least once a frame).
[[gnu::target("avx2")]] void SwapBytesWide(uint32_t* row, uint32_t count)
{
    const __m256i order = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5,
                                           4, 11, 10, 9, 8, 15, 14, 13, 12);
    uint32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(row + x);
        _mm256_storeu_si256(at, _mm256_shuffle_epi8(_mm256_loadu_si256(at), order));
    }
    SwapBytesNarrow(row + x, count - x);
}

[[gnu::target("avx2")]] void DropLowByteWide(uint32_t* row, uint32_t count)
{
    uint32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(row + x);
        _mm256_storeu_si256(at, _mm256_srli_epi32(_mm256_loadu_si256(at), 8));
    }
    DropLowByteNarrow(row + x, count - x);
}

// Read while statics are set up, which may come before the run-time library
// has read the processor's features.
const bool s_wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
void (*const SwapBytes)(uint32_t*, uint32_t) = s_wide ? SwapBytesWide : SwapBytesNarrow;
void (*const DropLowByte)(uint32_t*, uint32_t) = s_wide ? DropLowByteWide : DropLowByteNarrow;

} // namespace

const char* Describe(Unsupported kind)
{
    static const char* const kNames[] = {"emboss texture coordinates",
                                         "line and point texture-coordinate offsets",
                                         "the bump alpha as a rasterised colour",
                                         "dynamic indirect matrices",
                                         "indirect-texture alpha",
                                         "fog range adjustment",
                                         "colour-indexed textures (no palette is loaded)",
                                         "textures outside game memory"};
    return kNames[static_cast<uint32_t>(kind)];
}

bool GLRenderer::Start(char* error, size_t errorSize)
{
    const host_memory::HostScope driver;
    glCreateTextures(GL_TEXTURE_2D, 1, &m_colour);
    glTextureStorage2D(m_colour, 1, GL_RGBA8, kEfbWidth, kEfbHeight);
    // Depth is a texture, not a renderbuffer, so that part of it can be cleared in place.
    glCreateTextures(GL_TEXTURE_2D, 1, &m_depth);
    glTextureStorage2D(m_depth, 1, GL_DEPTH_COMPONENT24, kEfbWidth, kEfbHeight);
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_colour, 0);
    glNamedFramebufferTexture(m_framebuffer, GL_DEPTH_ATTACHMENT, m_depth, 0);
    if (glCheckNamedFramebufferStatus(m_framebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::snprintf(error, errorSize, "the frame buffer (%dx%d RGBA8, 24-bit depth) cannot be made", kEfbWidth,
                      kEfbHeight);
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, kEfbWidth, kEfbHeight);
    // Depth runs 0 to 1 in clip space as it does in the chip's window space.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_SCISSOR_TEST);
    // Front faces wind clockwise as the viewer sees them; row 0 of this
    // framebuffer is the frame's top line, which turns that into
    // anticlockwise here.
    glFrontFace(GL_CCW);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // A vertex program that lights and generates coordinates, to find out
    // at start that the context builds them.
    char log[1024] = "";
    VertexKey probe{};
    probe.numTexGens = 1;
    probe.channels[0] = {1, GX_SRC_REG, GX_SRC_VTX, 1, GX_DF_CLAMP, GX_AF_SPOT};
    probe.outputs = 0x7FF;
    const GLuint vertex = Build(GL_VERTEX_SHADER, VertexSource(probe), log, sizeof log);
    if (vertex == 0) {
        std::snprintf(error, errorSize, "the vertex program does not compile: %s", log);
        return false;
    }
    glDeleteProgram(vertex);
    glCreateProgramPipelines(1, &m_pipeline);
    glBindProgramPipeline(m_pipeline);

    glCreateVertexArrays(1, &m_vertexArray);
    const auto attribute = [this](GLuint index, GLint size, GLenum type, size_t offset) {
        glEnableVertexArrayAttrib(m_vertexArray, index);
        if (type == GL_FLOAT)
            glVertexArrayAttribFormat(m_vertexArray, index, size, type, GL_FALSE, static_cast<GLuint>(offset));
        else
            glVertexArrayAttribIFormat(m_vertexArray, index, size, type, static_cast<GLuint>(offset));
        glVertexArrayAttribBinding(m_vertexArray, index, 0);
    };
    attribute(0, 3, GL_FLOAT, offsetof(InVertex, pos));
    attribute(1, 3, GL_FLOAT, offsetof(InVertex, normal));
    attribute(2, 3, GL_FLOAT, offsetof(InVertex, binormal));
    attribute(3, 3, GL_FLOAT, offsetof(InVertex, tangent));
    attribute(4, 2, GL_UNSIGNED_INT, offsetof(InVertex, colour));
    attribute(5, 4, GL_UNSIGNED_BYTE, offsetof(InVertex, posMatrix));
    attribute(6, 4, GL_UNSIGNED_BYTE, offsetof(InVertex, texMatrix));
    attribute(7, 4, GL_UNSIGNED_BYTE, offsetof(InVertex, texMatrix) + 4);
    for (GLuint t = 0; t < 8; ++t)
        attribute(8 + t, 2, GL_FLOAT, offsetof(InVertex, tex) + t * 2 * sizeof(float));
    if (!MakeStream(kStreamBytes)) {
        std::snprintf(error, errorSize, "the vertex buffer (%ld bytes) cannot be mapped", static_cast<long>(kStreamBytes));
        return false;
    }
    glBindVertexArray(m_vertexArray);

    // Power-on contents: black, farthest depth.
    Clear({0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT}, 0x000000FF, GX_MAX_Z24);
    return true;
}

void GLRenderer::Stop()
{
    const host_memory::HostScope driver;
    Flush();
    for (auto& [key, program] : m_programs)
        glDeleteProgram(program.name);
    m_programs.clear();
    for (auto& [key, program] : m_vertexPrograms)
        glDeleteProgram(program.name);
    m_vertexPrograms.clear();
    m_textures.Clear();
    glDeleteProgramPipelines(1, &m_pipeline);
    glDeleteVertexArrays(1, &m_vertexArray);
    DropStream();
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_depth);
    glDeleteTextures(1, &m_colour);
    m_pipeline = m_vertexArray = m_framebuffer = m_depth = m_colour = 0;
    Unbound();
}

void GLRenderer::Unbound()
{
    m_boundProgram = m_boundVertexProgram = 0;
    m_keyGeneration = 0;
    m_boundSettings = 0;
    std::fill_n(m_boundTextures, GX_MAX_TEXMAP, 0u);
    std::fill_n(m_boundSamplers, GX_MAX_TEXMAP, 0u);
    m_pixelSet = false;
}

void GLRenderer::Report(Unsupported kind)
{
    const uint32_t bit = 1u << static_cast<uint32_t>(kind);
    if ((m_unsupported & bit) != 0)
        return;
    m_unsupported |= bit;
    if ((g_activeTTYOutputTypes & tty::kSystem) != 0)
        std::fprintf(stderr, "Video: drawn without %s, which the gl back end does not draw\n", Describe(kind));
}

GLRenderer::Program* GLRenderer::ProgramFor(const FragmentKey& key)
{
    auto found = m_programs.find(key);
    if (found != m_programs.end())
        return found->second.name != 0 ? &found->second : nullptr;
    Program p{};
    char log[2048] = "";
    p.name = Build(GL_FRAGMENT_SHADER, FragmentSource(key), log, sizeof log);
    if (p.name == 0) {
        // A generator fault: say so once for this state and draw nothing with it.
        std::fprintf(stderr, "Video: a combiner program failed to build: %s\n", log);
        m_programs.emplace(key, p);
        return nullptr;
    }
    ++m_programsBuilt;
    const auto at = [&p](const char* name) { return glGetUniformLocation(p.name, name); };
    p.texSize = at("uTexSize");
    p.reg = at("uReg");
    p.konst = at("uKonst");
    p.alphaRef = at("uAlphaRef");
    p.fog = at("uFog");
    p.fogColour = at("uFogColour");
    p.indMatrix = at("uIndMatrix");
    p.indScale = at("uIndScale");
    p.zBias = at("uZBias");
    p.dstAlpha = at("uDstAlpha");
    const GLint units[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    glProgramUniform1iv(p.name, at("uMap"), 8, units);
    return &m_programs.emplace(key, p).first->second;
}

GLRenderer::VertexProgram* GLRenderer::VertexProgramFor(const VertexKey& key)
{
    auto found = m_vertexPrograms.find(key);
    if (found != m_vertexPrograms.end())
        return found->second.name != 0 ? &found->second : nullptr;
    VertexProgram p{};
    char log[2048] = "";
    p.name = Build(GL_VERTEX_SHADER, VertexSource(key), log, sizeof log);
    if (p.name == 0) {
        std::fprintf(stderr, "Video: a vertex program failed to build: %s\n", log);
        m_vertexPrograms.emplace(key, p);
        return nullptr;
    }
    ++m_programsBuilt;
    const auto at = [&p](const char* name) { return glGetUniformLocation(p.name, name); };
    p.matrices = at("uMatrices");
    p.normals = at("uNormals");
    p.post = at("uPost");
    p.projection = at("uProjection");
    p.clipScale = at("uClipScale");
    p.clipOffset = at("uClipOffset");
    p.lightColour = at("uLightColour");
    p.lightA = at("uLightA");
    p.lightK = at("uLightK");
    p.lightPos = at("uLightPos");
    p.lightDir = at("uLightDir");
    p.material = at("uMaterial");
    p.ambient = at("uAmbient");
    p.texMatrix = at("uTexMatrix");
    p.postRow = at("uPostRow");
    p.fogRange = at("uFogRange");
    p.pointSize = at("uPointSize");
    return &m_vertexPrograms.emplace(key, p).first->second;
}

GLRenderer::Uniforms GLRenderer::MakeUniforms(const host_gx::State& s, const FragmentKey& key)
{
    const auto colours = [](const GXColor* c, float* out) {
        for (int i = 0; i < 4; ++i) {
            out[4 * i] = c[i].r / 255.0f;
            out[4 * i + 1] = c[i].g / 255.0f;
            out[4 * i + 2] = c[i].b / 255.0f;
            out[4 * i + 3] = c[i].a / 255.0f;
        }
    };
    Uniforms u{};
    // Registers hold signed values; the chip's colour registers take 11 bits,
    // set here through 8-bit colours.
    colours(s.tevColours, u.reg);
    colours(s.tevKColors, u.konst);
    u.alphaRef[0] = s.alphaCompare.ref0;
    u.alphaRef[1] = s.alphaCompare.ref1;
    if (key.fogType != GX_FOG_NONE) {
        u.fog[0] = s.fog.startZ;
        u.fog[1] = s.fog.endZ;
        u.fogColour[0] = s.fog.colour.r / 255.0f;
        u.fogColour[1] = s.fog.colour.g / 255.0f;
        u.fogColour[2] = s.fog.colour.b / 255.0f;
    }
    for (int m = 0; m < 3; ++m) {
        const host_gx::IndMatrix& im = s.indMatrices[m];
        for (int i = 0; i < 6; ++i)
            u.indMatrix[m * 6 + i] = static_cast<float>(im.m[i / 3][i % 3]) / 1024.0f;
        u.indScale[m] = std::ldexp(1.0f, im.exponent);
    }
    u.zBias = static_cast<float>(s.zTextureBias);
    u.dstAlpha = s.dstAlpha / 255.0f;
    for (uint32_t m = 0; m < GX_MAX_TEXMAP; ++m) {
        u.texSize[2 * m] = s.texMaps[m].object.width;
        u.texSize[2 * m + 1] = s.texMaps[m].object.height;
    }
    return u;
}

void GLRenderer::SetUniforms(Program& p, const Uniforms& u)
{
    Uniforms& last = p.last;
    const bool all = !p.set;
    const auto changed = [all](const auto& now, const auto& was) {
        return all || std::memcmp(&now, &was, sizeof now) != 0;
    };
    if (changed(u.reg, last.reg))
        glProgramUniform4fv(p.name, p.reg, 4, u.reg);
    if (changed(u.konst, last.konst))
        glProgramUniform4fv(p.name, p.konst, 4, u.konst);
    if (changed(u.alphaRef, last.alphaRef))
        glProgramUniform2fv(p.name, p.alphaRef, 1, u.alphaRef);
    if (changed(u.fog, last.fog))
        glProgramUniform4fv(p.name, p.fog, 1, u.fog);
    if (changed(u.fogColour, last.fogColour))
        glProgramUniform3fv(p.name, p.fogColour, 1, u.fogColour);
    if (changed(u.indMatrix, last.indMatrix))
        glProgramUniform3fv(p.name, p.indMatrix, 6, u.indMatrix);
    if (changed(u.indScale, last.indScale))
        glProgramUniform1fv(p.name, p.indScale, 3, u.indScale);
    if (changed(u.zBias, last.zBias))
        glProgramUniform1f(p.name, p.zBias, u.zBias);
    if (changed(u.dstAlpha, last.dstAlpha))
        glProgramUniform1f(p.name, p.dstAlpha, u.dstAlpha);
    if (changed(u.texSize, last.texSize))
        glProgramUniform2fv(p.name, p.texSize, GX_MAX_TEXMAP, u.texSize);
    last = u;
    p.set = true;
}

void GLRenderer::SetVertexUniforms(VertexProgram& p, const VertexUniforms& u)
{
    VertexUniforms& last = p.last;
    const bool all = !p.set;
    const auto changed = [all](const auto& now, const auto& was) {
        return all || std::memcmp(&now, &was, sizeof now) != 0;
    };
    const GLuint name = p.name;
    if (changed(u.matrices, last.matrices))
        glProgramUniform4fv(name, p.matrices, host_gx::kMatrixWords / 4, u.matrices);
    if (changed(u.normals, last.normals))
        glProgramUniform1fv(name, p.normals, host_gx::kNormalWords, u.normals);
    if (changed(u.postMatrices, last.postMatrices))
        glProgramUniform4fv(name, p.post, host_gx::kPostWords / 4, u.postMatrices);
    if (changed(u.projection, last.projection))
        glProgramUniform1fv(name, p.projection, 6, u.projection);
    if (changed(u.clipScale, last.clipScale) || changed(u.clipOffset, last.clipOffset)) {
        glProgramUniform4fv(name, p.clipScale, 1, u.clipScale);
        glProgramUniform4fv(name, p.clipOffset, 1, u.clipOffset);
    }
    if (changed(u.lightColour, last.lightColour) || changed(u.lightA, last.lightA) ||
        changed(u.lightK, last.lightK) || changed(u.lightPos, last.lightPos) || changed(u.lightDir, last.lightDir)) {
        glProgramUniform4fv(name, p.lightColour, 8, &u.lightColour[0][0]);
        glProgramUniform3fv(name, p.lightA, 8, &u.lightA[0][0]);
        glProgramUniform3fv(name, p.lightK, 8, &u.lightK[0][0]);
        glProgramUniform3fv(name, p.lightPos, 8, &u.lightPos[0][0]);
        glProgramUniform3fv(name, p.lightDir, 8, &u.lightDir[0][0]);
    }
    if (changed(u.material, last.material) || changed(u.ambient, last.ambient)) {
        glProgramUniform4fv(name, p.material, 2, &u.material[0][0]);
        glProgramUniform4fv(name, p.ambient, 2, &u.ambient[0][0]);
    }
    if (changed(u.texMatrix, last.texMatrix) || changed(u.postRow, last.postRow)) {
        glProgramUniform1iv(name, p.texMatrix, 8, u.texMatrix);
        glProgramUniform1iv(name, p.postRow, 8, u.postRow);
    }
    if (changed(u.fogRange, last.fogRange) || changed(u.pointSize, last.pointSize)) {
        glProgramUniform2fv(name, p.fogRange, 1, u.fogRange);
        glProgramUniform1f(name, p.pointSize, u.pointSize);
    }
    last = u;
    p.set = true;
}

void GLRenderer::FindTextures(const host_gx::State& s, const FragmentKey& key, Bindings& b)
{
    bool used[GX_MAX_TEXMAP] = {};
    for (uint32_t i = 0; i < key.numStages; ++i)
        if (key.stages[i].map != kKeyNone)
            used[key.stages[i].map] = true;
    for (uint32_t i = 0; i < key.numIndStages; ++i)
        used[key.indStages[i].map & 7] = true;
    // A name the cache let go may come back for another texture.
    if (m_textures.Deletions() != m_deletionsSeen) {
        m_deletionsSeen = m_textures.Deletions();
        std::fill_n(m_boundTextures, GX_MAX_TEXMAP, 0u);
    }
    for (uint32_t m = 0; m < GX_MAX_TEXMAP; ++m) {
        // Units the program does not read keep what they hold.
        b.textures[m] = m_boundTextures[m];
        b.samplers[m] = m_boundSamplers[m];
        if (!used[m])
            continue;
        const GXTexObj& o = s.texMaps[m].object;
        const TextureCache::Texture t = m_textures.Get(o);
        if (t.name == 0)
            Report(Unsupported::TextureOutsideMemory);
        if (t.indexed)
            Report(Unsupported::PaletteTexture);
        b.textures[m] = t.name;
        b.samplers[m] = m_textures.Sampler(o);
    }
}

void GLRenderer::Bind(const Bindings& b)
{
    for (uint32_t m = 0; m < GX_MAX_TEXMAP; ++m) {
        if (m_boundTextures[m] != b.textures[m])
            glBindTextureUnit(m, b.textures[m]);
        if (m_boundSamplers[m] != b.samplers[m])
            glBindSampler(m, b.samplers[m]);
        m_boundTextures[m] = b.textures[m];
        m_boundSamplers[m] = b.samplers[m];
    }
}

GLRenderer::PixelState GLRenderer::MakePixelState(const host_gx::State& s)
{
    const host_gx::Blend& b = s.blend;
    PixelState p{};
    if (b.mode == GX_BM_LOGIC) {
        p.logicOp = LogicOp(b.logicOp);
    } else if (b.mode != GX_BM_NONE) {
        // The frame's alpha takes the program's first output whole (the
        // constant destination alpha, when set) or blends like the colour.
        p.blend = GL_BLEND;
        p.source = GL_ONE;
        p.destination = GL_ONE;
        p.equation = GL_FUNC_REVERSE_SUBTRACT;
        if (b.mode == GX_BM_BLEND) {
            p.source = BlendFactor(b.source, true, s.dstAlphaEnable);
            p.destination = BlendFactor(b.destination, false, s.dstAlphaEnable);
            p.equation = GL_FUNC_ADD;
        }
        p.alphaSource = s.dstAlphaEnable ? GL_ONE : p.source;
        p.alphaDestination = s.dstAlphaEnable ? GL_ZERO : p.destination;
        p.alphaEquation = s.dstAlphaEnable ? GL_FUNC_ADD : p.equation;
    }
    // The chip neither tests nor writes depth with its compare off.
    p.depthTest = s.z.compare ? GL_TRUE : GL_FALSE;
    p.depthFunction = Compare(s.z.function);
    p.depthMask = s.z.compare && s.z.update ? GL_TRUE : GL_FALSE;
    p.colourMask = s.colourUpdate ? GL_TRUE : GL_FALSE;
    p.alphaMask = s.alphaUpdate && AlphaFormat(s) ? GL_TRUE : GL_FALSE;
    constexpr GLenum kCull[] = {0, GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
    p.cull = kCull[s.cullMode & 3];
    const host_gx::Rect& r = s.scissor;
    const uint32_t left = r.left < GX_EFB_MAX_WIDTH ? r.left : GX_EFB_MAX_WIDTH;
    const uint32_t top = r.top < GX_EFB_MAX_HEIGHT ? r.top : GX_EFB_MAX_HEIGHT;
    const uint32_t width = r.width < GX_EFB_MAX_WIDTH - left ? r.width : GX_EFB_MAX_WIDTH - left;
    const uint32_t height = r.height < GX_EFB_MAX_HEIGHT - top ? r.height : GX_EFB_MAX_HEIGHT - top;
    p.scissor[0] = static_cast<GLint>(left);
    p.scissor[1] = static_cast<GLint>(top);
    p.scissor[2] = static_cast<GLint>(width);
    p.scissor[3] = static_cast<GLint>(height);
    p.lineWidth = s.lineWidth >= 6 ? s.lineWidth / 6.0f : 1.0f;
    return p;
}

void GLRenderer::Apply(const PixelState& p)
{
    if (m_pixelSet && p == m_pixel)
        return;
    const bool all = !m_pixelSet;
    const PixelState& was = m_pixel;
    const auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    if (all || p.logicOp != was.logicOp) {
        toggle(GL_COLOR_LOGIC_OP, p.logicOp != 0);
        if (p.logicOp != 0)
            glLogicOp(p.logicOp);
    }
    if (all || p.blend != was.blend)
        toggle(GL_BLEND, p.blend != 0);
    if (p.blend != 0 &&
        (all || p.source != was.source || p.destination != was.destination || p.alphaSource != was.alphaSource ||
         p.alphaDestination != was.alphaDestination || p.equation != was.equation ||
         p.alphaEquation != was.alphaEquation)) {
        glBlendFuncSeparate(p.source, p.destination, p.alphaSource, p.alphaDestination);
        glBlendEquationSeparate(p.equation, p.alphaEquation);
    }
    if (all || p.depthTest != was.depthTest)
        toggle(GL_DEPTH_TEST, p.depthTest == GL_TRUE);
    if (all || p.depthFunction != was.depthFunction)
        glDepthFunc(p.depthFunction);
    if (all || p.depthMask != was.depthMask)
        glDepthMask(p.depthMask);
    if (all || p.colourMask != was.colourMask || p.alphaMask != was.alphaMask)
        glColorMask(p.colourMask, p.colourMask, p.colourMask, p.alphaMask);
    if (all || p.cull != was.cull) {
        toggle(GL_CULL_FACE, p.cull != 0);
        if (p.cull != 0)
            glCullFace(p.cull);
    }
    if (all || std::memcmp(p.scissor, was.scissor, sizeof p.scissor) != 0)
        glScissor(p.scissor[0], p.scissor[1], p.scissor[2], p.scissor[3]);
    if (all || p.lineWidth != was.lineWidth)
        glLineWidth(p.lineWidth);
    m_pixel = p;
    m_pixelSet = true;
}

void GLRenderer::DropStream()
{
    if (m_stream != nullptr)
        glUnmapNamedBuffer(m_vertexBuffer);
    glDeleteBuffers(1, &m_vertexBuffer); // 0 is passed over
    m_vertexBuffer = 0;
    m_stream = nullptr;
    m_bufferSize = m_bufferUsed = 0;
}

bool GLRenderer::MakeStream(GLsizeiptr bytes)
{
    DropStream();
    glCreateBuffers(1, &m_vertexBuffer);
    // Mapped once for good: mapping it for each draw cost the driver more
    // than the vertices of most draws. Unsynchronised: no draw issued reads
    // the store after it was made, and the waiting ones read other parts of it.
    constexpr GLbitfield kMapping = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glNamedBufferStorage(m_vertexBuffer, bytes, nullptr, kMapping);
    m_stream = static_cast<uint8_t*>(
        glMapNamedBufferRange(m_vertexBuffer, 0, bytes, kMapping | GL_MAP_UNSYNCHRONIZED_BIT));
    glVertexArrayVertexBuffer(m_vertexArray, 0, m_vertexBuffer, 0, sizeof(InVertex));
    m_bufferSize = m_stream != nullptr ? bytes : 0;
    m_bufferUsed = 0;
    return m_stream != nullptr;
}

InVertex* GLRenderer::Map(uint32_t count, GLint& first)
{
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(InVertex));
    // The waiting draws read the store from its start.
    if (bytes > m_bufferSize || m_bufferUsed + bytes > m_bufferSize)
        Flush();
    if (bytes > m_bufferSize) {
        if (!MakeStream(bytes) && !MakeStream(kStreamBytes))
            return nullptr;
        if (bytes > m_bufferSize)
            return nullptr;
    } else if (m_bufferUsed + bytes > m_bufferSize) {
        // Written over from the start: the rasteriser takes a draw's vertices
        // when it is made, and a fresh store would be memory the kernel maps
        // and clears anew, twice a frame.
        m_bufferUsed = 0;
    }
    const GLintptr offset = m_bufferUsed;
    m_bufferUsed += bytes;
    // The buffer holds whole vertices from its start.
    first = static_cast<GLint>(offset / static_cast<GLintptr>(sizeof(InVertex)));
    return reinterpret_cast<InVertex*>(m_stream + offset);
}

bool GLRenderer::Prepare(const host_gx::State& s, GLenum mode, uint32_t drawnCount)
{
    // Runs of draws share their combiner settings and differ in matrices,
    // which no program depends on: the key and program of the last draw
    // stand while the chip's other settings do.
    const uint64_t generation = &s == &host_gx::GetState() ? GXGetSettingsGeneration(GX_SETTINGS_MATRICES) : 0;
    if (generation == 0 || generation != m_keyGeneration) {
        uint32_t limits = 0;
        m_key = MakeFragmentKey(s, limits);
        const Unsupported fragmentKinds[] = {Unsupported::BumpAlphaChannel, Unsupported::DynamicIndirectMatrix,
                                             Unsupported::IndirectAlpha, Unsupported::FogRangeAdjust};
        for (uint32_t i = 0; i < 4; ++i)
            if ((limits >> i & 1) != 0)
                Report(fragmentKinds[i]);
        m_keyProgram = ProgramFor(m_key);
        m_keyInputs = FragmentInputs(m_key);
        m_keyGeneration = generation;
    }
    const FragmentKey& key = m_key;
    Program* program = m_keyProgram;
    if (program == nullptr)
        return false;

    uint32_t limits = 0;
    VertexProgram* vertexProgram = VertexProgramFor(MakeVertexKey(s, m_keyInputs, limits));
    if (vertexProgram == nullptr)
        return false;
    MakeVertexUniforms(s, m_vertexUniforms);
    if ((limits >> static_cast<uint32_t>(VertexLimit::Emboss) & 1) != 0)
        Report(Unsupported::EmbossCoordinates);
    if ((limits >> static_cast<uint32_t>(VertexLimit::TexOffsets) & 1) != 0)
        Report(Unsupported::TexCoordOffsets);
    if (drawnCount == 0)
        return false;

    // A texture's texels change only after an invalidation or a copy, both
    // of which issue the waiting draws first: looking one up (and decoding
    // it) never changes what a waiting draw reads.
    Bindings bindings;
    FindTextures(s, key, bindings);
    const Uniforms uniforms = MakeUniforms(s, key);
    const PixelState pixel = MakePixelState(s);
    const bool same = m_boundProgram == program->name && m_boundVertexProgram == vertexProgram->name &&
                      program->set && std::memcmp(&uniforms, &program->last, sizeof uniforms) == 0 &&
                      vertexProgram->set &&
                      std::memcmp(&m_vertexUniforms, &vertexProgram->last, sizeof m_vertexUniforms) == 0 &&
                      std::equal(bindings.textures, bindings.textures + GX_MAX_TEXMAP, m_boundTextures) &&
                      std::equal(bindings.samplers, bindings.samplers + GX_MAX_TEXMAP, m_boundSamplers) &&
                      m_pixelSet && pixel == m_pixel && mode == m_batchMode;
    if (!same) {
        Flush();
        if (m_boundProgram != program->name)
            glUseProgramStages(m_pipeline, GL_FRAGMENT_SHADER_BIT, program->name);
        m_boundProgram = program->name;
        if (m_boundVertexProgram != vertexProgram->name)
            glUseProgramStages(m_pipeline, GL_VERTEX_SHADER_BIT, vertexProgram->name);
        m_boundVertexProgram = vertexProgram->name;
        SetUniforms(*program, uniforms);
        SetVertexUniforms(*vertexProgram, m_vertexUniforms);
        Bind(bindings);
        Apply(pixel);
        m_batchMode = mode;
    }
    return true;
}

void GLRenderer::Draw(const host_gx::State& s, GXPrimitive type, GXVtxFmt format, uint16_t count,
                      const uint8_t* vertices)
{
    const host_memory::HostScope driver;
    // Quads go as two triangles each; a last incomplete one is not drawn.
    const bool quads = type == GX_QUADS;
    const uint32_t drawnCount = quads ? count / 4 * 6 : count;
    const GLenum mode = Primitive(type);
    // A draw with no setting changed since the last one was bound (a model's
    // strips one after another) finds everything bound as it needs it.
    const uint64_t settings = &s == &host_gx::GetState() ? GXGetSettingsGeneration() : 0;
    if (settings == 0 || settings != m_boundSettings || mode != m_batchMode) {
        m_boundSettings = 0;
        if (!Prepare(s, mode, drawnCount))
            return;
        m_boundSettings = settings;
    } else if (drawnCount == 0) {
        return;
    }
    GLint first = 0;
    InVertex* out = Map(drawnCount, first);
    if (out == nullptr)
        return;
    // Decoded straight into the stream buffer; quads through a row of their
    // own, as each corner is written twice or once.
    // The last draw's decoder stands while no setting has changed.
    if (settings == 0 || settings != m_decoderSettings || format != m_decoderFormat || !m_decoder) {
        m_decoder.emplace(s, format);
        m_decoderSettings = settings;
        m_decoderFormat = format;
    }
    const host_gx::VertexDecoder& decoder = *m_decoder;
    if (quads && m_decoded.size() < count)
        m_decoded.resize(count); // only grown, as resizing up clears
    InVertex* decodedTo = quads ? m_decoded.data() : out;
    decoder.Decode(vertices, count, decodedTo);
    if (quads)
        for (uint32_t q = 0; q + 4 <= count; q += 4)
            for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
                *out++ = m_decoded[q + corner];
    // Lists go in pieces, each the same triangles in the same order; strips
    // and fans go whole, as each of their primitives shares the ones before.
    const bool list = mode == GL_TRIANGLES || mode == GL_LINES || mode == GL_POINTS;
    const GLsizei chunk = list ? kListChunk : static_cast<GLsizei>(drawnCount);
    for (GLsizei done = 0; done < static_cast<GLsizei>(drawnCount); done += chunk) {
        m_batchFirsts.push_back(first + done);
        m_batchCounts.push_back(std::min(chunk, static_cast<GLsizei>(drawnCount) - done));
    }
}

void GLRenderer::Flush()
{
    if (m_batchFirsts.empty())
        return;
    if (m_batchFirsts.size() == 1)
        glDrawArrays(m_batchMode, m_batchFirsts[0], m_batchCounts[0]);
    else
        glMultiDrawArrays(m_batchMode, m_batchFirsts.data(), m_batchCounts.data(),
                          static_cast<GLsizei>(m_batchFirsts.size()));
    m_batchFirsts.clear();
    m_batchCounts.clear();
}

void GLRenderer::Clear(const host_gx::Rect& r, uint32_t rgba, uint32_t z)
{
    const host_memory::HostScope driver;
    Flush();
    if (r.left == 0 && r.top == 0 && r.width == kEfbWidth && r.height == kEfbHeight) {
        glScissor(0, 0, kEfbWidth, kEfbHeight);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor((rgba >> 24) / 255.0f, ((rgba >> 16) & 0xFF) / 255.0f, ((rgba >> 8) & 0xFF) / 255.0f,
                     (rgba & 0xFF) / 255.0f);
        glClearDepth(static_cast<double>(z) / GX_MAX_Z24);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_pixelSet = false; // the scissor and masks were changed
        m_boundSettings = 0;
        return;
    }
    // Part of the buffer: a scissored clear would be drawn as a quad through
    // the pipeline, so the rectangle of both images is filled in place, with
    // the colour's bytes and the depth exactly as given.
    const uint8_t colour[4] = {static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                               static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
    const uint32_t depth = z << 8 | z >> 16; // 24 bits widened to 32, as normalised depth reads
    const auto fill = [&r](GLuint texture, GLenum format, GLenum type, const void* value) {
        glClearTexSubImage(texture, 0, static_cast<GLint>(r.left), static_cast<GLint>(r.top), 0,
                           static_cast<GLsizei>(r.width), static_cast<GLsizei>(r.height), 1, format, type, value);
    };
    fill(m_colour, GL_RGBA, GL_UNSIGNED_BYTE, colour);
    fill(m_depth, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &depth);
}

void GLRenderer::ReadPixels(const host_gx::Rect& r, uint32_t* colour, uint32_t* depth, uint32_t stride)
{
    const host_memory::HostScope driver;
    Flush();
    ++m_readBacks;
    // Straight into the caller's rows, then each row put in place: colour
    // bytes R G B A to 0xRRGGBBAA, depth from 32 bits to 24.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(stride));
    const auto read = [&r](GLenum format, uint32_t* out) {
        glReadPixels(static_cast<GLint>(r.left), static_cast<GLint>(r.top), static_cast<GLsizei>(r.width),
                     static_cast<GLsizei>(r.height), format, format == GL_RGBA ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT,
                     out);
    };
    read(GL_RGBA, colour);
    if (depth != nullptr)
        read(GL_DEPTH_COMPONENT, depth);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    for (uint32_t y = 0; y < r.height; ++y)
        SwapBytes(colour + std::size_t{y} * stride, r.width);
    if (depth == nullptr)
        return;
    for (uint32_t y = 0; y < r.height; ++y)
        DropLowByte(depth + std::size_t{y} * stride, r.width);
}

void GLRenderer::TextureCopied(uint32_t address, uint32_t bytes, const host_gx::Rect& source, uint32_t format,
                               bool box, uint32_t width, uint32_t height)
{
    const host_memory::HostScope driver;
    Flush();
    m_boundSettings = 0; // the textures a draw binds are looked up again
    m_textures.MemoryWritten(address, bytes);
    // A whole texture of RGBA8 texels holds the pixels as they are: its
    // texture is copied here, not decoded from memory at its next use.
    if (format == GX_TF_RGBA8 && !box && source.width == width && source.height == height)
        m_textures.Copied(address, width, height, m_colour, static_cast<GLint>(source.left),
                          static_cast<GLint>(source.top));
}

void GLRenderer::TexturesInvalidated()
{
    const host_memory::HostScope driver;
    Flush();
    m_boundSettings = 0;
    m_textures.Invalidated();
}

} // namespace host_gl
