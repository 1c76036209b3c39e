/*
 * Gives each nearby racer a projected shadow. RenderMaps picks the racers through
 * CollectInstances, sets the shared light and colour in BeginFrameMaps, and draws each racer's
 * models into a map of its own. RenderProjectors then lays the maps that were filled over the
 * collision mesh. The two are tied by m_NumMapsUsed, m_ShadowLightDirn and m_ShadowColor, so
 * RenderMaps has to run first in a frame.
 */
#include "engine/effects/RenderWiiCharacterShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/effects/KoRaceHooks.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiFrameState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/gx/GX.h"

RenderWiiCharacterShadowMaps* RenderWiiCharacterShadowMaps::ms_pTheInstance = nullptr;

namespace {

// Casters are drawn no more detailed than this level.
constexpr uint32_t kShadowMinLod = 2;
// The casters' silhouettes are lifted this far above the instance's origin.
constexpr float kTargetLift = 0.5f;

// The largest number of views the distance table covers.
constexpr uint32_t kMaxViews = 4;

float CasterDistance(const KoVector3& a, const KoVector3& b)
{
    const KoVector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Reads the translation row of the first matrix. Callers check HasWorldTransforms first, as
// nothing is tested here.
KoVector3 WorldPosition(const KoRenderInstance& instance)
{
    const KoVector4& t = instance.m_pWorldMatrices[0].GetRowW();
    return KoVector3(t.x, t.y, t.z);
}

bool HasWorldTransforms(const KoRenderInstance* instance)
{
    return instance != nullptr && instance->m_pWorldMatrices != nullptr;
}

// Whether the racer is near enough to any view for a map of its own.
bool NearAView(const KoRenderInstance& lead)
{
    const uint32_t views = std::min(AppFunctions::GetNumViews(), kMaxViews);
    const KoVector3 position = WorldPosition(lead);
    float nearest = std::numeric_limits<float>::infinity();
    for (uint32_t v = 0; v < std::max(views, 1u); ++v) {
        KoCamera* camera = AppFunctions::GetViewCamera(v);
        if (camera != nullptr)
            nearest = std::min(nearest, CasterDistance(position, camera->GetPosition()));
    }
    KoCamera* first = AppFunctions::GetViewCamera(0);
    const float fov = first != nullptr ? first->m_fFov : 1.0472f;
    return KoShadowViewDistance(nearest, fov) <= RenderWiiCharacterShadowMaps::shadowDistMax[views];
}

// Appends from n onwards, so successive calls share one limit of kMaxInstances, the size that
// `out` must have.
void AddDrawn(const KoRaceShadowModel* models, uint32_t count, KoRenderInstance** out, uint32_t& n)
{
    for (uint32_t m = 0; m < count && n < RenderWiiCharacterShadowMaps::kMaxInstances; ++m)
        if (models[m].draw && models[m].instance != nullptr)
            out[n++] = models[m].instance;
}

} // namespace

// Replaces an earlier instance. The reduced maps get half the size each way: for 128 x 128 they
// are asked for 64 x 64, and bMip halves the texture once more.
void RenderWiiCharacterShadowMaps::Initialise(GXTexFmt fmt, unsigned int uWidth, unsigned int uHeight, bool bMip)
{
    MemoryLibDebug::ScopedAnnotation annotation("RenderWiiCharacterShadowMaps");
    delete ms_pTheInstance;
    ms_pTheInstance = new RenderWiiCharacterShadowMaps();
    for (uint32_t i = 0; i < kNumMaps; ++i) {
        ms_pTheInstance->m_Maps[i].Initialise(fmt, uWidth, uHeight, bMip);
        ms_pTheInstance->m_ReducedMaps[i].Initialise(fmt, uWidth / 2, uHeight / 2, bMip);
    }
}

void RenderWiiCharacterShadowMaps::Shutdown()
{
    delete ms_pTheInstance;
    ms_pTheInstance = nullptr;
}

// The distance test uses the first model of the racer's current mode, drawn or not. The list
// itself starts with the ordinary models, even in revenge mode, so out[0] can be a different
// instance. It must have world transforms, because RenderMaps centres the map on it; otherwise the
// result is 0 although `out` may have been written.
uint32_t RenderWiiCharacterShadowMaps::CollectInstances(const KoRaceShadowCaster& racer, KoRenderInstance** out)
{
    if (!racer.visibleOrForced || !racer.bodyVisible || !racer.active || !racer.ghostPlaying)
        return 0;
    const KoRaceShadowModel* lead = nullptr;
    if (racer.revengeMode)
        lead = racer.numRevengeModels > 0 ? &racer.revengeModels[0] : nullptr;
    else
        lead = racer.numModels > 0 ? &racer.models[0] : nullptr;
    if (lead != nullptr && HasWorldTransforms(lead->instance) && !NearAView(*lead->instance))
        return 0;
    uint32_t n = 0;
    AddDrawn(racer.models, racer.numModels, out, n);
    if (racer.revengeMode)
        AddDrawn(racer.revengeModels, racer.numRevengeModels, out, n);
    return n > 0 && HasWorldTransforms(out[0]) ? n : 0;
}

void RenderWiiCharacterShadowMaps::BeginFrameMaps()
{
    // Stays raised until RenderMaps puts it back to 0, so RenderMaps makes its early returns
    // before calling this.
    KoLodBranch::s_uMinLod = kShadowMinLod;
    const KoLightGroup* group = KoLightManager::GetCurrentLightGroup();
    const bool hasLight = group != nullptr && group->HasShadowLight() && group->GetShadowLight()->m_pLight != nullptr;
    const KoRenderLightInstance* light = hasLight ? group->GetShadowLight() : nullptr;
    const KoVector4 s = light != nullptr ? light->m_pLight->m_ShadowColour.Get() : KoLightManager::ms_dark;
    // This is the amount subtracted from the picture, so it runs opposite to the light's shadow
    // colour: a component of 0 gives 51 and a component of 1 gives 0.
    m_ShadowColor = GXColor{static_cast<uint8_t>(FloatToU32(51.0f * (1.0f - s.x))),
                            static_cast<uint8_t>(FloatToU32(51.0f * (1.0f - s.y))),
                            static_cast<uint8_t>(FloatToU32(51.0f * (1.0f - s.z))), 0};
    KoVector4 dir = light != nullptr && light->m_pLightMatrix != nullptr ? light->m_pLightMatrix->GetRowZ()
                                                                         : KoLightManager::ms_noShadowDown;
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z + dir.w * dir.w);
    // RenderSetUp and RenderProjector scale this direction by fixed lengths, so it has to be of
    // unit length. A zero vector is left as it is rather than divided by zero.
    if (length > 0.0f)
        dir = KoVector4(dir.x / length, dir.y / length, dir.z / length, dir.w / length);
    m_ShadowLightDirn = dir;

    g_hwCamera.DoFogEnable(false, GX_FOG_NONE);
    KoRenderPrimitive::SetShadowFrontFaceCullMode(false);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    RVL_SetPixelBlendModeCached(kBlendOpaque);
}

void RenderWiiCharacterShadowMaps::RenderMaps(const MeshHeader* pMesh)
{
    KoWiiProjectedTextureShadowMap* maps = MapSet();
    // Zeroed before any return, so that RenderProjectors does not lay down maps from an earlier
    // frame.
    m_NumMapsUsed = 0;
    // The maps are drawn by the chip for the chip alone.
    if (pMesh == nullptr || !RaceFunctions::RenderThisFrame() || !GXDrawsRead())
        return;

    struct Selected {
        uint32_t racer;
        float radius;
        uint32_t numInstances;
        KoRenderInstance* instances[kMaxInstances];
    };
    Selected selected[kNumMaps];
    uint32_t total = 0;
    const uint32_t racers = RaceFunctions::NumActiveRacers();
    // Racers are taken in index order until the maps run out, not by distance. A rejected racer
    // does not advance `total`, so the next one overwrites its entry. Choosing all of them before
    // drawing lets the loop below know which map is last.
    for (uint32_t r = 0; r < racers && total < kNumMaps; ++r) {
        KoRaceShadowCaster racer;
        if (!RaceFunctions::GetShadowCaster(r, &racer))
            continue;
        Selected& s = selected[total];
        s.numInstances = CollectInstances(racer, s.instances);
        if (s.numInstances == 0)
            continue;
        s.racer = r;
        s.radius = racer.shadowRadius;
        ++total;
    }
    if (total == 0)
        return;

    BeginFrameMaps();
    ProjectedShadowPrimCollector refuseAll;
    GXColor white = {255, 255, 255, 255};
    for (uint32_t k = 0; k < total; ++k) {
        const Selected& s = selected[k];
        KoWiiProjectedTextureShadowMap& map = maps[m_NumMapsUsed];
        map.m_iMapID = static_cast<int>(s.racer);
        KoRenderTarget& target = *map.m_pRenderTarget;
        // One clear before the first map; each copy clears for the next, and
        // the last leaves the area ready for the scene.
        target.m_ClearTarget = m_NumMapsUsed == 0;
        target.m_ClearOnCopyColour = k + 1 == total ? DispGetClearColour() : GXColor{0, 0, 0, 255};
        KoVector3 position = WorldPosition(*s.instances[0]) + KoVector3(0.0f, kTargetLift, 0.0f);
        // On failure the map is not counted, so the next racer takes the same slot and the maps in
        // use stay contiguous from 0.
        if (!map.RenderSetUp(&position, s.radius, &m_ShadowLightDirn, &white))
            continue;
        // Put back straight after the models, so the avatar heads are drawn with the previous
        // collector. They still have to come before RenderSetDown to land in the same map.
        IPrimCollector* previous = KoGlobalRenderState::ms_pCurrentPrimCollector;
        KoGlobalRenderState::ms_pCurrentPrimCollector = &refuseAll;
        for (uint32_t i = 0; i < s.numInstances; ++i)
            s.instances[i]->RenderShadow();
        KoGlobalRenderState::ms_pCurrentPrimCollector = previous;
        RaceFunctions::RenderAvatarHeadShadows(s.racer);
        map.RenderSetDown();
        ++m_NumMapsUsed;
    }
    KoLodBranch::s_uMinLod = 0;
}

// The GX state is set once for all maps and undone once after the last. Nothing here uses up the
// maps, so it can be called again for another current camera, and each map then works out its own
// fade.
void RenderWiiCharacterShadowMaps::RenderProjectors(const MeshHeader* pMesh)
{
    if (m_NumMapsUsed == 0 || pMesh == nullptr)
        return;
    KoWiiProjectedTextureShadowMap::SetupGXForRenderProjector();
    KoWiiProjectedTextureShadowMap* maps = MapSet();
    for (uint32_t i = 0; i < m_NumMapsUsed; ++i)
        maps[i].RenderProjector(pMesh, &m_ShadowLightDirn, &m_ShadowColor);
    KoWiiProjectedTextureShadowMap::ResetGXAfterRenderProjector();
}
