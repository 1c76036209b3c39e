#include "race/states/NetRaceStates.h"

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceHandlerServices.h"
#include "race/handler/RaceItemServices.h"
#include "race/manager/RaceManager.h"
#include "race/handler/RaceNetServices.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/setup/SetupManager.h"

int32_t g_sAverageFrameCount = State_NetRace_TrackIntro::kInitialFrameCount;

namespace {

// The racer effect event the podium ends.
constexpr uint32_t kPodiumEndedEffect = 1;

// The results will not be agreed: the scripts show none, and why is said.
void SayAbandoned(RaceNetServices& net)
{
    g_GameSettings.Set(Hash("Net_RaceAbandoned"), true);
    DebugTTYPrint(tty::kScript, "race: abandoned: %s\n", net.GetMatchFailure());
}

// The states in which a lost match abandons the race at once: the race is
// set up (its loading done) and not yet waiting for its finishers.
bool AbandonsWhenLost(StateID state)
{
    switch (state) {
    case STATE_SetupObjectManager:
    case STATE_NetRace_SetupRace:
    case STATE_NetRace_WaitingToStart:
    case STATE_NetRace_TrackIntro:
    case STATE_NetRace_CharacterIntro:
    case STATE_NetRace_Countdown:
    case STATE_Racing:
        return true;
    default:
        return false;
    }
}

} // namespace

void UpdateNetRaceAbandon()
{
    RaceNetServices& net = RaceNetServices::Get();
    if (RaceHandler::GetGameType() != kGameType_NetworkRace || !AbandonsWhenLost(RaceHandler::GetCurrentState()) ||
        !net.IsMatchLost())
        return;
    // First: the change enters a state still waiting to be entered, whose
    // entry may clear what is said next.
    RaceHandler::SetTo(STATE_NetRace_RetryExit);
    SayAbandoned(net);
    Manager().MarkAbandoned();
}

// --- set-up and intros ---------------------------------------------------------------

void State_NetRace_SetupRace::OnUpdate()
{
    // The consoles set up as fast as they can, so none keeps the others waiting.
    GameTime::SetFrameRateUpdateLimited(false);
    State_SetupRace::OnUpdate();
}

void State_NetRace_WaitingToStart::OnEnter()
{
    g_GameSettings.Set(Hash("Net_UnpauseToResults"), false);
    g_GameSettings.Set(Hash("Net_RaceAbandoned"), false);
    State_WaitingToStart::OnEnter();
}

void State_NetRace_TrackIntro::OnEnter()
{
    State_TrackIntro::OnEnter();
    RaceHandler::SetEventTimeLimitInFrames(static_cast<int32_t>(5 * GameTime::ms_uiLogicRate));
    m_bAllowSkip = false;
    g_sAverageFrameCount = kInitialFrameCount;
}

void State_NetRace_TrackIntro::OnUpdate()
{
    RaceHandler::UpdateEventTimer();
    if (!m_bAllowSkip) {
        m_bAllowSkip = !SetupManager::IsInGameLoadingScriptBusy();
        return;
    }
    RaceNetServices& net = RaceNetServices::Get();
    if (!net.IsNetLogicInitialised()) {
        // Halved towards each step's count: the game logic starts once the
        // game no longer runs several logic steps a frame to catch up.
        g_sAverageFrameCount = (g_sAverageFrameCount + static_cast<int32_t>(GameTime::GetLogicUpdateCount())) / 2;
        if (g_sAverageFrameCount <= kSmoothFrameCount)
            net.StartNetLogic();
        return;
    }
    if (net.IsNetLogicPlaying() && net.IsTurnRunning()) {
        KoCameraManager::SetCamera(BKTCameraManager::ms_pRacerCameras[0], 0);
        BKTCameraManager::ResetFlybyCamera();
        // From here the consoles keep in step: a console held up for a while
        // (its machine busy) catches up a few steps a frame, the network
        // served between them, not seconds of steps at once nor never.
        GameTime::SetFrameRateUpdateLimited(true);
        GameTime::SetPacedCatchUp(true);
        RaceHandler::GotoNext();
    }
}

void State_NetRace_CharacterIntro::OnEnter()
{
    State_CharacterIntro::OnEnter();
    m_bAllowSkip = false;
    RaceItemServices::Get().SyncLocatorItems(false, false);
}

void State_NetRace_CharacterIntro::OnExit()
{
    State_CharacterIntro::OnExit();
    RaceItemServices::Get().SyncLocatorItems(true, false);
}

void State_NetRace_Countdown::OnEnter()
{
    State_Countdown::OnEnter();
    RaceNetServices::Get().SetRacerInterpolation(true);
}

// --- the end of the race ----------------------------------------------------------------

int32_t State_NetRace_WaitingForFinishers::HostRacerId()
{
    for (uint32_t id = 0; id < Manager().GetNumActiveRacers(); ++id)
        if (RaceNetServices::Get().IsRacerOnHostPeer(id))
            return static_cast<int32_t>(id);
    return -1;
}

bool State_NetRace_WaitingForFinishers::OnUpdateHost()
{
    const uint32_t racers = Manager().GetNumActiveRacers();
    if (racers <= 1)
        return true;
    // A peer that has left is not waited for.
    for (uint32_t id = 0; id < racers; ++id) {
        const Racer* racer = Manager().GetRacer(id);
        if (racer != nullptr && !RaceHandlerServices::Get().HasReceivedRaceResults(*racer) &&
            RaceNetServices::Get().IsRacerPeerPlaying(id))
            return false;
    }
    return true;
}

bool State_NetRace_WaitingForFinishers::OnUpdateClient()
{
    if (!RaceNetServices::Get().HasMatch())
        return true;
    const int32_t host = HostRacerId();
    const Racer* racer = host >= 0 ? Manager().GetRacer(static_cast<uint32_t>(host)) : nullptr;
    return racer != nullptr && RaceNetServices::Get().HasReceivedArbitratedRaceResults(*racer);
}

void State_NetRace_WaitingForFinishers::OnEnter()
{
    m_bAgreed = m_bAbandoned = false;
    State_WaitingForFinishers::OnEnter();
}

void State_NetRace_WaitingForFinishers::OnUpdate()
{
    RaceNetServices& net = RaceNetServices::Get();
    // A match that has dropped, or lost the service, holds nothing up: the
    // offline end test applies. Its results were never agreed, so the race
    // is abandoned rather than shown as if they were; said once.
    if (!net.IsMatchLost())
        m_bAgreed = m_bAgreed || (net.IsHost() ? OnUpdateHost() : OnUpdateClient());
    else if (!m_bAgreed && !m_bAbandoned) {
        m_bAbandoned = true;
        SayAbandoned(net);
    }
    const bool mayEnd = net.IsMatchLost() || m_bAgreed;
    if (mayEnd)
        State_WaitingForFinishers::OnUpdate();
    else
        BaseUpdate();
}

void State_NetRace_WaitingForFinishers::OnExitHost()
{
    const int32_t host = HostRacerId();
    if (Racer* racer = host >= 0 ? Manager().GetRacer(static_cast<uint32_t>(host)) : nullptr; racer != nullptr)
        RaceNetServices::Get().SynchroniseArbitratedRaceResult(*racer);
}

void State_NetRace_WaitingForFinishers::OnExit()
{
    RaceNetServices& net = RaceNetServices::Get();
    if (net.IsMatchUp() && !net.IsLobbyReturnRequested()) {
        net.UpdateRankingsCheck(RaceHandler::GetWinner());
        if (net.IsHost())
            OnExitHost();
    }
    State_WaitingForFinishers::OnExit();
}

// --- after the race -----------------------------------------------------------------------

void State_NetRace_Podium::OnEnter()
{
    RaceNetServices::Get().SetRacerInterpolation(false);
    // Every racer, remote ones too, is driven here from now on.
    for (uint32_t id = 0; id < Manager().GetNumActiveRacers(); ++id) {
        Racer* racer = Manager().GetRacer(id);
        if (racer == nullptr)
            continue;
        if (racer->m_pControl != nullptr)
            racer->m_pControl->m_eControlType = kControlType_Ai;
        racer->m_bTrailsEnabled = false;
        if (RacerEffectEvent* effect = racer->m_effectEvents[kPodiumEndedEffect]; effect != nullptr)
            RacerRaceServices::Get().EndEffectEvent(effect);
    }
    State_Podium::OnEnter();
}

void State_NetRace_RetryExit::OnEnter()
{
    GameTime::SetPacedCatchUp(false);
    m_uSendingSteps = 0;
    m_bLeft = false;
    LeaveOnceSent();
}

void State_NetRace_RetryExit::OnUpdate()
{
    if (m_bLeft) {
        State_RetryExit::OnUpdate();
        return;
    }
    ++m_uSendingSteps;
    LeaveOnceSent();
}

void State_NetRace_RetryExit::LeaveOnceSent()
{
    RaceNetServices& net = RaceNetServices::Get();
    if (net.IsSendingEvents() && m_uSendingSteps < kSendingSeconds * GameTime::ms_uiLogicRate)
        return;
    m_bLeft = true;
    if (net.HasMatch() && !net.IsMatchInError() && net.IsHost())
        net.EndRound();
    State_RetryExit::OnEnter();
}

void RegisterNetRaceStates()
{
    RegisterState<State_NetRace_SetupRace>(STATE_NetRace_SetupRace);
    RegisterState<State_NetRace_WaitingToStart>(STATE_NetRace_WaitingToStart);
    RegisterState<State_NetRace_TrackIntro>(STATE_NetRace_TrackIntro);
    RegisterState<State_NetRace_CharacterIntro>(STATE_NetRace_CharacterIntro);
    RegisterState<State_NetRace_Countdown>(STATE_NetRace_Countdown);
    RegisterState<State_NetRace_WaitingForFinishers>(STATE_NetRace_WaitingForFinishers);
    RegisterState<State_NetRace_Podium>(STATE_NetRace_Podium);
    RegisterState<State_NetRace_RetryExit>(STATE_NetRace_RetryExit);
}
