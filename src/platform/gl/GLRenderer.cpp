#include "platform/gl/GLRenderer.h"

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

GLuint Compile(GLenum kind, const HostString& source, char* log, size_t logSize)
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
    return shader;
}

bool AlphaFormat(const host_gx::State& s) { return s.pixelFormat == GX_PF_RGBA6_Z24; }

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
    glCreateRenderbuffers(1, &m_depth);
    glNamedRenderbufferStorage(m_depth, GL_DEPTH_COMPONENT24, kEfbWidth, kEfbHeight);
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_colour, 0);
    glNamedFramebufferRenderbuffer(m_framebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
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
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    char log[1024] = "";
    m_vertexShader = Compile(GL_VERTEX_SHADER, VertexSource(), log, sizeof log);
    if (m_vertexShader == 0) {
        std::snprintf(error, errorSize, "the vertex program does not compile: %s", log);
        return false;
    }

    glCreateBuffers(1, &m_vertexBuffer);
    m_bufferSize = kStreamBytes;
    glNamedBufferData(m_vertexBuffer, m_bufferSize, nullptr, GL_STREAM_DRAW);
    glCreateVertexArrays(1, &m_vertexArray);
    const auto attribute = [this](GLuint index, GLint size, size_t offset) {
        glEnableVertexArrayAttrib(m_vertexArray, index);
        glVertexArrayAttribFormat(m_vertexArray, index, size, GL_FLOAT, GL_FALSE, static_cast<GLuint>(offset));
        glVertexArrayAttribBinding(m_vertexArray, index, 0);
    };
    attribute(0, 4, offsetof(OutVertex, clip));
    attribute(1, 4, offsetof(OutVertex, colour));
    attribute(2, 4, offsetof(OutVertex, colour) + 4 * sizeof(float));
    for (GLuint t = 0; t < 8; ++t)
        attribute(3 + t, 3, offsetof(OutVertex, tex) + t * 3 * sizeof(float));
    attribute(11, 1, offsetof(OutVertex, fogZ));
    glBindVertexArray(m_vertexArray);

    // Power-on contents: black, farthest depth.
    Clear({0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT}, 0x000000FF, GX_MAX_Z24);
    return true;
}

void GLRenderer::Stop()
{
    const host_memory::HostScope driver;
    for (auto& [key, program] : m_programs)
        glDeleteProgram(program.name);
    m_programs.clear();
    m_textures.Clear();
    glDeleteShader(m_vertexShader);
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteBuffers(1, &m_vertexBuffer);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_depth);
    glDeleteTextures(1, &m_colour);
    m_vertexShader = m_vertexArray = m_vertexBuffer = m_framebuffer = m_depth = m_colour = 0;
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

const GLRenderer::Program* GLRenderer::ProgramFor(const FragmentKey& key)
{
    auto found = m_programs.find(key);
    if (found != m_programs.end())
        return found->second.name != 0 ? &found->second : nullptr;
    Program p{};
    char log[2048] = "";
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, FragmentSource(key), log, sizeof log);
    if (fragment != 0) {
        p.name = glCreateProgram();
        glAttachShader(p.name, m_vertexShader);
        glAttachShader(p.name, fragment);
        glLinkProgram(p.name);
        glDeleteShader(fragment);
        GLint ok = GL_FALSE;
        glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            glGetProgramInfoLog(p.name, sizeof log, nullptr, log);
            glDeleteProgram(p.name);
            p.name = 0;
        }
    }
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
    p.pointSize = at("uPointSize");
    p.dstAlpha = at("uDstAlpha");
    const GLint units[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    glProgramUniform1iv(p.name, at("uMap"), 8, units);
    return &m_programs.emplace(key, p).first->second;
}

void GLRenderer::SetUniforms(const Program& p, const host_gx::State& s, const FragmentKey& key)
{
    const auto colours = [](const GXColor* c, float* out) {
        for (int i = 0; i < 4; ++i) {
            out[4 * i] = c[i].r / 255.0f;
            out[4 * i + 1] = c[i].g / 255.0f;
            out[4 * i + 2] = c[i].b / 255.0f;
            out[4 * i + 3] = c[i].a / 255.0f;
        }
    };
    float values[16];
    // Registers hold signed values; the chip's colour registers take 11 bits,
    // set here through 8-bit colours.
    colours(s.tevColours, values);
    glProgramUniform4fv(p.name, p.reg, 4, values);
    colours(s.tevKColors, values);
    glProgramUniform4fv(p.name, p.konst, 4, values);
    glProgramUniform2f(p.name, p.alphaRef, s.alphaCompare.ref0, s.alphaCompare.ref1);
    if (key.fogType != GX_FOG_NONE) {
        glProgramUniform4f(p.name, p.fog, s.fog.startZ, s.fog.endZ, 0.0f, 0.0f);
        glProgramUniform3f(p.name, p.fogColour, s.fog.colour.r / 255.0f, s.fog.colour.g / 255.0f,
                           s.fog.colour.b / 255.0f);
    }
    float matrices[18], scales[3];
    for (int m = 0; m < 3; ++m) {
        const host_gx::IndMatrix& im = s.indMatrices[m];
        for (int i = 0; i < 6; ++i)
            matrices[m * 6 + i] = static_cast<float>(im.m[i / 3][i % 3]) / 1024.0f;
        scales[m] = std::ldexp(1.0f, im.exponent);
    }
    glProgramUniform3fv(p.name, p.indMatrix, 6, matrices);
    glProgramUniform1fv(p.name, p.indScale, 3, scales);
    glProgramUniform1f(p.name, p.zBias, static_cast<float>(s.zTextureBias));
    glProgramUniform1f(p.name, p.pointSize, s.pointSize / 6.0f);
    glProgramUniform1f(p.name, p.dstAlpha, s.dstAlpha / 255.0f);
}

void GLRenderer::BindTextures(const host_gx::State& s, const FragmentKey& key)
{
    bool used[GX_MAX_TEXMAP] = {};
    for (uint32_t i = 0; i < key.numStages; ++i)
        if (key.stages[i].map != kKeyNone)
            used[key.stages[i].map] = true;
    for (uint32_t i = 0; i < key.numIndStages; ++i)
        used[key.indStages[i].map & 7] = true;
    for (uint32_t m = 0; m < GX_MAX_TEXMAP; ++m) {
        if (!used[m])
            continue;
        const GXTexObj& o = s.texMaps[m].object;
        const TextureCache::Texture t = m_textures.Get(o);
        if (t.name == 0)
            Report(Unsupported::TextureOutsideMemory);
        if (t.indexed)
            Report(Unsupported::PaletteTexture);
        glBindTextureUnit(m, t.name);
        glBindSampler(m, m_textures.Sampler(o));
    }
}

void GLRenderer::SetPixelState(const host_gx::State& s)
{
    const host_gx::Blend& b = s.blend;
    glDisable(GL_COLOR_LOGIC_OP);
    if (b.mode == GX_BM_LOGIC) {
        glDisable(GL_BLEND);
        glEnable(GL_COLOR_LOGIC_OP);
        glLogicOp(LogicOp(b.logicOp));
    } else if (b.mode == GX_BM_NONE) {
        glDisable(GL_BLEND);
    } else {
        // The frame's alpha takes the program's first output whole (the
        // constant destination alpha, when set) or blends like the colour.
        glEnable(GL_BLEND);
        GLenum source = GL_ONE, destination = GL_ONE, equation = GL_FUNC_REVERSE_SUBTRACT;
        if (b.mode == GX_BM_BLEND) {
            source = BlendFactor(b.source, true, s.dstAlphaEnable);
            destination = BlendFactor(b.destination, false, s.dstAlphaEnable);
            equation = GL_FUNC_ADD;
        }
        if (s.dstAlphaEnable)
            glBlendFuncSeparate(source, destination, GL_ONE, GL_ZERO);
        else
            glBlendFunc(source, destination);
        glBlendEquationSeparate(equation, s.dstAlphaEnable ? GL_FUNC_ADD : equation);
    }

    // The chip neither tests nor writes depth with its compare off.
    if (s.z.compare) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(Compare(s.z.function));
        glDepthMask(s.z.update ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    const GLboolean colour = s.colourUpdate ? GL_TRUE : GL_FALSE;
    glColorMask(colour, colour, colour, s.alphaUpdate && AlphaFormat(s) ? GL_TRUE : GL_FALSE);

    // Front faces wind clockwise as the viewer sees them; row 0 of this
    // framebuffer is the frame's top line, which turns that into
    // anticlockwise here.
    glFrontFace(GL_CCW);
    switch (s.cullMode) {
    case GX_CULL_FRONT:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case GX_CULL_BACK:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    case GX_CULL_ALL:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT_AND_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }

    const host_gx::Rect& r = s.scissor;
    const uint32_t left = r.left < GX_EFB_MAX_WIDTH ? r.left : GX_EFB_MAX_WIDTH;
    const uint32_t top = r.top < GX_EFB_MAX_HEIGHT ? r.top : GX_EFB_MAX_HEIGHT;
    const uint32_t width = r.width < GX_EFB_MAX_WIDTH - left ? r.width : GX_EFB_MAX_WIDTH - left;
    const uint32_t height = r.height < GX_EFB_MAX_HEIGHT - top ? r.height : GX_EFB_MAX_HEIGHT - top;
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(left), static_cast<GLint>(top), static_cast<GLsizei>(width),
              static_cast<GLsizei>(height));
    glLineWidth(s.lineWidth >= 6 ? s.lineWidth / 6.0f : 1.0f);
}

void GLRenderer::Upload(const OutVertex* vertices, uint32_t count, GLintptr& offset)
{
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(OutVertex));
    if (bytes > m_bufferSize) {
        m_bufferSize = bytes;
        glNamedBufferData(m_vertexBuffer, m_bufferSize, nullptr, GL_STREAM_DRAW);
        m_bufferUsed = 0;
    } else if (m_bufferUsed + bytes > m_bufferSize) {
        // Start a fresh store: the driver keeps the old one for draws in flight.
        glInvalidateBufferData(m_vertexBuffer);
        m_bufferUsed = 0;
    }
    offset = m_bufferUsed;
    glNamedBufferSubData(m_vertexBuffer, offset, bytes, vertices);
    m_bufferUsed += bytes;
}

void GLRenderer::Draw(const host_gx::State& s, GXPrimitive type, GXVtxFmt format, uint16_t count,
                      const uint8_t* vertices)
{
    const host_memory::HostScope driver;
    uint32_t limits = 0;
    const FragmentKey key = MakeFragmentKey(s, limits);
    const Unsupported fragmentKinds[] = {Unsupported::BumpAlphaChannel, Unsupported::DynamicIndirectMatrix,
                                         Unsupported::IndirectAlpha, Unsupported::FogRangeAdjust};
    for (uint32_t i = 0; i < 4; ++i)
        if ((limits >> i & 1) != 0)
            Report(fragmentKinds[i]);
    const Program* program = ProgramFor(key);
    if (program == nullptr)
        return;

    m_stage.Prepare(s);
    if ((m_stage.Limits() >> static_cast<uint32_t>(VertexLimit::Emboss) & 1) != 0)
        Report(Unsupported::EmbossCoordinates);
    if ((m_stage.Limits() >> static_cast<uint32_t>(VertexLimit::TexOffsets) & 1) != 0)
        Report(Unsupported::TexCoordOffsets);
    const host_gx::VertexDecoder decoder(s, format);
    m_transformed.resize(count);
    host_gx::DecodedVertex decoded;
    for (uint32_t i = 0; i < count; ++i) {
        decoder.Decode(vertices + std::size_t{i} * decoder.VertexBytes(), decoded);
        m_stage.Transform(decoded, m_transformed[i]);
    }
    const OutVertex* drawn = m_transformed.data();
    uint32_t drawnCount = count;
    if (type == GX_QUADS) {
        m_expanded.clear();
        for (uint32_t q = 0; q + 4 <= count; q += 4)
            for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
                m_expanded.push_back(m_transformed[q + corner]);
        drawn = m_expanded.data();
        drawnCount = static_cast<uint32_t>(m_expanded.size());
    }
    if (drawnCount == 0)
        return;

    glUseProgram(program->name);
    SetUniforms(*program, s, key);
    BindTextures(s, key);
    float sizes[2 * GX_MAX_TEXMAP];
    for (uint32_t m = 0; m < GX_MAX_TEXMAP; ++m) {
        sizes[2 * m] = s.texMaps[m].object.width;
        sizes[2 * m + 1] = s.texMaps[m].object.height;
    }
    glProgramUniform2fv(program->name, program->texSize, GX_MAX_TEXMAP, sizes);
    SetPixelState(s);

    GLintptr offset = 0;
    Upload(drawn, drawnCount, offset);
    glVertexArrayVertexBuffer(m_vertexArray, 0, m_vertexBuffer, offset, sizeof(OutVertex));
    glDrawArrays(Primitive(type), 0, static_cast<GLsizei>(drawnCount));
}

void GLRenderer::Clear(const host_gx::Rect& r, uint32_t rgba, uint32_t z)
{
    const host_memory::HostScope driver;
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(r.left), static_cast<GLint>(r.top), static_cast<GLsizei>(r.width),
              static_cast<GLsizei>(r.height));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor((rgba >> 24) / 255.0f, ((rgba >> 16) & 0xFF) / 255.0f, ((rgba >> 8) & 0xFF) / 255.0f,
                 (rgba & 0xFF) / 255.0f);
    glClearDepth(static_cast<double>(z) / GX_MAX_Z24);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLRenderer::ReadPixels(const host_gx::Rect& r, uint32_t* colour, uint32_t* depth, uint32_t stride)
{
    const host_memory::HostScope driver;
    const std::size_t pixels = std::size_t{r.width} * r.height;
    m_rows.resize(2 * pixels);
    uint32_t* rgba = m_rows.data();
    uint32_t* z = rgba + pixels;
    glReadPixels(static_cast<GLint>(r.left), static_cast<GLint>(r.top), static_cast<GLsizei>(r.width),
                 static_cast<GLsizei>(r.height), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glReadPixels(static_cast<GLint>(r.left), static_cast<GLint>(r.top), static_cast<GLsizei>(r.width),
                 static_cast<GLsizei>(r.height), GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, z);
    for (uint32_t y = 0; y < r.height; ++y)
        for (uint32_t x = 0; x < r.width; ++x) {
            const uint32_t bytes = rgba[y * r.width + x]; // R G B A in memory order
            const uint32_t packed = (bytes & 0xFF) << 24 | ((bytes >> 8) & 0xFF) << 16 | ((bytes >> 16) & 0xFF) << 8 |
                                    bytes >> 24;
            colour[y * stride + x] = packed;
            depth[y * stride + x] = z[y * r.width + x] >> 8;
        }
}

void GLRenderer::TextureMemoryWritten(uint32_t address, uint32_t bytes)
{
    const host_memory::HostScope driver;
    m_textures.MemoryWritten(address, bytes);
}

void GLRenderer::TexturesInvalidated()
{
    const host_memory::HostScope driver;
    m_textures.Invalidated();
}

} // namespace host_gl
