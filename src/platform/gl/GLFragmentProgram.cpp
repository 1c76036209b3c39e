/*
 * Graphics state goes in as a host_gx::State and comes out as GLSL text, with a byte-comparable
 * key in between. MakeFragmentKey keeps the state that shapes the program and flags what cannot be
 * drawn; FragmentInputs derives from the key which vertex outputs are read, and FragmentSource
 * declares just those. FragmentSource then appends main() stage by stage through small writers
 * that share the GLSL locals declared at its top (r, tex, ras, konst, ca, cb, tc, prevCoord). The
 * order of the writers therefore matters, as a later one may read what an earlier one left in
 * those locals.
 */
#include "platform/gl/GLFragmentProgram.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/gl/GLKeyHash.h"
#include "platform/gx/GXEnum.h"

namespace host_gl {

namespace {


// Appends printf-formatted text.
void Put(HostString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Put(HostString& out, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, even when it was cut, so the
    // append is limited to the 511 characters the buffer really holds. A negative result is a
    // formatting error and adds nothing.
    if (n > 0)
        out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

// The colour, alpha and combined names of a channel give one index, as the swap table picks the
// components later. A bump channel sets its limit bit and reads as zero, like no channel.
uint8_t ChannelOf(uint32_t channel, uint32_t& limits)
{
    switch (channel) {
    case GX_COLOR0:
    case GX_ALPHA0:
    case GX_COLOR0A0:
        return 0;
    case GX_COLOR1:
    case GX_ALPHA1:
    case GX_COLOR1A1:
        return 1;
    case GX_ALPHA_BUMP:
    case GX_ALPHA_BUMPN:
        limits |= 1u << static_cast<uint32_t>(FragmentLimit::BumpChannel);
        return kKeyNone;
    default:
        return kKeyNone;
    }
}

// The format and bias are not looked at: they only shape the offset a matrix makes, and here there
// is no matrix.
bool IsDirect(const host_gx::TevIndirect& i)
{
    return i.matrix == GX_ITM_OFF && i.wrapS == GX_ITW_OFF && i.wrapT == GX_ITW_OFF && !i.addPrevious;
}

const char* const kSwizzle = "rgba";

// Turns a swap table into a GLSL swizzle with its terminator: {0, 0, 0, 3} becomes "rrra".
void Swizzle(const uint8_t (&table)[4], char (&out)[5])
{
    for (int i = 0; i < 4; ++i)
        out[i] = kSwizzle[table[i] & 3];
    out[4] = '\0';
}

// Each entry is a vec3 expression, so it fits any of the four inputs; the odd ones up to 11 spread
// an alpha over three components.
const char* ColourArg(uint8_t arg)
{
    static const char* const kArgs[16] = {"r[0].rgb",      "r[0].aaa", "r[1].rgb", "r[1].aaa", "r[2].rgb",
                                          "r[2].aaa",      "r[3].rgb", "r[3].aaa", "tex.rgb",  "tex.aaa",
                                          "ras.rgb",       "ras.aaa",  "vec3(1.0)", "vec3(0.5)", "konst.rgb",
                                          "vec3(0.0)"};
    return kArgs[arg & 15];
}

const char* AlphaArg(uint8_t arg)
{
    static const char* const kArgs[8] = {"r[0].a", "r[1].a", "r[2].a", "r[3].a",
                                         "tex.a",  "ras.a",  "konstA", "0.0"};
    return kArgs[arg & 7];
}

// A constant selection: a fraction n/8, a whole constant colour, or one of
// its components.
void KonstColour(HostString& out, uint8_t sel)
{
    // The fractions count down: selection 0 gives 8/8 and 7 gives 1/8. In the component selections
    // the low two bits name the constant and the next two the component: 22 - 16 = 6 gives
    // uKonst[2].g.
    if (sel <= GX_TEV_KCSEL_1_8)
        Put(out, "    konst = vec4(%d.0 / 8.0);\n", 8 - sel);
    else if (sel >= GX_TEV_KCSEL_K0 && sel <= GX_TEV_KCSEL_K3)
        Put(out, "    konst = uKonst[%d];\n", sel - GX_TEV_KCSEL_K0);
    else
        Put(out, "    konst = vec4(uKonst[%d].%c);\n", (sel - 16) & 3, kSwizzle[(sel - 16) >> 2 & 3]);
}

void KonstAlpha(HostString& out, uint8_t sel)
{
    // Alpha needs a single number, so there is no whole-colour case here; fractions and components
    // are worked out as in KonstColour.
    if (sel <= GX_TEV_KASEL_1_8)
        Put(out, "    konstA = %d.0 / 8.0;\n", 8 - sel);
    else
        Put(out, "    konstA = uKonst[%d].%c;\n", (sel - 16) & 3, kSwizzle[(sel - 16) >> 2 & 3]);
}

// Spliced as text after a plus sign, so the negative entry makes "+ -0.5", which GLSL accepts.
const char* const kBias[3] = {"0.0", "0.5", "-0.5"};
// The last entry halves; the scales do not go on to 8.
const char* const kScale[4] = {"1.0", "2.0", "4.0", "0.5"};

// The packed comparisons: the value of input `input` that is compared.
void ComparedValue(uint8_t op, const char* input, char (&out)[96])
{
    // The lowest bit of the operation only chooses between "greater" and "equal", so it is masked
    // off here. Red is the low byte: r = 1, g = 2 compares as 1 + 2 * 256 = 513. The largest
    // 24-bit value, 16777215, is still exact in a 32-bit float, so "==" can be relied on.
    if ((op & ~1) == GX_TEV_COMP_R8_GT)
        std::snprintf(out, sizeof out, "q(%s).r", input);
    else if ((op & ~1) == GX_TEV_COMP_GR16_GT)
        std::snprintf(out, sizeof out, "dot(q(%s).rg, vec2(1.0, 256.0))", input);
    else
        std::snprintf(out, sizeof out, "dot(q(%s).rgb, vec3(1.0, 256.0, 65536.0))", input);
}

// Writes only the rgb half of its register, so the alpha stage that follows still reads the alphas
// from before this stage. It leaves ca and cb set for that stage's packed comparisons.
void ColourStage(HostString& out, const FragmentKey::Stage& st)
{
    const char* a = ColourArg(st.colourIn[0]);
    const char* b = ColourArg(st.colourIn[1]);
    const char* c = ColourArg(st.colourIn[2]);
    const char* d = ColourArg(st.colourIn[3]);
    // The fourth input, d, is not clamped: it may carry a negative or over-bright value from an
    // earlier stage into the sum.
    Put(out, "    ca = clamp(%s, 0.0, 1.0); cb = clamp(%s, 0.0, 1.0); cc = clamp(%s, 0.0, 1.0);\n", a, b, c);
    // The sign applies to the mix alone, not to the bias. With d = 0.25, a = 0, b = 1, c = 0.5,
    // subtraction, bias 0.5 and scale 2, the result is (0.25 - 0.5 + 0.5) * 2 = 0.5.
    if (st.colourOp <= GX_TEV_SUB) {
        Put(out, "    rc = (%s %c mix(ca, cb, cc) + %s) * %s;\n", d, st.colourOp == GX_TEV_SUB ? '-' : '+',
            kBias[st.colourBias % 3], kScale[st.colourScale & 3]);
    } else {
        const bool equal = (st.colourOp & 1) != 0;
        // This comparison decides for each component by itself; the packed ones below decide once
        // for all three. Either way c or zero is added to d, and bias and scale take no part.
        if ((st.colourOp & ~1) == GX_TEV_COMP_RGB8_GT) {
            Put(out, "    rc = %s + mix(vec3(0.0), cc, vec3(%s(q(ca), q(cb))));\n", d, equal ? "equal" : "greaterThan");
        } else {
            char lhs[96], rhs[96];
            ComparedValue(st.colourOp, "ca", lhs);
            ComparedValue(st.colourOp, "cb", rhs);
            Put(out, "    rc = %s + ((%s %s %s) ? cc : vec3(0.0));\n", d, lhs, equal ? "==" : ">", rhs);
        }
    }
    // Without the clamp a result keeps a signed 11-bit range, -1024 to 1023 in steps of 1/255, for
    // later stages to read.
    Put(out, "    rc = %s;\n", st.colourClamp ? "clamp(rc, 0.0, 1.0)" : "clamp(rc, -1024.0 / 255.0, 1023.0 / 255.0)");
    Put(out, "    r[%d].rgb = rc;\n", st.colourReg & 3);
}

// Must be written after ColourStage of the same stage, whose ca and cb it may compare. The
// register's alpha is set last, once the inputs have been read.
void AlphaStage(HostString& out, const FragmentKey::Stage& st)
{
    Put(out, "    aa = clamp(%s, 0.0, 1.0); ab = clamp(%s, 0.0, 1.0); ac = clamp(%s, 0.0, 1.0);\n",
        AlphaArg(st.alphaIn[0]), AlphaArg(st.alphaIn[1]), AlphaArg(st.alphaIn[2]));
    const char* d = AlphaArg(st.alphaIn[3]);
    if (st.alphaOp <= GX_TEV_SUB) {
        Put(out, "    ra = (%s %c mix(aa, ab, ac) + %s) * %s;\n", d, st.alphaOp == GX_TEV_SUB ? '-' : '+',
            kBias[st.alphaBias % 3], kScale[st.alphaScale & 3]);
    } else {
        const bool equal = (st.alphaOp & 1) != 0;
        // Compares the stage's own alpha inputs as whole bytes, 0 to 255.
        if ((st.alphaOp & ~1) == GX_TEV_COMP_A8_GT) {
            Put(out, "    ra = %s + ((q1(aa) %s q1(ab)) ? ac : 0.0);\n", d, equal ? "==" : ">");
        } else {
            // The packed comparisons read the stage's colour inputs.
            char lhs[96], rhs[96];
            ComparedValue(st.alphaOp, "ca", lhs);
            ComparedValue(st.alphaOp, "cb", rhs);
            Put(out, "    ra = %s + ((%s %s %s) ? ac : 0.0);\n", d, lhs, equal ? "==" : ">", rhs);
        }
    }
    Put(out, "    ra = %s;\n", st.alphaClamp ? "clamp(ra, 0.0, 1.0)" : "clamp(ra, -1024.0 / 255.0, 1023.0 / 255.0)");
    Put(out, "    r[%d].a = ra;\n", st.alphaReg & 3);
}

// The stage's texture coordinate in texels, moved by its indirect stage.
void IndirectCoord(HostString& out, const FragmentKey::Stage& st)
{
    // Works in texels, the unit of the indirect offsets; FragmentSource divides by the same size
    // again before sampling. The stage must have a map, as it indexes uTexSize.
    Put(out, "    tc = coord%d() * uTexSize[%d];\n", st.coord & 7, st.map);
    const char* wraps[2] = {"x", "y"};
    const uint8_t wrap[2] = {st.indWrapS, st.indWrapT};
    for (int i = 0; i < 2; ++i) {
        // The wrap acts on the regular coordinate before any offset is added. Each step past
        // GX_ITW_256 halves the period: the next one gives 256 >> 1 = 128 texels.
        if (wrap[i] == GX_ITW_0)
            Put(out, "    tc.%s = 0.0;\n", wraps[i]);
        else if (wrap[i] != GX_ITW_OFF)
            Put(out, "    tc.%s = mod(tc.%s, %d.0);\n", wraps[i], wraps[i], 256 >> (wrap[i] - GX_ITW_256));
    }
    // Only the three fixed matrices are written. With a dynamic one the coordinate stays wrapped
    // but gets no offset, and MakeFragmentKey has set the limit bit.
    if (st.indMatrix >= GX_ITM_0 && st.indMatrix <= GX_ITM_2) {
        Put(out, "    iv = ind[%d];\n", st.indStage & 3);
        // The shorter formats keep the low 5, 4 or 3 bits of each component, which here is a whole
        // number from 0 to 255.
        static const char* const kMask[4] = {"", "mod(iv, 32.0)", "mod(iv, 16.0)", "mod(iv, 8.0)"};
        if (st.indFormat != GX_ITF_8)
            Put(out, "    iv = %s;\n", kMask[st.indFormat & 3]);
        // For 8-bit values the bias centres the range, 0 to 255 becoming -128 to 127; the shorter
        // formats add 1. Bits 0 to 2 of indBias choose x, y and z, so 3 biases x and y.
        const char* bias = st.indFormat == GX_ITF_8 ? "-128.0" : "1.0";
        for (int c = 0; c < 3; ++c)
            if ((st.indBias >> c & 1) != 0)
                Put(out, "    iv.%c += %s;\n", "xyz"[c], bias);
        const int m = st.indMatrix - GX_ITM_0;
        // Each matrix takes two rows of uIndMatrix: matrix 1 uses rows 2 and 3 with scale 1.
        Put(out, "    tc += vec2(dot(uIndMatrix[%d], iv), dot(uIndMatrix[%d], iv)) * uIndScale[%d];\n", 2 * m, 2 * m + 1,
            m);
    }
    if (st.indAddPrevious)
        out += "    tc += prevCoord;\n";
    out += "    prevCoord = tc;\n";
}

} // namespace

// Bits are only ever added to `limits`, so the caller must clear it first.
FragmentKey MakeFragmentKey(const host_gx::State& s, uint32_t& limits)
{
    FragmentKey k;
    // Stages past the count stay zero as well, so leftovers in unused stages of the state do not
    // make a second program.
    std::memset(&k, 0, sizeof k);
    k.numStages = s.numTevStages;
    k.numIndStages = s.numIndStages;
    for (uint32_t i = 0; i < s.numTevStages && i < GX_MAX_TEVSTAGE; ++i) {
        const host_gx::TevStage& t = s.tevStages[i];
        FragmentKey::Stage& st = k.stages[i];
        const uint32_t map = t.map;
        st.map = (map & GX_TEX_DISABLE) != 0 || (map & 0xFF) >= GX_MAX_TEXMAP ? kKeyNone : static_cast<uint8_t>(map);
        // A stage that samples with an unusable coordinate falls back to coordinate 0; one without
        // a map needs none.
        st.coord = t.coord < GX_MAX_TEXCOORD ? static_cast<uint8_t>(t.coord) : st.map != kKeyNone ? 0 : kKeyNone;
        st.channel = ChannelOf(t.channel, limits);
        std::memcpy(st.colourIn, &t.colourIn, 4);
        std::memcpy(st.alphaIn, &t.alphaIn, 4);
        st.colourOp = t.colourOut.op;
        st.colourBias = t.colourOut.bias;
        st.colourScale = t.colourOut.scale;
        st.colourClamp = t.colourOut.clamp;
        st.colourReg = t.colourOut.reg;
        st.alphaOp = t.alphaOut.op;
        st.alphaBias = t.alphaOut.bias;
        st.alphaScale = t.alphaOut.scale;
        st.alphaClamp = t.alphaOut.clamp;
        st.alphaReg = t.alphaOut.reg;
        st.kColorSel = static_cast<uint8_t>(t.kColorSel);
        st.kAlphaSel = static_cast<uint8_t>(t.kAlphaSel);
        // The table's contents are stored, not its number, so two tables with equal entries share
        // a program.
        std::memcpy(st.rasSwap, &s.swapTables[t.rasSwap & 3], 4);
        std::memcpy(st.texSwap, &s.swapTables[t.texSwap & 3], 4);
        const host_gx::TevIndirect& ind = t.indirect;
        // Otherwise these fields stay zero, which FragmentSource reads as no matrix, no wrap and
        // no previous coordinate.
        if (!IsDirect(ind) && st.map != kKeyNone) {
            st.indStage = ind.indStage;
            st.indFormat = ind.format;
            st.indBias = ind.bias;
            st.indMatrix = ind.matrix;
            st.indWrapS = ind.wrapS;
            st.indWrapT = ind.wrapT;
            st.indAddPrevious = ind.addPrevious;
            if (ind.matrix > GX_ITM_2)
                limits |= 1u << static_cast<uint32_t>(FragmentLimit::DynamicIndirect);
            if (ind.alpha != GX_ITBA_OFF)
                limits |= 1u << static_cast<uint32_t>(FragmentLimit::IndirectAlpha);
        }
    }
    for (uint32_t i = 0; i < s.numIndStages && i < GX_MAX_INDTEXSTAGE; ++i)
        k.indStages[i] = {s.indStages[i].coord, s.indStages[i].map, s.indStages[i].scaleS, s.indStages[i].scaleT};
    const host_gx::AlphaCompare& ac = s.alphaCompare;
    k.alphaComp0 = ac.comp0;
    k.alphaOp = ac.op;
    k.alphaComp1 = ac.comp1;
    k.zTextureOp = s.zTextureOp;
    // The format is dropped while the z texture is off, so that changing it then builds no new
    // program.
    k.zTextureFormat = s.zTextureOp != GX_ZT_DISABLE ? s.zTextureFormat : 0;
    k.fogType = s.fog.type;
    if (s.fog.type != GX_FOG_NONE && s.fog.rangeAdjust)
        limits |= 1u << static_cast<uint32_t>(FragmentLimit::FogRange);
    // Before texturing, a pixel the alpha compare throws away still writes
    // its depth.
    const bool alphaTest = !(ac.comp0 == GX_ALWAYS && ac.comp1 == GX_ALWAYS);
    // Without an alpha test nothing is discarded, so early and late depth agree. A z texture
    // writes gl_FragDepth, which early tests would ignore.
    k.earlyDepth = s.zBeforeTexture && alphaTest && s.zTextureOp == GX_ZT_DISABLE;
    k.dstAlpha = s.dstAlphaEnable && s.blend.mode != GX_BM_LOGIC;
    return k;
}

bool operator==(const FragmentKey& a, const FragmentKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

uint64_t HashOf(const FragmentKey& key) { return HashOfBytes(key); }

// Prepare also hands this mask to the vertex key, so both programs agree on what passes between
// them. Indirect stages count even when no combiner stage uses them, as FragmentSource samples
// each one. Colour 0, coordinate 1 and fog give 1 + 8 + 1024 = 1033.
uint16_t FragmentInputs(const FragmentKey& key)
{
    uint32_t coords = 0, channels = 0;
    for (uint32_t i = 0; i < key.numStages && i < 16; ++i) {
        if (key.stages[i].map != kKeyNone)
            coords |= 1u << (key.stages[i].coord & 7);
        if (key.stages[i].channel != kKeyNone)
            channels |= 1u << (key.stages[i].channel & 1);
    }
    for (uint32_t i = 0; i < key.numIndStages && i < 4; ++i)
        coords |= 1u << (key.indStages[i].coord & 7);
    return static_cast<uint16_t>(channels | coords << 2 | (key.fogType != GX_FOG_NONE ? kReadsFog : 0u));
}

HostString FragmentSource(const FragmentKey& key)
{
    HostString out;
    out.reserve(8192);
    out += "#version 450 core\n";
    if (key.earlyDepth)
        out += "layout(early_fragment_tests) in;\n";
    if (key.dstAlpha)
        out += "layout(location = 0, index = 1) out vec4 blendColour;\n";
    // Only the inputs the program reads: the rasteriser sets up and
    // interpolates every input declared, for every triangle.
    const uint32_t inputs = FragmentInputs(key);
    const uint32_t channels = inputs & 3, coords = inputs >> 2 & 0xFF;
    for (uint32_t c = 0; c < 2; ++c)
        if ((channels >> c & 1) != 0)
            Put(out, "layout(location = %u) in vec4 vColour%u;\n", c, c);
    // Locations 0 and 1 are the colours, so coordinate i sits at 2 + i and the fog depth follows
    // at 10. The coordinate is divided by its third component for projection, except where that is
    // zero.
    for (uint32_t i = 0; i < 8; ++i)
        if ((coords >> i & 1) != 0)
            Put(out, "layout(location = %u) in vec3 vTex%u;\n"
                     "vec2 coord%u() { return vTex%u.z != 0.0 ? vTex%u.xy / vTex%u.z : vTex%u.xy; }\n",
                2 + i, i, i, i, i, i, i);
    if (key.fogType != GX_FOG_NONE)
        out += "layout(location = 10) in float vFogZ;\n";
    // GLRenderer looks these uniforms up by name, so a rename must be made there too. The cases of
    // compare() are the key's compare values, printed into the source as numbers. The registers
    // start from uReg for every pixel.
    out += R"(uniform sampler2D uMap[8];
uniform vec2 uTexSize[8];
uniform vec4 uReg[4];
uniform vec4 uKonst[4];
uniform vec2 uAlphaRef;
uniform vec4 uFog;
uniform vec3 uFogColour;
uniform vec3 uIndMatrix[6];
uniform float uIndScale[3];
uniform float uZBias;
uniform float uDstAlpha;
layout(location = 0, index = 0) out vec4 fragColour;
vec3 q(vec3 v) { return floor(clamp(v, 0.0, 1.0) * 255.0 + 0.5); }
float q1(float v) { return floor(clamp(v, 0.0, 1.0) * 255.0 + 0.5); }
bool compare(int f, float a, float ref)
{
    switch (f) {
    case 0: return false;
    case 1: return a < ref;
    case 2: return a == ref;
    case 3: return a <= ref;
    case 4: return a > ref;
    case 5: return a != ref;
    case 6: return a >= ref;
    default: return true;
    }
}
void main()
{
    vec4 r[4] = vec4[4](uReg[0], uReg[1], uReg[2], uReg[3]);
    vec4 tex = vec4(0.0), ras = vec4(0.0), konst = vec4(0.0), last = vec4(0.0);
    float konstA = 0.0;
    vec3 ca, cb, cc, rc, iv;
    float aa, ab, ac, ra;
    vec2 tc, prevCoord = vec2(0.0);
    vec3 ind[4];
)";
    // Sampled before the first combiner stage, as any stage may pick any of them by number. The
    // offset's x, y and z come from alpha, blue and green. A scale of 2 divides the coordinate by
    // 1 << 2 = 4.
    for (uint32_t i = 0; i < key.numIndStages && i < 4; ++i) {
        const FragmentKey::IndStage& is = key.indStages[i];
        Put(out, "    ind[%u] = floor(texture(uMap[%d], coord%d() / vec2(%d.0, %d.0)).abg * 255.0 + 0.5);\n", i,
            is.map & 7, is.coord & 7, 1 << (is.scaleS % 9), 1 << (is.scaleT % 9));
    }
    for (uint32_t i = 0; i < key.numStages && i < 16; ++i) {
        const FragmentKey::Stage& st = key.stages[i];
        Put(out, "    // stage %u\n", i);
        char swizzle[5];
        // A stage without a map leaves tex as the last sampling stage set it, whereas ras is set
        // anew in every stage.
        if (st.map != kKeyNone) {
            Swizzle(st.texSwap, swizzle);
            if (st.indMatrix != GX_ITM_OFF || st.indWrapS != GX_ITW_OFF || st.indWrapT != GX_ITW_OFF ||
                st.indAddPrevious) {
                IndirectCoord(out, st);
                Put(out, "    tex = texture(uMap[%d], tc / uTexSize[%d]).%s;\n", st.map, st.map, swizzle);
            } else {
                Put(out, "    tex = texture(uMap[%d], coord%d()).%s;\n", st.map, st.coord & 7, swizzle);
            }
        }
        Swizzle(st.rasSwap, swizzle);
        if (st.channel == kKeyNone)
            out += "    ras = vec4(0.0);\n";
        else
            Put(out, "    ras = vColour%d.%s;\n", st.channel, swizzle);
        KonstColour(out, st.kColorSel);
        KonstAlpha(out, st.kAlphaSel);
        ColourStage(out, st);
        AlphaStage(out, st);
        // The pixel's colour is what the last stage computed, whichever registers it wrote to.
        out += "    last = vec4(rc, ra);\n";
    }
    out += "    vec4 colour = clamp(last, 0.0, 1.0);\n";
    // Alpha is compared as a whole byte, the scale uAlphaRef is in: 0.5 becomes 128. The test is
    // left out when both halves always pass.
    if (key.alphaComp0 != GX_ALWAYS || key.alphaComp1 != GX_ALWAYS) {
        Put(out, "    bool a0 = compare(%d, q1(colour.a), uAlphaRef.x);\n", key.alphaComp0);
        Put(out, "    bool a1 = compare(%d, q1(colour.a), uAlphaRef.y);\n", key.alphaComp1);
        static const char* const kLogic[4] = {"a0 && a1", "a0 || a1", "a0 != a1", "a0 == a1"};
        Put(out, "    if (!(%s))\n        discard;\n", kLogic[key.alphaOp & 3]);
    }
    if (key.zTextureOp != GX_ZT_DISABLE) {
        // The last stage's texel as depth: 8, 16 or 24 bits.
        if (key.zTextureFormat == GX_TF_Z8)
            out += "    float zt = floor(tex.r * 255.0 + 0.5);\n";
        else if (key.zTextureFormat == GX_TF_Z16)
            out += "    float zt = dot(floor(tex.rg * 255.0 + 0.5), vec2(256.0, 1.0));\n";
        else
            out += "    float zt = dot(floor(tex.rgb * 255.0 + 0.5), vec3(65536.0, 256.0, 1.0));\n";
        // Depth is in 24-bit steps, hence the division by 16777215. Adding starts from the pixel's
        // own depth; otherwise the texel replaces it. The clamp keeps the biased sum within the
        // depth range.
        if (key.zTextureOp == GX_ZT_ADD)
            out += "    gl_FragDepth = clamp(gl_FragCoord.z + (zt + uZBias) / 16777215.0, 0.0, 1.0);\n";
        else
            out += "    gl_FragDepth = clamp((zt + uZBias) / 16777215.0, 0.0, 1.0);\n";
    }
    if (key.fogType != GX_FOG_NONE) {
        // fz runs from 0 at the fog's start to 1 at its end. Equal start and end would divide by
        // zero, so they give no fog.
        out += "    float fz = uFog.y != uFog.x ? clamp((vFogZ - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0) : 0.0;\n";
        // The low three bits hold the curve, so types differing only above them share a case; a
        // linear fog takes the default and keeps fz. At fz = 0.5 the four curves give 0.9375,
        // 0.75, 0.0625 and 0.25.
        switch (key.fogType & 7) {
        case GX_FOG_PERSP_EXP & 7:
            out += "    fz = 1.0 - exp2(-8.0 * fz);\n";
            break;
        case GX_FOG_PERSP_EXP2 & 7:
            out += "    fz = 1.0 - exp2(-8.0 * fz * fz);\n";
            break;
        case GX_FOG_PERSP_REVEXP & 7:
            out += "    fz = exp2(-8.0 * (1.0 - fz));\n";
            break;
        case GX_FOG_PERSP_REVEXP2 & 7:
            out += "    fz = exp2(-8.0 * (1.0 - fz) * (1.0 - fz));\n";
            break;
        default:
            break;
        }
        out += "    colour.rgb = mix(colour.rgb, uFogColour, fz);\n";
    }
    // The blend factors need the combiner's alpha while the frame buffer gets the constant one, so
    // the two leave through separate outputs.
    if (key.dstAlpha) {
        out += "    blendColour = colour;\n";
        out += "    fragColour = vec4(colour.rgb, uDstAlpha);\n}\n";
    } else {
        out += "    fragColour = colour;\n}\n";
    }
    return out;
}

} // namespace host_gl
