// The material set-ups of a primitive: what its main, bloom and shadow
// passes send to the chip, directly or into recorded lists.
#include <algorithm>

#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/material/KoRenderVertexStream.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoPlatformInstanceData.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/DebugTTY.h"
#include "platform/ConsoleArithmetic.h"

// Turns a primitive's material and vertex stream into GX state. MaterialSetUp counts texture maps
// and generators as it goes, so its steps cannot be reordered: lighting maps, matrix indices and
// pass orders all depend on the numbers left by the texture loop. It also stores the colour
// source, the constant registers in use and the gain map in the primitive, and the per-instance
// senders read these later, so a set-up has to run before them. The bloom and shadow set-ups clear
// the vertex layout and build smaller ones from the same stream. They share the helpers for
// positions, combiners and culling.
GXColor KoRenderPrimitive::s_SceneAmbient = {0, 0, 0, 255};
// The light mask that SendLightChannel gives the channel while the current group has lights.
uint32_t KoRenderPrimitive::s_lightFlags0 = 0;
// Read while a set-up runs, so a change has no effect on lists that are already recorded.
bool KoRenderPrimitive::ms_bInstancedColorGain = false;

namespace {

// The chip's constant colours K0 to K3. The gain map holds four bytes for each: red, green, blue
// and alpha.
constexpr uint32_t kGainRegisters = 4;

GXTevStageID Stage(uint32_t p) { return static_cast<GXTevStageID>(GX_TEVSTAGE0 + p); }

bool IsPosition(uint8_t usage)
{
    return usage == VtxAttributeInfo::kPosition || usage == VtxAttributeInfo::kPositionAlt ||
           usage == VtxAttributeInfo::kPositionAlt2;
}

bool IsTexCoord(uint8_t usage)
{
    return usage >= VtxAttributeInfo::kTexCoord && usage <= VtxAttributeInfo::kTexCoordLast;
}

void Describe(GXAttr attribute, const VtxAttributeInfo& e)
{
    GXSetVtxDesc(attribute, static_cast<GXAttrType>(e.m_GXIndexSize));
}

void Format(uint32_t format, GXAttr attribute, const VtxAttributeInfo& e)
{
    // The last argument is the number of fraction bits of fixed-point data: with 8, a stored 256
    // reads as 1.0.
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(format), attribute, static_cast<GXCompCnt>(e.m_GXDataType),
                    static_cast<GXCompType>(e.m_GXDataSizeType), e.m_DataFractShift);
}

void Array(GXAttr attribute, const VtxAttributeInfo& e)
{
    // The offset is added to the stream's base, so several attributes can share one buffer and
    // step through it with their own stride.
    GXSetArray(attribute, e.m_pAttributeStream.get() + e.m_AttributeOffset, e.m_DataStride);
}

// A read array attribute: its descriptor, its format (unless `format` is
// negative) and its array.
void Attribute(GXAttr attribute, const VtxAttributeInfo& e, int format)
{
    Describe(attribute, e);
    if (format >= 0)
        Format(static_cast<uint32_t>(format), attribute, e);
    Array(attribute, e);
}

// Positions as every layout sends them. Those the processor blends per
// instance have no array here: the draw binds the instance's.
void Position(const VtxAttributeInfo& e, int format, uint32_t& primFlags)
{
    if (e.m_Usage == VtxAttributeInfo::kBlendedPosition) {
        Describe(GX_VA_POS, e);
        if (format >= 0)
            Format(static_cast<uint32_t>(format), GX_VA_POS, e);
        // SendPositionArray tests this flag at draw time and binds the instance's positions when
        // it is set.
        primFlags |= KoRenderPrimitive::kFlagBlendedPositions;
    } else {
        Attribute(GX_VA_POS, e, format);
    }
}

bool IsAnyPosition(uint8_t usage) { return IsPosition(usage) || usage == VtxAttributeInfo::kBlendedPosition; }

int BlendMode(const KoRenderMaterial& material, uint32_t primFlags)
{
    // Tested first, so fill type 3 gives mode 10 whether or not the primitive is transparent.
    if (material.m_uFillType == 3)
        return 10; // multiply
    const bool additive = material.m_uFillType == 4;
    if ((primFlags & KoRenderPrimitive::kFlagTransparent) != 0)
        return additive ? 2 : kBlendAlpha;
    return additive ? 1 : kBlendOpaque;
}

// The cull request with the engine's winding turned into the chip's.
GXCullMode ChipCull(GXCullMode mode)
{
    if (RVL_gReverseCullMode == 0)
        return mode;
    // The two one-sided modes trade places. GX_CULL_NONE means the same for either winding and
    // passes through.
    return mode == GX_CULL_BACK ? GX_CULL_FRONT : mode == GX_CULL_FRONT ? GX_CULL_BACK : mode;
}

void SendCull(GXCullMode mode, bool force)
{
    // A list being recorded must hold the command whatever mode was sent last, so a forced set-up
    // does not go through the cached call.
    if (force)
        GXSetCullMode(ChipCull(mode));
    else
        RVL_SetCullModeIfChanged(ChipCull(mode));
}

GXCullMode MaterialCull(const KoRenderMaterial& material)
{
    // This is still the engine's winding; SendCull turns it into the chip's.
    return material.m_uBackFaceCull == 2 ? GX_CULL_NONE : GX_CULL_BACK;
}

// The nine bytes are the inputs a, b, c and d, then operation, bias, scale, clamp and output
// register. With the add operation a stage gives d + (1 - c) * a + c * b, before bias and scale.
void ColourCombiner(GXTevStageID stage, const uint8_t* cc)
{
    GXSetTevColorIn(stage, static_cast<GXTevColorArg>(cc[0]), static_cast<GXTevColorArg>(cc[1]),
                    static_cast<GXTevColorArg>(cc[2]), static_cast<GXTevColorArg>(cc[3]));
    GXSetTevColorOp(stage, static_cast<GXTevOp>(cc[4]), static_cast<GXTevBias>(cc[5]), static_cast<GXTevScale>(cc[6]),
                    cc[7] != 0 ? GX_TRUE : GX_FALSE, static_cast<GXTevRegID>(cc[8]));
}

// Same byte order as the colour combiner. MaterialSetUp calls this for static primitives alone;
// the others get their alpha combiners from SendAlphaCombiners at each draw.
void AlphaCombiner(GXTevStageID stage, const uint8_t* ca)
{
    GXSetTevAlphaIn(stage, static_cast<GXTevAlphaArg>(ca[0]), static_cast<GXTevAlphaArg>(ca[1]),
                    static_cast<GXTevAlphaArg>(ca[2]), static_cast<GXTevAlphaArg>(ca[3]));
    GXSetTevAlphaOp(stage, static_cast<GXTevOp>(ca[4]), static_cast<GXTevBias>(ca[5]), static_cast<GXTevScale>(ca[6]),
                    ca[7] != 0 ? GX_TRUE : GX_FALSE, static_cast<GXTevRegID>(ca[8]));
}

// Alpha-map passes read alpha from the map's green (swap table 1), unless
// they sample a render target, which has a real alpha channel.
GXTevSwapSel TextureSwap(const KoRenderMaterial& material, const HWMaterialPass& pass)
{
    if (!pass.SamplesAlphaMap())
        return GX_TEV_SWAP0;
    const KoRenderTexture* texture =
        pass._matTexID != KoRenderPrimitive::kNone ? material.GetTexture(pass._matTexID) : nullptr;
    const KoRenderTextureResource* resource = texture != nullptr ? texture->m_pTextureResource.get() : nullptr;
    // A pass whose texture or resource cannot be found counts as an ordinary alpha map and gets
    // swap table 1.
    return resource != nullptr && resource->m_texinfo.isRenderTarget != 0 ? GX_TEV_SWAP0 : GX_TEV_SWAP1;
}

// The map a pass reads: one lower when its slot was left empty by a
// replacement texture without the alpha map its original had.
uint32_t PassMap(const HWMaterialPass& pass, uint32_t skipMask)
{
    if (pass._texID == KoRenderPrimitive::kNone)
        return GX_TEXMAP_NULL;
    // With bit 3 set in the mask, a pass that names map 3 reads map 2, the colour map of the same
    // texture. The test against 32 keeps the shift within the width of the mask.
    return pass._texID < 32 && (skipMask >> pass._texID & 1) != 0 ? pass._texID - 1u : pass._texID;
}

// The texture maps a material texture takes: two with an alpha map (its own,
// or the one its original texture had), none without a resource.
uint32_t MapsTaken(const KoRenderTexture& texture)
{
    const KoRenderTextureResource* resource = texture.m_pTextureResource.get();
    if (resource == nullptr)
        return 0;
    // An empty alpha slot still counts, so the maps after it keep the numbers the passes hold.
    // Textures that take 1, 2 and 1 maps start at maps 0, 1 and 3, and the next free map is 4.
    return resource->m_texinfo.pHWAlphaTexture || texture.OrigTexHadAlphaTex() ? 2 : 1;
}

// The current light group's lighting maps that a primitive samples.
struct LightingMaps {
    KoRenderTextureResource* diffuse;
    KoRenderTextureResource* specular;
    // Tells a primitive that uses no diffuse map from one whose diffuse map is missing. In the
    // second case Sampled is false even when there is a specular map.
    bool diffuseFlag;

    // Whether the primitive samples them: its diffuse map, or, without one,
    // its specular map.
    bool Sampled() const { return diffuse != nullptr || (!diffuseFlag && specular != nullptr); }
    // Into the texture maps from `map` on: the diffuse map, then the
    // specular map.
    void Load(uint32_t map) const
    {
        // The increment moves the specular map to the next slot. Without a diffuse map, the
        // specular map takes the first slot itself.
        if (diffuse != nullptr)
            diffuse->Set(map++, GX_CLAMP, GX_CLAMP);
        if (specular != nullptr)
            specular->Set(map, GX_CLAMP, GX_CLAMP);
    }
};

LightingMaps CurrentLightingMaps(const KoRenderMaterial& material, uint32_t primFlags)
{
    const KoPlatformRenderState& platform = KoGlobalRenderState::ms_PlatformStates;
    const bool diffuseFlag = (primFlags & KoRenderPrimitive::kFlagDiffuseMap) != 0;
    return {diffuseFlag ? platform.GetDiffuseEnvMapTexture() : nullptr,
            (material.m_uPixelFlags & KoRenderMaterial::kSpecularEnvMap) != 0
                ? platform.GetSpecEnvMapTexture(material.m_Power)
                : nullptr,
            diffuseFlag};
}

} // namespace

// Finds the first free map again by the count MaterialSetUp uses. Both go through MapsTaken and
// must stay in step, or the lighting maps would land in slots that the passes do not sample.
void KoRenderPrimitive::LoadLightingMaps() const
{
    const KoRenderMaterial& material = *m_pMaterial;
    const LightingMaps lighting = CurrentLightingMaps(material, m_uPrimFlags);
    if (!lighting.Sampled())
        return;
    uint32_t map = 0;
    for (uint32_t i = 0; i < material.m_uNumTextures; ++i)
        map += MapsTaken(*material.GetTexture(static_cast<int>(i)));
    lighting.Load(map);
}

// The non-static form leaves out the alpha combiners and swap modes, so whoever uses it must also
// call SendAlphaCombiners, as Render does.
void KoRenderPrimitive::InitHWMaterial(bool forceRenderStates) { MaterialSetUp<false>(forceRenderStates); }

void KoRenderPrimitive::InitStaticHWMaterial(bool forceRenderStates) { MaterialSetUp<true>(forceRenderStates); }

template <bool kStatic>
void KoRenderPrimitive::MaterialSetUp(bool force)
{
    const KoRenderMaterial& material = *m_pMaterial;
    const HWMaterialPass* passes = Passes();
    // Vertex descriptors persist between draws. One left enabled would change the size of a
    // vertex, and the chip would misread the geometry list.
    GXClearVtxDesc();

    // Nothing is sent when there are no indirect stages. This relies on EndDraw, which sets the
    // count back to 0 after a draw that used some.
    if (m_uNumIndirectStages > 0) {
        GXSetNumIndStages(static_cast<uint8_t>(m_uNumIndirectStages));
        for (uint32_t i = 0; i < m_uNumIndirectStages; ++i) {
            const HWMaterialIndiectStage& s = m_pHWMaterialIndirectStages.get()[i];
            GXSetIndTexOrder(static_cast<GXIndTexStageID>(i), static_cast<GXTexCoordID>(s._tex_coord),
                             static_cast<GXTexMapID>(s._tex_map));
        }
        for (uint32_t p = 0; p < m_uNumPasses; ++p) {
            // Byte order: indirect stage, format, bias, matrix, wrap in s and t, add previous,
            // unmodified coordinates for the level of detail, alpha select.
            const uint8_t* ind = passes[p]._ind;
            if ((passes[p]._passflags & HWMaterialPass::kIndirect) != 0)
                GXSetTevIndirect(Stage(p), static_cast<GXIndTexStageID>(ind[0]), static_cast<GXIndTexFormat>(ind[1]),
                                 static_cast<GXIndTexBiasSel>(ind[2]), static_cast<GXIndTexMtxID>(ind[3]),
                                 static_cast<GXIndTexWrap>(ind[4]), static_cast<GXIndTexWrap>(ind[5]),
                                 ind[6] != 0 ? GX_TRUE : GX_FALSE, ind[7] != 0 ? GX_TRUE : GX_FALSE,
                                 static_cast<GXIndTexAlphaSel>(ind[8]));
        }
    }

    // Textures: texture i uses generator i and the next map (two with an
    // alpha map); normal maps take two generators more after the textures'.
    uint32_t generators = material.m_uNumTextures;
    // The next free texture map. It runs ahead of the texture index as soon as a texture takes two
    // maps.
    uint32_t map = 0;
    // The generator that the first texture matrix index of a vertex belongs to; -1 until a normal
    // map or the lighting maps claim one.
    int firstMatrixGenerator = -1;
    // Bit n marks map n as an empty alpha slot, which PassMap steps over.
    uint32_t skipMask = 0;
    uint32_t postMatrices = 0;
    for (uint32_t i = 0; i < material.m_uNumTextures; ++i) {
        const KoRenderTexture* texture = material.GetTexture(static_cast<int>(i));
        const KoRenderTextureResource* resource = texture->m_pTextureResource.get();
        // The texture takes no map, which agrees with MapsTaken, but generator i stays reserved
        // for it because the count started at the number of textures.
        if (resource == nullptr)
            continue;
        if (resource->m_texinfo.cubemap != 0) {
            KoRenderMaterial::SetTextureSphereMatrix(i, postMatrices, m_uTextureMatrixIndices, false);
            texture->m_pTextureResource->Set(map, GX_CLAMP, GX_CLAMP);
        } else if (resource->m_texinfo.normalmap != 0) {
            // With two textures, one of them a normal map, this is 2: generators 2 and 3 go to the
            // normal map and the lighting maps get generator 4.
            firstMatrixGenerator = static_cast<int>(generators);
            KoRenderMaterial::SetTextureNormalMapMatrix(i);
            generators += 2;
            texture->Set(map);
        } else {
            KoRenderMaterial::SetTexturePTMatrix(i, postMatrices, m_uTextureMatrixIndices);
            texture->Set(map);
        }
        // A replacement texture without the alpha map its original had
        // leaves that map's slot empty.
        if (!resource->m_texinfo.pHWAlphaTexture && texture->OrigTexHadAlphaTex())
            skipMask |= 1u << (map + 1);
        // Comes last, because the steps above need the texture's first map.
        map += MapsTaken(*texture);
    }

    // The lighting maps after the textures, sampled by normal: the specular
    // map shares the diffuse map's generator when both are used.
    const LightingMaps lighting = CurrentLightingMaps(material, m_uPrimFlags);
    if (lighting.Sampled()) {
        // A normal map keeps its claim on the matrix indices. Without one they go to the lighting
        // generator, which is the next one handed out.
        if (firstMatrixGenerator < 0)
            firstMatrixGenerator = static_cast<int>(generators);
        KoRenderMaterial::SetDiffuseTextureMatrix(generators++);
        lighting.Load(map);
    }

    // The vertex layout, formats only for the formats the standard set-up
    // does not fix.
    m_materialColrSource0 = 0;
    // Positions and colours follow this value. Normals and texture coordinates below pass
    // m_VtxFormat itself and so send their format even for GX_VTXFMT2.
    const int format = m_VtxFormat != GX_VTXFMT2 ? static_cast<int>(m_VtxFormat) : -1;
    uint32_t colours = 0, texCoords = 0, matrixIndices = 0;
    // There is no count to stop at, so the stream's entries must end with a kUsageEnd entry.
    for (const VtxAttributeInfo* e = m_pVertexStream->m_pAttributeStreamsInfo.get();
         e->m_Usage != VtxAttributeInfo::kUsageEnd; ++e) {
        const uint8_t usage = e->m_Usage;
        if (usage == VtxAttributeInfo::kMatrixIndex) {
            GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
        } else if (usage == VtxAttributeInfo::kTexMatrixIndex) {
            // If the first matrix generator is 2, the first index in the stream becomes
            // GX_VA_TEX2MTXIDX and the next GX_VA_TEX3MTXIDX.
            const int attribute = GX_VA_TEX0MTXIDX + firstMatrixGenerator + static_cast<int>(matrixIndices++);
            // Generators past the eighth have no matrix index attribute, so their descriptor is
            // left out.
            if (attribute >= static_cast<int>(GX_VA_PNMTXIDX) && attribute <= static_cast<int>(GX_VA_TEX7MTXIDX))
                GXSetVtxDesc(static_cast<GXAttr>(attribute), GX_DIRECT);
        } else if (IsAnyPosition(usage)) {
            Position(*e, format, m_uPrimFlags);
        } else if (usage == VtxAttributeInfo::kNormal || usage == VtxAttributeInfo::kNormalAlt) {
            Attribute(GX_VA_NRM, *e, static_cast<int>(m_VtxFormat));
        } else if (usage == VtxAttributeInfo::kNormalBinormalTangent ||
                   usage == VtxAttributeInfo::kNormalBinormalTangentAlt) {
            Attribute(GX_VA_NBT, *e, static_cast<int>(m_VtxFormat));
        } else if (usage == VtxAttributeInfo::kColour) {
            Attribute(static_cast<GXAttr>(GX_VA_CLR0 + colours++), *e, format);
            // The channel then takes its material colour from the vertices, and SendInstanceValues
            // does not send one from the material.
            m_materialColrSource0 = 1;
        } else if (IsTexCoord(usage)) {
            Attribute(static_cast<GXAttr>(GX_VA_TEX0 + texCoords++), *e, static_cast<int>(m_VtxFormat));
        }
    }
    if ((m_uPrimFlags & kFlagExtraTexIndex) != 0)
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX8);

    // The cached mode can be trusted in a direct set-up because Render marks it unknown after a
    // recorded list has changed the chip behind it.
    const int blend = BlendMode(material, m_uPrimFlags);
    if (force || RVL_PixelBlendMode != blend)
        DispEnvSetPixelBlendMode(blend);

    // Without gains, no pass reads a constant register: alpha is held at 1 and the gain map is not
    // touched.
    const bool gains = (m_uPrimFlags & kFlagGains) != 0;
    // These become the highest register number in use, counted from 1, and not a count of passes.
    // A value of 3 means that K0 to K2 must be sent.
    m_usedAlphaConsts = m_usedColorConsts = 0;
    for (uint32_t p = 0; p < m_uNumPasses; ++p) {
        const HWMaterialPass& pass = passes[p];
        GXSetTevOrder(Stage(p), static_cast<GXTexCoordID>(pass._uvSet), PassMap(pass, skipMask),
                      static_cast<GXChannelID>(pass._reg_Color_CHAN));
        ColourCombiner(Stage(p), pass._reg_CC);
        if constexpr (kStatic) {
            AlphaCombiner(Stage(p), pass._reg_CA);
            GXSetTevSwapMode(Stage(p), GX_TEV_SWAP0, TextureSwap(material, pass));
        }
        if (!gains) {
            GXSetTevKAlphaSel(Stage(p), GX_TEV_KASEL_1);
            continue;
        }
        // The gain map is completed from the passes once, at the first set-up.
        const uint32_t a = pass.AlphaRegister();
        // Register numbers start at 1, and 0 means that the pass has no alpha gain register.
        if (a == 0) {
            GXSetTevKAlphaSel(Stage(p), GX_TEV_KASEL_1);
        } else {
            m_usedAlphaConsts = std::max(m_usedAlphaConsts, a);
            // Alpha is the fourth byte of a register's entry: for register 2 the index is (2 - 1)
            // * 4 + 3 = 7.
            if (m_Initialised == 0 && (pass._passflags & HWMaterialPass::kAlphaGain) != 0 &&
                (pass._passflags & HWMaterialPass::kNoAlphaGain) == 0)
                m_GainIDMap[(a - 1) * 4 + 3] = pass._constAlpha;
            // Register 2 selects the alpha of K1, as the selectors follow one another from K0.
            GXSetTevKAlphaSel(Stage(p), static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + a - 1));
        }
        const uint32_t c = pass.ColourRegister();
        if (c == 0) {
            GXSetTevKColorSel(Stage(p), GX_TEV_KCSEL_1_4);
        } else {
            m_usedColorConsts = std::max(m_usedColorConsts, c);
            if (m_Initialised == 0) {
                // Register 2 starts at byte 4 of the map. A single colour gain is copied to all
                // three bytes, so that red, green and blue read the same material float; otherwise
                // each has its own.
                uint8_t* entry = &m_GainIDMap[(c - 1) * 4];
                if ((pass._passflags & HWMaterialPass::kOneColourGain) != 0) {
                    entry[0] = entry[1] = entry[2] = pass._constRGB[0];
                } else if ((pass._passflags & HWMaterialPass::kColourGains) != 0 &&
                           (pass._passflags & HWMaterialPass::kNoColourGains) == 0) {
                    entry[0] = pass._constRGB[0];
                    entry[1] = pass._constRGB[1];
                    entry[2] = pass._constRGB[2];
                }
            }
            GXSetTevKColorSel(Stage(p), static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + c - 1));
        }
    }
    // SendGainColours sends whole registers up to the colour count, so that count must also cover
    // registers used for alpha alone.
    m_usedColorConsts = std::max(m_usedColorConsts, m_usedAlphaConsts);

    // The instance colour gain: one more stage multiplying by a free
    // constant register.
    uint32_t stages = m_uNumPasses;
    if (ms_bInstancedColorGain) {
        // The first register above those the passes use. If they need two, r is 2 and the
        // instance's gain goes to K2.
        const uint32_t r = gains ? m_usedColorConsts : 0;
        // With all four registers taken there is no room for the gain: the stage is left out, the
        // message is printed and the set-up goes on without it.
        if (r < kGainRegisters) {
            const GXTevStageID s = Stage(stages++);
            GXSetTevOrder(s, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
            // With a and d at zero the stage gives the previous colour times the constant. The
            // alpha stage below does the same with its constant fixed at 1, so the instance gain
            // leaves alpha as it was.
            GXSetTevColorIn(s, GX_CC_ZERO, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
            GXSetTevColorOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXSetTevAlphaIn(s, GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
            GXSetTevAlphaOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXSetTevSwapMode(s, GX_TEV_SWAP0, GX_TEV_SWAP0);
            GXSetTevKAlphaSel(s, GX_TEV_KASEL_1);
            GXSetTevKColorSel(s, static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + r));
            // The low three bits hold the register plus one, so that 0 can mean no gain. Register
            // K2 is stored as 3, and the senders subtract one again.
            m_RunTimePrimFlags = (m_RunTimePrimFlags & ~7u) | (r + 1);
            // Render tests this flag to decide whether InitHWMaterial4DList must run before the
            // recorded list.
            m_uPrimFlags |= kFlagInstanceGain;
        } else {
            DebugTTYPrint(tty::kGraphics, "Cannot Set SH on item for material %s\n", material.m_pName.get());
        }
    }

    if ((m_uPrimFlags & kFlagOneChannel) == 0) {
        GXSetNumChans(0);
    } else {
        GXSetNumChans(1);
        // A lit channel gets its control from SendLightChannel instead, either below or per
        // instance.
        if ((m_uPrimFlags & kFlagLightChannel) == 0)
            GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, m_materialColrSource0 != 0 ? GX_SRC_VTX : GX_SRC_REG,
                          GX_LIGHT_NULL, GX_DF_CLAMP, GX_AF_NONE);
    }
    // Set after the pass loop, since each pass of the first set-up has to find 0 to enter its
    // gains in the map.
    m_Initialised = 1;
    // A recorded list leaves the light channel to each instance.
    if (!force && (m_uPrimFlags & kFlagLightChannel) != 0)
        SendLightChannel();

    GXSetNumTevStages(static_cast<uint8_t>(stages));
    // Textures, normal maps and lighting together can ask for more generators than the chip has,
    // so the count is capped at its limit of eight.
    GXSetNumTexGens(static_cast<uint8_t>(std::min<uint32_t>(generators, GX_MAX_TEXCOORD)));
    SendCull(MaterialCull(material), force);
    // Vertices that carry no matrix index are transformed by this matrix.
    GXSetCurrentMtx(GX_PNMTX1);
}

// Reads m_materialColrSource0, so a set-up must have settled the colour source first. Uses the
// current light group at the time of the call, which is why recorded lists do not contain this
// state.
void KoRenderPrimitive::SendLightChannel()
{
    const GXColor emissive = m_pMaterial->m_Emissive;
    // The sum is made as int and capped, so 200 + 100 gives 255 and does not wrap to 44.
    const auto add = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min(255, a + b)); };
    GXSetChanAmbColor(GX_COLOR0A0, {add(s_SceneAmbient.r, emissive.r), add(s_SceneAmbient.g, emissive.g),
                                    add(s_SceneAmbient.b, emissive.b), 255});
    const KoLightGroup* group = KoLightManager::GetCurrentLightGroup();
    // Without a group, or with an empty one, the channel stays enabled but has no light attached,
    // and the ambient colour alone lights it.
    const uint32_t mask = group != nullptr && group->m_uNumLights > 0 ? s_lightFlags0 : 0;
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, m_materialColrSource0 != 0 ? GX_SRC_VTX : GX_SRC_REG, mask,
                  GX_DF_CLAMP, GX_AF_NONE);
}

// Evaluates the gains for one instance and sends them to the registers that the passes select. The
// gain map and m_usedColorConsts must already be filled by MaterialSetUp.
void KoRenderPrimitive::SendGainColours(KoRenderInstance* instance)
{
    for (uint32_t k = 0; k < m_usedColorConsts && k < kGainRegisters; ++k) {
        // A channel without a gain id stays 0. This matters little for a register used for alpha
        // alone, as its colour is not selected.
        uint8_t channels[4] = {};
        for (uint32_t c = 0; c < 4; ++c)
            if (const uint8_t id = m_GainIDMap[k * 4 + c]; id != KoRenderPrimitive::kNone)
                channels[c] = ColourByte(m_pMaterial->GetFloat(id, instance));
        GXSetTevKColor(static_cast<GXTevKColorID>(k), {channels[0], channels[1], channels[2], channels[3]});
    }
}

void KoRenderPrimitive::SendChannelMaterialColour(KoRenderInstance* instance)
{
    const KoRenderMaterial& m = *m_pMaterial;
    // Material floats 16 to 19 are red, green, blue and alpha. The caller checks that the channel
    // takes its colour from the register and not from the vertices.
    GXSetChanMatColor(GX_COLOR0A0, {ColourByte(m.GetFloat(16, instance)), ColourByte(m.GetFloat(17, instance)),
                                    ColourByte(m.GetFloat(18, instance)), ColourByte(m.GetFloat(19, instance))});
}

// Sends what the recorded list of a non-static primitive leaves to the instance: gain colours, the
// instance colour gain and the light channel. Each part tests its own condition, so a call with
// nothing to send is harmless.
void KoRenderPrimitive::InitHWMaterial4DList(KoRenderInstance* instance)
{
    if ((m_uPrimFlags & kFlagGains) != 0)
        SendGainColours(instance);
    if (const uint32_t r = m_RunTimePrimFlags & 7; r != 0 && instance != nullptr)
        GXSetTevKColor(static_cast<GXTevKColorID>(r - 1), instance->m_platformInstanceData.m_InstanceColorGain);
    if ((m_uPrimFlags & kFlagLightChannel) != 0)
        SendLightChannel();
}

void KoRenderPrimitive::InitBloomHWMaterial(bool forceRenderStates)
{
    const KoRenderMaterial& material = *m_pMaterial;
    GXClearVtxDesc();
    const bool streamColour = (m_pVertexStream->m_uVertexFlags & 0x400000) != 0;
    bool colourSent = false;
    uint32_t texCoord = 0, texCoordsSent = 0;
    for (const VtxAttributeInfo* e = m_pVertexStream->m_pAttributeStreamsInfo.get();
         e->m_Usage != VtxAttributeInfo::kUsageEnd; ++e) {
        const uint8_t usage = e->m_Usage;
        if (usage == VtxAttributeInfo::kMatrixIndex) {
            GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
        } else if (IsAnyPosition(usage)) {
            Position(*e, static_cast<int>(m_VtxFormat), m_uPrimFlags);
        } else if (usage == VtxAttributeInfo::kColour) {
            // The first colour attribute is enough, as this pass has a single colour channel.
            // Without the stream flag no colour is sent, and the channel set-up below falls back
            // to the register.
            if (streamColour && !colourSent)
                Attribute(GX_VA_CLR0, *e, static_cast<int>(m_VtxFormat));
            colourSent = colourSent || streamColour;
        } else if (IsTexCoord(usage)) {
            // The bloom texture's own coordinate set is sent as set 0, whatever its number. With
            // m_BloomTextureID at 2 the third set in the stream goes out as GX_VA_TEX0; with a
            // negative id none matches.
            if (static_cast<int32_t>(texCoord) == material.m_BloomTextureID) {
                Attribute(GX_VA_TEX0, *e, static_cast<int>(m_VtxFormat));
                ++texCoordsSent;
            }
            ++texCoord;
        }
    }
    // Takes the first free coordinate slot: slot 0 when no set was sent above, otherwise slot 1.
    if ((m_uPrimFlags & kFlagBloomExtraIndex) != 0 && texCoordsSent < GX_MAX_TEXCOORD)
        GXSetVtxDesc(static_cast<GXAttr>(GX_VA_TEX0 + texCoordsSent), GX_INDEX16);

    // The map read by passes that name map 1. It becomes map 0 when the bloom texture reports that
    // its original had an alpha map.
    uint32_t redirect = GX_TEXMAP1;
    uint8_t generators = 0;
    const KoRenderTexture* bloom = material.GetTexture(material.m_BloomTextureID);
    if (bloom == nullptr) {
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_CLAMP, GX_AF_NONE);
        // Colour and alpha are controlled apart here: colour comes from the register, while alpha
        // can still come from the vertices.
        GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, colourSent ? GX_SRC_VTX : GX_SRC_REG, GX_LIGHT_NULL,
                      GX_DF_CLAMP, GX_AF_NONE);
    } else {
        // The bloom texture is texture 0 of this pass, with its own matrix index.
        unsigned int postMatrices = 0;
        // The pointer is moved on so that entry 0 of the call is the bloom texture's own entry:
        // with id 2, the third one.
        KoRenderMaterial::SetTexturePTMatrix(0, postMatrices, m_uTextureMatrixIndices + material.m_BloomTextureID);
        bloom->Set(0);
        if (bloom->OrigTexHadAlphaTex())
            redirect = GX_TEXMAP0;
        generators = 1;
        if (colourSent) {
            GXSetNumChans(1);
            GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_CLAMP, GX_AF_NONE);
        } else {
            GXSetNumChans(0);
        }
    }

    const HWMaterialPass* passes = BloomPasses();
    for (uint32_t p = 0; p < m_uNumBloomPasses; ++p) {
        const HWMaterialPass& pass = passes[p];
        // The redirect already deals with an empty alpha slot, so PassMap gets no skip mask.
        const uint32_t map = pass._texID == GX_TEXMAP1 ? redirect : PassMap(pass, 0);
        GXSetTevOrder(Stage(p), static_cast<GXTexCoordID>(pass._uvSet), map,
                      static_cast<GXChannelID>(pass._reg_Color_CHAN));
        // No alpha combiner or swap mode is set here. RenderBloom sends them through
        // SendAlphaCombiners before either the list or this set-up.
        ColourCombiner(Stage(p), pass._reg_CC);
        const uint32_t a = pass.AlphaRegister();
        GXSetTevKAlphaSel(Stage(p), a != 0 ? static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + a - 1) : GX_TEV_KASEL_1);
        GXSetTevKColorSel(Stage(p), GX_TEV_KCSEL_1_4);
    }
    GXSetNumTevStages(static_cast<uint8_t>(m_uNumBloomPasses));
    GXSetNumTexGens(generators);
    SendCull(MaterialCull(material), forceRenderStates);
    GXSetCurrentMtx(GX_PNMTX1);
}

// The shadow caster's channel colour; a cut-out caster (with a texture to
// cut by) also tests its texture's alpha at half.
void KoRenderPrimitive::InitShadowHWMaterial(bool)
{
    // The cull mode is not part of this set-up. RenderShadow sends it at each draw, so the shadow
    // cull mode can change without recording the list again.
    const KoRenderMaterial& material = *m_pMaterial;
    const bool cutOut = (m_uPrimFlags & kFlagCutOutShadow) != 0;
    GXSetNumTevStages(1);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_CLAMP, GX_AF_NONE);
    // Only input d is used, so the stage passes the channel colour on unchanged.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    // Matrix index and positions; a cut-out caster's first texture
    // coordinates, a solid caster's 8-bit index that reads nothing.
    GXClearVtxDesc();
    bool firstTexCoord = true;
    for (const VtxAttributeInfo* e = m_pVertexStream->m_pAttributeStreamsInfo.get();
         e->m_Usage != VtxAttributeInfo::kUsageEnd; ++e) {
        if (e->m_Usage == VtxAttributeInfo::kMatrixIndex)
            GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
        else if (IsAnyPosition(e->m_Usage))
            Position(*e, static_cast<int>(m_VtxFormat), m_uPrimFlags);
        else if (IsTexCoord(e->m_Usage) && cutOut && firstTexCoord)
            Attribute(GX_VA_TEX0, *e, static_cast<int>(m_VtxFormat));
        // Cleared by the first coordinate set, so that later sets in the stream send no
        // descriptor.
        firstTexCoord = firstTexCoord && !IsTexCoord(e->m_Usage);
    }
    if (!cutOut)
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX8);

    const KoRenderTexture* texture = material.m_uNumTextures > 0 ? material.GetTexture(0) : nullptr;
    KoRenderTextureResource* resource = texture != nullptr ? texture->m_pTextureResource.get() : nullptr;
    // The layout above depends on cutOut alone. A cut-out caster without a texture resource
    // therefore keeps coordinates in its vertices but is drawn as a solid one, with no generator.
    if (cutOut && resource != nullptr) {
        unsigned int postMatrices = 0;
        KoRenderMaterial::SetTexturePTMatrix(0, postMatrices, nullptr);
        GXSetNumTexGens(1);
        resource->Set(0, GX_CLAMP, GX_CLAMP);
        const bool alphaMap = resource->m_texinfo.pAlphaData;
        // The alpha map sits in map 1 behind the colour map and is read from its green. A texture
        // without one supplies alpha from map 0 directly.
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, alphaMap ? GX_TEXMAP1 : GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_RASA, GX_CA_TEXA, GX_CA_ZERO);
        GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, alphaMap ? GX_TEV_SWAP1 : GX_TEV_SWAP0);
        // Depth must be compared after texturing here, otherwise texels that the alpha test
        // rejects would still write depth and the holes would cast shadow.
        GXSetZCompLoc(GX_FALSE);
        RVL_gZCompLocMode = 0;
        DispEnvSetAlphaTest(5, 0x80, 0, 7, 0);
    } else {
        GXSetNumTexGens(0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
        // No texel can be rejected in this case, so depth can be compared before texturing, which
        // saves work on hidden pixels.
        GXSetZCompLoc(GX_TRUE);
        RVL_gZCompLocMode = 1;
        DispEnvSetAlphaTest(7, 0, 0, 7, 0);
    }
    GXSetCurrentMtx(GX_PNMTX1);
}

unsigned int KoRenderPrimitive::InitHWLightObjs(unsigned int, KoRenderLightInstance*, unsigned int, GXColor, float)
{
    s_lightFlags0 = 0;
    return 0;
}
