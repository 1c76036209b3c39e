#include "platform/gl/GLVertexStage.h"

#include <cmath>
#include <cstring>

#include "platform/gx/GXEnum.h"

namespace host_gl {

namespace {

constexpr float kFrameWidth = GX_EFB_MAX_WIDTH;
constexpr float kFrameHeight = GX_EFB_MAX_HEIGHT;

// Row-major 3 x 4 matrix times (x, y, z, w).
void Apply34(const float* m, const float in[4], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[4 * r] * in[0] + m[4 * r + 1] * in[1] + m[4 * r + 2] * in[2] + m[4 * r + 3] * in[3];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Unpack(uint32_t rgba, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>((rgba >> (24 - 8 * i)) & 0xFF) / 255.0f;
}

void Unpack(GXColor c, float out[4])
{
    out[0] = c.r / 255.0f;
    out[1] = c.g / 255.0f;
    out[2] = c.b / 255.0f;
    out[3] = c.a / 255.0f;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// What light `l` gives a vertex at `view` with `normal` under channel `c`.
float LightFactor(const host_gx::Light& l, const host_gx::Channel& c, const float view[3], const float normal[3])
{
    float toLight[3] = {l.pos[0] - view[0], l.pos[1] - view[1], l.pos[2] - view[2]};
    const float distance = std::sqrt(Dot(toLight, toLight));
    if (distance > 0.0f)
        for (float& v : toLight)
            v /= distance;
    const float cosine = Dot(normal, toLight);
    float diffuse = 1.0f;
    if (c.diffuse == GX_DF_SIGN)
        diffuse = cosine;
    else if (c.diffuse == GX_DF_CLAMP)
        diffuse = cosine > 0.0f ? cosine : 0.0f;

    float attenuation = 1.0f;
    if (c.attenuation == GX_AF_SPOT) {
        // The angle between the light's direction and the way to the vertex
        // (the stored direction points back towards the light).
        const float angle = Dot(toLight, l.dir);
        const float a = l.a[0] + l.a[1] * angle + l.a[2] * angle * angle;
        const float k = l.k[0] + l.k[1] * distance + l.k[2] * distance * distance;
        attenuation = k > 0.0f ? (a > 0.0f ? a : 0.0f) / k : 0.0f;
    } else if (c.attenuation == GX_AF_SPEC) {
        // The light's direction holds the half-angle vector.
        const float half = cosine > 0.0f ? Dot(normal, l.dir) : 0.0f;
        const float h = half > 0.0f ? half : 0.0f;
        const float a = l.a[0] + l.a[1] * h + l.a[2] * h * h;
        const float k = l.k[0] + l.k[1] * h + l.k[2] * h * h;
        attenuation = k > 0.0f ? (a > 0.0f ? a : 0.0f) / k : 0.0f;
    }
    return diffuse * attenuation;
}

} // namespace

void VertexStage::Prepare(const host_gx::State& s)
{
    m_state = &s;
    m_perspective = s.projection[0] == static_cast<float>(GX_PERSPECTIVE);
    std::memcpy(m_projection, s.projection + 1, sizeof m_projection);

    const host_gx::Viewport& v = s.viewport;
    m_scaleX = v.width / kFrameWidth;
    m_offsetX = 2.0f * (v.left + v.width / 2.0f) / kFrameWidth - 1.0f;
    m_scaleY = -v.height / kFrameHeight;
    m_offsetY = 2.0f * (v.top + v.height / 2.0f) / kFrameHeight - 1.0f;
    // Normalised depth runs from -1 at the near plane to 0 at the far one.
    m_scaleZ = (v.farZ - v.nearZ) * s.zScale;
    m_offsetZ = v.farZ * s.zScale + s.zOffset;

    for (uint32_t l = 0; l < 8; ++l)
        Unpack(s.lights[l].colour, m_lightColours[l]);
    for (uint32_t i = 0; i < 2; ++i) {
        Unpack(s.material[i], m_material[i]);
        Unpack(s.ambient[i], m_ambient[i]);
    }
    m_orthoFog = s.fog.type >= GX_FOG_ORTHO_LIN;
    m_fogNear = s.fog.nearZ;
    m_fogFar = s.fog.farZ;
    m_limits = 0;
    for (uint32_t n = 0; n < s.numTexGens; ++n) {
        const uint8_t f = s.texGens[n].function;
        if (f >= GX_TG_BUMP0 && f <= GX_TG_BUMP7)
            m_limits |= 1u << static_cast<uint32_t>(VertexLimit::Emboss);
        if (s.lineOffsetEnabled[n] || s.pointOffsetEnabled[n])
            m_limits |= 1u << static_cast<uint32_t>(VertexLimit::TexOffsets);
    }
}

void VertexStage::Transform(const host_gx::DecodedVertex& in, OutVertex& out) const
{
    const host_gx::State& s = *m_state;
    const uint32_t slot = in.posMatrix < host_gx::kMatrixWords / 4 - 2 ? in.posMatrix : 0;
    const float position[4] = {in.pos[0], in.pos[1], in.pos[2], 1.0f};
    float view[3];
    Apply34(s.matrices + slot * 4, position, view);

    float normal[3] = {0.0f, 0.0f, 0.0f};
    if (in.Has(GX_VA_NRM) && slot * 3 + 9 <= host_gx::kNormalWords) {
        const float* n = s.normals + slot * 3;
        for (int r = 0; r < 3; ++r)
            normal[r] = n[3 * r] * in.normal[0] + n[3 * r + 1] * in.normal[1] + n[3 * r + 2] * in.normal[2];
    }

    const float* p = m_projection;
    float clip[4];
    if (m_perspective) {
        clip[0] = p[0] * view[0] + p[1] * view[2];
        clip[1] = p[2] * view[1] + p[3] * view[2];
        clip[2] = p[4] * view[2] + p[5];
        clip[3] = -view[2];
    } else {
        clip[0] = p[0] * view[0] + p[1];
        clip[1] = p[2] * view[1] + p[3];
        clip[2] = p[4] * view[2] + p[5];
        clip[3] = 1.0f;
    }
    out.clip[0] = m_scaleX * clip[0] + m_offsetX * clip[3];
    out.clip[1] = m_scaleY * clip[1] + m_offsetY * clip[3];
    out.clip[2] = m_scaleZ * clip[2] + m_offsetZ * clip[3];
    out.clip[3] = clip[3];
    if (m_orthoFog) {
        const float screenZ = clip[3] != 0.0f ? out.clip[2] / clip[3] : 0.0f;
        out.fogZ = m_fogNear + (m_fogFar - m_fogNear) * screenZ;
    } else {
        out.fogZ = -view[2];
    }

    Light(in, view, normal, out);
    TexGen(in, out);
}

void VertexStage::Light(const host_gx::DecodedVertex& in, const float view[3], const float normal[3],
                        OutVertex& out) const
{
    const host_gx::State& s = *m_state;
    // A colour channel and its alpha channel mostly light alike: the second
    // takes the first's factors.
    float factors[8];
    uint32_t factorsKey = ~0u;
    for (uint32_t i = 0; i < 2; ++i) {
        float vertexColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (in.Has(GX_VA_CLR0 + i))
            Unpack(in.colour[i], vertexColour);
        // Colour from channel i, alpha from channel 2 + i.
        for (uint32_t half = 0; half < 2; ++half) {
            const host_gx::Channel& c = s.channels[i + 2 * half];
            const float* material = c.materialSource == GX_SRC_VTX ? vertexColour : m_material[i];
            const float* ambient = c.ambientSource == GX_SRC_VTX ? vertexColour : m_ambient[i];

            float lit[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (c.enable) {
                std::memcpy(lit, ambient, sizeof lit);
                const uint32_t key = uint32_t{c.diffuse} | uint32_t{c.attenuation} << 4 | uint32_t{c.lightMask} << 8;
                for (uint32_t l = 0; l < 8; ++l) {
                    if ((c.lightMask >> l & 1) == 0)
                        continue;
                    if (key != factorsKey)
                        factors[l] = LightFactor(s.lights[l], c, view, normal);
                    for (int k = 0; k < 4; ++k)
                        lit[k] += factors[l] * m_lightColours[l][k];
                }
                factorsKey = key;
            }
            const int first = half == 0 ? 0 : 3;
            const int last = half == 0 ? 3 : 4;
            for (int k = first; k < last; ++k)
                out.colour[i][k] = Clamp01(material[k] * Clamp01(lit[k]));
        }
    }
}

void VertexStage::TexGen(const host_gx::DecodedVertex& in, OutVertex& out) const
{
    const host_gx::State& s = *m_state;
    for (uint32_t n = 0; n < GX_MAX_TEXCOORD; ++n) {
        float* coord = out.tex[n];
        coord[0] = coord[1] = 0.0f;
        coord[2] = 1.0f;
        if (n >= s.numTexGens)
            continue;
        const host_gx::TexGen& g = s.texGens[n];
        float source[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        if (g.source == GX_TG_POS) {
            std::memcpy(source, in.pos, 3 * sizeof(float));
        } else if (g.source == GX_TG_NRM) {
            std::memcpy(source, in.normal, 3 * sizeof(float));
        } else if (g.source == GX_TG_BINRM) {
            std::memcpy(source, in.binormal, 3 * sizeof(float));
        } else if (g.source == GX_TG_TANGENT) {
            std::memcpy(source, in.tangent, 3 * sizeof(float));
        } else if (g.source >= GX_TG_TEX0 && g.source <= GX_TG_TEX7) {
            source[0] = in.tex[g.source - GX_TG_TEX0][0];
            source[1] = in.tex[g.source - GX_TG_TEX0][1];
        } else if (g.source >= GX_TG_TEXCOORD0 && g.source <= GX_TG_TEXCOORD6) {
            // Emboss reads an earlier generator's output; drawn without the
            // light's shift.
            const float* earlier = out.tex[g.source - GX_TG_TEXCOORD0];
            source[0] = earlier[0];
            source[1] = earlier[1];
        } else {
            // A colour channel's red and green.
            const float* c = out.colour[g.source == GX_TG_COLOR1 ? 1 : 0];
            source[0] = c[0];
            source[1] = c[1];
        }

        float generated[3] = {source[0], source[1], 1.0f};
        if (g.function == GX_TG_MTX3x4 || g.function == GX_TG_MTX2x4) {
            const uint32_t id = in.Has(GX_VA_TEX0MTXIDX + n) ? in.texMatrix[n] : g.matrix;
            if (id != GX_IDENTITY && id * 4 + 12 <= host_gx::kMatrixWords)
                Apply34(s.matrices + id * 4, source, generated);
            else
                std::memcpy(generated, source, sizeof generated);
            if (g.function == GX_TG_MTX2x4)
                generated[2] = 1.0f;
        }
        if (g.normalise) {
            const float length = std::sqrt(Dot(generated, generated));
            if (length > 0.0f)
                for (float& v : generated)
                    v /= length;
        }
        if (g.postMatrix != GX_PTIDENTITY) {
            const float before[4] = {generated[0], generated[1], generated[2], 1.0f};
            Apply34(s.postMatrices + (g.postMatrix - GX_PTTEXMTX0) * 4, before, generated);
        }
        std::memcpy(coord, generated, sizeof generated);
    }
}

} // namespace host_gl
