#include "scripthost/natives/race/VMRaceManager_Control.h"

#include "framework/GameTime.h"
#include "framework/StateID.h"
#include "progress/ProgressRaceServices.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/handler/RaceNetServices.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/race/RaceNativeRacers.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace VM {

namespace {

// The controllers' start button (virtual input).
constexpr int32_t kInputStart = 28;
// The race manager's cheat bit of the position cheat.
constexpr uint32_t kPositionCheat = 0x1;

// Whether `racer`'s player may pause the race now: a person on this
// console, driving, not being put back on the track and still racing.
bool MayPause(const Racer& racer)
{
    if (racer.m_CurrentControlsState == RacerBody::kControls_Disabled || racer.m_pControl == nullptr ||
        !IsLocalHuman(racer))
        return false;
    const StateID state = racer.m_pControl->GetCurrentStateID();
    if (state == STATE_Control_Respot || state == STATE_Control_Restart)
        return false;
    const RacerInfo* info = RaceHandler::GetRacerInfo(&racer);
    if (info != nullptr && info->IsMyRaceComplete())
        return false;
    // Online, not while the match or the sign-in has failed.
    const RaceNetServices& net = RaceNetServices::Get();
    return RaceHandler::GetGameType() != kGameType_NetworkRace || (!net.IsMatchInError() && !net.IsSignInInError());
}

// The index of the first racer whose player pressed start this step while
// the race may be paused; -1 when none did or the game is paused already.
void RM_RequestPause(ScriptVM*, Args* args)
{
    args->result = -1;
    const RaceManager* manager = Race();
    if (manager == nullptr || GameTime::IsPaused())
        return;
    if (!(RaceHandler::GetIsRacing() && RaceHandler::GetCanPause()) && !manager->IsCarViewerActive())
        return;
    for (uint32_t id = 0; id < manager->GetNumActiveRacers(); ++id) {
        const Racer* racer = manager->GetRacer(id);
        if (racer != nullptr && MayPause(*racer) &&
            VehicleInputHooks::Get().IsPressed(static_cast<int32_t>(racer->m_pControl->m_ControlData.m_uiPadNum),
                                               kInputStart)) {
            args->result = static_cast<int32_t>(id);
            return;
        }
    }
}

// Each row calls one race manager operation; nothing without a race manager.
template <void (RaceManager::*Operation)()>
void CallManager(ScriptVM*, Args*)
{
    if (RaceManager* manager = Race())
        (manager->*Operation)();
}

void RM_ExitFromPause(ScriptVM*, Args* args)
{
    if (RaceManager* manager = Race())
        manager->ExitFromPause(Arg<int32_t>(args, 0) != 0);
}

void SetPausedGame(ScriptVM*, Args* args)
{
    if (RaceManager* manager = Race()) {
        if (Arg<int32_t>(args, 0) != 0)
            manager->PauseGame();
        else
            manager->UnpauseGame();
    }
}

void RM_CountDownStateChanged(ScriptVM*, Args*)
{
    if (RaceManager* manager = Race())
        manager->SetCountDownStateChanged(true);
}

void RM_GetIsPositionCheatOn(ScriptVM*, Args* args)
{
    args->result = Race() != nullptr && (Race()->GetCheats() & kPositionCheat) != 0 ? 1 : 0;
}

// Leaving from the pause menu keeps the master player's longest drift,
// wheelie and jump and its stunts in the current profile's records.
void RM_UpdateSaveGameOnPauseExit(ScriptVM*, Args*)
{
    const Racer* player = Race() != nullptr ? Race()->GetMasterPlayer() : nullptr;
    if (player != nullptr)
        OfferPlayerRecords(*player);
}

constexpr NativeBinding kRaceControlNatives[] = {
    {"RM_RestartRace", CallManager<&RaceManager::SetRestartRace>},
    {"RM_RequestPause", RM_RequestPause},
    {"RM_PauseGame", CallManager<&RaceManager::PauseGame>},
    {"RM_UnpauseGame", CallManager<&RaceManager::UnpauseGame>},
    {"RM_PauseNetworkGame", CallManager<&RaceManager::PauseNetworkGame>},
    {"RM_UnpauseNetworkGame", CallManager<&RaceManager::UnpauseNetworkGame>},
    {"RM_PauseUpdate", CallManager<&RaceManager::PauseUpdate>},
    {"RM_UnpauseUpdate", CallManager<&RaceManager::UnpauseUpdate>},
    {"RM_ExitFromPause", RM_ExitFromPause},
    {"RM_CountDownStateChanged", RM_CountDownStateChanged},
    {"RM_GetIsPositionCheatOn", RM_GetIsPositionCheatOn},
    {"RM_UpdateSaveGameOnPauseExit", RM_UpdateSaveGameOnPauseExit},
    {"SetPausedGame", SetPausedGame},
};

} // namespace

} // namespace VM

void InstallRaceControlNatives() { InstallNativeFunctions(VM::kRaceControlNatives); }
