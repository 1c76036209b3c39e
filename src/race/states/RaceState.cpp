/*
 * Gives the race flow's states their shared helpers and ties each state ID to the class that
 * carries it out. The helpers wrap front-end messages, audio mix presets and the master
 * controller, so a state doesn't have to know those services. RegisterRaceStates also hands the
 * set-up manager a callback that moves the race handler to its loading state. The flow tables name
 * states only by ID, so a state they lead to needs its registration here or in the network and
 * tournament calls made from here.
 */
#include "race/states/RaceState.h"

#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_MixPreset.h"
#include "audio/game/TempAudio.h"
#include "audio/interface/XoAudioInterface.h"
#include "race/states/ExitStates.h"
#include "race/states/MissionResultStates.h"
#include "race/states/NetRaceStates.h"
#include "race/states/PodiumStates.h"
#include "race/states/PreRaceStates.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/states/RacingStates.h"
#include "race/states/ResultsStates.h"
#include "race/states/TimeTrialResultStates.h"
#include "race/handler/TournamentHandler.h"
#include "race/states/TrackEditorViewerStates.h"
#include "resources/setup/SetupManager.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

constexpr uint32_t kSkipSoundEvent = 0x91BEB24Cu;

} // namespace

// Dereferences the instance without a test, so a race manager must exist before a state calls
// this.
RaceManager& Manager() { return *RaceManager::s_pInstance; }

void RaceState::PostInt(uint32_t sender, uint32_t target, uint32_t message, int32_t value)
{
    VrnScriptVM::VMValue v;
    // The cast settles which VMValue conversion is used: signed here, unsigned in PostUInt.
    v = static_cast<int>(value);
    FEMessagePort::Post(sender, target, message, v);
}

void RaceState::PostUInt(uint32_t sender, uint32_t target, uint32_t message, uint32_t value)
{
    VrnScriptVM::VMValue v;
    v = static_cast<unsigned int>(value);
    FEMessagePort::Post(sender, target, message, v);
}

void RaceState::ApplyMixPreset(uint32_t hash)
{
    // With no audio manager, or no preset under this hash, nothing is applied and the caller isn't
    // told.
    if (XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager; manager != nullptr)
        if (XoAL1_MixPreset* preset = manager->GetMixPreset(hash); preset != nullptr)
            preset->ApplyMix();
}

bool RaceState::MasterPressed(int32_t input)
{
    VehicleInputHooks& hooks = VehicleInputHooks::Get();
    // The flag is raised on each call, before the read, whether or not the button turns out to be
    // pressed.
    hooks.SetMasterCheckedRecently(true);
    return hooks.IsMasterPressed(input);
}

void RaceState::PlaySkipSound() { TempAudio_StartEvent(kSkipSoundEvent, 0, true); }

void RegisterRaceStates()
{
    // A load of the race's resources runs in the race's loading state.
    SetupManager::ms_pfnEnterRaceLoading = [] { RaceHandler::SetTo(STATE_Loading); };
    RegisterState<State_Idle>(STATE_Idle);
    RegisterState<State_Loading>(STATE_Loading);
    RegisterState<State_SetupObjectManager>(STATE_SetupObjectManager);
    RegisterState<State_SetupRace>(STATE_SetupRace);
    RegisterState<State_WaitingToStart>(STATE_WaitingToStart);
    // The class adds nothing to State_WaitingToStart; the separate ID is what gives it a row of
    // its own, so that a mission goes on to CharacterIntro instead of TrackIntro.
    RegisterState<State_WaitingToStartNoIntro>(STATE_WaitingToStartNoIntro);
    RegisterState<State_TrackIntro>(STATE_TrackIntro);
    // The mission table has a row for this state, but no row names it as the next one, so GotoNext
    // alone doesn't lead here.
    RegisterState<State_MissionInstructions>(STATE_MissionInstructions);
    RegisterState<State_CharacterIntro>(STATE_CharacterIntro);
    RegisterState<State_Countdown>(STATE_Countdown);
    RegisterState<State_Racing>(STATE_Racing);
    RegisterState<State_WaitingForFinishers>(STATE_WaitingForFinishers);
    RegisterState<State_RaceOver>(STATE_RaceOver);
    RegisterState<State_Results>(STATE_Results);
    RegisterState<State_Race_Results>(STATE_Race_Results);
    RegisterState<State_VexaMiles>(STATE_VexaMiles);
    RegisterState<State_AutoSave>(STATE_AutoSave);
    RegisterState<State_Podium>(STATE_Podium);
    RegisterState<State_GrandPrixPodium>(STATE_GrandPrixPodium);
    RegisterState<State_MissionModeComplete>(STATE_MissionModeComplete);
    RegisterState<State_RetryExit>(STATE_RetryExit);
    RegisterState<State_RestartRace>(STATE_RestartRace);
    // This ID has a class but no row in the flow tables, so sGameModeStateList::Get returns null
    // for it.
    RegisterState<State_RestartRaceWithReload>(STATE_RestartRaceWithReload);
    RegisterNetRaceStates();
    // The tournaments' states and their answers to the game set-ups.
    TournamentHandler::Install();
    // Time trials, missions and the track-editor viewer.
    RegisterState<State_TimeTrial_Results>(STATE_TimeTrial_Results);
    RegisterState<State_TimeTrial_Leaderboards>(STATE_TimeTrial_Leaderboards);
    RegisterState<State_TimeTrial_UploadGhost>(STATE_TimeTrial_UploadGhost);
    RegisterState<State_Mission_Results>(STATE_Mission_Results);
    RegisterState<State_Mission_League>(STATE_Mission_League);
    RegisterState<State_Mission_GPUnlock>(STATE_Mission_GPUnlock);
    RegisterState<State_Mission_GroupCupWin>(STATE_Mission_GroupCupWin);
    RegisterState<State_TsoViewer_TrackIntro>(STATE_TsoViewer_TrackIntro);
    RegisterState<State_TsoViewer_CharacterIntro>(STATE_TsoViewer_CharacterIntro);
    RegisterState<State_TsoViewer_Countdown>(STATE_TsoViewer_Countdown);
    RegisterState<State_TsoViewer_Racing>(STATE_TsoViewer_Racing);
    RegisterState<State_TsoViewer_RaceOver>(STATE_TsoViewer_RaceOver);
    RegisterState<State_TsoViewer_Results>(STATE_TsoViewer_Results);
    RegisterState<State_TsoViewer_Leaderboards>(STATE_TsoViewer_Leaderboards);
}
