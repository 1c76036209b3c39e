/*
 * Picks a point ahead of the AI racer and steers towards it. UpdateSteeringTarget stores that
 * point in m_vSteerTarget, further away at higher speed, taken from the object cluster's route on
 * the ground and from the racing line in the air. UpdateSteering turns the direction to the target
 * into a left/right value between -1 and 1. It also sets which items the cluster ignores,
 * depending on whether the racer is drifting or airborne.
 */
#include <algorithm>

#include "control/ai/AIProfiles.h"
#include "control/ai/State_Control_AIRacing.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"
#include "track/nav/NavDebugDraw.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

// A drifting racer this far from its line looks further ahead, up to the
// extra below at kDriftFarOff more.
constexpr float kDriftNearLine = 5.0f;
constexpr float kDriftFarOff = 10.0f;
constexpr float kDriftOffLineExtra = 40.0f;
// The steering-target view's crosses.
constexpr uint32_t kSteerTargetColour = 0xFFFF00FF;

bool IsDrifting(const Racer& racer) { return racer.m_pVehicle != nullptr && racer.m_pVehicle->m_eDriftState != kNoDrift; }

} // namespace

void State_Control_AIRacing::UpdateSteeringTarget()
{
    const AIProfile_Handling& handling = Handling();
    const NavRacingLineTracker& tracker = *m_pRacingLineTracker;
    const float speed = GetRacerSpeedMps();
    // The minimum is applied last, so it wins if a profile's maximum lies below it. The drift
    // extras further down are added after this and may exceed the maximum.
    m_fSteerTargetDist = std::max(std::min(speed * handling.m_fSteeringTargetTime, handling.m_fSteeringTargetDistMax),
                                  handling.m_fSteeringTargetDistMin);
    const KoVector3 position = RacerPosition();
    if (IsDrifting(*m_pRacer)) {
        m_fSteerTargetDist += handling.m_fSteeringDriftingExtraDist;
        NavRacingLineLocation here;
        float offset = m_fRacingLineOffset;
        tracker.GetPointDownRacingLine(0.0f, &here, &offset, nullptr, false);
        const float away = (here.GetWorldPosInTrackSpace() - position).GetLength().v;
        // At 10 from the line the share is (10 - 5) / 10 = 0.5, which adds 20; from 15 on the full
        // 40 is added.
        if (away > kDriftNearLine)
            m_fSteerTargetDist += kDriftOffLineExtra * std::clamp((away - kDriftNearLine) / kDriftFarOff, 0.0f, 1.0f);
    }
    // The blend shortens the look-ahead and keeps the rest of the racer's sideways offset. With
    // 0.75 and a distance of 40 the racer aims 30 ahead and keeps a quarter of its offset; with 1
    // it aims at the full distance and keeps none.
    const float blend = handling.m_fSteeringTargetBlend;

    if (m_pRacer->IsAirborne()) {
        // In the air the route means nothing: follow the line to a point
        // ahead of where the racer is flying.
        NavRacingLineLocation current, target;
        float offset = m_fRacingLineOffset;
        tracker.GetPointDownRacingLine(0.0f, &current, &offset, nullptr, false);
        const KoVector3 heading = m_pRacer->m_vTravelVelocity.SafeGetNormalised();
        // Moves the target on until it lies far enough ahead along the flight direction. The loop
        // ends only because the distance grows, so m_fSteeringJumpingDistInc must be positive.
        // When the maximum is passed, the target from the last distance tried is used, not one for
        // the enlarged distance.
        for (;;) {
            // Passed by pointer, so each try starts again from the racer's own lane.
            offset = m_fRacingLineOffset;
            tracker.GetPointDownRacingLineWithCollision(m_fSteerTargetDist * blend, &target, &offset, nullptr, false);
            if (heading.DotProduct(target.m_vWorldPos - position).v > handling.m_fSteeringJumpingMinDist)
                break;
            m_fSteerTargetDist += handling.m_fSteeringJumpingDistInc;
            if (m_fSteerTargetDist > handling.m_fSteeringJumpingDistMax)
                break;
        }
        const float across = current.m_vLeftToRightNormal.DotProduct(tracker.GetWorldPos() - current.m_vWorldPos).v;
        m_vSteerTarget = target.m_vWorldPos + target.m_vLeftToRightNormal * KoFloatInVec(across * (1.0f - blend));
        return;
    }

    const float here = tracker.GetTrackDist();
    const float ahead = Viff::NavData::Navigation::AddTrackDist(here, m_fSteerTargetDist * blend);
    const NavObjectRoute& route = m_NavObjectCluster.m_Route;
    KoVector3 side, sideHere;
    const KoVector3 target = route.GetSteeringTarget(position, ahead, &side);
    const KoVector3 onRoute = route.GetSteeringTarget(position, here, &sideHere);
    // Measured along the side direction at the racer but applied along the one at the target, so
    // the offset follows the bend of the route.
    const float across = sideHere.DotProduct(tracker.GetWorldPos() - onRoute).v;
    m_vSteerTarget = target + side * KoFloatInVec(across * (1.0f - blend));
}

void State_Control_AIRacing::UpdateSteering()
{
    const AIProfile_Handling& handling = Handling();
    const KoMatrix44& body = m_pRacer->GetWorldTransform();
    const KoVector3 up = body.GetRowY().AsKoVector3();
    const KoVector3 to = GetSteeringTarget() - RacerPosition();
    // The direction to the target in the racer's ground plane. A target
    // straight above or below has none: steer straight on.
    KoVector3 flat = up.CrossProduct(to.CrossProduct(up));
    float steering = 0.0f;
    if (flat.GetLengthSquared().v > 1e-7f) {
        flat.Normalise();
        if (!IsDrifting(*m_pRacer)) {
            // This scales the sine of the angle to the target, not the angle: with a factor of
            // 1.5, a target 30 degrees to one side gives 0.75, and one at 90 degrees gives 1.5,
            // which the clamp cuts to 1.
            steering = -body.GetRowX().AsKoVector3().DotProduct(flat).v * handling.m_fSteeringScaleFactor;
        } else {
            // Drifting, the racer steers by where it travels, not where it points.
            const KoVector3 side = up.CrossProduct(m_pRacer->m_vTravelVelocity.SafeGetNormalised());
            steering = -flat.DotProduct(side).v * handling.m_fDriftSteeringScaleFactor;
        }
        steering = std::clamp(steering, -1.0f, 1.0f);
    }
    // Runs after the clamp and replaces the steering computed above; with neither direction set,
    // that steering stands.
    if (m_fDriftClampSteeringTimeout > 0.0f) {
        // Full lock into the drift at its start.
        m_fDriftClampSteeringTimeout -= GameTime::ms_fLastFrameTime;
        if (m_eDriftDirection == LEFT)
            steering = 1.0f;
        else if (m_eDriftDirection == RIGHT)
            steering = -1.0f;
    }
    m_pControlData->SetLeftRight(steering);
    m_pControlData->SetUpDown(0.0f);
    // The bit is written on each call, so it clears itself once the drift or flight is over.
    if (IsDrifting(*m_pRacer) || m_pRacer->IsAirborne())
        m_NavObjectCluster.m_uiIgnore |= NavObjectCluster::kIgnorePositiveItems;
    else
        m_NavObjectCluster.m_uiIgnore &= ~NavObjectCluster::kIgnorePositiveItems;
    if (ms_bDebugShowSteerTarget) {
        nav_debug::Cross(GetSteeringTarget(), kSteerTargetColour);
        nav_debug::Cross(RacerPosition(), kSteerTargetColour);
    }
}
