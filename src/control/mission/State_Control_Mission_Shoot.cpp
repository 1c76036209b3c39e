/*
 * Picks a mission target, steers at it and asks for a shot once it lines up with the racer's
 * travel. On each update the fire button moves on first, then the current target is checked or,
 * without one, a new one is sought. RequestShot and UpdateFireButton share the state in
 * m_pFireInfo: one asks, the other presses. m_pCurrentlyTargeting points into m_aTarget, so
 * OnEnter clears it before refilling the array.
 */
#include "control/mission/State_Control_Mission_Shoot.h"

#include "control/ControlItemServices.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/DebugTTY.h"
#include "platform/DebugChannels.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/Line3.h"

State_Control_Mission_Shoot::State_Control_Mission_Shoot()
    : m_aTarget(new TargetInfo[kMaxTargets]), m_pFireInfo(new FireInfo)
{
}

void State_Control_Mission_Shoot::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    m_uNumTargets = 0;
    m_pCurrentlyTargeting = nullptr;
    *m_pFireInfo = FireInfo{};
    if (m_pRacer == nullptr)
        return;
    Item* items[kMaxTargets];
    m_uNumTargets = GatherItems(m_uTargetHashToShoot, items, kMaxTargets, "State_Control_Mission_Shoot::OnEnter()");
    for (uint32_t i = 0; i < m_uNumTargets; ++i)
        m_aTarget[i] = {items[i], false};
    DebugTTYPrint(tty::kGame, "Mission AI: racer %u has %u targets to shoot\n", static_cast<unsigned>(m_pRacer->m_uRacerID),
                  static_cast<unsigned>(m_uNumTargets));
}

void State_Control_Mission_Shoot::OnExit()
{
    State_Control_AIRacing::OnExit();
    m_uNumTargets = 0;
    m_pCurrentlyTargeting = nullptr;
}

KoVector3 State_Control_Mission_Shoot::GetSteeringTarget()
{
    if (m_pCurrentlyTargeting != nullptr)
        return ControlItemServices::Get().GetPosFromNavTrackerMatrix(*m_pCurrentlyTargeting->pItem);
    return m_vSteerTarget;
}

void State_Control_Mission_Shoot::OnUpdate()
{
    State_Control_AIRacing::OnUpdate();
    if (m_pRacer == nullptr)
        return;
    // Runs before the target is looked at, so a shot asked for in this step is pressed in the next
    // one at the earliest.
    UpdateFireButton();
    if (m_pCurrentlyTargeting != nullptr)
        UpdateTarget();
    else
        ChooseTarget();
}

void State_Control_Mission_Shoot::UpdateFireButton()
{
    FireInfo& fire = *m_pFireInfo;
    switch (fire.m_eFireState) {
    case kFIRE_ON:
        m_pControlData->PressButton(ControlData::BUTTON_FIRE);
        fire.m_eFireState = kFIRE_NEEDS_TO_TURN_OFF;
        break;
    case kFIRE_NEEDS_TO_TURN_OFF:
        m_pControlData->ReleaseButton(ControlData::BUTTON_FIRE);
        fire.m_fFireCounter = 0.0f;
        fire.m_eFireState = kFIRE_COOL_DOWN;
        break;
    case kFIRE_COOL_DOWN:
    case kFIRE_WANTED_AFTER_COOL_DOWN:
        // The press happens here, one update after the state was set; the next update sees the new
        // state and lets go.
        fire.m_fFireCounter += GameTime::ms_fLastFrameTime;
        // With steps of 0.5 s the fourth brings the counter to 2.0 and ends the wait.
        if (fire.m_fFireCounter >= kCoolDown) {
            fire.m_fFireCounter = 0.0f;
            // A shot asked for during the wait goes to kFIRE_ON and is pressed on the next update;
            // otherwise the button rests.
            fire.m_eFireState = fire.m_eFireState == kFIRE_COOL_DOWN ? kFIRE_OFF : kFIRE_ON;
        }
        break;
    case kFIRE_OFF:
        break;
    }
}

void State_Control_Mission_Shoot::RequestShot()
{
    FireInfo& fire = *m_pFireInfo;
    switch (fire.m_eFireState) {
    case kFIRE_OFF:
        fire.m_eFireState = kFIRE_ON;
        break;
    case kFIRE_NEEDS_TO_TURN_OFF:
        fire.m_eFireState = kFIRE_WANTED_AFTER_COOL_DOWN;
        fire.m_fFireCounter = 0.0f;
        break;
    case kFIRE_COOL_DOWN:
        fire.m_eFireState = kFIRE_WANTED_AFTER_COOL_DOWN; // the cool-down runs on
        break;
    // One shot is already pending; a further request adds no second.
    case kFIRE_ON:
    case kFIRE_WANTED_AFTER_COOL_DOWN:
        break;
    }
}

void State_Control_Mission_Shoot::UpdateTarget()
{
    TargetInfo& target = *m_pCurrentlyTargeting;
    const KoVector3 at = ControlItemServices::Get().GetPosFromNavTrackerMatrix(*target.pItem);
    if (ms_bDebugShowSteerTarget)
        Debug_DrawSphere3d(at.x, at.y, at.z, kDebugRadius, kDebugColour);
    // Dropping a target here leaves bShotAt unset, so ChooseTarget may take it again later.
    if (!IsItemActive(*target.pItem) || DistanceAhead(ItemTrackDist(*target.pItem)) < kDropDist) {
        m_pCurrentlyTargeting = nullptr;
        return;
    }
    const KoVector3 from = m_pRacer->m_vPosition;
    const KoVector3 to = from + m_pRacer->m_vTravelDirection * KoFloatInVec(kAimLength);
    // The tolerance is squared like the distance: 0.6 off the line gives 0.36 and fires, 1.2 gives
    // 1.44 and does not.
    if (Line3::GetSqDistanceToLimited(from, to, at) < kAimToleranceSq) {
        DebugTTYPrint(tty::kGame, "Mission AI: racer %u fires at a target %.0f m ahead\n",
                      static_cast<unsigned>(m_pRacer->m_uRacerID),
                      static_cast<double>(DistanceAhead(ItemTrackDist(*target.pItem))));
        RequestShot();
        // Set when the shot is asked for, not when it hits, so a miss is not tried again.
        target.bShotAt = true;
        m_pCurrentlyTargeting = nullptr;
    }
}

void State_Control_Mission_Shoot::ChooseTarget()
{
    // Starting at kChooseMax makes one comparison serve as both the upper limit and the running
    // minimum. With targets 120, 40 and 10 ahead, 120 is taken, 40 replaces it and 10 fails
    // kChooseMin. With none in range the pointer stays null.
    float nearest = kChooseMax;
    for (uint32_t i = 0; i < m_uNumTargets; ++i) {
        TargetInfo& target = m_aTarget[i];
        if (target.bShotAt || !IsItemActive(*target.pItem))
            continue;
        const float ahead = DistanceAhead(ItemTrackDist(*target.pItem));
        if (ahead > kChooseMin && ahead < nearest) {
            nearest = ahead;
            m_pCurrentlyTargeting = &target;
        }
    }
}
