/*
 * Runs the end of a race: the retry-or-quit menu and the restart that follows a retry. On entry
 * the menu state deactivates the racers, sends a tournament to loading if it needs a new stage,
 * and tells the scripts to show the choice. The restart state does its whole rebuild in a single
 * update and then moves the flow on with GotoNext, so the order of calls inside that update is
 * what carries the race state across.
 */
#include "race/states/ExitStates.h"

#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/commentary/XoAL2_CommentManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "framework/Settings.h"
#include "race/GhostData.h"
#include "race/LevelMusic.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/circuit/Circuit.h"

namespace {

constexpr uint32_t kRetryMenuGroup = 0x0FC90B86u;
constexpr uint32_t kRetryFadeGroup = 0x8BB87623u;
constexpr uint16_t kFullVolume = 10000;
// A fade's start above full keeps the group's current level as the start.
constexpr uint16_t kFadeFromCurrent = 10001;
constexpr uint32_t kFadeDownMs = 150;

} // namespace

// --- State_RetryExit -------------------------------------------------------------

void State_RetryExit::OnEnter()
{
    // The message carries an array, so a one-element array holding 0 is built for it; if that
    // fails, this message isn't posted.
    VrnScriptVM::VMValue unlockText;
    if (VrnScriptVMArrayTypeHandler::CreateArray(&unlockText, 1)) {
        VrnScriptVM::VMValue none;
        none = 0;
        VrnScriptVMArrayTypeHandler::Set(unlockText, 0, none);
        FEMessagePort::Post(Hash("RetryExit"), Hash("ingame_unlocks"), Hash("SHOW_UNLOCK_TEXT"), unlockText);
    }
    Manager().DeactivateRacers();
    if (TournamentHandler::bTournamentNeedsToLoadNewStage())
        TournamentHandler::SetTo(STATE_Tournament_Loading);
    if (const Circuit* circuit = Manager().GetCircuit())
        BKTCameraManager::SetToFlybyCamera(circuit->m_uForestHash, "g_ScenicCam");
    FEMessagePort::Post(0, Hash("results"), Hash("START_RETRY_QUIT"));
    if (XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(kRetryMenuGroup))
        group->SetVolume(kFullVolume);
}

void State_RetryExit::OnUpdate()
{
    if (RaceHandler::GetGameType() != kGameType_TimeTrial || !MasterPressed(kEVI_ButtonTop))
        return;
    // The player is taken from slot 0; without a racer or ghost data there, the press does
    // nothing.
    const Racer* player = Manager().GetRacer(0);
    if (GhostData* ghost = player != nullptr ? player->GetGhostData() : nullptr)
        ghost->RequestSaveData();
}

void State_RetryExit::OnExit()
{
    if (XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(kRetryFadeGroup))
        group->SetFadeDown(kFadeDownMs, nullptr, nullptr, kFullVolume, kFadeFromCurrent);
}

// --- State_RestartRace -----------------------------------------------------------

void State_RestartRace::OnEnter()
{
    BKTCameraManager::DoFullScreen();
    const uint32_t key = Hash("RetryCount");
    g_GameSettings.Set(key, static_cast<uint32_t>(g_GameSettings.Get(key).get<int32_t>()) + 1u);
    if (HUDController* hud = Manager().GetHudController(); hud != nullptr)
        hud->StopAudio();
}

void State_RestartRace::OnUpdate()
{
    // The state is saved before the clean-up and restored only after SetupRace, because
    // SetInitialRaceState sets it anew in between. The racer count is read after CleanupRace, so
    // that call has to leave it intact; it is also cut to 8 bits and must stay below 256.
    RaceHandler::SaveCurrentState();
    Manager().CleanupRace(true);
    RaceHandler::SetInitialRaceState(static_cast<uint8_t>(Manager().GetNumActiveRacers()));
    Manager().SetupRace(true);
    RaceHandler::RestoreCurrentState();
    StopLevelMusic();
    StopLevelEndMusic();
    if (XoAudioInterface::m_CommentManager != nullptr)
        XoAudioInterface::m_CommentManager->Clear(true);
    RaceHandler::GotoNext();
}

// --- State_RestartRaceWithReload ---------------------------------------------------

void State_RestartRaceWithReload::OnUpdate() { RaceHandler::GotoNext(); }
