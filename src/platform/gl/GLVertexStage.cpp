/*
 * Generates the vertex program that does the chip's transform, lighting and texture coordinate
 * generation, and gathers the values it runs on. MakeVertexKey reduces the state to the choices
 * that change the program's text, and VertexSource writes GLSL from that key alone. What varies
 * more freely, such as matrices, colours, lights and the viewport, goes through MakeVertexUniforms
 * and needs no new program. The two halves must agree: a choice read by VertexSource has to be in
 * the key, and a value read by the program has to be in the uniforms.
 */
#include "platform/gl/GLVertexStage.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/GLKeyHash.h"
#include "platform/gx/GXEnum.h"

namespace host_gl {

namespace {

// The frame is always the largest size, so viewports are scaled against these numbers whatever
// part of it a draw uses.
constexpr float kFrameWidth = GX_EFB_MAX_WIDTH;
constexpr float kFrameHeight = GX_EFB_MAX_HEIGHT;

// Maps 0 to 255 onto 0.0 to 1.0, as the program's own unpack does for vertex colours, so that both
// sources of a colour agree.
void Unpack(GXColor c, float out[4])
{
    out[0] = c.r / 255.0f;
    out[1] = c.g / 255.0f;
    out[2] = c.b / 255.0f;
    out[3] = c.a / 255.0f;
}

// One character only, so `v` must be 0 to 9; 10 would give ':'.
HostString Digit(uint32_t v) { return HostString(1, static_cast<char>('0' + v)); }

} // namespace

// Keeps out of the key whatever the program would not read, so that states differing only there
// share a program. `limits` returns a bit per VertexLimit the state runs into; the key is made all
// the same.
VertexKey MakeVertexKey(const host_gx::State& s, uint16_t outputs, uint32_t& limits)
{
    VertexKey k{};
    k.outputs = outputs;
    k.numTexGens = std::min<uint8_t>(s.numTexGens, GX_MAX_TEXCOORD);
    // The first projection value is the type, stored as a float; the six coefficients follow it.
    k.perspective = s.projection[0] == static_cast<float>(GX_PERSPECTIVE) ? 1 : 0;
    k.orthoFog = s.fog.type >= GX_FOG_ORTHO_LIN ? 1 : 0;
    for (uint32_t c = 0; c < 4; ++c) {
        // Channels 0 and 1 light the two colours, 2 and 3 their alphas, the order VertexSource
        // relies on.
        const host_gx::Channel& ch = s.channels[c];
        // A channel without lighting reads neither lights nor ambient.
        k.channels[c] = ch.enable ? VertexKey::Channel{1, ch.ambientSource, ch.materialSource, ch.lightMask, ch.diffuse,
                                                       ch.attenuation}
                                  : VertexKey::Channel{0, 0, ch.materialSource, 0, 0, 0};
    }
    limits = 0;
    for (uint32_t n = 0; n < k.numTexGens; ++n) {
        const host_gx::TexGen& g = s.texGens[n];
        // Only whether there is a post-transform matrix goes in; which matrix is a uniform.
        // Generators past numTexGens keep their zeros, so leftovers in the state cannot tell two
        // keys apart.
        k.gens[n] = {g.function, g.source, static_cast<uint8_t>(g.normalise ? 1 : 0),
                     static_cast<uint8_t>(g.postMatrix != GX_PTIDENTITY ? 1 : 0)};
        if (g.function >= GX_TG_BUMP0 && g.function <= GX_TG_BUMP7)
            limits |= 1u << static_cast<uint32_t>(VertexLimit::Emboss);
        if (s.lineOffsetEnabled[n] || s.pointOffsetEnabled[n])
            limits |= 1u << static_cast<uint32_t>(VertexLimit::TexOffsets);
    }
    return k;
}

// Compares raw bytes, which is why unused fields must hold the same zeros in every key.
bool operator==(const VertexKey& a, const VertexKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Hashes the key's bytes, as equality compares them; the two must go on matching for lookups in a
// hash map to work.
uint64_t HashOf(const VertexKey& key) { return HashOfBytes(key); }

void MakeVertexUniforms(const host_gx::State& s, VertexUniforms& u)
{
    std::memcpy(u.matrices, s.matrices, sizeof u.matrices);
    std::memcpy(u.normals, s.normals, sizeof u.normals);
    std::memcpy(u.postMatrices, s.postMatrices, sizeof u.postMatrices);
    // Skips the type in front, so the program's uProjection[0] is the first coefficient.
    std::memcpy(u.projection, s.projection + 1, sizeof u.projection);

    // Clip-space scale and offset that place the chip's viewport in the
    // frame, whose row 0 is the frame buffer's top line; normalised depth
    // runs from -1 at the near plane to 0 at the far one.
    const host_gx::Viewport& v = s.viewport;
    // A viewport over the left half of the frame gets scale 0.5 and offset -0.5, taking x from
    // -1..1 to -1..0.
    u.clipScale[0] = v.width / kFrameWidth;
    u.clipOffset[0] = 2.0f * (v.left + v.width / 2.0f) / kFrameWidth - 1.0f;
    // Negative because y points up in clip space while the frame's rows run down from the top:
    // with a full-height viewport, y = 1 lands at -1, which is row 0.
    u.clipScale[1] = -v.height / kFrameHeight;
    u.clipOffset[1] = 2.0f * (v.top + v.height / 2.0f) / kFrameHeight - 1.0f;
    // Depth -1 comes out as nearZ * zScale + zOffset and depth 0 as farZ * zScale + zOffset.
    u.clipScale[2] = (v.farZ - v.nearZ) * s.zScale;
    u.clipOffset[2] = v.farZ * s.zScale + s.zOffset;
    u.clipScale[3] = u.clipOffset[3] = 0.0f;

    for (uint32_t l = 0; l < 8; ++l) {
        const host_gx::Light& light = s.lights[l];
        Unpack(light.colour, u.lightColour[l]);
        std::memcpy(u.lightA[l], light.a, sizeof u.lightA[l]);
        std::memcpy(u.lightK[l], light.k, sizeof u.lightK[l]);
        std::memcpy(u.lightPos[l], light.pos, sizeof u.lightPos[l]);
        std::memcpy(u.lightDir[l], light.dir, sizeof u.lightDir[l]);
    }
    for (uint32_t i = 0; i < 2; ++i) {
        Unpack(s.material[i], u.material[i]);
        Unpack(s.ambient[i], u.ambient[i]);
    }
    for (uint32_t n = 0; n < GX_MAX_TEXCOORD; ++n) {
        const host_gx::TexGen& g = s.texGens[n];
        u.texMatrix[n] = g.matrix;
        // Counted from the first post-transform matrix, since uPost starts there. The 0 for the
        // identity is not read, as the key then leaves the step out.
        u.postRow[n] = g.postMatrix != GX_PTIDENTITY ? g.postMatrix - GX_PTTEXMTX0 : 0;
    }
    u.fogRange[0] = s.fog.nearZ;
    u.fogRange[1] = s.fog.farZ;
    // gl_PointSize is in pixels: a state value of 12 gives 2.
    u.pointSize = s.pointSize / 6.0f;
}

// Every product and sum is `precise`, in the order written: the rasteriser
// neither fuses nor reorders them, so a vertex lands where the chip's
// arithmetic, one operation at a time, puts it. The key's choices are
// written out as code (a light per line, a block per generator), so that
// only what the draw asks is run.
HostString VertexSource(const VertexKey& key)
{
    HostString out;
    out.reserve(8192);
    // aTex takes locations 8 to 15, one per element. uMatrices holds 64 rows of four and uNormals
    // 32 rows of three, the sizes the range checks further down are written against. The
    // gl_PerVertex block is declared again because a program used on its own in a pipeline has to
    // do so.
    out += R"(#version 450 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aBinormal;
layout(location = 3) in vec3 aTangent;
layout(location = 4) in uvec2 aColour;
layout(location = 5) in uvec4 aIndex;     // position matrix, presence, coordinates with a matrix index
layout(location = 6) in uvec4 aTexIndexA; // their matrix indices
layout(location = 7) in uvec4 aTexIndexB;
layout(location = 8) in vec2 aTex[8];
uniform vec4 uMatrices[64];
uniform float uNormals[96];
uniform vec4 uPost[64];
uniform float uProjection[6];
uniform vec4 uClipScale;
uniform vec4 uClipOffset;
uniform vec4 uLightColour[8];
uniform vec3 uLightA[8];
uniform vec3 uLightK[8];
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];
uniform vec4 uMaterial[2];
uniform vec4 uAmbient[2];
uniform int uTexMatrix[8];
uniform int uPostRow[8];
uniform vec2 uFogRange;
uniform float uPointSize;
out gl_PerVertex {
    vec4 gl_Position;
    float gl_PointSize;
};
)";
    // An output's location is its bit number in `outputs`: 0 and 1 for colours, 2 to 9 for
    // coordinates. With outputs 0x05 the program declares vColour0 at 0 and vTex0 at 2.
    for (uint32_t c = 0; c < 2; ++c)
        if ((key.outputs >> c & 1) != 0)
            out += "layout(location = " + Digit(c) + ") out vec4 vColour" + Digit(c) + ";\n";
    for (uint32_t n = 0; n < 8; ++n)
        if ((key.outputs >> (2 + n) & 1) != 0)
            out += "layout(location = " + Digit(2 + n) + ") out vec3 vTex" + Digit(n) + ";\n";
    // Location 10 is spelt out because Digit cannot write two figures.
    if ((key.outputs & kReadsFog) != 0)
        out += "layout(location = 10) out float vFogZ;\n";
    // A matrix takes three rows, so a position slot of 62 or more would run past row 63 and falls
    // back to slot 0. A normal matrix fits only up to slot 29 (29 * 3 + 9 = 96); beyond that, or
    // when the vertex has no normal, the normal stays zero. In lightFactor a light at the vertex
    // itself leaves toLight at zero instead of dividing by zero, and a denominator that is not
    // positive gives no light.
    out += R"(
float dot3(vec3 a, vec3 b)
{
    precise float r = a.x * b.x + a.y * b.y + a.z * b.z;
    return r;
}
// Row-major 3 x 4 matrix from row `row` of matrix memory (or of the
// post-transform matrices) times v.
vec3 apply34(int row, bool post, vec4 v)
{
    vec4 r0 = post ? uPost[row] : uMatrices[row];
    vec4 r1 = post ? uPost[row + 1] : uMatrices[row + 1];
    vec4 r2 = post ? uPost[row + 2] : uMatrices[row + 2];
    precise vec3 r = vec3(r0.x * v.x + r0.y * v.y + r0.z * v.z + r0.w * v.w,
                          r1.x * v.x + r1.y * v.y + r1.z * v.z + r1.w * v.w,
                          r2.x * v.x + r2.y * v.y + r2.z * v.z + r2.w * v.w);
    return r;
}
float clamp01(float v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }
vec4 unpack(uint rgba)
{
    precise vec4 r = vec4(float((rgba >> 24) & 255u) / 255.0, float((rgba >> 16) & 255u) / 255.0,
                          float((rgba >> 8) & 255u) / 255.0, float(rgba & 255u) / 255.0);
    return r;
}
// What light l gives a vertex at `view` with `normal` with diffuse function
// df and attenuation function af (both constants where called).
float lightFactor(int l, int df, int af, vec3 view, vec3 normal)
{
    precise vec3 toLight = uLightPos[l] - view;
    precise float distance = sqrt(dot3(toLight, toLight));
    if (distance > 0.0)
        toLight = vec3(toLight.x / distance, toLight.y / distance, toLight.z / distance);
    precise float cosine = dot3(normal, toLight);
    precise float diffuse = 1.0;
    if (df == 1)
        diffuse = cosine;
    else if (df == 2)
        diffuse = cosine > 0.0 ? cosine : 0.0;
    precise float attenuation = 1.0;
    vec3 a = uLightA[l];
    vec3 k = uLightK[l];
    if (af == 1) {
        // The angle between the light's direction and the way to the vertex
        // (the stored direction points back towards the light).
        precise float angle = dot3(toLight, uLightDir[l]);
        precise float aa = a.x + a.y * angle + a.z * angle * angle;
        precise float kk = k.x + k.y * distance + k.z * distance * distance;
        attenuation = kk > 0.0 ? (aa > 0.0 ? aa : 0.0) / kk : 0.0;
    } else if (af == 0) {
        // The light's direction holds the half-angle vector.
        precise float halfAngle = cosine > 0.0 ? dot3(normal, uLightDir[l]) : 0.0;
        precise float h = halfAngle > 0.0 ? halfAngle : 0.0;
        precise float aa = a.x + a.y * h + a.z * h * h;
        precise float kk = k.x + k.y * h + k.z * h * h;
        attenuation = kk > 0.0 ? (aa > 0.0 ? aa : 0.0) / kk : 0.0;
    }
    precise float factor = diffuse * attenuation;
    return factor;
}

void main()
{
    uint slot = aIndex.x < 62u ? aIndex.x : 0u;
    precise vec3 view = apply34(int(slot), false, vec4(aPos, 1.0));
    precise vec3 normal = vec3(0.0);
    if ((aIndex.y & 4u) != 0u && slot * 3u + 9u <= 96u) {
        int n = int(slot) * 3;
        normal = vec3(uNormals[n] * aNormal.x + uNormals[n + 1] * aNormal.y + uNormals[n + 2] * aNormal.z,
                      uNormals[n + 3] * aNormal.x + uNormals[n + 4] * aNormal.y + uNormals[n + 5] * aNormal.z,
                      uNormals[n + 6] * aNormal.x + uNormals[n + 7] * aNormal.y + uNormals[n + 8] * aNormal.z);
    }
)";
    // In perspective the second x and y coefficients multiply z and w becomes -z; otherwise they
    // are plain offsets and w is 1.
    out += key.perspective != 0
               ? "    precise vec4 clip = vec4(uProjection[0] * view.x + uProjection[1] * view.z, uProjection[2] * view.y "
                 "+ uProjection[3] * view.z, uProjection[4] * view.z + uProjection[5], -view.z);\n"
               : "    precise vec4 clip = vec4(uProjection[0] * view.x + uProjection[1], uProjection[2] * view.y + "
                 "uProjection[3], uProjection[4] * view.z + uProjection[5], 1.0);\n";
    // The offsets are multiplied by w because the rasteriser divides by it later: with w = 2, an
    // offset of -0.5 adds -1 here and is -0.5 again after the division.
    out += R"(    precise vec4 placed = vec4(uClipScale.x * clip.x + uClipOffset.x * clip.w,
                               uClipScale.y * clip.y + uClipOffset.y * clip.w,
                               uClipScale.z * clip.z + uClipOffset.z * clip.w, clip.w);
    gl_Position = placed;
    gl_PointSize = uPointSize;
)";
    // An orthographic w says nothing about distance, so depth is taken between the fog's near and
    // far: range 10 to 110 and a placed depth of 0.25 give 35. Otherwise the distance in front of
    // the eye is used directly.
    if ((key.outputs & kReadsFog) != 0)
        out += key.orthoFog != 0 ? "    precise float screenZ = clip.w != 0.0 ? placed.z / clip.w : 0.0;\n"
                                   "    vFogZ = uFogRange.x + (uFogRange.y - uFogRange.x) * screenZ;\n"
                                 : "    vFogZ = -view.z;\n";
    // A colour the vertex does not carry reads as opaque white, which leaves a product unchanged.
    out += "    vec4 vertexColour[2] = vec4[2]((aIndex.y & 1u) != 0u ? unpack(aColour.x) : vec4(1.0),\n"
           "                                   (aIndex.y & 2u) != 0u ? unpack(aColour.y) : vec4(1.0));\n";
    // Colour channel i takes its colour from channel i and its alpha from
    // channel 2 + i.
    for (uint32_t i = 0; i < 2; ++i) {
        const HostString si = Digit(i);
        HostString parts[2];
        // Side 0 is the colour's channel, side 1 the alpha's. Both work out full vectors under
        // names of their own, such as lit00 and lit01, and the final line picks what it needs from
        // each.
        for (uint32_t side = 0; side < 2; ++side) {
            const VertexKey::Channel& c = key.channels[i + 2 * side];
            const HostString lit = "lit" + si + Digit(side);
            const HostString material = c.materialSource == GX_SRC_VTX ? "vertexColour[" + si + "]" : "uMaterial[" + si + "]";
            if (c.enable == 0) {
                // Light of 1 lets the material through unchanged, which is what a channel without
                // lighting gives.
                out += "    precise vec4 " + lit + " = vec4(1.0);\n";
            } else {
                out += "    precise vec4 " + lit + " = " +
                       (c.ambientSource == GX_SRC_VTX ? "vertexColour[" + si + "]" : "uAmbient[" + si + "]") + ";\n";
                // One line per set bit, so a mask of 0x05 adds lights 0 and 2 on top of the
                // ambient colour.
                for (uint32_t l = 0; l < 8; ++l) {
                    if ((c.lightMask >> l & 1) == 0)
                        continue;
                    out += "    " + lit + " = " + lit + " + lightFactor(" + Digit(l) + ", " + Digit(c.diffuse) + ", " +
                           Digit(c.attenuation) + ", view, normal) * uLightColour[" + Digit(l) + "];\n";
                }
            }
            parts[side] = "    precise vec4 material" + si + Digit(side) + " = " + material + ";\n";
        }
        out += parts[0] + parts[1];
        // The light is clamped only after the whole sum: a signed diffuse term may still take away
        // from a total above 1. Red, green and blue come from side 0, alpha from side 1.
        out += "    vec4 colour" + si + " = vec4(clamp01(material" + si + "0.x * clamp01(lit" + si + "0.x)), clamp01(material" +
               si + "0.y * clamp01(lit" + si + "0.y)), clamp01(material" + si + "0.z * clamp01(lit" + si +
               "0.z)), clamp01(material" + si + "1.w * clamp01(lit" + si + "1.w)));\n";
    }
    // An output that no generator fills reads (0, 0, 1). The array is declared outside the
    // generators' blocks because a later generator may take an earlier one's result as its source.
    out += "    vec3 coords[8] = vec3[8](vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0),\n"
           "                             vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0));\n";
    // The order counts: GX_TG_TEXCOORD sources read coordinates made so far, and the colour
    // sources need the lighting above to be done.
    for (uint32_t n = 0; n < key.numTexGens; ++n) {
        const VertexKey::Gen& g = key.gens[n];
        const HostString sn = Digit(n);
        HostString source = "vec4(0.0, 0.0, 1.0, 1.0)";
        if (g.source == GX_TG_POS)
            source = "vec4(aPos, 1.0)";
        else if (g.source == GX_TG_NRM)
            source = "vec4(aNormal, 1.0)";
        else if (g.source == GX_TG_BINRM)
            source = "vec4(aBinormal, 1.0)";
        else if (g.source == GX_TG_TANGENT)
            source = "vec4(aTangent, 1.0)";
        else if (g.source >= GX_TG_TEX0 && g.source <= GX_TG_TEX7)
            source = "vec4(aTex[" + Digit(g.source - GX_TG_TEX0) + "], 1.0, 1.0)";
        else if (g.source >= GX_TG_TEXCOORD0 && g.source <= GX_TG_TEXCOORD6) // emboss, without the light's shift
            source = "vec4(coords[" + Digit(g.source - GX_TG_TEXCOORD0) + "].xy, 1.0, 1.0)";
        else
            source = g.source == GX_TG_COLOR1 ? "vec4(colour1.xy, 1.0, 1.0)" : "vec4(colour0.xy, 1.0, 1.0)";
        // Braces around each generator let the names inside repeat. A generator whose function is
        // not a matrix one keeps the source's first two components with 1 as the third.
        out += "    {\n        vec4 source = " + source + ";\n        precise vec3 generated = vec3(source.xy, 1.0);\n";
        if (g.function == GX_TG_MTX3x4 || g.function == GX_TG_MTX2x4) {
            // Bit n of aIndex.z says that the vertex brings its own matrix index, which then wins
            // over the uniform; generator 5 finds its index in aTexIndexB[1]. Index 60 passes the
            // source through, as does one above 61, whose three rows would run past the 64.
            out += "        int id = ((aIndex.z >> " + sn + "u) & 1u) != 0u ? int(" +
                   (n < 4 ? "aTexIndexA[" + sn + "]" : "aTexIndexB[" + Digit(n - 4) + "]") +
                   ") : uTexMatrix[" + sn + "];\n"
                   "        generated = id != 60 && id * 4 + 12 <= 256 ? apply34(id, false, source) : source.xyz;\n";
            // A 2 x 4 matrix has no third row, so what apply34 or the pass-through left there is
            // replaced by 1.
            if (g.function == GX_TG_MTX2x4)
                out += "        generated.z = 1.0;\n";
        }
        // Comes after the texture matrix and before the post-transform one, which works on the
        // unit vector. A zero vector stays as it is.
        if (g.normalise != 0)
            out += "        precise float length = sqrt(dot3(generated, generated));\n"
                   "        if (length > 0.0)\n"
                   "            generated = vec3(generated.x / length, generated.y / length, generated.z / length);\n";
        if (g.post != 0)
            out += "        generated = apply34(uPostRow[" + sn + "], true, vec4(generated, 1.0));\n";
        out += "        coords[" + sn + "] = generated;\n    }\n";
    }
    // Writes exactly the outputs declared at the top, from the same bits; assigning an undeclared
    // one would not compile. vFogZ was already written next to the position.
    for (uint32_t c = 0; c < 2; ++c)
        if ((key.outputs >> c & 1) != 0)
            out += "    vColour" + Digit(c) + " = colour" + Digit(c) + ";\n";
    for (uint32_t n = 0; n < 8; ++n)
        if ((key.outputs >> (2 + n) & 1) != 0)
            out += "    vTex" + Digit(n) + " = coords[" + Digit(n) + "];\n";
    out += "}\n";
    return out;
}

} // namespace host_gl
