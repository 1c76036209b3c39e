// The drawing passes of a primitive for the current instance: the recorded
// material list (or the set-up sent directly), the per-instance values around
// it, then the geometry list.
#include <bit>

#include "engine/camera/KoHWCamera.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoPlatformInstanceData.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/os/OSCache.h"

// Draws a primitive for the main, bloom and shadow passes, and keeps its blended vertices up to
// date. Each pass clears the matrix array pointers, binds what the instance provides, puts the
// material state in place and calls the geometry list last, because that list reads through the
// arrays and state set before it. InitBlendData fills an instance's blend buffer, BlendVerts
// refreshes it when a weight changes and SendPositionArray points the chip at it. Fog, depth
// compare location, indirect stages and camera matrices are shared with other draws, so the passes
// put back what they changed.
GXCullMode KoRenderPrimitive::ms_ShadowCullMode = GX_CULL_BACK;

namespace {

constexpr uint32_t kMatrixStride = sizeof(KoRenderTextureMatrix);
// A 3x4 float matrix takes 12 * 4 = 48 bytes, so two of them make 96.
constexpr uint32_t kSkinStride = 96;       // a position and a normal matrix per entry
constexpr uint32_t kShadowSkinStride = 48; // positions only

// Fog as the primitive wants it; it is switched back on after the draw.
void FogFor(uint32_t primFlags)
{
    const bool fog = (primFlags & KoRenderPrimitive::kFlagNoFog) == 0;
    // The camera is told only when the state differs, so a run of primitives with the same fog
    // setting costs nothing here.
    if (fog != g_hwCamera.m_bFogEnabled)
        g_hwCamera.DoFogEnable(fog, g_hwCamera.m_FogType);
}

void CallList(const ArenaPtr<uint8_t>& list, uint32_t bytes) { GXCallDisplayList(list.get(), bytes); }

// The chip keeps its matrix array pointers from draw to draw: each draw
// clears them first, so that its lists never load matrices through what an
// earlier draw bound (another instance's palette, perhaps freed since).
void ForgetMatrixArrays()
{
    GXSetArrayHostOrder(GX_POS_MTX_ARRAY, nullptr, 0);
    GXSetArrayHostOrder(GX_TEX_MTX_ARRAY, nullptr, 0);
}

// The palette entries as position matrices (and, with `normals`, the
// normal matrices 48 bytes on as texture matrices).
void BindPalette(const float* palette, uint8_t stride, bool normals)
{
    GXSetArrayHostOrder(GX_POS_MTX_ARRAY, palette, stride);
    if (normals)
        GXSetArrayHostOrder(GX_TEX_MTX_ARRAY, palette + 12, stride);
}

void BindTextureMatrices(const KoRenderInstance& instance)
{
    if (instance.m_pTextureMatrices != nullptr)
        GXSetArrayHostOrder(GX_TEX_MTX_ARRAY, instance.m_pTextureMatrices, kMatrixStride);
}

} // namespace

// Takes effect at the next RenderShadow. Materials with m_uBackFaceCull at 2 are drawn without
// culling in either case.
void KoRenderPrimitive::SetShadowFrontFaceCullMode(bool front) { ms_ShadowCullMode = front ? GX_CULL_FRONT : GX_CULL_BACK; }

unsigned int KoRenderPrimitive::SetupWiiHWLightObjs()
{
    const KoVector4& ambient = KoLightManager::GetAmbientColour();
    // An ambient component of 1.0 becomes 63. The cast keeps the low byte, so components should
    // stay between 0 and about 4. SendLightChannel later adds the material's emissive colour to
    // the result.
    s_SceneAmbient.r = static_cast<uint8_t>(FloatToS32(63.0f * ambient.x));
    s_SceneAmbient.g = static_cast<uint8_t>(FloatToS32(63.0f * ambient.y));
    s_SceneAmbient.b = static_cast<uint8_t>(FloatToS32(63.0f * ambient.z));
    KoLightGroup* group = KoLightManager::GetCurrentLightGroup();
    // The call is made even without a group, because it also resets the light mask left by the
    // group before.
    if (group == nullptr)
        return InitHWLightObjs(0, nullptr, 0, s_SceneAmbient, 1.0f);
    return InitHWLightObjs(group->m_uNumLights, group->m_Lights, 0, s_SceneAmbient, 1.0f);
}

// Uses the gain map, register counts and colour source that a set-up stored, so it has to follow
// the first set-up of the primitive.
void KoRenderPrimitive::SendInstanceValues(KoRenderInstance* instance)
{
    if ((m_uPrimFlags & kFlagGains) != 0)
        SendGainColours(instance);
    if (const uint32_t r = m_RunTimePrimFlags & 7; r != 0 && instance != nullptr)
        GXSetTevKColor(static_cast<GXTevKColorID>(r - 1), instance->m_platformInstanceData.m_InstanceColorGain);
    if (m_materialColrSource0 == 0 && (m_uPrimFlags & kFlagOneChannel) != 0)
        SendChannelMaterialColour(instance);
}

// Run at draw time, so the swap follows the resource a texture has now and not the one it had when
// a list was recorded. The non-static and bloom set-ups depend on this call for their alpha
// stages.
void KoRenderPrimitive::SendAlphaCombiners(const HWMaterialPass* passes, uint32_t count)
{
    const KoRenderMaterial& material = *m_pMaterial;
    for (uint32_t p = 0; p < count; ++p) {
        const HWMaterialPass& pass = passes[p];
        const auto stage = static_cast<GXTevStageID>(GX_TEVSTAGE0 + p);
        const uint8_t* ca = pass._reg_CA;
        GXSetTevAlphaIn(stage, static_cast<GXTevAlphaArg>(ca[0]), static_cast<GXTevAlphaArg>(ca[1]),
                        static_cast<GXTevAlphaArg>(ca[2]), static_cast<GXTevAlphaArg>(ca[3]));
        GXSetTevAlphaOp(stage, static_cast<GXTevOp>(ca[4]), static_cast<GXTevBias>(ca[5]),
                        static_cast<GXTevScale>(ca[6]), ca[7] != 0 ? GX_TRUE : GX_FALSE,
                        static_cast<GXTevRegID>(ca[8]));
        // Alpha maps carry alpha in green, except render targets.
        bool swap = pass.SamplesAlphaMap();
        // A pass without a material texture keeps the swap that SamplesAlphaMap asks for.
        if (swap && pass._matTexID != KoRenderPrimitive::kNone) {
            const KoRenderTexture* texture = material.GetTexture(pass._matTexID);
            const KoRenderTextureResource* resource = texture != nullptr ? texture->m_pTextureResource.get() : nullptr;
            swap = resource == nullptr || resource->m_texinfo.isRenderTarget == 0;
        }
        GXSetTevSwapMode(stage, GX_TEV_SWAP0, swap ? GX_TEV_SWAP1 : GX_TEV_SWAP0);
    }
}

void KoRenderPrimitive::SendPositionArray(KoRenderInstance* instance)
{
    if ((m_uPrimFlags & kFlagBlendedPositions) == 0 || instance == nullptr)
        return;
    // The weights come first in the block and the positions follow. Each position is three floats,
    // hence the stride of 12.
    if (float* blend = instance->m_platformInstanceData.m_pBlendData; blend != nullptr)
        GXSetArrayHostOrder(GX_VA_POS, BlendBlock(blend) + m_uNoBlendWeights, 12);
}

void KoRenderPrimitive::EndDraw()
{
    // Stages left indirect would disturb the next primitive's textures, as a set-up without
    // indirect stages sends nothing about them.
    if (m_uNumIndirectStages > 0) {
        GXSetNumIndStages(0);
        for (uint32_t i = 0; i < m_uNumIndirectPasses; ++i)
            GXSetTevDirect(static_cast<GXTevStageID>(m_IndirectPasses[i]));
    }
    if (!g_hwCamera.m_bFogEnabled)
        g_hwCamera.DoFogEnable(true, g_hwCamera.m_FogType);
}

void KoRenderPrimitive::Render()
{
    if (IsolatedOut() || FilteredOut())
        return;
    KoPlatformRenderState& platform = KoGlobalRenderState::ms_PlatformStates;
    // The lights are set up again when the group changes, so primitives drawn in a row under one
    // group share the work.
    if (platform.m_pCurrentLightGroup != KoLightManager::ms_pCurrentLightGroup) {
        platform.m_pCurrentLightGroup = KoLightManager::ms_pCurrentLightGroup;
        SetupWiiHWLightObjs();
    }
    // The lighting maps it samples, made at most once per frame and view;
    // not while drawing into an environment map or a picture-in-picture.
    const KoSpecialRenderMode special = KoGlobalRenderState::ms_SpecialRenderMode;
    if (special != SPECIALRENDER_FOR_ENVIRONMENT_MAP && special != SPECIALRENDER_FOR_PICTURE_IN_PICTURE) {
        if ((m_uPrimFlags & kFlagDiffuseMap) != 0)
            platform.DoUpdateDiffEnvMap();
        if ((m_uPrimFlags & kFlagSpecularMaps) != 0)
            platform.DoUpdateSpecEnvMaps(0xFFFFFFFF);
    }

    ForgetMatrixArrays();
    KoRenderInstance* instance = KoRenderInstance::ms_pCurrentInstance;
    const bool skinned = m_HasSkin != 0;
    const bool rigid = (m_uPrimFlags & kFlagStaticRigid) != 0;
    const bool isStatic = rigid || (m_uPrimFlags & kFlagStaticSkinned) != 0;
    // A rigid primitive is neither blended nor given a palette. Its texture matrices are the one
    // thing it may take from the instance.
    if (rigid) {
        FogFor(m_uPrimFlags);
        if (!skinned && (m_uPrimFlags & kFlagTextureMatrices) != 0 && instance != nullptr)
            BindTextureMatrices(*instance);
    } else {
        if (m_uNoBlendWeights != 0 && instance != nullptr)
            BlendVerts(instance);
        FogFor(m_uPrimFlags);
        if (skinned && instance != nullptr) {
            // The matrices are generated on first need. This comes before the palette pointer is
            // read, and a null palette leaves the arrays cleared.
            if (!instance->m_bSkinMatricesCalculated)
                instance->GenerateSkinMatrices();
            if (const float* palette = KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices)
                BindPalette(palette, kSkinStride, true);
        } else if ((m_uPrimFlags & kFlagTextureMatrices) != 0 && instance != nullptr) {
            BindTextureMatrices(*instance);
        }
    }

    const bool list = m_pMaterialDList;
    if (isStatic) {
        if (list)
            CallList(m_pMaterialDList, m_MaterialDListSize);
        else
            InitStaticHWMaterial(false);
        // Instance values come after the material here. When there is no list, the set-up just
        // sent may be the one that fills the gain map and register counts they are built from.
        SendPositionArray(instance);
        SendInstanceValues(instance);
    } else {
        // Neither the non-static list nor InitHWMaterial carries the alpha combiners, so both
        // branches below need this.
        SendAlphaCombiners(Passes(), m_uNumPasses);
        if (list) {
            // The values may go before the list, because the list selects constant registers and
            // the colour source but does not write these colours.
            if (m_materialColrSource0 == 0 && (m_uPrimFlags & kFlagOneChannel) != 0)
                SendChannelMaterialColour(instance);
            if ((m_uPrimFlags & (kFlagInstanceGain | kFlagLightChannel | kFlagGains)) != 0)
                InitHWMaterial4DList(instance);
            CallList(m_pMaterialDList, m_MaterialDListSize);
        } else {
            InitHWMaterial(false);
            SendInstanceValues(instance);
        }
        SendPositionArray(instance);
    }
    // The list holds the lighting maps of the group it was recorded under.
    if (list)
        LoadLightingMaps();
    CallList(m_pStrippedIndexedDisplayList, m_StrippedIndexedDisplayListSize);
    // The list changed the blend state behind the cache.
    if (list)
        RVL_PixelBlendMode = kBlendUnknown;
    // The lists of a skinned primitive load palette entries over the chip's matrices, so the
    // camera's are set again for the next draw.
    if (skinned && !rigid)
        g_hwCamera.ResetHwCameras();
    EndDraw();
}

void KoRenderPrimitive::RenderBloom()
{
    ForgetMatrixArrays();
    KoRenderInstance* instance = KoRenderInstance::ms_pCurrentInstance;
    const bool skinned = m_HasSkin != 0 && instance != nullptr;
    if (skinned) {
        if (!instance->m_bSkinMatricesCalculated)
            instance->GenerateSkinMatrices();
        // Normals are not bound, which leaves the texture matrix array free for the bloom
        // texture's own matrices below.
        if (const float* palette = KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices)
            BindPalette(palette, kSkinStride, false);
    }
    FogFor(m_uPrimFlags);
    SendAlphaCombiners(BloomPasses(), m_uNumBloomPasses);
    const KoRenderMaterial& material = *m_pMaterial;
    const int32_t bloom = material.m_BloomTextureID;
    // The range test comes first because the id also indexes m_uTextureMatrixIndices; a negative
    // id means no bloom texture.
    if (bloom >= 0 && bloom < 8 && m_uTextureMatrixIndices[bloom] != KoRenderPrimitive::kNone && instance != nullptr)
        BindTextureMatrices(*instance);

    const auto colours = [&] {
        if ((m_uPrimFlags & kFlagBloomColour) != 0)
            GXSetChanMatColor(GX_COLOR0A0, {ColourByte(material.GetFloat(20, instance)),
                                            ColourByte(material.GetFloat(21, instance)),
                                            ColourByte(material.GetFloat(22, instance)), 255});
        if ((m_uPrimFlags & kFlagBloomTextureGain) == 0)
            return;
        for (uint32_t p = 0; p < m_uNumBloomPasses; ++p) {
            const HWMaterialPass& pass = BloomPasses()[p];
            // Register n is written to constant n - 1, matching the selector that
            // InitBloomHWMaterial chose for the same pass.
            const uint32_t n = pass.AlphaRegister();
            const KoRenderTexture* texture =
                pass._matTexID != KoRenderPrimitive::kNone ? material.GetTexture(pass._matTexID) : nullptr;
            if (n == 0 || texture == nullptr)
                continue;
            const float* floats = instance != nullptr ? instance->m_pFloatAnimData : nullptr;
            const uint32_t count = instance != nullptr ? instance->m_pTree->m_uNoFloatStreams : 0;
            // The texture's animated value goes into all four channels, so the pass finds it in
            // alpha. Without an instance there are no float streams, and GetValue gets null and a
            // count of 0.
            const uint8_t v = ColourByte(texture->m_animatedData.GetValue(0, floats, count));
            GXSetTevKColor(static_cast<GXTevKColorID>(n - 1), {v, v, v, v});
        }
    };
    if (m_pBloomMaterialDList) {
        colours();
        CallList(m_pBloomMaterialDList, m_BloomMaterialDListSize);
    } else {
        InitBloomHWMaterial(false);
        colours();
    }
    // This pass does not blend vertices itself; it draws the positions as BlendVerts last left
    // them.
    SendPositionArray(instance);
    CallList(m_pBloomStrippedIndexedDisplayList, m_BloomStrippedIndexedDisplayListSize);
    if (skinned)
        g_hwCamera.ResetHwCameras();
    if (!g_hwCamera.m_bFogEnabled)
        g_hwCamera.DoFogEnable(true, g_hwCamera.m_FogType);
}

void KoRenderPrimitive::RenderShadow()
{
    // Without a shadow list the primitive casts none, and it returns before any state is touched.
    if (!m_pShadowStrippedIndexedDisplayList)
        return;
    ForgetMatrixArrays();
    KoRenderInstance* instance = KoRenderInstance::ms_pCurrentInstance;
    if (m_uNoBlendWeights != 0 && instance != nullptr)
        BlendVerts(instance);
    const bool skinned = m_HasSkin != 0;
    // No matrices are generated here. The current palette must already hold 48-byte position
    // entries, unlike the 96-byte ones of the other passes.
    if (skinned)
        if (const float* palette = KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices)
            BindPalette(palette, kShadowSkinStride, false);

    const GXCullMode cull = m_pMaterial->m_uBackFaceCull == 2 ? GX_CULL_NONE : ms_ShadowCullMode;
    GXCullMode chip = cull;
    if (RVL_gReverseCullMode != 0 && cull != GX_CULL_NONE)
        chip = cull == GX_CULL_BACK ? GX_CULL_FRONT : GX_CULL_BACK;
    RVL_SetCullModeIfChanged(chip);

    if (m_pShadowMaterialDList)
        CallList(m_pShadowMaterialDList, m_ShadowMaterialDListSize);
    else
        InitShadowHWMaterial(false);
    SendPositionArray(instance);
    CallList(m_pShadowStrippedIndexedDisplayList, m_ShadowStrippedIndexedDisplayListSize);
    if (skinned)
        g_hwCamera.ResetHwCameras();
    // A solid caster moves the depth compare in front of texturing. The chip and the cached value
    // are both set back, as a recorded list changes the first without the second.
    GXSetZCompLoc(GX_FALSE);
    RVL_gZCompLocMode = 0;
}

void KoRenderPrimitive::BlendVerts(KoRenderInstance* instance)
{
    float* buffer = instance->m_platformInstanceData.m_pBlendData;
    if (buffer == nullptr)
        return;
    float* block = BlendBlock(buffer);
    const uint32_t weights = m_uNoBlendWeights;
    const float* floats = instance->m_pFloatAnimData;
    const uint32_t floatCount = instance->m_pTree->m_uNoFloatStreams;
    bool changed = false;
    for (uint32_t i = 0; i < weights; ++i) {
        // Groups of 33 words: the mask, then 32 weights or instance float indices.
        const uint32_t* group = m_blendShapeWeights.get() + 33 * (i / 32);
        // For weight 40 the group starts at word 33, its mask bit is 8 and its entry is word 33 +
        // 1 + 8 = 42.
        const uint32_t entry = group[1 + i % 32];
        // An entry is either an index into the instance's floats or the bits of a constant weight.
        // An index without a usable float falls back to the bit cast, where a small integer
        // becomes a float next to zero, so its shape adds almost nothing.
        const bool animated = (group[0] >> (i % 32) & 1) != 0 && floats != nullptr && entry < floatCount;
        const float w = animated ? floats[entry] : std::bit_cast<float>(entry);
        // The block keeps the weights of the last blend, and unchanged ones let the costly vertex
        // loop be skipped.
        changed = changed || w != block[i];
        block[i] = w;
    }
    if (!changed)
        return;
    float* positions = block + weights;
    const float* source = m_pVertexBlendData.get();
    // Each vertex stores its base position and then one offset per weight, so two weights make 9
    // floats. A base x of 1.0 with an offset of 0.5 at weight 0.5 gives 1.25.
    for (uint32_t v = 0; v < m_uNumBlendVerts; ++v, source += 3 * (weights + 1)) {
        float p[3] = {source[0], source[1], source[2]};
        for (uint32_t i = 0; i < weights; ++i)
            for (int k = 0; k < 3; ++k)
                p[k] += block[i] * source[3 * (i + 1) + k];
        for (int k = 0; k < 3; ++k)
            positions[3 * v + k] = p[k];
    }
    // The chip reads memory and not the processor's cache, so the new positions must be written
    // back before the draw. The weights are read by the processor alone and are left out.
    DCFlushRange(positions, m_uNumBlendVerts * 12);
}

// Must run before the first BlendVerts on a buffer. Zero weights and base positions agree with
// each other, so if the first weights are all zero BlendVerts can rightly skip its work.
void KoRenderPrimitive::InitBlendData(float* blendBuffer)
{
    float* block = BlendBlock(blendBuffer);
    const uint32_t weights = m_uNoBlendWeights;
    for (uint32_t i = 0; i < weights; ++i)
        block[i] = 0.0f;
    const float* source = m_pVertexBlendData.get();
    float* positions = block + weights;
    for (uint32_t v = 0; v < m_uNumBlendVerts; ++v, source += 3 * (weights + 1))
        for (int k = 0; k < 3; ++k)
            positions[3 * v + k] = source[k];
    // Counted in floats and then turned into bytes: 2 weights and 100 vertices give (2 + 300) * 4
    // = 1208.
    DCFlushRange(block, (weights + 3 * m_uNumBlendVerts) * 4);
}
