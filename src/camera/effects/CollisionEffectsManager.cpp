/*
 * Picks a world-effect type for a racer's contact with a surface and spawns it through
 * WorldEffectManager. The type comes from the debug override when that is on, otherwise from
 * matching the surface's collision group hash against the effect setups. A contact that yields no
 * type ends without a spawn. The manager keeps no state itself: the matched type is cached on the
 * surface.
 */
#include "camera/effects/CollisionEffectsManager.h"

#include "camera/effects/EffectsDebugSwitches.h"
#include "camera/effects/WorldEffectManager.h"
#include "camera/effects/WorldEffectParamData.h"
#include "collision/body/SurfaceType.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kNoCollisionType = 0xFFFFFFFFu;
// The world-effect types of surface collisions, the only ones the debug
// override may pick.
constexpr uint32_t kFirstSurfaceCollisionType = 3;
constexpr uint32_t kLastSurfaceCollisionType = 11;

// The type that plays the surface's collision group: looked up until one
// is found, then kept on the surface. kNoCollisionType for none.
uint32_t SurfaceCollisionType(SurfaceParticleParams& particles)
{
    if (particles.m_uEffectIndex != kNoCollisionType)
        return particles.m_uEffectIndex;
    const WorldEffectManager& world = WorldEffectManager::Instance();
    // The first match wins, so when two types share a group hash the lower one plays.
    for (uint32_t type = 0; type < WorldEffectManager::kNumTypes; ++type) {
        if (world.m_effectSetup[type].m_efffectSetup.m_uEffectGroupHash == particles.m_iParticleGroupHash_Collision) {
            particles.SetCollisionEffectIndex(type);
            return type;
        }
    }
    return kNoCollisionType;
}

} // namespace

CollisionEffectsManager& CollisionEffectsManager::Instance()
{
    static CollisionEffectsManager s_instance;
    return s_instance;
}

void CollisionEffectsManager::RegisterRacerCollision(const Racer* racer, SurfaceType* surface,
                                                     const EmCollisionResult* result, const EmCollisionPoint* point)
{
    if (racer == nullptr || surface == nullptr || point == nullptr)
        return;
    SurfaceParticleParams& particles = surface->m_ParticleParams;
    uint32_t type = kNoCollisionType;
    if (EffectsDebugSwitches::ms_bUseCollisionEffectOverride) {
        // The cast turns a negative index into a huge unsigned one, so the upper bound refuses it
        // as well: -1 becomes 0xFFFFFFFF.
        type = static_cast<uint32_t>(EffectsDebugSwitches::ms_iCollisionOverrideIndex);
        if (type < kFirstSurfaceCollisionType || type > kLastSurfaceCollisionType)
            return;
    } else if (particles.m_iParticleGroupHash_Collision != SurfaceParticleParams::kHashLowerNone) {
        type = SurfaceCollisionType(particles);
    }
    if (type == kNoCollisionType)
        return;
    WorldEffectParamData_RacerCollision request;
    request.m_fTime = 0.0f;
    request.m_pNearestWaypoint = racer->GetCurrentToWaypoint();
    request.m_pRacer = racer;
    request.m_pSurfaceType = surface;
    // The collision result takes no part in the null check above, so it can reach the effect as
    // null.
    request.m_pCollisionResult = result;
    request.m_pCollisionPoint = point;
    WorldEffectManager::Instance().SpawnEffect(type, &request);
}
