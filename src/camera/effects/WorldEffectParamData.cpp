/*
 * Turns a spawn request into settings on a BKTEffect. Both kinds of request move the effect's
 * instances to one position and then light it there from the nearest waypoint. The racer-collision
 * kind also sets size and speed from how fast the racer hit, through CollisionScale. Both return
 * false and change nothing when there is no effect.
 */
#include "camera/effects/WorldEffectParamData.h"

#include "camera/effects/BKTEffect.h"
#include "camera/effects/EffectsDebugSwitches.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/body/SurfaceType.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"

bool WorldEffectParamData_Positioned::ApplyParams(BKTEffect* effect) const
{
    if (effect == nullptr)
        return false;
    for (int i = 0; i < effect->m_iNumInstances; ++i)
        effect->m_pInstances[i]->UpdatePosition(m_rvPos, m_rqRot, true);
    effect->LightWithSH(m_pNearestWaypoint, m_rvPos);
    return true;
}

float WorldEffectParamData_RacerCollision::CollisionScale(float speedMPH, float minimum, float maximum)
{
    // A range of 20 to 60 and a speed of 30 give 10 / 40 = 0.25; a speed of 80 gives 1.5, cut to 1
    // below.
    const float over = speedMPH - minimum > 0.0f ? speedMPH - minimum : 0.0f;
    // With an empty range, a speed above it divides by zero to infinity, which ends as 1.
    const float scale = over / (maximum - minimum);
    // At the minimum of an empty range 0 / 0 is NaN: no scale.
    if (!(scale > 0.0f))
        return 0.0f;
    return scale < 1.0f ? scale : 1.0f;
}

bool WorldEffectParamData_RacerCollision::ApplyParams(BKTEffect* effect) const
{
    if (effect == nullptr)
        return false;
    const KoVector3& at = m_pCollisionPoint->m_vPointA;
    for (int i = 0; i < effect->m_iNumInstances; ++i)
        effect->m_pInstances[i]->UpdatePosition(at, KoQuaternionConstants::IDENTITY(), true);
    const SurfaceParticleParams& surface = m_pSurfaceType->m_ParticleParams;
    const bool debug = EffectsDebugSwitches::ms_bUseDebugCollisionValues;
    const float scale = CollisionScale(
        m_pRacer->m_fSpeedMPH.GetAsFloat(),
        debug ? EffectsDebugSwitches::ms_fDebugCollisionMinSpeed : surface.m_fMinScaleCollisionSpeed,
        debug ? EffectsDebugSwitches::ms_fDebugCollisionMaxSpeed : surface.m_fMaxScaleCollisionSpeed);
    effect->m_fSizeControl = scale;
    effect->m_fSpeedControl = scale;
    effect->LightWithSH(m_pNearestWaypoint, at);
    return true;
}
