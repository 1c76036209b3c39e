/*
 * Drives a traffic car through a fixed chain of steps: its place on the route is found first, the
 * steering target is taken from that place, then speed and steering are written into the record.
 * The racer holds the route, and when its pointer changes this state starts the new one from
 * scratch. Without a racer or a route the update ends before these steps. Race, respot, restart
 * and hand-over messages are swallowed before the base sees them.
 */
#include "control/states/State_Control_Traffic.h"

#include <algorithm>
#include <cfloat>

#include "framework/GameTime.h"
#include "framework/Message.h"
#include "racer/Racer.h"
#include "vehicle/Vehicle.h"

void State_Control_Traffic::OnMsg(Message* msg)
{
    if (IsOneOf(msg->m_eType, {MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL, MSG_SWITCH_NETWORK_TO_LOCAL_AI_CONTROL,
                               MSG_SWITCH_AI_CONTROL_TO_NETWORK, MSG_SWITCH_NETWORK_TO_AI_PLAYER_LEFT,
                               MSG_RACE_COMPLETED, MSG_RACE_ELIMINATED, MSG_RACE_TIMEUP, MSG_RACE_PODIUM,
                               MSG_RACER_PARKED, MSG_RESPOT, MSG_RESTART, MSG_RACER_JUMP_ENCOUNTERED,
                               MSG_RESTART_PRESS_BUTTON, MSG_RESTART_RELEASE_BUTTON}))
        return;
    State_Control_Base::OnMsg(msg);
}

void State_Control_Traffic::OnEnter()
{
    State_Control_Base::OnEnter();
    m_pRoute = m_pRacer != nullptr ? m_pRacer->m_pTrafficRoute : nullptr;
    m_pRouteNode = nullptr;
    m_fThrough = 0.0f;
    m_fTargetSpeed = kCruisingSpeed;
    m_vSteerTarget = KoVector3(0.0f, 0.0f, 0.0f);
}

void State_Control_Traffic::OnUpdate()
{
    State_Control_Base::OnUpdate();
    MonitorRacingLine();
    if (m_pRacer == nullptr)
        return;
    // The spawner hands a car that was out of play a new route: the car
    // follows that one from where it was placed.
    if (m_pRacer->m_pTrafficRoute != m_pRoute) {
        // A node belongs to its route, so neither it nor the progress along it may be carried over
        // to the new one.
        m_pRoute = m_pRacer->m_pTrafficRoute;
        m_pRouteNode = nullptr;
        m_fThrough = 0.0f;
    }
    if (m_pRoute == nullptr)
        return;
    UpdateRoutePosition();
    UpdateBehaviour();
    UpdateSpeed();
    UpdateSteering();
}

void State_Control_Traffic::UpdateRoutePosition()
{
    const KoVector3& position = m_pRacer->m_vPosition;
    const bool placed = m_pRoute->UpdatePosition(position, &m_pRouteNode, &m_fThrough);
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    // With a lowest point of -20 the car dies below -120. Where there is no navigation data, only
    // losing the route counts.
    const bool fallen = nav != nullptr && position.y < nav->m_fLowestPoint - kDeathDepth;
    if ((!placed || fallen) && m_pRacer->m_pVehicle != nullptr)
        m_pRacer->m_pVehicle->m_bDying = true;
}

void State_Control_Traffic::UpdateBehaviour()
{
    if (m_pRouteNode != nullptr)
        m_pRoute->GetPointDownRoute(m_pRouteNode, m_fThrough, kSteerAhead, &m_vSteerTarget);
}

void State_Control_Traffic::UpdateSpeed()
{
    float accel = FLT_MAX;
    SetAccelGeneral(&accel, kSpeedDistance, m_fTargetSpeed);
    float accelerator = 1.0f, brake = 0.0f;
    // When no more speed is wanted, the pedals follow the speed along the car's own forward axis:
    // at 4 m/s the brake is 0.4, above 10 it is full, and rolling back at 3 m/s gives 0.3
    // accelerator.
    if (!(accel > 0.0f)) {
        if (m_pRacer->m_bWorldTransformDirty)
            m_pRacer->BuildWorldTransform();
        const KoVector3 forward = m_pRacer->GetWorldTransform().GetRowZ().AsKoVector3();
        const float f = forward.DotProduct(m_pRacer->m_vTravelDirection * KoFloatInVec(GetRacerSpeedMps())).v;
        if (f > kFullBrakeSpeed) {
            accelerator = 0.0f;
            brake = 1.0f;
        } else if (f > 0.0f) {
            accelerator = 0.0f;
            brake = f / kFullBrakeSpeed;
        } else if (f < 0.0f) {
            accelerator = -f / kFullBrakeSpeed; // rolling back: drive it forwards again
        }
    }
    m_pControlData->SetAccelerator(accelerator);
    m_pControlData->SetBrake(brake);
}

void State_Control_Traffic::UpdateSteering()
{
    // The matrix is rebuilt on demand; read while dirty, it would give an old heading.
    if (m_pRacer->m_bWorldTransformDirty)
        m_pRacer->BuildWorldTransform();
    const KoMatrix44& world = m_pRacer->GetWorldTransform();
    const KoVector3 up = world.GetRowY().AsKoVector3();
    const KoVector3 toTarget = m_vSteerTarget - m_pRacer->m_vPosition;
    // The direction to the target flattened onto the car's ground, negated.
    const KoVector3 away = up.CrossProduct(up.CrossProduct(toTarget)).SafeGetNormalised();
    // The dot product is the sine of the angle between the car's forward axis and the target,
    // negative when the target lies on the row X side. A sine of 0.02 gives 0.4 of full steering,
    // and from 0.05, about 3 degrees, the clamp holds it at full.
    const float steering = kSteeringGain * world.GetRowX().AsKoVector3().DotProduct(away).v;
    m_pControlData->SetLeftRight(std::clamp(steering, -1.0f, 1.0f));
    m_pControlData->SetUpDown(0.0f);
}
