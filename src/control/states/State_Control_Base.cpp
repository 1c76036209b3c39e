/*
 * Gives the controller states their common ground. OnEnter looks up the owner's racer, control
 * data and racing line tracker, which the other methods then use, so a derived state has to run it
 * first. OnMsg turns messages into changes of state, and OnUpdate turns the local pad into buttons
 * and asks for a respot when the racer has left the track's bounds. MonitorRacingLine,
 * UpdateTrappedCheck and SetAccelGeneral are not part of OnUpdate; a state that wants them calls
 * them itself.
 */
#include "control/states/State_Control_Base.h"

#include <algorithm>
#include <cstdint>

#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "control/ControlPadSlots.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/StateMachine.h"
#include "racer/Racer.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// How far along the track a re-picked line may start from the racer.
constexpr float kRepickWindow = 250.0f;

// 0.1 to 0.2 seconds, drawn from the gameplay generator.
float ShortRandomWhile() { return 0.1f + 0.1f * RandGame.getRandMT_float(); }

// One axis's pair of digital buttons: `negative` past -press, `positive`
// past press, each let go only back inside the release threshold, and able
// to switch straight to the other.
void UpdateDirectionPair(ControlData& data, float value, ControlData::Button negative, ControlData::Button positive)
{
    constexpr float kPress = State_Control_Base::kDirectionPress;
    constexpr float kRelease = State_Control_Base::kDirectionRelease;
    // A held button is judged against the release threshold and a free one against the press
    // threshold, so a stick resting near one limit does not make it flicker.
    if (data.IsButtonHeld(negative)) {
        if (value > -kRelease) {
            data.ReleaseButton(negative);
            // Without this second test a stick thrown from one side to the other would need a
            // further step before the opposite button went down.
            if (value > kPress)
                data.PressButton(positive);
        } else {
            data.PressButton(negative);
        }
    } else if (data.IsButtonHeld(positive)) {
        if (value < kRelease) {
            data.ReleaseButton(positive);
            if (value < -kPress)
                data.PressButton(negative);
        } else {
            data.PressButton(positive);
        }
    } else if (value < -kPress) {
        data.PressButton(negative);
    } else if (value > kPress) {
        data.PressButton(positive);
    }
}

} // namespace

void State_Control_Base::OnEnter()
{
    // The cast is unchecked: the owner object must be a Control. Without an owner all four
    // pointers become null, which later methods test for.
    m_pControl = static_cast<Control*>(GetOwnerObject());
    m_pRacer = m_pControl != nullptr ? m_pControl->m_pRacer : nullptr;
    m_pControlData = m_pControl != nullptr ? &m_pControl->m_ControlData : nullptr;
    m_pRacingLineTracker = m_pControl != nullptr ? &m_pControl->m_RacingLineTracker : nullptr;
    m_fTrappedTimer = 0.0f;
}

void State_Control_Base::OnMsg(Message* msg)
{
    switch (msg->m_eType) {
    case MSG_SWITCH_AI_CONTROL_TO_NETWORK:
        if (m_pOwnerSM->FindState(STATE_Control_Network) != nullptr)
            FlushToState(STATE_Control_Network);
        else
            GosubState(STATE_Control_Network);
        break;
    case MSG_RACE_COMPLETED:
    case MSG_RACE_TIMEUP:
        // An arena has no line to drive over: the AI just stops.
        if (Circuit::ms_bIsArena)
            GotoState(STATE_Control_AIStopped);
        else
            GosubState(STATE_Control_AIRacing_Finish);
        break;
    case MSG_RACE_ELIMINATED:
        GosubState(STATE_Control_Mission_Eliminated);
        break;
    case MSG_RACE_PODIUM:
        GosubState(STATE_Control_Podium);
        break;
    case MSG_RACER_PARKED:
        GosubState(STATE_Control_Parked);
        break;
    case MSG_DEBUG_FORCE_STOP:
        GotoState(STATE_Control_AIStopped);
        break;
    case MSG_RESPOT: {
        // The restart and the character intro place the racers themselves.
        const StateID race = ControlGameServices::Get().GetCurrentRaceState();
        if (race == STATE_RestartRace || race == STATE_CharacterIntro)
            break;
        // This state's timers first: the request may already replace it.
        m_fRacingLineTimeout = 0.0f;
        m_fRacingLineOffTimer = 0.0f;
        // The sender word tells the respot what caused it (1: a special move).
        const intptr_t cause = reinterpret_cast<intptr_t>(msg->m_pFrom);
        // The cause can be stored only once the state exists; when GosubState returns null it is
        // dropped.
        if (StateBase* respot = GosubState(STATE_Control_Respot))
            static_cast<State_Control_Base*>(respot)->m_iGenericData = cause;
        break;
    }
    case MSG_RESTART:
        GosubState(STATE_Control_Restart);
        break;
    case MSG_RESTART_PRESS_BUTTON:
    case MSG_RESTART_RELEASE_BUTTON:
        if (m_pControlData != nullptr)
            SetButton(ControlData::BUTTON_RESTART, msg->m_eType == MSG_RESTART_PRESS_BUTTON);
        break;
    case MSG_CONTROLLER_DISCONNECTED:
    case MSG_CONTROLLER_RECONNECTED:
        if (m_pControl != nullptr)
            m_pControl->m_bDisconnectedController = msg->m_eType == MSG_CONTROLLER_DISCONNECTED;
        break;
    case MSG_MISSIONOVER_INVISIBLE:
        GosubState(STATE_Control_MissionOver_Invisible);
        break;
    default:
        break;
    }
}

void State_Control_Base::OnUpdate()
{
    if (ReadsLocalPad()) {
        // Set on every update in both directions, so letting go of the input also releases the
        // button. Any one of the three slots is enough to look back.
        SetButton(ControlData::BUTTON_LOOK_BACK,
                  SlotValue(kSlotLookBack) != 0.0f || SlotValue(kSlotLookBack2) != 0.0f ||
                      SlotValue(kSlotLookBack3) != 0.0f);
        SetButton(ControlData::BUTTON_CAMERA_VIEW, SlotValue(kSlotCameraView) != 0.0f);
        SetButton(ControlData::BUTTON_CAMERA_PREV, SlotValue(kSlotCameraPrev) != 0.0f);
        SetButton(ControlData::BUTTON_CAMERA_NEXT, SlotValue(kSlotCameraNext) != 0.0f);
    }
    UpdateSteeringControls();
    CheckFallOut();
}

void State_Control_Base::UpdateSteeringControls()
{
    // ReadsLocalPad comes first because it also proves that m_pRacer and m_pControlData are not
    // null.
    if (!ReadsLocalPad() || !m_pRacer->IsControlType_Human())
        return;
    UpdateDirectionPair(*m_pControlData, SlotValue(kSlotSteering), ControlData::BUTTON_LEFT, ControlData::BUTTON_RIGHT);
    UpdateDirectionPair(*m_pControlData, SlotValue(kSlotUpDown), ControlData::BUTTON_DOWN, ControlData::BUTTON_UP);
}

void State_Control_Base::CheckFallOut()
{
    if (m_pRacer == nullptr)
        return;
    using Viff::NavData::Navigation;
    const KoVector3& p = m_pRacer->m_vPosition;
    bool fallen;
    if (const Navigation* nav = Navigation::s_pNavigation) {
        // The track's bounds widened by kFallOutMargin on all six sides; a racer exactly on the
        // widened edge still counts as inside.
        fallen = p.y > nav->m_fHighestPoint + kFallOutMargin || p.y < nav->m_fLowestPoint - kFallOutMargin ||
                 p.x > nav->m_fTrackTopRightX + kFallOutMargin || p.x < nav->m_fTrackBottomLeftX - kFallOutMargin ||
                 p.z > nav->m_fTrackTopRightZ + kFallOutMargin || p.z < nav->m_fTrackBottomLeftZ - kFallOutMargin;
    } else {
        // Without navigation data there are no bounds to test, so height alone decides.
        fallen = p.y < kFallOutMapLevel;
    }
    if (!fallen)
        return;
    // Asked again every step until the respot is under way; the respot state
    // ignores the repeats.
    ControlGameServices& services = ControlGameServices::Get();
    if (services.GetGameType() == ControlGameServices::kGameTypeMission)
        services.PostMissionMessage(ControlGameServices::kMissionMessage_RespotOutOfLevel, m_pRacer, nullptr, 0.0f);
    MessageManager::Send(MSG_RESPOT, nullptr, m_pRacer, 0, 1);
}

void State_Control_Base::MonitorRacingLine()
{
    if (m_pRacer == nullptr || m_pRacingLineTracker == nullptr)
        return;
    const float step = GameTime::ms_fLastFrameTime;
    m_fRacingLineTimeout = std::max(0.0f, m_fRacingLineTimeout - step);
    const float across = m_pRacingLineTracker->m_locationCurrent.m_fAcrossSeg;
    // Values from 0 to 1 count as on the segment. The timer runs down only outside them and is set
    // anew on each step inside, so a brief slip over the edge changes no line.
    if (across < 0.0f || across > 1.0f)
        m_fRacingLineOffTimer = std::max(0.0f, m_fRacingLineOffTimer - step);
    else
        m_fRacingLineOffTimer = ShortRandomWhile();
    // A fixed line is kept whatever the timers say; otherwise both must have run out.
    if (m_pRacingLineTracker->m_pFixedRacingLine != nullptr || m_fRacingLineTimeout > 0.0f ||
        m_fRacingLineOffTimer > 0.0f)
        return;
    // Read before RemoveFromRacingLine, so the pick gets the distance held while still on the old
    // line.
    const float trackDist = m_pRacingLineTracker->GetTrackDist();
    m_pRacingLineTracker->RemoveFromRacingLine();
    m_pRacingLineTracker->PickRandomSafeRacingLine(m_pRacer->m_vPosition, kAnyRacingLine, trackDist,
                                                   Circuit::ms_bIsArena ? 0.0f : kRepickWindow, nullptr);
    // Spaces out the picks while the racer stays off: a draw of 0.5 gives 0.15 s, or eight steps
    // of 0.02 s.
    m_fRacingLineTimeout = ShortRandomWhile();
}

void State_Control_Base::UpdateTrappedCheck()
{
    const AIProfile_Handling* handling = m_pControl != nullptr ? m_pControl->m_pHandling : nullptr;
    if (m_pRacer == nullptr || handling == nullptr)
        return;
    const float speed = GetRacerSpeedMps();
    // With limits of 2 and 5, a speed of 1 adds to the timer, 3 leaves it as it is and 6 clears
    // it.
    if (speed > handling->m_fTrappedSpeedMpsMin) {
        // Between the two thresholds the timer holds.
        if (speed > handling->m_fTrappedSpeedMpsMax)
            m_fTrappedTimer = 0.0f;
        return;
    }
    m_fTrappedTimer += GameTime::ms_fLastFrameTime;
    if (m_fTrappedTimer > handling->m_fTrappedTimeout) {
        // Cleared before the change of state, so the count starts from zero if this state resumes.
        m_fTrappedTimer = 0.0f;
        GosubState(STATE_Control_TrappedRecovery);
    }
}

void State_Control_Base::SetAccelGeneral(float* accel, float distance, float targetSpeed) const
{
    // At or past the target there is no distance left to brake in, so a hard value is written
    // outright, without the comparison below.
    if (distance <= 0.0f) {
        *accel = -100.0f;
        return;
    }
    const float v = GetRacerSpeedMps();
    // From 30 to 10 over 100 m, dv is -20 and the mean speed 30 - 10 = 20, so a becomes -20 * 20 /
    // 100 = -4.
    const float dv = targetSpeed - v;
    float a;
    if (distance < 1.0f) {
        // Within a metre the target must be met this step; a step that took
        // no time demands nothing.
        const float step = GameTime::ms_fLastFrameTime;
        if (!(step > 0.0f))
            return;
        a = dv / step;
    } else {
        // (targetSpeed^2 - v^2) / (2 distance), the constant deceleration.
        a = dv * (v + dv * 0.5f) / distance;
    }
    // Only a lower value replaces the one passed in, so a stricter demand from an earlier call
    // stands.
    if (a < *accel)
        *accel = a;
}

float State_Control_Base::GetRacerSpeedMps() const
{
    // m_fSpeed is a distance per logic step, so 0.5 with a step of 0.02 s gives 25 m/s. Without a
    // racer or with a zero step the result is 0.
    const float step = GameTime::ms_fLogicTime.v;
    return m_pRacer != nullptr && step > 0.0f ? m_pRacer->m_fSpeed.v / step : 0.0f;
}

bool State_Control_Base::ReadsLocalPad() const
{
    if (m_pRacer == nullptr || m_pControlData == nullptr)
        return false;
    // The pad first: most racers have none, and whether one is remote is the
    // network layer's longer question.
    const uint32_t pad = m_pControlData->m_uiPadNum;
    return pad < ControlData::kNoPad && VehicleInputHooks::Get().IsConnected(static_cast<int32_t>(pad)) &&
           !m_pRacer->IsControlType_Remote();
}

float State_Control_Base::SlotValue(uint32_t slot) const
{
    // Callers go through ReadsLocalPad first, as m_pControlData is not tested here. An input of 0
    // means the slot is unbound and reads as 0.
    const int32_t input = m_pControlData->GetConfig()[slot];
    return input != 0 && m_pControlData->m_uiPadNum < ControlData::kNoPad ? VehicleInputHooks::Get().GetValue(static_cast<int32_t>(m_pControlData->m_uiPadNum), input)
                      : 0.0f;
}

void State_Control_Base::SetButton(ControlData::Button button, bool on) const
{
    // Needs m_pControlData, which OnMsg tests itself and OnUpdate tests through ReadsLocalPad.
    if (on)
        m_pControlData->PressButton(button);
    else
        m_pControlData->ReleaseButton(button);
}
