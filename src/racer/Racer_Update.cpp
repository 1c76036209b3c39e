// The racer's logic step before physics: Think, the visible-only presentation
// step and the step that runs the controller's inputs into the vehicle.
#include <algorithm>
#include <cmath>

#include "engine/debug/KoDebugPrims.h"
#include "foundation/DebugTTY.h"
#include "platform/DebugChannels.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "racer/presentation/Character.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/presentation/RacerReactionsComponent.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/services/RacerToolServices.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/circuit/RaceSwitches.h"
#include "track/vis/VisManager.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// Compared with GetGameType, which gives a plain number.
constexpr int32_t kOnlineGameType = 5;
constexpr int32_t kMissionGameType = 3;

// Turns a distance per step into miles per hour. If a step were 0.02 s, 0.4 m per step would be 20
// m/s, about 45 mph.
float StepMph(const KoFloatInVec& speed) { return speed.v / GameTime::ms_fLogicTime.v * Racer::kMphPerMetrePerSecond; }

// A pedal as applied: released it dies away, pressed it follows the input a
// quarter of the way each step.
KoFloatInVec SmoothPedal(const KoFloatInVec& applied, const KoFloatInVec& input)
{
    // A full pedal let go reads 0.8, 0.64 and so on, and snaps to 0 on the 16th step, when it
    // falls below 1/32. Pressed fully from rest it reads 0.25, 0.4375, 0.578 and keeps closing in
    // on the input.
    if (input < KoFloatInVecConstants::g_EPSILON) {
        const KoFloatInVec decayed = applied * 0.8f;
        return decayed < 1.0f / 32.0f ? KoFloatInVec(0.0f) : decayed;
    }
    return applied + (input - applied) * 0.25f;
}

} // namespace

void Racer::Think()
{
    // Cleared before the state test, so a racer that is not active does not carry these flags
    // over. UpdateAllStatusEffects reads the dash flag to cut a rainbow short.
    m_bHitShunterItemThisFrame = false;
    m_bUsedDashGadgetThisFrame = false;
    if (m_eState != kRacer_Active)
        return;
    if (BKTCarEngine* engine = GetVehicleEngine(); engine != nullptr)
        engine->SetPickupScore(m_uNumPickupsCollected);
    if (m_pControl != nullptr)
        m_pControl->OnUpdate();
    if (m_uAttachedItemTypeFlags != 0)
        RacerItemServices::Get().ThinkAttachedItems(*this);
}

// Builds the camera lean from three parts: steering, drift and collision. Each part is kept in its
// own field, because the steering and drift parts ease from their value of the step before.
void Racer::UpdateLogicWhenVisible()
{
    if (m_eState != kRacer_Active)
        return;
    if (m_pDriver != nullptr)
        m_pDriver->Update();
    for (Character* passenger : m_apPassenger)
        if (passenger != nullptr)
            passenger->Update();
    if (m_pReactionsComponent != nullptr)
        m_pReactionsComponent->Update();
    const RacerSetup* setup = GetRacerSetup();
    const BKTCarEngine* engine = GetVehicleEngine();
    const bool boosting = !m_bIsTraffic && engine != nullptr && engine->IsDashing();
    // In any of these states the steering lean heads for zero. It still passes through the damping
    // below, so it eases out and does not snap upright.
    const bool flat = m_eDriftState != kNoDrift || IsAirborne() || boosting ||
                      (engine != nullptr && engine->m_bMiniBoostActive) || (!m_bIsTraffic && GetIsJoltBoosting()) ||
                      m_bIsInWheely || m_bIsInEndo || m_bIsInStunt || m_fCollisionTimer > 0.0f;
    KoFloatInVec target = 0.0f;
    if (!flat && setup != nullptr && m_pControl != nullptr) {
        const CameraLeanParams& p = setup->m_CameraLeanParams;
        const KoFloatInVec s = m_pControl->m_ControlData.GetLeftRight();
        if (s.GetAbs() >= p.fMinLeanSteer) {
            // Taking off the threshold makes the lean start from zero there. With a threshold of
            // 0.2, steering of 0.6 gives d = 0.4 and 0.16 when squared; steering of -0.6 gives
            // -0.16, as the sign is put back by hand.
            const KoFloatInVec d = s > 0.0f ? s - p.fMinLeanSteer : s + p.fMinLeanSteer;
            const KoFloatInVec shaped = s > 0.0f ? d * d : -(d * d);
            const float range = (p.fMaxLeanSpeed - p.fMinLeanSpeed).v;
            // Equal speed limits would divide by zero, so they give no steering lean at all.
            const float speedFactor =
                range != 0.0f ? std::clamp((m_fSpeedMPH - p.fMinLeanSpeed).v / range, 0.0f, 1.0f) : 0.0f;
            target = shaped * p.fMaxLean * speedFactor;
        }
    }
    if (setup != nullptr)
        m_fSteeringLean += (target - m_fSteeringLean) * setup->m_CameraLeanParams.fDamping * m_fSteeringLeanDampingMultiplier;
    // Left drifts lean negative and right drifts positive, by a tenth of the drift amount. Out of
    // a drift the lean loses a tenth of itself each step.
    m_fDriftLean = m_eDriftState == kDriftingLeft    ? -0.1f * m_fDriftAmount
                   : m_eDriftState == kDriftingRight ? 0.1f * m_fDriftAmount
                                                     : m_fDriftLean * 0.9f;
    // Must come before the sum below, which reads the collision lean it sets.
    UpdateCollisionLean();
    m_fCameraLean = m_fCollisionLean + m_fSteeringLean + m_fDriftLean;
    if (m_uAttachedItemTypeFlags != 0)
        RacerItemServices::Get().UpdateAttachedItemsLogic(*this);
}

// The main logic step. The order matters: per-step flags are reset, input and effects are settled,
// the vehicle is updated, and then the methods that judge its new motion run. Work outside the
// active block, such as the lava timer and the impact timeout, goes on in other states too.
void Racer::UpdateLogicAlways()
{
    if (m_pVehicle != nullptr)
        m_pVehicle->CalcTransformsForModels(m_vPositionForModels, m_qRotationForModels);
    StartLogic();
    // Collision results belong to one step, so they go back to their defaults before new ones come
    // in. By default a collision with another racer does affect this one.
    m_bImpactCollisionThisFrame = false;
    m_bCollisionWithRacerAlreadyHandled = false;
    m_bCollisionWithRacerAffectsMe = true;
    m_pLargeImpactRacer = nullptr;
    m_eImpactShuntRequest = kShuntCollSeverity_Unknown;
    UpdateScriptVM();

    RacerRaceServices& race = RacerRaceServices::Get();
    if (RaceSwitches::g_bShowDebugData && !RacerToolServices::Get().IsDebugMenuShown())
        if (const Racer* first = race.GetRacer(0); first != nullptr && GetIsTargetedByRacer(first))
            Debug_DrawSphere3d(m_vPosition.x, m_vPosition.y, m_vPosition.z, 5.0f, 0xFF0000FF);
    UpdateControllerDisconnect();
    UpdateLava();
    UpdateHumanLeftNetGame();

    if (m_eState == kRacer_Active) {
        // Settles who drives the racer before the rest of the step reads its control.
        UpdateNetworkControl();
        UpdateNetwork();
        UpdateWeakStickyTrack();
        UpdateRespotButtons();
        if (m_pVehicle != nullptr && m_pVehicle->m_bOnGround) {
            if ((m_uCheats & 0x1) != 0)
                m_pVehicle->EngageLowRider();
            if ((m_uCheats & 0x4) != 0 && m_pControl != nullptr &&
                m_pControl->m_ControlData.IsButtonPressed(ControlData::BUTTON_FIRE))
                m_pVehicle->EngageHop();
        }
        UpdateGadgets();
        // Comes before the pedals, steering and stunts, so an effect that ends in this step no
        // longer disables stunts in it.
        UpdateAllStatusEffects();
        UpdateHandlingEffect();
        BKTCarEngine* engine = GetVehicleEngine();
        if (engine != nullptr && m_pControl != nullptr)
            engine->m_fCatchupScore = m_pControl->m_ControlData.GetCatchup();
        // Pedals and steering have to be worked out before the vehicle's update, or it would run
        // on the values of the step before.
        UpdatePedals();
        UpdateSteering(true);
        if (m_pVehicle != nullptr) {
            m_pVehicle->Update();
            if (m_fCollisionTimer > 0.0f)
                m_pVehicle->m_pCarEngine->m_bReversing = false;
        }
        // Stopping and stunts read the vehicle's gear, ground contact and speed, so they follow
        // its update.
        UpdateStopping();
        UpdateStuntStatus();
        if (m_pHealthSystem != nullptr)
            RacerProgressServices::Get().UpdateHealthSystem(*m_pHealthSystem);
        // Counts distance on the ground only, and leaves out reversing and large collisions.
        if (m_pVehicle != nullptr && m_pVehicle->m_bOnGround && !IsReversing() && !m_bLargeCollision)
            m_fOdometer += m_fSpeed.GetAbs();
        // Takes in forward movement between 0.01 and 2.5 per step, in the air as well. Near
        // standstill, in reverse or on a longer step nothing is added.
        if (m_fSpeed > 0.01f && m_fSpeed < 2.5f)
            m_fDistanceTravelled += m_fSpeed.v;
        m_pRevengeManager->Update();
        UpdateEffects();
        m_fOrbitopAssistCollisionCoolDownTime =
            std::max(0.0f, m_fOrbitopAssistCollisionCoolDownTime - GameTime::ms_fLogicTime.v);
        UpdateRacerCollisionsTimeout();
    }

    // Outside the active block, so an impact timeout started earlier still runs out after the
    // racer's state changes.
    if (m_fImpactTimeout > 0.0f)
        m_fImpactTimeout -= GameTime::ms_fLogicTime.v;
    RecordRotationalVelocity();
    EndLogic();
}

// Answers the respot and restart buttons. Respots that follow each other closely are counted as
// failures, and enough of them send the racer back to its grid slot in place of the same spot on
// the track.
void Racer::UpdateRespotButtons()
{
    if (m_pControl == nullptr)
        return;
    ControlData& input = m_pControl->m_ControlData;
    if (input.IsButtonHeld(ControlData::BUTTON_RESPOT)) {
        // Switched off in the input itself, so one request gives one respot.
        input.m_aButtonState[ControlData::BUTTON_RESPOT] = ControlData::BUTTON_STATE_OFF;
        // The last respot did not hold when this one follows it closely (or
        // found nowhere to put the racer, which then needs another soon).
        const uint32_t step = GameTime::GetLogicFrameCount();
        // The kNoRespot test keeps the first respot from being measured against a step that never
        // was. The unsigned subtraction stays right if the frame counter wraps.
        const bool again = m_uLastRespotStep != kNoRespot &&
                           step - m_uLastRespotStep < kRespotHoldSeconds * GameTime::ms_uiLogicRate;
        // Counts only an unbroken run: a respot after a long enough gap starts again from 0.
        m_uFailedRespots = again ? m_uFailedRespots + 1 : 0;
        m_uLastRespotStep = step;
        KoVector3 position, direction, up;
        float targetSpeed = 0.0f;
        // ResetToGridSlot does its work inside the condition, so it must stay last. If it finds no
        // slot, the normal respot below is tried and the count is kept.
        if (m_uFailedRespots >= kFailedRespotsToGrid && !Circuit::ms_bIsArena && ResetToGridSlot()) {
            DebugTTYPrint(tty::kGame, "race: racer %u back on its grid slot after %u respots that did not hold\n",
                          m_uRacerID, m_uFailedRespots);
            m_uFailedRespots = 0;
        } else if (Circuit::ms_bIsArena) {
            // An arena respot goes back to where the racer started, facing the same way and at
            // rest.
            const KoMatrix33 start = m_qStartingRotation.GetAsMatrix33();
            DoRespot(m_vStartingPosition, start.GetRowZ(), start.GetRowY(), 0.0f);
        } else if (m_pControl->m_RacingLineTracker.GetRespotPosition(&position, &direction, &up, &targetSpeed)) {
            // The speed is scaled by the frame time because the racer's speeds are distances per
            // step.
            DoRespot(position, direction, up, kRespotSpeed * GameTime::ms_fLastFrameTime);
        } else {
            DebugTTYPrint(tty::kGame, "State_Control_Respot::ChangeSubState(RESPOT_RESPOSITION) - FAILED\n");
        }
    }
    // The reset runs as part of the condition; only its failure is printed.
    if (input.IsButtonHeld(ControlData::BUTTON_RESTART) && !ResetToGridSlot())
        DebugTTYPrint(tty::kGame, "State_Control_Restart::ChangeSubState(RESTART_RESPOSITION) - FAILED\n");
}

// Puts the racer back on its own starting slot. Returns false without moving it when there is no
// navigation data or no marker for the slot.
bool Racer::ResetToGridSlot()
{
    // The markers are looked up by a number one above the racer's grid position, so position 0
    // uses marker 1.
    const Viff::NavData::NavTrackMarker* grid =
        Viff::NavData::Navigation::s_pNavigation != nullptr
            ? Viff::NavData::Navigation::s_pNavigation->FindGridPosition(m_iStartingGridPosition + 1)
            : nullptr;
    if (grid == nullptr)
        return false;
    KoVector3 ground;
    // Prefers the ground found below the marker, and falls back to the marker's own position when
    // there is none.
    const KoVector3 at = FindGroundUnderMarker(*grid, nullptr, ground) ? ground : grid->m_vPos.Get();
    ResetPosition(at, grid->m_vDir.Get(), grid->m_vUp.Get());
    RequestReaction(Hash("Respawn"), nullptr, 0.0f);
    RacerRaceServices::Get().OnBackOnGridSlot(*this);
    return true;
}

void Racer::PostToSelf(MsgID id) { MessageManager::Send(id, nullptr, this, 0, 0); }

// The argument is not needed, because the pause state is asked for again by the method called.
void Racer::HandleNonBlockingPause(bool) { UpdateControllerDisconnect(); }

// Tells a local human racer when the external pause begins and ends. m_bSentDisconnect remembers
// what was last sent, so each change gives one message however often this is called.
void Racer::UpdateControllerDisconnect()
{
    if (!IsControlType_Human() || IsControlType_Remote())
        return;
    const bool paused = VehicleInputHooks::Get().GetErrorScreenExternalPause();
    if (paused == m_bSentDisconnect)
        return;
    m_bSentDisconnect = paused;
    MessageManager::Send(paused ? MSG_CONTROLLER_DISCONNECTED : MSG_CONTROLLER_RECONNECTED, nullptr, this, 0, 1);
}

// Sends the racer to a respot after a stretch of unbroken contact with lava. One step without
// contact sets the timer back to the full delay.
void Racer::UpdateLava()
{
    if (!m_bOnLava) {
        m_fRespotOnLavaTimer = kLavaRespotDelay;
        return;
    }
    // Dropped on every step, so contact has to be reported again before the next one for the
    // countdown to go on.
    m_bOnLava = false;
    m_fRespotOnLavaTimer -= GameTime::ms_fLastFrameTime;
    if (m_fRespotOnLavaTimer < 0.0f) {
        // Once: the timer stays out of reach until the racer leaves the lava.
        m_fRespotOnLavaTimer = KoFloatInVecConstants::g_FLOATMAX.v;
        PostToSelf(MSG_RESPOT);
    }
}

// Hands the racer of a human who left a net game over to the AI. Until the build-up, countdown or
// race is running it does nothing, and tries again on the next step.
void Racer::UpdateHumanLeftNetGame()
{
    if (!m_bHumanLeftNetGame || !IsControlType_Human())
        return;
    RacerRaceServices& race = RacerRaceServices::Get();
    if (!race.IsPreRaceBuildup() && !race.IsCountdown() && !race.IsRacing())
        return;
    race.OnHumanLeftRace();
    MessageManager::Send(MSG_SWITCH_NETWORK_TO_AI_PLAYER_LEFT, nullptr, m_pControl, 0, 0);
    // With the type changed, the human test at the top no longer passes, so the handover happens
    // once.
    m_pControl->m_eControlType = kControlType_Ai;
    m_PlayerIDForDisplay = 8;
    race.InitialiseProgressBar();
}

// Keeps an AI racer's control state in line with who runs it in an online game: local AI where it
// is hosted, network control elsewhere. When the two already agree, nothing is sent.
void Racer::UpdateNetworkControl()
{
    if (m_pControl == nullptr || RacerRaceServices::Get().GetGameType() != kOnlineGameType)
        return;
    const bool networkState = m_pControl->GetCurrentStateID() == STATE_Control_Network;
    if (m_pControl->m_eControlType == kControlType_Ai) {
        const bool hostedHere = IsLocalControl();
        if (hostedHere && networkState)
            MessageManager::Send(MSG_SWITCH_NETWORK_TO_LOCAL_AI_CONTROL, nullptr, m_pControl, 0, 0);
        else if (!hostedHere && !networkState)
            MessageManager::Send(MSG_SWITCH_AI_CONTROL_TO_NETWORK, nullptr, m_pControl, 0, 0);
    }
}

// Weak sticky track holds a racer that is fast enough. It takes hold above the upper speed and
// lets go below the lower one: with limits of 60 and 40 mph, a racer at 50 keeps whichever state
// it had, so it does not flicker around a single limit.
void Racer::UpdateWeakStickyTrack()
{
    // Leaving the track drops both the grip and the fall time, so the next visit starts afresh.
    if ((m_uTriggerFlags & kTriggerWeakStickyTrack) == 0) {
        m_bWeakStickyTrackActive = false;
        m_fFallenOffWeakStickyTime = 0.0f;
        return;
    }
    const float mph = StepMph(m_fSpeed);
    const bool onGround = m_pVehicle != nullptr && m_pVehicle->m_bOnGround;
    if (!m_bWeakStickyTrackActive && mph > m_fWeakStickyTrackSpeedMphMax) {
        m_bWeakStickyTrackActive = true;
        if (onGround)
            m_fFallenOffWeakStickyTime = 0.0f;
    } else if (m_bWeakStickyTrackActive && mph < m_fWeakStickyTrackSpeedMphMin) {
        m_bWeakStickyTrackActive = false;
    }
    // Air time adds up only while the racer is over this track, and any step not airborne sets it
    // back to zero.
    if (IsAirborne()) {
        const float before = m_fFallenOffWeakStickyTime;
        m_fFallenOffWeakStickyTime += GameTime::ms_fLastFrameTime;
        // One respot as the time passes the limit, not one a step after it.
        if (before <= kWeakStickyFallTime && m_fFallenOffWeakStickyTime > kWeakStickyFallTime)
            PostToSelf(MSG_RESPOT);
    } else {
        m_fFallenOffWeakStickyTime = 0.0f;
    }
}

// Applies a timed change of grip to the vehicle and puts the normal values back when the time runs
// out. A timer at or below zero means no effect, and then the vehicle is not touched.
void Racer::UpdateHandlingEffect()
{
    if (m_fHandlingTimer <= 0.0f || m_pVehicle == nullptr)
        return;
    Vehicle& v = *m_pVehicle;
    switch (m_eHandlingEffect) {
    // Puts the normal grip back and returns without counting the timer down.
    case kHandlingEffect_None:
        v.m_fFrictionMul = 1.0f;
        v.m_bForceDrift = false;
        return;
    // No friction and a forced drift; both are written again on each step while the effect lasts.
    case kHandlingEffect_Slippy:
        v.m_fFrictionMul = 0.0f;
        v.m_bForceDrift = true;
        break;
    case kHandlingEffect_Sticky:
        v.m_fFrictionMul = 2.0f;
        break;
    }
    m_fHandlingTimer -= GameTime::ms_fLogicTime;
    // The friction and the forced drift are restored in the same step as the timer expires, since
    // the early return above stops any later step from doing it.
    if (m_fHandlingTimer <= 0.0f) {
        v.m_fFrictionMul = 1.0f;
        v.m_bForceDrift = false;
        m_eHandlingEffect = kHandlingEffect_None;
        m_fHandlingTimer = -1.0f;
    }
}

void Racer::UpdatePedals()
{
    // A collision or a stop cuts both pedals at once, without the smoothing, so afterwards they
    // build up again from zero.
    if (m_fCollisionTimer > 0.0f || m_iStopping != 0) {
        m_fAccelerator = 0.0f;
        m_fBrake = 0.0f;
        return;
    }
    if (m_pControl == nullptr)
        return;
    const ControlData& input = m_pControl->m_ControlData;
    // The retarding factor goes into the stored value that the next step smooths from, so it
    // builds up over the steps: with a factor of 0.5, a fully held pedal settles at 0.2.
    if (m_pVehicle != nullptr)
        m_fAccelerator = SmoothPedal(m_fAccelerator, input.GetAccelerator()) * m_fRetardAcceleration;
    m_fBrake = SmoothPedal(m_fBrake, input.GetBrake());
}

void Racer::UpdateStopping()
{
    if (m_iStopping > 0)
        --m_iStopping; // the stop animation, when drawn, holds it at 1 while it plays
    const RacerSetup* setup = GetRacerSetup();
    // Whether the racer has stopped is judged from its speed only when no stop is being counted
    // down; until then m_bStopped keeps its value.
    if (m_iStopping == 0 && setup != nullptr)
        m_bStopped = setup->CheckIfStopped(m_fSpeed);
    if (m_bStopped)
        m_bLanding = false;
    if (BKTCarEngine* engine = GetVehicleEngine(); engine != nullptr) {
        const bool forwards = m_vLinearVelocity.DotProduct(m_pVehicle->m_mBaseTransform.GetRowZ().AsKoVector3()) > 0.0f;
        // In gear 0 the kart counts as reversing unless it is still rolling forwards. One that is
        // braking to a halt is therefore not reversing until it stops or moves back.
        engine->m_bReversing = engine->m_uCurrentGear == 0 && !(!m_bStopped && forwards);
    }
}

void Racer::UpdateEffects()
{
    if (!m_bRacerEffectsInitialised)
        return;
    RacerRaceServices& race = RacerRaceServices::Get();
    // Outside missions the kMissionPosEffect slot shows that the racer holds the revenge gadget.
    // In a mission this method neither begins nor ends it.
    if (race.GetGameType() != kMissionGameType) {
        if (m_uGadgetTypeHash == kRevengeGadgetHash)
            race.BeginEffectEvent(m_effectEvents[kMissionPosEffect], true);
        else
            race.EndEffectEvent(m_effectEvents[kMissionPosEffect]);
    }
    // Most slots hold no event (the setup has no effects of that name).
    if (!m_bIsTraffic)
        for (uint32_t slot = 1; slot < kNumEffectEvents; ++slot)
            if (RacerEffectEvent* event = m_effectEvents[slot])
                race.UpdateEffectEvent(event);
}

// Works out in which views the racer can be seen, one bit per view, for at most four views. Every
// view starts as seen and loses its bit only when the visibility data rules the racer out.
void Racer::CheckVisibility(uint32_t numViews, const int32_t* viewVolumes)
{
    // Only the views there are: a bit left set for a view that does not
    // exist would keep the racer seen for ever.
    const uint32_t views = std::min(numViews, 4u);
    // Two views give binary 11, and none gives 0.
    m_visibleThisFrame = static_cast<uint8_t>((1u << views) - 1u);
    // A racer in no known volume cannot be ruled out, so it stays seen in all the views.
    if (m_visVolume < 0)
        return;
    for (uint32_t view = 0; view < views; ++view) {
        // A view without a volume, or one whose volume has no data, also keeps its bit.
        const BEU16* seen = viewVolumes[view] >= 0 ? g_VisManager.GetItemVolumeRuns(viewVolumes[view]) : nullptr;
        if (seen != nullptr && !VisManager::IsVisible(static_cast<uint32_t>(m_visVolume), seen))
            m_visibleThisFrame = static_cast<uint8_t>(m_visibleThisFrame & ~(1u << view));
    }
}

// UpdateCollisionLean measures its three seconds without a landing jolt from here.
void Racer::SetRespotTime() { m_uLastRespotTime = GameTime::ms_uiFrameCount; }

void Racer::TriggerAudioFallOutWorld()
{
    if (m_pVehicle != nullptr)
        m_pVehicle->TriggerFallOutWorld();
}

bool Racer::IsOnStickyTrack() const
{
    if (m_bForceStickyTrackOn)
        return true;
    // The forced setting comes first, then the weak track. On weak track the speed-dependent state
    // decides alone, even if the plain sticky trigger is set too.
    if ((m_uTriggerFlags & kTriggerWeakStickyTrack) != 0)
        return m_bWeakStickyTrackActive;
    return (m_uTriggerFlags & kTriggerStickyTrack) != 0;
}

// Gives the waypoint at the far end of the racing line link the racer is on, or null when it has
// no control, no valid location or no link.
Viff::NavData::NavWaypoint* Racer::GetCurrentToWaypoint() const
{
    if (m_pControl == nullptr)
        return nullptr;
    const NavRacingLineLocation* location = m_pControl->m_RacingLineTracker.GetBestValidLocation();
    return location != nullptr && location->m_pLink != nullptr ? location->m_pLink->m_pTo.get() : nullptr;
}

void Racer::SetCameraWobbleMul(uint32_t effect, float multiplier)
{
    RacerRaceServices::Get().SetCameraWobbleMul(*this, effect, multiplier);
}
