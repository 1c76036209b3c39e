#include "engine/debug/KoPlatformImmediatePrimitive.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/debug/KoImmediateDraw.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "foundation/DebugTTY.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/gx/GX.h"

uint8_t* KoPlatformImmediatePrimitive::ms_pDL = nullptr;
uint32_t KoPlatformImmediatePrimitive::ms_uDLSize = 0;
uint32_t KoPlatformImmediatePrimitive::ms_uCurrentMaxVertices = 0;
uint32_t KoPlatformImmediatePrimitive::ms_uCurrentNumVertices = 0;
uint32_t KoPlatformImmediatePrimitive::ms_uDroppedVertices = 0;
KoPrimType KoPlatformImmediatePrimitive::ms_uCurrentPrimitiveType = SPTYPE_TRIANGLELIST;
KoVertexContents KoPlatformImmediatePrimitive::ms_uCurrentVertexType = SPVERTEX_PUC;
uint32_t KoPlatformImmediatePrimitive::ms_uCurrenVertexSize = 0;
KoRenderTexture* KoPlatformImmediatePrimitive::ms_pCurrentPrimTexture = nullptr;
KoPrimBlend KoPlatformImmediatePrimitive::ms_uCurrentBlendMode = SPBLEND_NONE;
KoPrimCull KoPlatformImmediatePrimitive::ms_uCurrentCullMode = SPCULL_DONT_CARE;

namespace {

// The chip's draw command of each primitive type (vertex format 0).
constexpr uint8_t ms_uPrimTypeTable[] = {0xB8, 0xA8, 0xB0, 0x90, 0x98, 0xA0, 0x80};
static_assert(std::size(ms_uPrimTypeTable) == SPTYPE_QTY);

constexpr GXCullMode ms_uCullTypeTable[] = {GX_CULL_NONE, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_NONE};
static_assert(std::size(ms_uCullTypeTable) == SPCULL_QTY);

uint32_t VertexSize(uint32_t contents)
{
    struct Part {
        uint32_t bit;
        uint32_t bytes;
    };
    static constexpr Part kParts[] = {
        {SPVERTEX_HAS_POSITION, 12}, {SPVERTEX_HAS_NORMAL, 12},   {SPVERTEX_HAS_TANGENT, 0},
        {SPVERTEX_HAS_COLOUR, 4},    {SPVERTEX_HAS_TEXCOORD0, 8}, {SPVERTEX_HAS_TEXCOORD1, 8},
    };
    uint32_t size = 0;
    for (const Part& part : kParts)
        size += (contents & part.bit) != 0 ? part.bytes : 0;
    return size;
}

// Blend mode and Z mode of each blending; blended primitives leave the depth
// buffer alone.
struct BlendSetting {
    int blendMode;
    int zMode;
};

BlendSetting BlendSettingOf(KoPrimBlend blend)
{
    constexpr int kBlendedZ = PackZMode(true, GX_LEQUAL, false);
    switch (blend) {
    case SPBLEND_ADDATIVE:
        return {2, kBlendedZ};
    case SPBLEND_SUBTRACTIVE:
        return {3, kBlendedZ};
    case SPBLEND_ALPHA_BLEND:
        return {kBlendAlpha, kBlendedZ};
    default:
        return {kBlendOpaque, PackZMode(true, GX_LEQUAL, true)};
    }
}

GXCullMode CullModeOf(KoPrimCull cull)
{
    GXCullMode mode = cull < SPCULL_QTY ? ms_uCullTypeTable[cull] : GX_CULL_NONE;
    if (RVL_gReverseCullMode != 0 && mode != GX_CULL_NONE)
        mode = mode == GX_CULL_FRONT ? GX_CULL_BACK : GX_CULL_FRONT;
    return mode;
}

uint8_t ClampedColourByte(float channel)
{
    const int32_t value = FloatToS32(channel * 255.0f);
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// What a set-up sends the chip besides the cached modes, read before sending:
// the vertex contents, the texture and what loading it puts into the texture
// maps, its stages and the lit ambient colour.
struct ChipSetup {
    uint32_t contents = 0;
    const KoRenderTexture* texture = nullptr;
    // The texture objects as loading the texture leaves them, as words so
    // that they compare bit for bit, and whether loading would change nothing
    // outside the chip (the resource and its objects already hold the
    // texture's wrap modes).
    uint32_t maps[2][sizeof(GXTexObj) / 4] = {};
    bool loadedInPlace = true;
    bool alphaMap = false;
    bool textureAlpha = false;
    GXColor ambient = {};
    friend bool operator==(const ChipSetup&, const ChipSetup&) = default;
};

// The settings a set-up neither sends nor reads: matrices and the depth scale
// (the trails and shadows load theirs between primitives), and the modes,
// which the set-up sets through the engine's caches on either path.
constexpr uint32_t kSettingsBesideSetup = GX_SETTINGS_MATRICES | GX_SETTINGS_DEPTH_SCALE | GX_SETTINGS_PIXEL_MODES;

// The set-up last sent as it stands once sent, with the chip's settings
// generation since, beside the modes and transforms (0: none, or one
// recorded into a display list).
struct SentSetup {
    uint64_t generation = 0;
    ChipSetup setup;
    uint32_t lightMask = 0;
};
constinit SentSetup s_sent{};

ChipSetup ChipSetupOfOpenPrim()
{
    using IP = KoPlatformImmediatePrimitive;
    ChipSetup setup;
    setup.contents = IP::ms_uCurrentVertexType;
    setup.texture = IP::ms_pCurrentPrimTexture;
    if ((setup.contents & SPVERTEX_HAS_NORMAL) != 0) {
        const KoVector4& ambient = KoLightManager::GetAmbientColour();
        setup.ambient = {ClampedColourByte(ambient.GetXAsFloat()), ClampedColourByte(ambient.GetYAsFloat()),
                         ClampedColourByte(ambient.GetZAsFloat()), 255};
    }
    const KoRenderTexture* texture = setup.texture;
    const KoRenderTextureResource* resource = texture != nullptr ? texture->m_pTextureResource.get() : nullptr;
    if (resource == nullptr)
        return setup;
    const WiiTextureInfo& info = resource->m_texinfo;
    const uint32_t wrapS = texture->AddressModeU();
    const uint32_t wrapT = texture->AddressModeV();
    setup.loadedInPlace = info.wrap_s == wrapS && info.wrap_t == wrapT && wrapS <= GX_MIRROR && wrapT <= GX_MIRROR;
    const GXTexObj* objects[2] = {info.pHWTexture.get(), info.pHWAlphaTexture.get()};
    for (uint32_t map = 0; map < 2; ++map) {
        if (objects[map] == nullptr)
            continue;
        GXTexObj loaded = *objects[map];
        setup.loadedInPlace = setup.loadedInPlace && loaded.wrapS == wrapS && loaded.wrapT == wrapT;
        loaded.wrapS = static_cast<uint8_t>(wrapS);
        loaded.wrapT = static_cast<uint8_t>(wrapT);
        std::memcpy(setup.maps[map], &loaded, sizeof loaded);
    }
    setup.alphaMap = info.alpha_map_offset != 0;
    setup.textureAlpha = info.punch != 0 || info.alpha != 0;
    return setup;
}

// The cull, blend, depth and alpha-test modes, each through the engine's
// cache of what the chip holds.
void SetModes()
{
    using IP = KoPlatformImmediatePrimitive;
    RVL_SetCullModeIfChanged(CullModeOf(IP::ms_uCurrentCullMode));
    const BlendSetting blend = BlendSettingOf(IP::ms_uCurrentBlendMode);
    RVL_SetPixelBlendModeCached(blend.blendMode);
    RVL_SetPackedZModeCached(blend.zMode);
    RVL_ReleaseAlphaTest();
}

// The whole set-up, in the order a display list being recorded must hold it;
// returns the light mask.
uint32_t SendChipSetup(const ChipSetup& setup)
{
    const uint32_t contents = setup.contents;
    const bool hasNormal = (contents & SPVERTEX_HAS_NORMAL) != 0;
    const bool hasColour = (contents & SPVERTEX_HAS_COLOUR) != 0;

    GXSetCurrentMtx(GX_PNMTX0);
    SetModes();

    GXClearVtxDesc();
    if ((contents & SPVERTEX_HAS_POSITION) != 0)
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    if (hasNormal)
        GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    if (hasColour)
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);

    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
    GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_1);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    // The second stage reads an alpha map's green as its alpha.
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP1);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    const KoRenderTexture* texture = setup.texture;
    if (texture != nullptr) {
        if ((contents & SPVERTEX_HAS_TEXCOORD0) != 0)
            GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        texture->Set(0);
    }
    RVL_SetVertexColourStages(texture != nullptr, setup.alphaMap, setup.textureAlpha);

    const uint32_t lightMask = KoRenderPrimitive::SetupWiiHWLightObjs();
    const GXColorSrc materialSource = hasColour ? GX_SRC_VTX : GX_SRC_REG;
    if (!hasColour)
        GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXSetNumChans(1);
    if (hasNormal) {
        GXSetChanAmbColor(GX_COLOR0A0, setup.ambient);
        GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, materialSource, lightMask, GX_DF_CLAMP, GX_AF_NONE);
    } else {
        GXSetChanCtrl(GX_COLOR0, GX_FALSE, GX_SRC_REG, materialSource, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
        GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, materialSource, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    }
    return lightMask;
}

} // namespace

void KoPlatformImmediatePrimitive::Initialise() { ms_pDL = nullptr; }

void KoPlatformImmediatePrimitive::Cleanup() { ms_pDL = nullptr; }

void* KoPlatformImmediatePrimitive::StartPrim(unsigned int maxVertices, KoPrimType type, KoVertexContents contents,
                                              KoRenderTexture* texture, KoPrimBlend blend, KoPrimCull cull)
{
    // The chip is told only of what it can read: coordinates need a texture,
    // a second set is never declared, and the count is 16 bits.
    const bool coordsWithoutTexture = (contents & SPVERTEX_HAS_TEXCOORD0) != 0 && texture == nullptr;
    if (coordsWithoutTexture || (contents & SPVERTEX_HAS_TEXCOORD1) != 0 || maxVertices > 0xFFFF ||
        type >= SPTYPE_QTY) {
        DebugTTYPrint(tty::kGraphics, "Immediate primitive refused: %u vertices of contents 0x%X, type %u, %s\n",
                      maxVertices, static_cast<uint32_t>(contents), static_cast<uint32_t>(type),
                      texture != nullptr ? "textured" : "untextured");
        return nullptr;
    }
    // The list is the chip's alone: with nothing drawing, none is built and
    // the caller writes no vertices.
    if (!GXDrawsRead())
        return nullptr;
    const uint32_t size = VertexSize(contents);
    const uint32_t bytes = maxVertices * size + kRawListHeaderBytes + kRawListClosingBytes;
    auto* buffer = static_cast<uint8_t*>(KoTempAllocMem1(static_cast<int>(bytes)));
    if (buffer == nullptr)
        return nullptr;
    ms_uCurrentMaxVertices = maxVertices;
    ms_uCurrentPrimitiveType = type;
    ms_uCurrentVertexType = contents;
    ms_pCurrentPrimTexture = texture;
    ms_uCurrentBlendMode = blend;
    ms_uCurrentCullMode = cull;
    ms_uCurrentNumVertices = 0;
    ms_uDroppedVertices = 0;
    ms_uCurrenVertexSize = size;
    ms_pDL = buffer;
    ms_uDLSize = bytes & ~31u;
    return buffer + kRawListHeaderBytes;
}

uint8_t* KoPlatformImmediatePrimitive::StoreVertexPUC(uint8_t* p, const KoVector3& position, const KoVector2& uv,
                                                      unsigned int colour)
{
    KoStoreVertexFloat(p, position.GetXAsFloat());
    KoStoreVertexFloat(p, position.GetYAsFloat());
    KoStoreVertexFloat(p, position.GetZAsFloat());
    KoStoreVertexColour(p, colour << 8 | colour >> 24); // 0xAARRGGBB to red first
    KoStoreVertexFloat(p, uv.x);
    KoStoreVertexFloat(p, uv.y);
    return p;
}

void KoPlatformImmediatePrimitive::SetVertexPUC(void*& p, const KoVector3& position, const KoVector2& uv,
                                                unsigned int colour)
{
    if (ms_pDL == nullptr || ms_uCurrentNumVertices >= ms_uCurrentMaxVertices) {
        ++ms_uDroppedVertices;
        return;
    }
    p = StoreVertexPUC(static_cast<uint8_t*>(p), position, uv, colour);
    ++ms_uCurrentNumVertices;
}

void KoPlatformImmediatePrimitive::EndPrim(void*& p)
{
    if (ms_pDL == nullptr) {
        DebugTTYPrint(tty::kGraphics, "Immediate primitive ended without one open\n");
        return;
    }
    // Only whole vertices inside the budget are played, however far p went.
    uint8_t* const first = ms_pDL + kRawListHeaderBytes;
    const auto* at = static_cast<const uint8_t*>(p);
    uint32_t written = 0;
    if (ms_uCurrenVertexSize != 0 && at >= first)
        written = std::min(static_cast<uint32_t>(at - first) / ms_uCurrenVertexSize, ms_uCurrentMaxVertices);
    if (ms_uDroppedVertices != 0)
        DebugTTYPrint(tty::kGraphics, "Immediate primitive: %u vertices past its budget of %u dropped\n",
                      ms_uDroppedVertices, ms_uCurrentMaxVertices);
    const auto command = static_cast<uint8_t>(ms_uPrimTypeTable[ms_uCurrentPrimitiveType] | GX_VTXFMT1);
    uint8_t* list = ms_pDL;
    uint8_t* end = first + written * ms_uCurrenVertexSize;
    InitPrimHW();
    KoPlayRawDisplayList(list, command, static_cast<uint16_t>(written), end);
    ms_pDL = nullptr;
}

void KoPlatformImmediatePrimitive::InitPrimHW()
{
    const ChipSetup setup = ChipSetupOfOpenPrim();
    // Back-to-back primitives with the same set-up (a kart's shadow quads,
    // its wheels' skid trails, each wheel's after a matrix load) find the chip
    // as the last set-up left it: only the modes, through the engine's
    // caches, and the lights are set again, and they touch nothing else the
    // set-up sends.
    if (s_sent.generation != 0 && s_sent.generation == GXGetSettingsGeneration(kSettingsBesideSetup) &&
        s_sent.setup == setup) {
        SetModes();
        if (KoRenderPrimitive::SetupWiiHWLightObjs() == s_sent.lightMask) {
            s_sent.generation = GXGetSettingsGeneration(kSettingsBesideSetup);
            return;
        }
    }
    const uint32_t lightMask = SendChipSetup(setup);
    s_sent = {GXGetSettingsGeneration(kSettingsBesideSetup), setup, lightMask};
    s_sent.setup.loadedInPlace = true; // loading the texture put its wrap modes in place
}
