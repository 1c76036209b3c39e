/*
 * Puts the Wii's graphics hardware into a known state through GX and keeps records of the blend,
 * depth and alpha-test settings last sent. DispInitRVLHardwareState sends the whole start state
 * and resets the records. After that the cached setters compare a request with its record and skip
 * the GX call when they agree, while the DispEnv functions send first and then update the record.
 * A direct GX call that changes one of these settings without updating its record can make a later
 * cached call skip wrongly. RVL_SavedDrawState copies the records and later returns to them
 * through the same setters.
 */
#include "engine/state/KoHWRenderState.h"

#include <iterator>

#include "engine/camera/KoHWCamera.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/MTX.h"

int RVL_PixelBlendMode = kBlendOpaque;
bool RVL_gDisableBlendChanges = false;
uint8_t RVL_gAlphaCompareMode = 0;
uint8_t RVL_gZCompLocMode = 1;
uint8_t RVL_gCoPlanarMode = 0;
uint8_t RVL_gReverseCullMode = 1;
int RVL_ZMode = PackZMode(true, GX_LEQUAL, true);
GXPixelFmt RVL_gEFBPixfmt = GX_PF_RGB8_Z24;
GXZFmt16 RVL_gEFBZfmt = GX_ZC_LINEAR;
// Starts as all zeros, not as an identity; SetMatrices fills it, so DispInitRVLHardwareState has
// to run before it is used.
Mtx g_MTXIdentity = {};
Mtx g_BumpMtx = {};
float g_BumpDepth = 2.0f;

namespace {

struct BlendSettings {
    // GX ignores both factors for GX_BM_SUBTRACT and GX_BM_NONE, so those in rows 3 and 7 have no
    // effect.
    GXBlendMode mode;
    GXBlendFactor source;
    GXBlendFactor destination;
};

// The engine's blend modes in order; mode 8 is mode 0 again.
constexpr BlendSettings kBlendModes[] = {
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA}, // 0 alpha
    {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE},              // 1 additive
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE},         // 2 additive by source alpha
    {GX_BM_SUBTRACT, GX_BL_SRCALPHA, GX_BL_ONE},      // 3 destination minus source
    {GX_BM_BLEND, GX_BL_INVSRCALPHA, GX_BL_SRCALPHA}, // 4 inverse alpha
    {GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA}, // 5 by destination alpha
    {GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_DSTALPHA}, // 6 by inverse destination alpha
    {GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO},             // 7 opaque
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA}, // 8 alpha, recorded as 0
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ZERO},        // 9 source by its alpha
    {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO},          // 10 multiply
};

// The engine's comparison numbers in the chip's numbering.
constexpr GXCompare kComparisons[] = {GX_NEVER,  GX_LESS,   GX_LEQUAL,  GX_EQUAL,
                                      GX_NEQUAL, GX_GEQUAL, GX_GREATER, GX_ALWAYS};

// Numbers past the table reach the chip as they are; its field keeps three
// bits of them.
GXCompare Comparison(int engine)
{
    // Engine number 2 gives GX_LEQUAL, which is 3 on the chip. Outside 0 to 7 the low three bits
    // are taken directly as a chip number: 9 becomes 1, GX_LESS.
    return engine >= 0 && engine < 8 ? kComparisons[engine] : static_cast<GXCompare>(engine & 7);
}

void SetTexGens()
{
    // Each generator passes its own texture coordinate through unchanged. All are prepared, but
    // just one is switched on, so a draw that needs more has to raise the count.
    for (uint32_t n = 0; n < GX_MAX_TEXCOORD; ++n)
        GXSetTexCoordGen2(static_cast<GXTexCoordID>(n), GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + n),
                          GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(1);
}

void SetVerticesAndLines()
{
    GXClearVtxDesc();
    GXInvalidateVtxCache();
    // GX measures line width and point size in sixths of a pixel, so 6 is one pixel.
    GXSetLineWidth(6, 0);
    GXSetPointSize(6, 0);
    for (uint32_t n = 0; n < GX_MAX_TEXCOORD; ++n)
        GXEnableTexOffsets(static_cast<GXTexCoordID>(n), GX_FALSE, GX_FALSE);
    GXSetCoPlanar(GX_FALSE);
}

void SetChannels()
{
    // No colour channel is active after this; a draw that uses the rasterised colour must raise
    // the count itself, as RVL_SetFlatColourDrawing does.
    GXSetNumChans(0);
    for (GXChannelID channel : {GX_COLOR0A0, GX_COLOR1A1}) {
        GXSetChanCtrl(channel, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
        GXSetChanAmbColor(channel, GXColor{0, 0, 0, 0});
        GXSetChanMatColor(channel, GXColor{255, 255, 255, 255});
    }
}

void SetStages()
{
    GXInvalidateTexAll();
    for (uint32_t n = 0; n < GX_MAX_TEVSTAGE; ++n) {
        const auto stage = static_cast<GXTevStageID>(n);
        // Stages that have a texture map of the same number are paired with it and with coordinate
        // n; the later stages get no inputs, so they need an order of their own before use.
        if (n < GX_MAX_TEXMAP)
            GXSetTevOrder(stage, static_cast<GXTexCoordID>(n), n, GX_COLOR0A0);
        else
            GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    }
    GXSetNumTevStages(1);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z8, 0);
    for (uint32_t n = 0; n < GX_MAX_TEVSTAGE; ++n) {
        const auto stage = static_cast<GXTevStageID>(n);
        GXSetTevKColorSel(stage, GX_TEV_KCSEL_1_4);
        GXSetTevKAlphaSel(stage, GX_TEV_KASEL_1);
        GXSetTevSwapMode(stage, GX_TEV_SWAP0, GX_TEV_SWAP0);
    }
    // Table 1 reads green as alpha: the separate alpha maps keep it there.
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_GREEN);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE);
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_ALPHA, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    // Takes every stage off indirect texturing, so that none refers to an indirect stage once
    // their number is 0.
    for (uint32_t n = 0; n < GX_MAX_TEVSTAGE; ++n)
        GXSetTevDirect(static_cast<GXTevStageID>(n));
    GXSetNumIndStages(0);
    for (uint32_t n = 0; n < GX_MAX_INDTEXSTAGE; ++n)
        GXSetIndTexCoordScale(static_cast<GXIndTexStageID>(n), GX_ITS_1, GX_ITS_1);
}

void SetPixelEngine()
{
    // Fog goes through the camera object, not straight to GX, and is left alone when the camera
    // already has it off.
    if (g_hwCamera.m_bFogEnabled)
        g_hwCamera.DoFogEnable(false, g_hwCamera.m_FogType);
    GXSetFogRangeAdj(GX_FALSE, 0, nullptr);
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_FALSE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetZCompLoc(GX_FALSE);
    GXSetDither(GX_TRUE);
    GXSetDstAlpha(GX_FALSE, 0);
    GXSetFieldMask(GX_TRUE, GX_TRUE);
    // The poke settings govern the processor's own accesses to the frame buffer, not drawn
    // primitives, so they are separate from the modes set above.
    GXPokeColorUpdate(GX_TRUE);
    GXPokeAlphaUpdate(GX_FALSE);
    GXPokeDither(GX_FALSE);
    GXPokeBlendMode(GX_BM_NONE, GX_BL_ZERO, GX_BL_ONE, GX_LO_SET);
    GXPokeAlphaMode(GX_ALWAYS, 0);
    GXPokeAlphaRead(GX_READ_FF);
    GXPokeDstAlpha(GX_FALSE, 0);
    GXPokeZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetGPMetric(GX_PERF0_NONE, GX_PERF1_NONE);
    GXClearGPMetric();
}

void SetMatrices()
{
    // The post-transform of every sphere-map generator: a normal's x and y
    // from [-1, 1] to texture coordinates 2.5 % inside each border, y flipped.
    Mtx scale, translate, sphere;
    PSMTXIdentity(scale);
    scale[0][0] = 0.475f;
    scale[1][1] = -0.475f;
    scale[2][2] = 0.0f;
    PSMTXIdentity(translate);
    // With the scale applied first, a normal x of -1 gives 0.5 - 0.475 = 0.025 and +1 gives 0.975.
    // The third row becomes the constant 1, so dividing by it leaves the coordinates unchanged.
    translate[0][3] = 0.5f;
    translate[1][3] = 0.5f;
    translate[2][3] = 1.0f;
    PSMTXConcat(translate, scale, sphere);
    GXLoadTexMtxImm(sphere, GX_PTTEXMTX19, GX_MTX3x4);
    GXSetZScaleOffset(1.0f, 0.0f);
    const Mtx23 indirect = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    // The last argument is a power of two applied to the matrix: 0.5 becomes 0.125 in matrix 0 and
    // 0.03125 in matrix 1.
    GXSetIndTexMtx(GX_ITM_0, indirect, -2);
    GXSetIndTexMtx(GX_ITM_1, indirect, -4);
    PSMTXIdentity(g_BumpMtx);
    // g_BumpDepth is read here, so a later change to it does not alter the matrix by itself. With
    // a depth of 2 the diagonal is -2.
    for (int i = 0; i < 3; ++i)
        g_BumpMtx[i][i] = -g_BumpDepth;
    PSMTXIdentity(g_MTXIdentity);
}

} // namespace

void RVL_SetZModeCached(bool compare, GXCompare function, bool update)
{
    const int packed = PackZMode(compare, function, update);
    if (RVL_ZMode == packed)
        return;
    GXSetZMode(compare ? GX_TRUE : GX_FALSE, function, update ? GX_TRUE : GX_FALSE);
    RVL_ZMode = packed;
}

void RVL_SetPackedZModeCached(int packed)
{
    // A negative value sends nothing and marks the depth mode as unknown, so that the next real
    // request differs from the record and reaches the chip.
    if (packed < 0) {
        RVL_ZMode = -1;
        return;
    }
    // Bit 5 is the compare flag, bit 4 the update flag and the low three bits the function: 0x33
    // means compare on, GX_LEQUAL, update on.
    RVL_SetZModeCached((packed & 0x20) != 0, static_cast<GXCompare>(packed & 7), (packed & 0x10) != 0);
}

void RVL_SetPixelBlendModeCached(int blendModeType)
{
    if (RVL_PixelBlendMode != blendModeType)
        DispEnvSetPixelBlendMode(blendModeType);
}

namespace {

void SetAlphaTestAfterTexturing(uint8_t reference, uint8_t mode)
{
    GXSetAlphaCompare(GX_GEQUAL, reference, GX_AOP_AND, GX_ALWAYS, 0);
    // The depth test has to come after texturing here. Done before it, a pixel that the alpha test
    // then rejects would already have written its depth and would hide what is drawn behind it.
    if (RVL_gZCompLocMode != 0) {
        GXSetZCompLoc(GX_FALSE);
        RVL_gZCompLocMode = 0;
    }
    RVL_gAlphaCompareMode = mode;
}

} // namespace

void RVL_ReleaseAlphaTest()
{
    // Mode 0 keeps pixels with an alpha of at least 1, so fully transparent ones are still
    // dropped.
    if (RVL_gAlphaCompareMode != 0)
        SetAlphaTestAfterTexturing(1, 0);
}

void RVL_SetPunchThroughAlphaTest()
{
    // Mode 1 keeps pixels with an alpha of 128 or more, cutting at about half opacity.
    if (RVL_gAlphaCompareMode != 1)
        SetAlphaTestAfterTexturing(128, 1);
}

void RenderSet4OpaqueBlending()
{
    RVL_SetPunchThroughAlphaTest();
    RVL_SetPixelBlendModeCached(kBlendOpaque);
    RVL_SetZModeCached(true, GX_LEQUAL, true);
}

// Copies the records and leaves the chip untouched; nothing is restored until Restore is called,
// as there is no destructor here doing it.
RVL_SavedDrawState::RVL_SavedDrawState()
    : m_alphaCompare(RVL_gAlphaCompareMode), m_zCompLoc(RVL_gZCompLocMode), m_blend(RVL_PixelBlendMode),
      m_zMode(RVL_ZMode)
{
}

void RVL_SavedDrawState::Restore() const
{
    if (m_alphaCompare == 1)
        RVL_SetPunchThroughAlphaTest();
    else
        RVL_ReleaseAlphaTest();
    // Has to follow the alpha test, because switching that can move the depth test after texturing
    // and change this record.
    if (RVL_gZCompLocMode != m_zCompLoc) {
        GXSetZCompLoc(m_zCompLoc != 0 ? GX_TRUE : GX_FALSE);
        RVL_gZCompLocMode = m_zCompLoc;
    }
    RVL_SetPixelBlendModeCached(m_blend);
    RVL_SetPackedZModeCached(m_zMode);
}

// Draws take positions alone, sent directly, and one colour from the material register of
// GX_COLOR0A0, which the caller sets. Channel 0 is left reading that register, so a later draw
// with vertex colours must set the channel control again.
void RVL_SetFlatColourDrawing()
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

// Builds the stages that combine the vertex colour with an optional texture and returns how many
// are in use. A stage computes d + (1 - c) * a + c * b, so zero for a and d leaves the product b *
// c, and zero for a, b and c passes d through. Channel set-up is left to the caller.
uint8_t RVL_SetVertexColourStages(bool textured, bool alphaMap, bool textureAlpha)
{
    if (!textured) {
        GXSetNumTexGens(0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetNumTevStages(1);
        return 1;
    }
    GXSetNumTexGens(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    if (alphaMap) {
        // The first stage multiplies the colours and passes the vertex alpha on; the second keeps
        // that colour and multiplies the alpha by the one read from map 1 at the same coordinates.
        // textureAlpha is not looked at in this case.
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO);
        GXSetNumTevStages(2);
        return 2;
    }
    if (textureAlpha)
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    else
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetNumTevStages(1);
    return 1;
}

void RVL_SetCullModeIfChanged(GXCullMode mode)
{
    GXCullMode current;
    // GX is asked for its current mode, so this needs no record and also notices changes made by
    // direct calls.
    GXGetCullMode(&current);
    if (current != mode)
        GXSetCullMode(mode);
}

void DispEnvSetPixelBlendMode(int blendModeType)
{
    // Returns before the record is touched, so it still describes the mode on the chip.
    if (RVL_gDisableBlendChanges)
        return;
    const bool known = blendModeType >= 0 && blendModeType < static_cast<int>(std::size(kBlendModes));
    // Out-of-range numbers and kBlendUnknown fall back to alpha blending, which keeps the table
    // index valid. The record takes the replacement, so a cached request for such a number differs
    // from it and is sent again each time.
    const int mode = !known || blendModeType == kBlendUnknown ? kBlendAlpha : blendModeType;
    const BlendSettings& b = kBlendModes[mode];
    GXSetBlendMode(b.mode, b.source, b.destination, GX_LO_CLEAR);
    RVL_PixelBlendMode = mode;
}

void DispEnvSetAlphaTest(int comp0, int ref0, int op, int comp1, int ref1)
{
    GXSetAlphaCompare(Comparison(comp0), static_cast<uint8_t>(ref0), static_cast<GXAlphaOp>(op & 3), Comparison(comp1),
                      static_cast<uint8_t>(ref1));
    // Mode 2 matches neither of the two preset tests, so the next call to either preset sends its
    // settings again.
    RVL_gAlphaCompareMode = 2;
}

void DispInitRVLHardwareState()
{
    SetTexGens();
    SetVerticesAndLines();
    SetChannels();
    SetStages();
    SetPixelEngine();
    RVL_gZCompLocMode = 1;
    RVL_gCoPlanarMode = 0;
    RVL_gAlphaCompareMode = 0;
    // SetPixelEngine calls GX directly, past the cached setters, so the blend and depth records
    // are set by hand to what it sent.
    RVL_PixelBlendMode = kBlendOpaque;
    RVL_ZMode = PackZMode(true, GX_LEQUAL, true);
    // Antialiasing on this chip needs the 16-bit colour and depth format; without it the full
    // 24-bit depth is used.
    RVL_gEFBPixfmt = WiiRenderMode::ms_Info.aa != 0 ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24;
    RVL_gEFBZfmt = GX_ZC_LINEAR;
    GXSetPixelFmt(RVL_gEFBPixfmt, RVL_gEFBZfmt);
    SetMatrices();
}

void Wii_SetupDefaultVertexFormats()
{
    struct Format {
        GXAttr attribute;
        GXCompCnt count;
        GXCompType type1, type2; // format 1, format 2
        // Number of fraction bits in an integer component. With 6, a signed byte of 64 stands for
        // 1.0; float components ignore it.
        uint8_t fraction2;
    };
    static constexpr Format kFormats[] = {
        {GX_VA_POS, GX_POS_XYZ, GX_F32, GX_F32, 0},       {GX_VA_NRM, GX_NRM_XYZ, GX_F32, GX_S8, 6},
        {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, GX_RGBA8, 0}, {GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, GX_RGBA8, 0},
        {GX_VA_NBT, GX_NRM_NBT, GX_F32, GX_S8, 6},
    };
    for (const Format& f : kFormats) {
        GXSetVtxAttrFmt(GX_VTXFMT1, f.attribute, f.count, f.type1, 0);
        GXSetVtxAttrFmt(GX_VTXFMT2, f.attribute, f.count, f.type2, f.fraction2);
    }
    for (uint32_t n = 0; n < GX_MAX_TEXCOORD; ++n) {
        const auto attribute = static_cast<GXAttr>(GX_VA_TEX0 + n);
        GXSetVtxAttrFmt(GX_VTXFMT1, attribute, GX_TEX_ST, GX_F32, 0);
        // Nine fraction bits make 512 equal to 1.0, so 16-bit coordinates reach from -64 to just
        // under 64 in steps of 1/512.
        GXSetVtxAttrFmt(GX_VTXFMT2, attribute, GX_TEX_ST, GX_S16, 9);
    }
}
