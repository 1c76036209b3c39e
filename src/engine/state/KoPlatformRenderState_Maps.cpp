/*
 * Lights small diffuse and specular maps with the chip's hardware lights and copies them into the
 * current light group's textures. Each update picks the map size, turns the group's directional
 * lights, or a light sample, into light objects, aims the viewport at a strip at the bottom of the
 * frame buffer, draws lit points there and copies the strip out. The light setup also serves the
 * processor path, which reads back what LoadLight recorded. SH_BrightNess ties the two passes
 * together: the diffuse setup sets it and the specular setup reads it, so diffuse has to run first
 * for both to agree.
 */
#include <cstdio>
#include <cstdlib>
// Rendering the lighting maps on the chip: hardware lights from the light
// group (or a light sample), one lit point per texel in the frame buffer's
// bottom strip, copied into the group's map textures.
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/camera/KoHWCamera.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/light/KoSHSample.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoPlatformRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/ConsoleArithmetic.h"

// Working copies, filled before loading. Diffuse lights only pass through; specular ones must stay
// intact between their setup and LoadSpecularLights, which rewrites their attenuation for each
// map.
GXLightObj s_HWLightObjs4GPU[8] = {};
// Indexed by hardware light number, not by the light's place in the group, so bit n of a light
// mask selects entry n.
GXLightObj s_LoadedHWLights4CPU[8] = {};
GXColor s_SceneAmbient4GPU = {0, 0, 0, 255};
unsigned int s_lightFlags04GPU = 0;
// Scales the group's lights in both passes. It keeps its value between updates, so a specular
// setup uses what the last diffuse setup left.
float SH_BrightNess = 1.0f;
float g_specEnvMapPowers[4] = {14.0f, 64.0f, 128.0f, 256.0f};
float g_AttenK[3] = {1.0f, -0.2f, 1.0f};

namespace {

constexpr uint32_t kHardwareLights = 8;
constexpr uint32_t kStripLines = 32;
constexpr GXColor kWhite = {255, 255, 255, 255};

// The unit vectors of (-1, -1, 1), (1, -1, 1), (-1, 1, 1), (1, 1, 1).
constexpr float kDiagonal = 0.577350269f;
// View-space directions: all four have positive z, so they point back towards the viewer, one into
// each quadrant of the map.
const KoVector3 diffuseSamplePattern[4] = {KoVector3(-kDiagonal, -kDiagonal, kDiagonal),
                                           KoVector3(kDiagonal, -kDiagonal, kDiagonal),
                                           KoVector3(-kDiagonal, kDiagonal, kDiagonal),
                                           KoVector3(kDiagonal, kDiagonal, kDiagonal)};

// Clamping before the narrowing cast makes an overbright 300 come out as 255 instead of wrapping
// to 44.
uint8_t Channel(float value) { return static_cast<uint8_t>(std::clamp(FloatToS32(value), 0, 255)); }

// The light's colour for its instance times `scale`, alpha opaque.
GXColor ScaledColour(const KoRenderLightInstance& light, float scale)
{
    const KoVector4 c = light.m_pLight->GetColour(light.m_pInstance);
    const float s = light.m_pLight->GetIntensity(light.m_pInstance) * scale;
    return {Channel(c.x * s), Channel(c.y * s), Channel(c.z * s), 255};
}

// The light's direction: the normalised third row of its matrix.
KoVector3 Direction(const KoRenderLightInstance& light)
{
    KoVector3 d = light.m_pLightMatrix->m_vRowZ.AsKoVector3();
    d.Normalise();
    return d;
}

// ScaledColour and Direction follow these two pointers without a check, so a light has to pass
// this test first.
bool IsDirectional(const KoRenderLightInstance& light)
{
    return light.m_pLight != nullptr && light.m_pLightMatrix != nullptr &&
           light.m_pLight->m_type == SLT_Directional;
}

// Light IDs are single bits, so the ID of light n is also bit n of the masks.
GXLightID HardwareLight(uint32_t n) { return static_cast<GXLightID>(GX_LIGHT0 << n); }

// Loads `object` into hardware light `n` and keeps what it holds.
void LoadLight(const GXLightObj& object, uint32_t n)
{
    GXLoadLightObjImm(&object, HardwareLight(n));
    s_LoadedHWLights4CPU[n] = object;
}

// The group's maps of the size in use; null without memory for them.
KoRenderTextureResource* DiffuseMap(const KoLightGroup& group, bool reduced)
{
    return reduced ? group.m_platformData.m_pReducedDiffEnvMap : group.m_platformData.m_pDiffEnvMap;
}

KoRenderTextureResource* SpecularMaps(const KoLightGroup& group, bool reduced)
{
    return reduced ? group.m_platformData.m_pReducedSpecEnvMaps : group.m_platformData.m_pSpecEnvMaps;
}

void CopyInto(KoRenderTextureResource& map)
{
    // GX_TRUE also clears the copied area to the copy clear values, so the next specular map
    // starts on an empty strip. The sync lets the copy get through the pipe before later drawing
    // goes on.
    GXCopyTex(map.m_pImageData.get(), GX_TRUE);
    GXPixModeSync();
}

// The projection, viewport, scissor and cached draw states the maps change.
class SavedState {
public:
    // Bound to a scope: the destructor runs after the last CopyInto, so the strip settings hold
    // for the whole update and are undone on leaving it.
    SavedState() { SaveViewportInfo(m_viewport); }
    ~SavedState()
    {
        RestoreViewportInfo(m_viewport);
        m_draw.Restore();
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    SSavedViewportInfo m_viewport;
    RVL_SavedDrawState m_draw;
};

// The cached states after a recorded list changed them behind the caches.
void ForgetCachedStates()
{
    // Marks the three caches as holding no known state; left alone they would still describe the
    // state from before the list.
    RVL_ZMode = -1;
    RVL_gZCompLocMode = 0xFF;
    RVL_PixelBlendMode = kBlendUnknown;
}

} // namespace

void KoPlatformRenderState::TakeCurrentGroup()
{
    m_pCurrentLightGroup4GPU = KoLightManager::ms_pCurrentLightGroup;
    const KoVector4& ambient = KoLightManager::GetAmbientColour();
    // Ambient uses the same scale of 63 as the group's diffuse lights: 1.0 becomes 63, so a texel
    // can add up ambient and several lights before it saturates at 255. Alpha is left alone.
    s_SceneAmbient4GPU.r = static_cast<uint8_t>(FloatToS32(63.0f * ambient.x));
    s_SceneAmbient4GPU.g = static_cast<uint8_t>(FloatToS32(63.0f * ambient.y));
    s_SceneAmbient4GPU.b = static_cast<uint8_t>(FloatToS32(63.0f * ambient.z));
}

void KoPlatformRenderState::SetMapArea(uint32_t size)
{
    const auto top = static_cast<uint16_t>(WiiRenderMode::ms_Info.efbHeight - kStripLines);
    const auto s = static_cast<uint16_t>(size);
    GXSetViewport(0.0f, top, s, s, 0.0f, 1.0f);
    GXSetScissor(0, top, s, s);
    GXSetTexCopySrc(0, top, s, s);
    GXSetTexCopyDst(s, s, GX_TF_RGBA8, GX_FALSE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
}

unsigned int KoPlatformRenderState::SetUpDiffuseLights()
{
    KoLightGroup& group = *KoLightManager::ms_pCurrentLightGroup;
    TakeCurrentGroup();
    unsigned int mask = 0;
    const bool samples = ms_shSamplesLoaded != nullptr && ms_shSamplesLoaded() &&
                         KoLightManager::ms_bPCRT_SH_Enabled && KoLightManager::ms_pPCRT_SHSample != nullptr;
    if (samples) {
        // TakeCurrentGroup has just stored the group's ambient; black replaces it here, so this
        // has to come after that call.
        s_SceneAmbient4GPU = {0, 0, 0, 255};
        // The sample takes hardware lights 0 to 3 and leaves 4 to 7 for the group. It goes first
        // because it computes the SH_BrightNess by which the group's lights are scaled.
        mask = InitHWLightDiffuseObjs4GPUFromSHSample(0, *KoLightManager::ms_pPCRT_SHSample, diffuseSamplePattern, 4);
        mask |= InitHWLightDiffuseObjs4GPU(4, group.m_uNumLights, group.m_Lights, 0, kWhite, 0.0f);
    } else {
        // Drops the brightness of an earlier sample, which would otherwise go on scaling the
        // group's lights.
        SH_BrightNess = 1.0f;
        mask = InitHWLightDiffuseObjs4GPU(0, group.m_uNumLights, group.m_Lights, 0, kWhite, 0.0f);
    }
    return mask;
}

unsigned int KoPlatformRenderState::SetUpSpecularLights()
{
    KoLightGroup& group = *KoLightManager::ms_pCurrentLightGroup;
    TakeCurrentGroup();
    // Nothing reaches the hardware yet: attenuation differs from map to map, so LoadSpecularLights
    // must follow before each map is lit.
    return InitHWLightSpecularObjs4GPU(group.m_uNumLights, group.m_Lights, 0, kWhite, 0.0f);
}

void KoPlatformRenderState::LoadSpecularLights(uint32_t map, uint32_t lights)
{
    // The map's shininess narrows the highlight through the distance
    // attenuation of the specular lights.
    const float half = g_specEnvMapPowers[map] / 2.0f;
    for (uint32_t j = 0; j < lights; ++j) {
        // With h the cosine to the half-angle, a light gives h squared over (k0 + k1 h + k2 h
        // squared). Power 14 makes k (7, -0.2, -6): 1 / 0.8 = 1.25 at h = 1, but about 0.41 at h =
        // 0.9. Power 256 makes k (128, -0.2, -127): again 1.25 at the centre, but about 0.03 at
        // 0.9.
        GXInitLightAttn(&s_HWLightObjs4GPU[j], 0.0f, 0.0f, 1.0f, g_AttenK[0] * half, g_AttenK[1],
                        g_AttenK[2] * (1.0f - half));
        LoadLight(s_HWLightObjs4GPU[j], j);
    }
}

void KoPlatformRenderState::UpdateDiffEnvMapGPU()
{
    KoRenderTextureResource* map = DiffuseMap(*KoLightManager::ms_pCurrentLightGroup, m_bUseReducesdMaps);
    if (map == nullptr || !map->m_pImageData)
        return;
    const unsigned int mask = SetUpDiffuseLights();
    const SavedState saved;
    // A point gets ambient plus each masked light times its clamped cosine, with no attenuation.
    // Ambient and material come from registers, not from the vertices.
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, mask, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0, s_SceneAmbient4GPU);
    GXSetChanMatColor(GX_COLOR0, kWhite);
    const uint32_t size = m_bUseReducesdMaps ? 16 : 32;
    SetMapArea(size);
    const uint8_t* list = m_bUseReducesdMaps ? m_pDiffuseReducedMapDList : m_pDiffuseMapDList;
    if (list != nullptr) {
        // The recorded list stands in for both calls of the other branch, state and points, which
        // is why the caches must be forgotten after it.
        GXCallDisplayList(list, m_bUseReducesdMaps ? m_DiffuseReducedMapDListSize : m_DiffuseMapDListSize);
        ForgetCachedStates();
    } else {
        SendMapState();
        DrawDiffuseHemisphereGPU(static_cast<float>(size));
    }
    CopyInto(*map);
}

void KoPlatformRenderState::UpdateSpecEnvMapsGPU(unsigned int updateFlags)
{
    KoRenderTextureResource* maps = SpecularMaps(*KoLightManager::ms_pCurrentLightGroup, m_bUseReducesdMaps);
    if (maps == nullptr)
        return;
    const unsigned int mask = SetUpSpecularLights();
    const SavedState saved;
    const uint32_t size = m_bUseReducesdMaps ? 16 : 32;
    SetMapArea(size);
    GXSetChanMatColor(GX_COLOR0, kWhite);
    GXSetChanAmbColor(GX_COLOR0, GXColor{0, 0, 0, 0});
    // No cosine term and a black ambient: the attenuation loaded for each map alone shapes the
    // highlight.
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, mask, GX_DF_NONE, GX_AF_SPEC);
    const uint8_t* state = m_bUseReducesdMaps ? m_pSpecularReducedMaterialMapDList : m_pSpecularMaterialMapDList;
    const uint8_t* points = m_bUseReducesdMaps ? m_pSpecularReducedMapDList : m_pSpecularMapDList;
    // State is sent once before the loop; only the lights and the points are repeated for each
    // map.
    if (state != nullptr) {
        GXCallDisplayList(state, m_bUseReducesdMaps ? m_SpecularReducedMaterialMapDListSize
                                                    : m_SpecularMaterialMapDListSize);
        ForgetCachedStates();
    } else {
        SendMapState();
    }
    // Specular bits are handed out without gaps, so the number of set bits is also the number of
    // objects to load: mask 7 means objects 0, 1 and 2.
    const uint32_t lights = static_cast<uint32_t>(std::popcount(mask));
    for (uint32_t i = 0; i < KoPlatformLightGroupData::kSpecularMaps; ++i) {
        // Bit i asks for map i: flags of 5 redraw maps 0 and 2. A map passed over keeps its old
        // texels.
        if ((updateFlags >> i & 1) == 0 || !maps[i].m_pImageData)
            continue;
        LoadSpecularLights(i, lights);
        if (points != nullptr)
            GXCallDisplayList(points, m_bUseReducesdMaps ? m_SpecularReducedMapDListSize : m_SpecularMapDListSize);
        else
            DrawSpecularHemisphereGPU(static_cast<float>(size));
        CopyInto(maps[i]);
    }
}

unsigned int KoPlatformRenderState::InitHWLightDiffuseObjs4GPU(unsigned int first, unsigned int NumLights,
                                                               KoRenderLightInstance* pLight, unsigned int, GXColor,
                                                               float)
{
    unsigned int mask = 0;
    uint32_t programmed = 0;
    const KoMatrix44& view = g_hwCamera.m_matView;
    // Only the first eight instances are looked at, directional or not, which also keeps k inside
    // the object array.
    for (uint32_t k = 0; k < std::min<uint32_t>(NumLights, kHardwareLights); ++k) {
        const KoRenderLightInstance& light = pLight[k];
        if (!IsDirectional(light))
            continue;
        // Counts directional lights alone, so others leave no gap. With first at 4 the group can
        // fill lights 4 to 7, and a fifth directional light ends the loop.
        const uint32_t hardware = first + programmed++;
        if (hardware >= kHardwareLights)
            break; // no hardware light left
        GXLightObj& object = s_HWLightObjs4GPU[k];
        GXInitLightColor(&object, ScaledColour(light, 63.0f * SH_BrightNess));
        // A diffuse hardware light has a position, not a direction, so it is put 10000 units out.
        // The map's points span only two units, so the direction to it barely changes across them.
        const KoVector3 at = (Direction(light) * 10000.0f).MatrixMultiply(view);
        GXInitLightPos(&object, at.x, at.y, at.z);
        LoadLight(object, hardware);
        mask |= 1u << hardware;
    }
    return mask;
}

unsigned int KoPlatformRenderState::InitHWLightSpecularObjs4GPU(unsigned int NumLights, KoRenderLightInstance* pLight,
                                                                unsigned int, GXColor, float)
{
    unsigned int mask = 0;
    uint32_t programmed = 0;
    const KoMatrix44& view = g_hwCamera.m_matView;
    const float scale = KoGlobalRenderState::ms_fSHSpecularScale * SH_BrightNess;
    for (uint32_t k = 0; k < std::min<uint32_t>(NumLights, kHardwareLights); ++k) {
        const KoRenderLightInstance& light = pLight[k];
        if (!IsDirectional(light))
            continue;
        // Object j for the j-th light programmed: it goes to hardware light
        // j, so objects and mask agree whatever lights come between.
        GXLightObj& object = s_HWLightObjs4GPU[programmed];
        GXInitLightColor(&object, ScaledColour(light, scale));
        // GXInitSpecularDir takes the way the light travels, while the diffuse setup places the
        // light along the positive direction, hence the minus.
        const KoVector3 d = (-Direction(light)).MatrixMultiply33(view);
        GXInitSpecularDir(&object, d.x, d.y, d.z);
        mask |= 1u << programmed++;
    }
    s_lightFlags04GPU = mask;
    return mask;
}

// Turns a light sample into one hardware light for each direction given, and leaves the sample's
// overall brightness in SH_BrightNess. The directions are in view space, so the lights stay fixed
// to the camera while their colours follow the world around it.
unsigned int KoPlatformRenderState::InitHWLightDiffuseObjs4GPUFromSHSample(unsigned int first,
                                                                           const KoSHSample& sample,
                                                                           const KoVector3* pSampleLightVector,
                                                                           unsigned long NumLights)
{
    using State = KoGlobalRenderState;
    SH_BrightNess = 0.0f;
    unsigned int mask = 0;
    const KoMatrix44& view = g_hwCamera.m_matView;
    const auto count = static_cast<uint32_t>(std::min<unsigned long>(NumLights, kHardwareLights));
    for (uint32_t i = 0; i < count; ++i) {
        const KoVector3& d = pSampleLightVector[i];
        // Matrix times column vector: the view direction into the world.
        const KoVector3 world(view.m_vRowX.AsKoVector3().DotProduct(d).v, view.m_vRowY.AsKoVector3().DotProduct(d).v,
                              view.m_vRowZ.AsKoVector3().DotProduct(d).v);
        KoVector3 rgb;
        sample.Evaluate(world, rgb);
        // The luma of the directions is summed, not averaged: a grey of 0.25 from all four gives
        // 1.0.
        SH_BrightNess += 0.299f * rgb.x + 0.587f * rgb.y + 0.114f * rgb.z;
        int c[3] = {FloatToS32(State::ms_fSHLightContribMul * 255.0f * rgb.x),
                    FloatToS32(State::ms_fSHLightContribMul * 255.0f * rgb.y),
                    FloatToS32(State::ms_fSHLightContribMul * 255.0f * rgb.z)};
        const int sum = c[0] + c[1] + c[2];
        // The mean of the channels is tested, then one step is added to all three, which keeps
        // their differences. With a minimum of 30, (10, 20, 30) has a mean of 20, so 20 is added
        // and gives (30, 40, 50).
        if (static_cast<float>(sum) < 3.0f * State::ms_fSHLightMin) {
            const int raise = FloatToS32(State::ms_fSHLightMin) - *std::min_element(c, c + 3);
            for (int& v : c)
                v = std::min(v + raise, 255);
        } else if (static_cast<float>(sum) > 3.0f * State::ms_fSHLightMax) {
            // With a maximum of 200, (250, 220, 190) has a mean of 220, so 50 comes off each
            // channel and gives (200, 170, 140).
            const int lower = *std::max_element(c, c + 3) - FloatToS32(State::ms_fSHLightMax);
            for (int& v : c)
                v = std::max(v - lower, 0);
        }
        if (State::ms_bPostEffectMultiplayerHackEnabled) {
            const float contrast[3] = {State::ms_vViewportContrastMultiplier.x, State::ms_vViewportContrastMultiplier.y,
                                       State::ms_vViewportContrastMultiplier.z};
            // Bias is a fraction of full colour, hence the 255 below: contrast 1.2 and bias 0.2
            // turn 100 into 120 + 51 = 171. A negative result stays until the colour is packed,
            // where it becomes 0.
            const float bias[3] = {State::ms_vViewportBrightnessBias.x, State::ms_vViewportBrightnessBias.y,
                                   State::ms_vViewportBrightnessBias.z};
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = std::min(FloatToS32(static_cast<float>(c[ch]) * contrast[ch] + 255.0f * bias[ch]), 255);
        }
        const uint32_t hardware = first + i;
        if (hardware >= kHardwareLights)
            break;
        // Entry 0 serves each sample light in turn, as LoadLight passes its values on at once.
        GXLightObj& object = s_HWLightObjs4GPU[0];
        GXInitLightColor(&object, GXColor{static_cast<uint8_t>(std::max(c[0], 0)), static_cast<uint8_t>(std::max(c[1], 0)),
                                          static_cast<uint8_t>(std::max(c[2], 0)), 255});
        // No view matrix here, unlike the group's lights: d is already in view space, and the
        // world direction served to evaluate the sample.
        GXInitLightPos(&object, 100.0f * d.x, 100.0f * d.y, 100.0f * d.z);
        LoadLight(object, hardware);
        if (getenv("LOOKDBG")) fprintf(stderr, "SHL f%d %u: %d %d %d world %.2f %.2f %.2f\n", KoGlobalRenderState::ms_CurrentRenderFrame, hardware, c[0], c[1], c[2], world.x, world.y, world.z);
        mask |= 1u << hardware;
    }
    SH_BrightNess = std::clamp(SH_BrightNess * State::ms_fSHBrightnessMul, State::ms_fSHBrightnessMin,
                               State::ms_fSHBrightnessMax);
    // Applied after the clamp, so the final brightness may lie outside the minimum and maximum.
    if (State::ms_bPostEffectMultiplayerHackEnabled)
        SH_BrightNess = SH_BrightNess * State::ms_fViewportContrastMultiplier + State::ms_fViewportBrightnessBias;
    return mask;
}
