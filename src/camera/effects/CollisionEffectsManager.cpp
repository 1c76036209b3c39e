#include "camera/effects/CollisionEffectsManager.h"

#include "camera/effects/WorldEffectManager.h"
#include "camera/effects/WorldEffectParamData.h"
#include "collision/SurfaceType.h"
#include "racer/Racer.h"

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
    if (particles.m_iParticleGroupHash_Collision == SurfaceParticleParams::kHashLowerNone)
        return;
    WorldEffectManager& world = WorldEffectManager::Instance();
    if (particles.m_uEffectIndex == 0xFFFFFFFFu) {
        for (uint32_t type = 0; type < WorldEffectManager::kNumTypes; ++type) {
            if (world.m_effectSetup[type].m_efffectSetup.m_uEffectGroupHash == particles.m_iParticleGroupHash_Collision) {
                particles.SetCollisionEffectIndex(type);
                break;
            }
        }
        if (particles.m_uEffectIndex == 0xFFFFFFFFu)
            return;
    }
    WorldEffectParamData_RacerCollision request;
    request.m_fTime = 0.0f;
    request.m_pNearestWaypoint = racer->GetCurrentToWaypoint();
    request.m_pRacer = racer;
    request.m_pSurfaceType = surface;
    request.m_pCollisionResult = result;
    request.m_pCollisionPoint = point;
    world.SpawnEffect(particles.m_uEffectIndex, &request);
}
