/*
 * Holds racers on the grid through the countdown and hands them to a driving state at "go".
 * OnGridMsg sees each message first and sets m_fCountdown, which the updates run down by the frame
 * time in between. The human state copies the pad slots into the record; the AI state works the
 * accelerator alone, in random bursts or for a planned boost start. Boost starts are limited by a
 * static count that the AI racers share and claim from when "3" arrives.
 */
#include "control/states/State_Control_StartingGrid.h"

#include <algorithm>
#include <cfloat>

#include "control/ai/AIRacing_PackManager.h"
#include "control/Control.h"
#include "control/ControlPadSlots.h"
#include "control/ai/State_Control_AIRacing.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/Settings.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"

int State_Control_StartingGridAI::ms_iBoostStarters = 0;

namespace {

bool AutomaticRun()
{
    return g_GameSettings.Get("cmdline_autotest").m_data.valu != 0 ||
           g_GameSettings.Get("cmdline_auto_sh_gen").m_data.valu != 0;
}

// A value in [low, high] from the gameplay generator.
float RandomBetween(float low, float high) { return low + (high - low) * RandGame.getRandMT_float(); }

} // namespace

void State_Control_StartingGrid::OnEnter()
{
    State_Control_Base::OnEnter();
    // Taking frame times off FLT_MAX leaves it huge, so no boost threshold is reached before the
    // first countdown message.
    m_fCountdown = FLT_MAX;
    if (m_pRacer != nullptr) {
        m_pRacer->SetRespotTime();
        m_pRacer->SetRacerCollisionsTimeout(0.0f);
    }
}

bool State_Control_StartingGrid::OnGridMsg(Message* msg)
{
    if (IsOneOf(msg->m_eType, {MSG_RACE_COMPLETED, MSG_RACE_TIMEUP, MSG_RESPOT}))
        return true;
    switch (msg->m_eType) {
    case MSG_RACE_COUNTDOWN_3:
    case MSG_RACE_COUNTDOWN_2:
    case MSG_RACE_COUNTDOWN_1:
        // Needs the countdown messages numbered consecutively up to MSG_RACE_COUNTDOWN_GO:
        // MSG_RACE_COUNTDOWN_2 then lies two below it and gives 2.0 s. Each message also corrects
        // any drift in the frame-time count.
        m_fCountdown = static_cast<float>(MSG_RACE_COUNTDOWN_GO - msg->m_eType);
        // The base gets the message here, since the true result makes the caller stop.
        State_Control_Base::OnMsg(msg);
        return true;
    default:
        return false;
    }
}

void State_Control_StartingGridHuman::OnMsg(Message* msg)
{
    if (OnGridMsg(msg))
        return;
    switch (msg->m_eType) {
    case MSG_RACE_COUNTDOWN_GO:
        GotoState(STATE_Control_Human);
        break;
    case MSG_HUMAN_TO_AI:
        GotoState(STATE_Control_StartingGridAI);
        break;
    default:
        State_Control_Base::OnMsg(msg);
        break;
    }
}

void State_Control_StartingGridHuman::OnUpdate()
{
    if (AutomaticRun()) {
        GotoState(STATE_Control_StartingGridAI);
        return;
    }
    State_Control_Base::OnUpdate();
    m_fCountdown -= GameTime::ms_fLastFrameTime;
    if (m_pControlData == nullptr)
        return;
    m_pControlData->SetLeftRight(SlotValue(kSlotSteering) - SlotValue(kSlotSteerLeft) + SlotValue(kSlotSteerRight));
    m_pControlData->SetUpDown(SlotValue(kSlotUpDown));
    m_pControlData->SetAccelerator(std::max(SlotValue(kSlotAccel1), SlotValue(kSlotAccel2)));
    m_pControlData->SetBrake(std::max(SlotValue(kSlotBrake1), SlotValue(kSlotBrake2)));
}

void State_Control_StartingGridAI::OnEnter()
{
    State_Control_StartingGrid::OnEnter();
    AIRacing_PackManager::AddRacer(m_pRacer);
    // Zeroed by each AI racer that joins. Places are claimed only at "3", so racers entering
    // before it do not wipe out a claim.
    ms_iBoostStarters = 0;
    m_bIsBoostStarting = false;
    m_fBoostStartThreshold = 0.0f;
    m_bRevving = false;
    m_fRevMin = 0.5f;
    m_fRevMax = 1.0f;
    m_fPauseMin = 0.25f;
    m_fPauseMax = 0.75f;
    // m_bRevving is false, so this first timeout, at most 0.25 s, ends in a burst; the random wait
    // keeps the racers from revving in step.
    m_fRevTimeout = 0.25f * RandGame.getRandMT_float();
}

void State_Control_StartingGridAI::OnExit()
{
    State_Control_Base::OnExit();
    AIRacing_PackManager::RemoveRacer(m_pRacer);
}

void State_Control_StartingGridAI::OnMsg(Message* msg)
{
    // Comes before OnGridMsg, which reports "3" as handled and so ends this method.
    if (msg->m_eType == MSG_RACE_COUNTDOWN_3)
        DecideBoostStart();
    if (OnGridMsg(msg))
        return;
    switch (msg->m_eType) {
    case MSG_RACE_COUNTDOWN_GO: {
        // The cast below is valid for STATE_Control_AIRacing only; a racer with another start
        // state goes there without the overrides.
        const StateID racing = m_pRacer != nullptr ? m_pRacer->m_idStartRacingState : STATE_Control_AIRacing;
        StateBase* next = GotoState(racing);
        if (next != nullptr && racing == STATE_Control_AIRacing)
            static_cast<State_Control_AIRacing*>(next)->SetStartingControlOverrides();
        break;
    }
    case MSG_AI_TO_HUMAN:
        GotoState(STATE_Control_StartingGridHuman);
        break;
    default:
        State_Control_Base::OnMsg(msg);
        break;
    }
}

void State_Control_StartingGridAI::DecideBoostStart()
{
    const AIProfile_Behaviour* behaviour = m_pControl != nullptr ? m_pControl->m_pBehaviour : nullptr;
    // The draw comes last, so a racer without permission, or with the quota full, takes no number
    // from the gameplay generator. With a chance of 0.3 a draw of 0.2 gives a boost start and 0.5
    // does not.
    if (behaviour == nullptr || !behaviour->m_bCanBoostStart ||
        ms_iBoostStarters >= behaviour->m_iAIMaxBoostStartRacers ||
        RandGame.getRandMT_float() > behaviour->m_fAIBoostStartChance)
        return;
    ++ms_iBoostStarters;
    m_bIsBoostStarting = true;
    // The middle of the super-start window, in seconds before "go".
    const RacerSetup* setup = m_pRacer != nullptr ? m_pRacer->GetRacerSetup() : nullptr;
    // Charge and stall times of, say, 1.5 and 0.5 s give a threshold of 1.0, so full throttle
    // begins one second before "go". Without a setup the threshold stays 0.
    if (setup != nullptr) {
        const EngineParams& engine = setup->m_EngineParams;
        m_fBoostStartThreshold =
            0.5f * (engine.fMiniBoost_SuperStartChargeTime.v + engine.fMiniBoost_SuperStartStallTime.v);
    }
}

void State_Control_StartingGridAI::OnUpdate()
{
    State_Control_Base::OnUpdate();
    m_fCountdown -= GameTime::ms_fLastFrameTime;
    if (m_pControlData == nullptr)
        return;
    float accelerator = 0.0f;
    if (m_bIsBoostStarting) {
        accelerator = m_fCountdown < m_fBoostStartThreshold ? 1.0f : 0.0f;
    } else if (m_pControl->m_pHandling != nullptr && m_pControl->m_pHandling->m_iRevEngine != 0) {
        m_fRevTimeout -= GameTime::ms_fLastFrameTime;
        if (m_fRevTimeout <= 0.0f) {
            m_bRevving = !m_bRevving;
            m_fRevTimeout = m_bRevving ? RandomBetween(m_fRevMin, m_fRevMax) : RandomBetween(m_fPauseMin, m_fPauseMax);
        }
        accelerator = m_bRevving ? 1.0f : 0.0f;
    }
    m_pControlData->SetAccelerator(accelerator);
}
