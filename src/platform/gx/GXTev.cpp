/*
 * Sets up the TEV stages, their colour registers and the indirect texture units in two layers. The
 * GX functions at the end turn their arguments into commands for host_gx::Send, converting flags,
 * counts and matrix entries on the way. The functions in host_gx::apply take the same settings,
 * check them and write them to a State. Each of them tests its whole input before the first write,
 * so a false result means that the State is unchanged. GXSetTevOp and GXSetTevDirect send nothing
 * themselves: they call the other setters with fixed choices.
 */
#include <cmath>

#include "platform/gx/GXCommand.h"
#include "platform/os/OSReport.h"

namespace {

using host_gx::State;

bool IsStage(uint32_t stage) { return stage < GX_MAX_TEVSTAGE; }
// The null coordinate lies outside the counted range, so it needs its own test. A stage without a
// texture uses it.
bool IsCoordOrNull(uint32_t coord) { return coord < GX_MAX_TEXCOORD || coord == GX_TEXCOORD_NULL; }
bool IsChannelOrNull(uint32_t channel) { return channel <= GX_ALPHA_BUMPN || channel == GX_COLOR_NULL; }
// The ops form two separate ranges: add and subtract, then the compare ops. A plain upper bound
// would let the unused numbers between them through.
bool IsTevOp(uint32_t op) { return op <= GX_TEV_SUB || (op >= GX_TEV_COMP_R8_GT && op <= GX_TEV_COMP_RGB8_EQ); }

// Constant fractions come first, then the konst registers, with unused numbers between the two
// ranges.
bool IsKColorSel(uint32_t sel) { return sel <= GX_TEV_KCSEL_1_8 || (sel >= GX_TEV_KCSEL_K0 && sel <= 0x1F); }
// The second range starts later than for colour, at the single channels of the registers, because
// a whole-colour select has no meaning for alpha.
bool IsKAlphaSel(uint32_t sel) { return sel <= GX_TEV_KASEL_1_8 || (sel >= GX_TEV_KASEL_K0_R && sel <= 0x1F); }

// Shared by TevColorOp and TevAlphaOp. The caller must have checked the stage already, since out
// refers into that stage's entry.
bool SetOutput(host_gx::TevOutput& out, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID reg)
{
    if (!IsTevOp(op) || bias > GX_TB_SUBHALF || scale > GX_CS_DIVIDE_2 || reg >= GX_MAX_TEVREG)
        return false;
    out = {static_cast<uint8_t>(op), static_cast<uint8_t>(bias), static_cast<uint8_t>(scale), clamp,
           static_cast<uint8_t>(reg)};
    return true;
}

// The inputs of a preset combiner: what comes in is the rasterised colour at
// the first stage and the previous stage's result after it.
struct Preset {
    // Both arrays are in the order a, b, c, d, which GXSetTevOp relies on when it passes them on
    // by index.
    GXTevColorArg colour[4];
    GXTevAlphaArg alpha[4];
};

// With the add op, zero bias and unit scale that GXSetTevOp sets, a stage computes d + (1 - c) * a
// + c * b, and each case below picks the four inputs for that formula.
Preset PresetOf(GXTevStageID stage, GXTevMode mode)
{
    const GXTevColorArg c = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    const GXTevAlphaArg a = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    switch (mode) {
    case GX_MODULATE:
        // Only b and c are set, which leaves their product: texture 0.5 and incoming 0.5 give
        // 0.25.
        return {{GX_CC_ZERO, GX_CC_TEXC, c, GX_CC_ZERO}, {GX_CA_ZERO, GX_CA_TEXA, a, GX_CA_ZERO}};
    case GX_DECAL:
        // The texture's alpha is the weight: at 0.25 the colour is 0.75 of the incoming one plus
        // 0.25 of the texture. The incoming alpha passes through in d.
        return {{c, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, a}};
    case GX_BLEND:
        // The texture's colour weighs between the incoming colour and one: incoming 0.5 and
        // texture 0.5 give 0.5 * 0.5 + 0.5 = 0.75. The alphas are multiplied.
        return {{c, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO}, {GX_CA_ZERO, GX_CA_TEXA, a, GX_CA_ZERO}};
    case GX_REPLACE:
        // With a, b and c at zero only d is left, so the texture comes through and the incoming
        // colour is dropped.
        return {{GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}};
    default: // pass the colour on
        return {{GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, c}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, a}};
    }
}

// Signed 1.10 fixed point, clamped to what 11 bits hold.
int16_t IndEntry(float v)
{
    // 0.5 becomes 512 and -1.0 becomes -1024, but 1.0 would be 1024 and is held at 1023. Without
    // the clamp, IndTexMtx would refuse the whole matrix for such an entry.
    const float scaled = std::round(v * 1024.0f);
    return static_cast<int16_t>(scaled < -1024.0f ? -1024.0f : scaled > 1023.0f ? 1023.0f : scaled);
}

// GXSetIndTexMtx adds this and apply::IndTexMtx takes it off again, so both must use the same
// value. It maps exponents -17 to 46 onto 0 to 63, which fit six unsigned bits.
constexpr int kIndExponentBias = 17;

} // namespace

namespace host_gx::apply {

bool NumTevStages(State& s, uint32_t count)
{
    // At least one stage is required, unlike the indirect count in NumIndStages, which may be
    // zero.
    if (count < 1 || count > GX_MAX_TEVSTAGE)
        return false;
    s.numTevStages = static_cast<uint8_t>(count);
    return true;
}

bool TevOrder(State& s, GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID channel)
{
    // The map number may carry GX_TEX_DISABLE as a flag. It is masked off for the range test only,
    // so map 3 with the flag set is checked as 3.
    const uint32_t plainMap = map & ~uint32_t{GX_TEX_DISABLE};
    const bool mapOk =
        map <= (GX_TEX_DISABLE | GX_TEXMAP_NULL) && (plainMap < GX_MAX_TEXMAP || plainMap == GX_TEXMAP_NULL);
    if (!IsStage(stage) || !IsCoordOrNull(coord) || !mapOk || !IsChannelOrNull(channel))
        return false;
    TevStage& t = s.tevStages[stage];
    t.coord = coord;
    // Stored with the disable flag still in it, so a reader must mask the flag before using this
    // as an index.
    t.map = map;
    t.channel = channel;
    return true;
}

bool TevColorIn(State& s, GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d)
{
    // GX_CC_ZERO is the last of the colour inputs, so one upper bound covers them all.
    if (!IsStage(stage) || a > GX_CC_ZERO || b > GX_CC_ZERO || c > GX_CC_ZERO || d > GX_CC_ZERO)
        return false;
    s.tevStages[stage].colourIn = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                                   static_cast<uint8_t>(d)};
    return true;
}

bool TevAlphaIn(State& s, GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d)
{
    if (!IsStage(stage) || a > GX_CA_ZERO || b > GX_CA_ZERO || c > GX_CA_ZERO || d > GX_CA_ZERO)
        return false;
    s.tevStages[stage].alphaIn = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                                  static_cast<uint8_t>(d)};
    return true;
}

bool TevColorOp(State& s, GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out)
{
    // The stage test must stay on the left: it keeps tevStages from being indexed with a stage out
    // of range.
    return IsStage(stage) && SetOutput(s.tevStages[stage].colourOut, op, bias, scale, clamp, out);
}

bool TevAlphaOp(State& s, GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out)
{
    return IsStage(stage) && SetOutput(s.tevStages[stage].alphaOut, op, bias, scale, clamp, out);
}

bool TevColor(State& s, GXTevRegID reg, GXColor colour)
{
    // The same register numbers serve as a stage's output in SetOutput, under the same bound.
    if (reg >= GX_MAX_TEVREG)
        return false;
    s.tevColours[reg] = colour;
    return true;
}

bool TevKColor(State& s, GXTevKColorID id, GXColor colour)
{
    if (id >= GX_MAX_KCOLOR)
        return false;
    s.tevKColors[id] = colour;
    return true;
}

bool TevKColorSel(State& s, GXTevStageID stage, GXTevKColorSel select)
{
    if (!IsStage(stage) || !IsKColorSel(select))
        return false;
    s.tevStages[stage].kColorSel = select;
    return true;
}

bool TevKAlphaSel(State& s, GXTevStageID stage, GXTevKAlphaSel select)
{
    if (!IsStage(stage) || !IsKAlphaSel(select))
        return false;
    s.tevStages[stage].kAlphaSel = select;
    return true;
}

bool TevSwapMode(State& s, GXTevStageID stage, GXTevSwapSel rasterised, GXTevSwapSel texture)
{
    // Both arguments are row numbers into swapTables, which TevSwapTable fills.
    if (!IsStage(stage) || rasterised >= GX_MAX_TEVSWAP || texture >= GX_MAX_TEVSWAP)
        return false;
    s.tevStages[stage].rasSwap = static_cast<uint8_t>(rasterised);
    s.tevStages[stage].texSwap = static_cast<uint8_t>(texture);
    return true;
}

bool TevSwapTable(State& s, GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                  GXTevColorChan alpha)
{
    // A source channel may be named more than once: red, red, red, alpha spreads red over all
    // three colours.
    if (table >= GX_MAX_TEVSWAP || red > GX_CH_ALPHA || green > GX_CH_ALPHA || blue > GX_CH_ALPHA ||
        alpha > GX_CH_ALPHA)
        return false;
    s.swapTables[table] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
                           static_cast<uint8_t>(alpha)};
    return true;
}

bool NumIndStages(State& s, uint32_t count)
{
    // Zero is valid and means that no indirect stage is in use.
    if (count > GX_MAX_INDTEXSTAGE)
        return false;
    s.numIndStages = static_cast<uint8_t>(count);
    return true;
}

bool IndTexOrder(State& s, GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map)
{
    // Unlike TevOrder, this accepts no null coordinate or map: an indirect stage has to name a
    // real one of each.
    if (stage >= GX_MAX_INDTEXSTAGE || coord >= GX_MAX_TEXCOORD || map >= GX_MAX_TEXMAP)
        return false;
    s.indStages[stage].coord = static_cast<uint8_t>(coord);
    s.indStages[stage].map = static_cast<uint8_t>(map);
    return true;
}

bool IndTexScale(State& s, GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT)
{
    if (stage >= GX_MAX_INDTEXSTAGE || scaleS > GX_ITS_256 || scaleT > GX_ITS_256)
        return false;
    s.indStages[stage].scaleS = static_cast<uint8_t>(scaleS);
    s.indStages[stage].scaleT = static_cast<uint8_t>(scaleT);
    return true;
}

bool IndTexMtx(State& s, GXIndTexMtxID id, std::array<int16_t, 6> m, uint32_t biasedExponent)
{
    // GX_ITM_OFF comes before GX_ITM_0, so the lower bound matters: without it, the subtraction
    // below could give an index outside the array.
    if (id < GX_ITM_0 || id > GX_ITM_2 || biasedExponent > 63)
        return false;
    // An int16_t holds more than the 11 bits an entry may use, so each is tested, and all of them
    // before the matrix is touched.
    for (int16_t e : m)
        if (e < -1024 || e > 1023)
            return false;
    IndMatrix& target = s.indMatrices[id - GX_ITM_0];
    // The six entries are row by row: entry 4 goes to row 1, column 1.
    for (int i = 0; i < 6; ++i)
        target.m[i / 3][i % 3] = m[i];
    // The conversion to int comes first so that the difference can be negative: 16 gives -1.
    target.exponent = static_cast<int8_t>(static_cast<int>(biasedExponent) - kIndExponentBias);
    return true;
}

bool SetTevIndirect(State& s, GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                    GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, bool addPrevious, bool unmodifiedLod,
                    GXIndTexAlphaSel alpha)
{
    // The ids come in groups of three, for the plain, S and T matrices, and 4 and 8 are the gaps
    // between the groups.
    const bool matrixOk = matrix <= GX_ITM_T2 && matrix != 4 && matrix != 8;
    if (!IsStage(stage) || indStage >= GX_MAX_INDTEXSTAGE || format > GX_ITF_3 || bias > GX_ITB_STU || !matrixOk ||
        wrapS > GX_ITW_0 || wrapT > GX_ITW_0 || alpha > GX_ITBA_U)
        return false;
    // The values are matched to the members by position, so this order must follow the
    // declaration.
    s.tevStages[stage].indirect = {static_cast<uint8_t>(indStage),
                                   static_cast<uint8_t>(format),
                                   static_cast<uint8_t>(bias),
                                   static_cast<uint8_t>(matrix),
                                   static_cast<uint8_t>(wrapS),
                                   static_cast<uint8_t>(wrapT),
                                   addPrevious,
                                   unmodifiedLod,
                                   static_cast<uint8_t>(alpha)};
    return true;
}

} // namespace host_gx::apply

void GXSetNumTevStages(uint8_t stages) { host_gx::Send<host_gx::NumTevStagesCmd>(uint32_t{stages}); }

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID channel)
{
    host_gx::Send<host_gx::TevOrderCmd>(stage, coord, map, channel);
}

void GXSetTevOp(GXTevStageID stage, GXTevMode mode)
{
    // PresetOf treats a mode it does not know like GX_PASSCLR, so this assertion is what reports a
    // bad one.
    OS_ASSERT(mode <= GX_PASSCLR);
    const Preset p = PresetOf(stage, mode);
    GXSetTevColorIn(stage, p.colour[0], p.colour[1], p.colour[2], p.colour[3]);
    GXSetTevAlphaIn(stage, p.alpha[0], p.alpha[1], p.alpha[2], p.alpha[3]);
    // Writing to GX_TEVPREV is what lets the next stage's preset read this result as its incoming
    // colour.
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d)
{
    host_gx::Send<host_gx::TevColorInCmd>(stage, a, b, c, d);
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d)
{
    host_gx::Send<host_gx::TevAlphaInCmd>(stage, a, b, c, d);
}

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out)
{
    // A GXBool may hold any non-zero value for true, and the comparison reduces it to a plain
    // bool.
    host_gx::Send<host_gx::TevColorOpCmd>(stage, op, bias, scale, clamp != GX_FALSE, out);
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out)
{
    host_gx::Send<host_gx::TevAlphaOpCmd>(stage, op, bias, scale, clamp != GX_FALSE, out);
}

void GXSetTevColor(GXTevRegID reg, GXColor colour) { host_gx::Send<host_gx::TevColorCmd>(reg, colour); }

void GXSetTevKColor(GXTevKColorID id, GXColor colour) { host_gx::Send<host_gx::TevKColorCmd>(id, colour); }

void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel select)
{
    host_gx::Send<host_gx::TevKColorSelCmd>(stage, select);
}

void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel select)
{
    host_gx::Send<host_gx::TevKAlphaSelCmd>(stage, select);
}

void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasterised, GXTevSwapSel texture)
{
    host_gx::Send<host_gx::TevSwapModeCmd>(stage, rasterised, texture);
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha)
{
    host_gx::Send<host_gx::TevSwapTableCmd>(table, red, green, blue, alpha);
}

void GXSetNumIndStages(uint8_t stages) { host_gx::Send<host_gx::NumIndStagesCmd>(uint32_t{stages}); }

void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map)
{
    host_gx::Send<host_gx::IndTexOrderCmd>(stage, coord, map);
}

void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT)
{
    host_gx::Send<host_gx::IndTexScaleCmd>(stage, scaleS, scaleT);
}

// Exponent 1 is sent as 18. One above 46 passes 63 once the bias is added and is refused when
// applied.
void GXSetIndTexMtx(GXIndTexMtxID id, const Mtx23 offset, int8_t exponent)
{
    const std::array<int16_t, 6> m{IndEntry(offset[0][0]), IndEntry(offset[0][1]), IndEntry(offset[0][2]),
                                   IndEntry(offset[1][0]), IndEntry(offset[1][1]), IndEntry(offset[1][2])};
    // An exponent below the bias wraps to a large value, which is refused.
    host_gx::Send<host_gx::IndTexMtxCmd>(id, m, static_cast<uint32_t>(exponent + kIndExponentBias));
}

void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrevious,
                      GXBool unmodifiedLod, GXIndTexAlphaSel alpha)
{
    host_gx::Send<host_gx::TevIndirectCmd>(stage, indStage, format, bias, matrix, wrapS, wrapT, addPrevious != GX_FALSE,
                                           unmodifiedLod != GX_FALSE, alpha);
}

void GXSetTevDirect(GXTevStageID stage)
{
    // With no matrix and no wrapping, the stage's texture coordinate is used unchanged. Indirect
    // stage 0 is only a valid filler, accepted even when the indirect count is zero.
    GXSetTevIndirect(stage, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
}
