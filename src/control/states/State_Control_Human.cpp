/*
 * Turns a local pad into the racer's control record once per step and runs the helpers that go
 * with a human driver. OnUpdate fixes the order: checks on the racer first, then the choice of pad
 * configuration, then axes and fire buttons read through it, and last the base update. OnEnter and
 * OnExit join and leave the pack manager, whose ranking of the humans UpdateCatchup depends on.
 * While a state pushed on top drives, this stands still; OnGosub takes the warning down and
 * OnReturn registers the racer again.
 */
#include "control/states/State_Control_Human.h"

#include <algorithm>

#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/Control.h"
#include "control/ControlPadSlots.h"
#include "engine/debug/KoDebugPrint.h"
#include "control/ControlGameServices.h"
#include "control/ControlHudHooks.h"
#include "control/ControlItemServices.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/Settings.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

float State_Control_Human::ms_fHumanCatchUpDebugTest = 0.0f;
float State_Control_Human::ms_fHumanSlowDownDebugTest = 0.0f;
bool State_Control_Human::ms_bShowCatchup = false;

namespace {

constexpr float kFireThreshold = 0.25f;
// The configuration a pad falls back to when it is not connected.
constexpr uint32_t kDisconnectedConfig = 4;
// The tilt-and-shake layout, whose remote's shakes are stunts.
constexpr uint32_t kMotionConfig = 0;
// The tracker's across-segment window in which the direction is judged.
constexpr float kWrongWayAcrossMin = -1.5f;
constexpr float kWrongWayAcrossMax = 2.5f;
constexpr uint32_t kWrongWaySoundEvent = 0x72B85AD1u;
// Accelerometer inputs, read in hundredths.
constexpr int32_t kInputAccX = 43;
constexpr int32_t kInputAccY = 44;
constexpr int32_t kInputAccZ = 45;
constexpr float kAccelerometerScale = 0.01f;
constexpr float kFlickThreshold = 0.9f;
// Distance ahead within which a jump switches the catch-up off.
constexpr float kCatchupJumpRange = 350.0f;
// The racer's disabled flag of a screen flip.
constexpr uint32_t kDisabledScreenFlip = 0x8;

// A motorbike on its wheels: its flicks and shakes pull wheelies.
bool OnMotorbikeWheels(const Racer& racer)
{
    const RacerSetup* setup = racer.GetRacerSetup();
    return setup != nullptr && setup->m_VehicleOnWheelsParams.eType == kMotorbike && racer.m_pVehicle != nullptr &&
           racer.m_pVehicle->m_eMode == kOnWheels;
}

} // namespace

void State_Control_Human::OnEnter()
{
    State_Control_Base::OnEnter();
    m_bWrongWay = false;
    m_fWrongWayTimeout = 0.0f;
    m_fWheelieStuntTimer = 0.0f;
    m_vTrappedPosition = KoVector3(0.0f, 0.0f, 0.0f);
    // Marks the saved position as not valid, so the zero vector set above is never measured
    // against.
    ResetTrapped();
    m_fHumanCatchup = 0.0f;
    m_fHumanSlowdown = 1.0f;
    if (m_pRacer != nullptr) {
        m_pRacer->m_bWrongWay = false;
        AIRacing_PackManager::AddRacer(m_pRacer);
    }
    const uint32_t catchup = Hash("GameSetup.Catchup");
    m_bCatchup = g_GameSettings.Exists(catchup) && g_GameSettings.Get(catchup).m_data.valu == 1;
}

void State_Control_Human::OnExit()
{
    State_Control_Base::OnExit();
    if (m_bWrongWay)
        ShowWrongWay(false);
    AIRacing_PackManager::RemoveRacer(m_pRacer);
}

// The warning must come down here because UpdateWrongWay, which would clear it, does not run while
// another state is on top. Clearing the timer makes a full second of wrong driving necessary again
// after the return.
void State_Control_Human::OnGosub()
{
    if (m_bWrongWay)
        ShowWrongWay(false);
    m_fWrongWayTimeout = 0.0f;
}

void State_Control_Human::OnReturn() { AIRacing_PackManager::AddRacer(m_pRacer); }

void State_Control_Human::OnMsg(Message* msg)
{
    switch (msg->m_eType) {
    case MSG_SWITCH_AUTOPILOT_ON:
        GosubState(STATE_Control_AIRacing_Autopilot);
        break;
    case MSG_SWITCH_AUTOPILOT_ONRAILS_ON:
        GosubState(STATE_Control_AIRacing_AutopilotOnRails);
        break;
    case MSG_SWITCH_AUTOPILOT_ERRATIC_ON:
        GosubState(STATE_Control_Human_Erratic);
        break;
    case MSG_SWITCH_ORBITOP_ON:
        GosubState(STATE_Control_Human_Orbitop);
        break;
    case MSG_HUMAN_TO_AI:
        GotoState(STATE_Control_AIRacing);
        break;
    case MSG_HUMAN_TO_FADEOUT_AI:
        GotoState(Circuit::ms_bIsArena ? STATE_Control_AIStopped : STATE_Control_AIRacing_Fadeout);
        break;
    case MSG_HIT_SUCCESS:
        AIRacing_PackManager::NotifySuccessfulWeaponHit(m_pRacer);
        break;
    default:
        State_Control_Base::OnMsg(msg);
        break;
    }
}

void State_Control_Human::OnUpdate()
{
    // Comes before anything reads the pad, so the record gets no input from a pad that is gone.
    if (m_pControl != nullptr && m_pControl->m_bDisconnectedController) {
        GosubState(STATE_Control_AIRacing_DisconnectedController);
        return;
    }
    if (m_pRacer == nullptr || m_pControlData == nullptr)
        return;
    MonitorRacingLine();
    UpdateTrappedCheck();
    if (!Circuit::ms_bIsArena)
        UpdateWrongWay();
    UpdateStunts();
    UpdateCatchup();
    // Must come before the axes and fire buttons, whose slots are looked up in the chosen
    // configuration. UpdateStunts has already run and so used the configuration of the step
    // before.
    SelectConfiguration();
    ReadAxes();
    ReadFireButtons();
    char text[128];
    if (m_pRacer->GetHistoryText(text, sizeof text))
        m_pRacer->m_History.AddFrameMessage(text);
    // Has to follow ReadAxes, which writes the steering afresh: 0.7 to one side becomes 0.7 to the
    // other.
    if ((m_pRacer->m_uDisabledFlags & kDisabledScreenFlip) != 0)
        m_pControlData->SetLeftRight(-m_pControlData->GetLeftRightFloat());
    State_Control_Base::OnUpdate();
}

// Judges the direction by the sign of the dot product of track and travel direction: below zero
// means more than 90 degrees off. The time spent so adds up, and one step with a product of zero
// or more clears it and takes the warning down.
void State_Control_Human::UpdateWrongWay()
{
    KoVector3 trackDir;
    if (m_pRacingLineTracker == nullptr || !m_pRacingLineTracker->GetTrackDir(&trackDir))
        return;
    const float across = m_pRacingLineTracker->m_locationCurrent.m_fAcrossSeg;
    // Outside this window nothing is judged: the timer and a warning already shown stay as they
    // are.
    if (across < kWrongWayAcrossMin || across > kWrongWayAcrossMax)
        return;
    const KoVector3& travel = m_pRacer->m_vTravelDirection;
    const float d = trackDir.x * travel.x + trackDir.y * travel.y + trackDir.z * travel.z;
    bool wanted = false;
    if (d < 0.0f) {
        m_fWrongWayTimeout += GameTime::ms_fLastFrameTime;
        wanted = m_fWrongWayTimeout > kWrongWayDelay;
    } else {
        m_fWrongWayTimeout = 0.0f;
    }
    if (wanted != m_bWrongWay)
        ShowWrongWay(wanted);
}

void State_Control_Human::ShowWrongWay(bool show)
{
    m_bWrongWay = show;
    if (m_pRacer == nullptr)
        return;
    m_pRacer->m_bWrongWay = show;
    if (!show) {
        ControlHudHooks::Get().HideWrongWayMessage(m_pRacer);
        return;
    }
    ControlHudHooks::Get().DisplayWrongWayMessage(m_pRacer);
    CommentaryManager::TriggerWrongWay(m_pRacer->m_uRacerID);
    if (XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(kWrongWaySoundEvent))
        noise->Start();
}

void State_Control_Human::SelectConfiguration()
{
    const uint32_t pad = m_pControlData->m_uiPadNum;
    if (pad >= ControlData::kNoPad)
        return;
    uint32_t config = ControlGameServices::Get().GetControllerConfig(pad);
    // Only configurations 0 to 4 give way to the fallback: with an unconnected pad 2 becomes 4,
    // while 5 is kept.
    if (config <= kDisconnectedConfig && !VehicleInputHooks::Get().IsConnected(static_cast<int32_t>(pad)))
        config = kDisconnectedConfig;
    m_pControlData->m_uiConfigID = config;
}

// Adds the analogue axis and the two digital slots. Unused slots read 0, so one formula serves
// layouts with a stick, with buttons or with both.
float State_Control_Human::UpDownValue() const
{
    return SlotValue(kSlotUpDown) + SlotValue(kSlotUp) - SlotValue(kSlotDown);
}

void State_Control_Human::ReadAxes()
{
    m_pControlData->SetLeftRight(SlotValue(kSlotSteering) - SlotValue(kSlotSteerLeft) + SlotValue(kSlotSteerRight));
    m_pControlData->SetUpDown(UpDownValue());
    m_pControlData->SetAccelerator(std::max(SlotValue(kSlotAccel1), SlotValue(kSlotAccel2)));
    m_pControlData->SetBrake(std::max(SlotValue(kSlotBrake1), SlotValue(kSlotBrake2)));
}

void State_Control_Human::ReadFireButtons()
{
    // A press while firing is not allowed leaves the button as it was.
    const bool allowed = ControlItemServices::Get().CanFireAtThisTime(*m_pRacer);
    const auto fire = [&](ControlData::Button button, bool wanted) {
        if (!wanted)
            m_pControlData->ReleaseButton(button);
        else if (allowed)
            m_pControlData->PressButton(button);
    };
    fire(ControlData::BUTTON_FIRE,
         SlotValue(kSlotFire1) > kFireThreshold || SlotValue(kSlotFire2) > kFireThreshold);
    // An unused slot would read 0 and release the backwards button on each step; skipping it
    // leaves the button alone.
    if (m_pControlData->GetConfig()[kSlotFireBackwards] != 0)
        fire(ControlData::BUTTON_FIRE_BACKWARDS, SlotValue(kSlotFireBackwards) > kFireThreshold);
}

// Works in two ways. In the air, or on a motorbike with the motion layout, a shake or a brake
// press picks a stunt at once; a motorbike on the ground with another layout needs an up-then-down
// flick of the axis.
void State_Control_Human::UpdateStunts()
{
    if (m_pRacer == nullptr || m_pControlData == nullptr)
        return;
    const bool motion = m_pControlData->m_uiConfigID == kMotionConfig;
    const int32_t pad = static_cast<int32_t>(m_pControlData->m_uiPadNum);
    const VehicleInputHooks& input = VehicleInputHooks::Get();
    // Sampled on the ground too, so the history already holds samples when the racer takes off.
    if (motion && m_pControlData->m_uiPadNum < ControlData::kNoPad)
        m_StuntHistory.Add(input.GetValue(pad, kInputAccX) * kAccelerometerScale,
                           input.GetValue(pad, kInputAccY) * kAccelerometerScale,
                           input.GetValue(pad, kInputAccZ) * kAccelerometerScale);
    const bool bike = OnMotorbikeWheels(*m_pRacer);
    const bool airborne = m_pRacer->IsAirborne();
    if (airborne || (motion && bike)) {
        uint32_t stunt = 0;
        if (motion) {
            stunt = m_StuntHistory.GetMotionCurrentStuntType();
        } else if (m_pControlData->m_uiPadNum < ControlData::kNoPad) {
            const int32_t* config = m_pControlData->GetConfig();
            const bool pressed = (config[kSlotBrake1] != 0 && input.IsPressed(pad, config[kSlotBrake1])) ||
                                 (config[kSlotBrake2] != 0 && input.IsPressed(pad, config[kSlotBrake2]));
            if (pressed)
                stunt = 1 + RandGame.getRandMT_uint32_t() % 3;
        }
        // Stunt numbers start at 1 here because 0 means none, while the racer's field starts at 0:
        // a random remainder of 2 gives stunt 3 and is stored as 2.
        if (stunt != 0) {
            m_pRacer->m_uWantedStunt = stunt - 1;
            m_pControlData->PressButton(ControlData::BUTTON_STUNT);
        } else {
            m_pControlData->ReleaseButton(ControlData::BUTTON_STUNT);
        }
        return;
    }
    if (!bike)
        return;
    // A flick: the up/down axis pushed up, then down within the window.
    const float upDown = UpDownValue();
    const float step = GameTime::ms_fLogicTime.v;
    // Zero means no flick is armed. An up push past 0.9 starts the timer with one step, which
    // makes it nonzero; a push below -0.9 before the window runs out presses the button and
    // disarms. The next step finds zero and releases the button, so the press lasts one step.
    if (m_fWheelieStuntTimer == 0.0f) {
        m_pControlData->ReleaseButton(ControlData::BUTTON_STUNT);
        if (upDown > kFlickThreshold)
            m_fWheelieStuntTimer += step;
    } else if (upDown < -kFlickThreshold) {
        m_pControlData->PressButton(ControlData::BUTTON_STUNT);
        m_fWheelieStuntTimer = 0.0f;
    } else {
        m_pControlData->ReleaseButton(ControlData::BUTTON_STUNT);
        m_fWheelieStuntTimer += step;
        if (m_fWheelieStuntTimer > kFlickWindow)
            m_fWheelieStuntTimer = 0.0f;
    }
}

void State_Control_Human::UpdateCatchup()
{
    if (ms_bShowCatchup && m_pRacer != nullptr)
        KoDebugPrint(1, 44 + static_cast<int>(m_pRacer->m_uRacerID % 8), "(Racer %u) Catchup %s: %.3f slowdown %.3f",
                     m_pRacer->m_uRacerID, m_bCatchup && !Circuit::ms_bIsArena ? "on" : "off",
                     static_cast<double>(m_fHumanCatchup), static_cast<double>(m_fHumanSlowdown));
    if (Circuit::ms_bIsArena || !m_bCatchup || m_pRacer == nullptr || m_pControlData == nullptr)
        return;
    // Neutral values go in first, so the returns below that set nothing leave no slowdown or help
    // over from an earlier step.
    m_pRacer->m_fRetardAcceleration = 1.0f;
    m_pControlData->SetCatchup(0.0f);
    m_fHumanCatchup = 0.0f;
    m_fHumanSlowdown = 1.0f;
    if (ms_fHumanSlowDownDebugTest > 0.0f) {
        m_pRacer->m_fRetardAcceleration = ms_fHumanSlowDownDebugTest;
        m_fHumanSlowdown = ms_fHumanSlowDownDebugTest;
        return;
    }
    if (ms_fHumanCatchUpDebugTest > 0.0f) {
        m_pControlData->SetCatchup(ms_fHumanCatchUpDebugTest);
        m_fHumanCatchup = ms_fHumanCatchUpDebugTest;
        return;
    }
    const int humans = AIRacing_PackManager::GetHumanRacerCount();
    if (humans < 2 || AIRacing_PackManager::ms_iRacers < 2)
        return;
    if (m_pRacingLineTracker != nullptr && m_pRacingLineTracker->IsJumpWithinRange(kCatchupJumpRange))
        return;
    const AIProfile_Behaviour* b = m_pControl->m_pBehaviour;
    if (b == nullptr)
        return;
    const int place = AIRacing_PackManager::GetHumanRacersPositionAmoungHumans(m_pRacer);
    const float own = m_pRacer->GetRaceDist();
    if (place == 1) {
        Racer* second = AIRacing_PackManager::GetHumanRacerByPosition(2);
        // Second minus first, so the gap is normally negative and the ramp needs RangeMax below
        // RangeMin. With RangeMin -50, RangeMax -150 and a minimum of 0.8, a gap of -100 gives t =
        // 0.5 and a slowdown of 0.5 * 0.8 + 0.5 = 0.9.
        const float gap = second != nullptr ? second->GetRaceDist() - own : 0.0f;
        float slowdown = 1.0f;
        if (gap < b->m_fHumanSlowDownRangeMax) {
            slowdown = b->m_fHumanSlowDownMin;
        } else if (gap < b->m_fHumanSlowDownRangeMin) {
            const float t = (gap - b->m_fHumanSlowDownRangeMin) / (b->m_fHumanSlowDownRangeMax - b->m_fHumanSlowDownRangeMin);
            slowdown = t * b->m_fHumanSlowDownMin + (1.0f - t);
        }
        m_pRacer->m_fRetardAcceleration = slowdown;
        m_fHumanSlowdown = slowdown;
    } else if (place == humans) {
        // Measured against the human directly ahead, not the leader; those between first and last
        // get neither effect. With a range of 50 to 150 and a maximum of 0.4, a gap of 100 gives
        // 0.4 * 50 / 100 = 0.2.
        Racer* ahead = AIRacing_PackManager::GetHumanRacerByPosition(place - 1);
        const float gap = ahead != nullptr ? ahead->GetRaceDist() - own : 0.0f;
        float catchup = 0.0f;
        if (gap > b->m_fHumanCatchupRangeMax)
            catchup = b->m_fHumanCatchupMax;
        else if (gap > b->m_fHumanCatchupRangeMin)
            catchup = b->m_fHumanCatchupMax * (gap - b->m_fHumanCatchupRangeMin) /
                      (b->m_fHumanCatchupRangeMax - b->m_fHumanCatchupRangeMin);
        m_pControlData->SetCatchup(catchup);
        m_fHumanCatchup = catchup;
    }
}

void State_Control_Human::ResetTrapped()
{
    m_bTrappedPositionValid = false;
    m_fTrappedTimer_Controls = 0.0f;
    m_fTrappedTimer_WheelsOffGround = 0.0f;
}

// Counts a racer as stuck when it stays slow and near one saved spot until one of two timers runs
// out: one for held accelerator or brake, one for wheels off the ground. Enough speed or distance
// starts everything over.
void State_Control_Human::UpdateTrappedCheck()
{
    if (m_pRacer == nullptr)
        return;
    if (m_pRacer->m_CurrentControlsState != RacerBody::kControls_Race) {
        m_fTrappedTimer_Controls = 0.0f;
        m_fTrappedTimer_WheelsOffGround = 0.0f;
        return;
    }
    if (m_pRacer->m_fSpeedMPH.v >= kTrappedSpeedMph) {
        ResetTrapped();
        return;
    }
    // The spot is taken on the first slow step and then held, so a car creeping along at 4 mph
    // leaves the radius in the end and is not stuck.
    if (!m_bTrappedPositionValid) {
        m_vTrappedPosition = m_pRacer->m_vPosition;
        m_bTrappedPositionValid = true;
    }
    const KoVector3 moved = m_pRacer->m_vPosition - m_vTrappedPosition;
    if (moved.x * moved.x + moved.y * moved.y + moved.z * moved.z > kTrappedRadius * kTrappedRadius) {
        ResetTrapped();
        return;
    }
    const float step = GameTime::ms_fLastFrameTime;
    // This timer is not cleared when the controls are let go: 2 s held, a pause and another 1.6 s
    // make 3.6 s, past the limit of 3.5. The other one restarts on each ground contact.
    if (m_pRacer->m_fAccelerator.v > 0.5f || m_pRacer->m_fBrake.v > 0.5f)
        m_fTrappedTimer_Controls += step;
    if (m_pRacer->IsOnGround())
        m_fTrappedTimer_WheelsOffGround = 0.0f;
    else
        m_fTrappedTimer_WheelsOffGround += step;
    // Cleared before the respot is pushed, so old times do not set it off again right after the
    // return.
    if (m_fTrappedTimer_Controls > kTrappedTime || m_fTrappedTimer_WheelsOffGround > kTrappedTime) {
        ResetTrapped();
        GosubState(STATE_Control_Respot);
    }
}
