/*
 * Takes the game from the end of a race through the results list, the earned miles and the
 * autosave to a podium, the retry menu or a restart. A screen that is to be shown posts a message
 * to the front-end scripts on entry, and the list and miles states then poll the shared setting
 * "Results_ExitState" on update. That setting outlives each state, so it has to be cleared on
 * entry, and a state with nothing to show sets it to true to pass at its first update. The miles
 * state updates the save game on its way out, and the autosave state then holds the flow until the
 * save system is idle.
 */
#include "race/states/ResultsStates.h"

#include "audio/game/CommentaryManager.h"
#include "camera/BKTCameraManager.h"
#include "foundation/DebugTTY.h"
#include "framework/Settings.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/handler/RaceProgressServices.h"
#include "race/handler/TournamentHandler.h"
#include "track/vis/Flagwaver.h"

namespace {

constexpr uint32_t kResultsMixPreset = 0x7D79CACEu;
constexpr uint32_t kMilesComment = 0x30A67086u;
constexpr uint32_t kMilesCommentRelevanceMs = 10000;

// The miles tracker's kinds of race.
constexpr uint32_t kMilesRace = 0;
constexpr uint32_t kMilesTimeTrial = 1;
constexpr uint32_t kMilesGrandPrix = 2;
constexpr uint32_t kMilesMission = 4;
constexpr uint32_t kMilesMultiplayerMission = 3;

void PostResults(const char* message) { FEMessagePort::Post(Hash("State_Race_Results"), Hash("results"), Hash(message)); }

bool IsTutorial() { return RaceHandler::GetRaceMission().lpGetScoreType() == kScoreType_Tutorial; }

uint32_t MilesRaceType()
{
    // Asked first because a cup race also has a game type of its own: a kGameType_Race run inside
    // a tournament gives 2 here, not 0.
    if (TournamentHandler::bTournamentInProgress())
        return kMilesGrandPrix;
    switch (RaceHandler::GetGameType()) {
    case kGameType_TimeTrial:
        return kMilesTimeTrial;
    case kGameType_Mission:
        // One human in a mission gives 4, two or more give 3.
        return Manager().GetNumHumanRacers() > 1 ? kMilesMultiplayerMission : kMilesMission;
    default:
        // Network races end up here too and count as plain races.
        return kMilesRace;
    }
}

} // namespace

// The setting is written as a bool but read as an int32_t, so anything other than 0 counts as a
// request to leave.
bool ResultsExitRequested() { return g_GameSettings.Get(Hash("Results_ExitState")).get<int32_t>() != 0; }

void SetResultsExitState(bool exit) { g_GameSettings.Set(Hash("Results_ExitState"), exit); }

// --- State_Results -------------------------------------------------------------

Racer* State_Results::GetResultsCameraRacer()
{
    // With one view the camera stays on that player's own racer, even a beaten one; with several
    // views no single racer belongs to the screen, so the winner is shown.
    const bool singleView = BKTCameraManager::ms_uNumPlayers == 1 && BKTCameraManager::ms_pRacers[0] != nullptr;
    Racer* winner = Manager().GetRacer(RaceHandler::GetWinner());
    switch (RaceHandler::GetGameType()) {
    case kGameType_Race:
    case kGameType_TimeTrial:
    case kGameType_NetworkRace:
        return singleView ? BKTCameraManager::ms_pRacers[0] : winner;
    case kGameType_Mission:
        // A mission's focus racer goes before both the winner and the player.
        if (Racer* focus = RaceHandler::GetRaceMission().lpGetFocusRacer())
            return focus;
        return BKTCameraManager::ms_uNumPlayers > 1 ? winner : BKTCameraManager::ms_pRacers[0];
    default:
        return nullptr;
    }
}

void State_Results::OnEnter()
{
    Flagwaver::ResetFinishLineWaverScaleForRaceEnd();
    Manager().SetFullScreen();
    BKTCameraManager::SetToResultsTrackCamera(GetResultsCameraRacer(), 0);
    // A true left over from an earlier screen would dismiss this one at its first update.
    SetResultsExitState(false);
    ApplyMixPreset(kResultsMixPreset);
}

// --- State_Race_Results -----------------------------------------------------------

void State_Race_Results::OnEnter()
{
    if (IsTutorial()) {
        State_Results::OnEnter();
        // Has to follow the base OnEnter, which clears the setting. No list is posted for a
        // tutorial, so the state itself asks to leave.
        SetResultsExitState(true);
        return;
    }
    PostResults("SHOW_RESULTS_LIST");
    State_Results::OnEnter();
}

void State_Race_Results::OnUpdate()
{
    if (!ResultsExitRequested())
        return;
    // The order decides: a mission scored as a race goes to the mission results even inside a
    // tournament. Two humans in an offline race go to the league, while a network race with two
    // humans takes the table's next row.
    if (RaceHandler::GetGameType() == kGameType_Mission &&
        RaceHandler::GetRaceMission().lpGetScoreType() == kScoreType_Race)
        RaceHandler::SetTo(STATE_Mission_Results);
    else if (RaceHandler::GetGameType() != kGameType_NetworkRace &&
             (TournamentHandler::bTournamentInProgress() || Manager().GetNumHumanRacers() > 1))
        RaceHandler::SetTo(STATE_Mission_League);
    else
        RaceHandler::GotoNext();
}

// --- State_VexaMiles -------------------------------------------------------------

void State_VexaMiles::OnEnter()
{
    const uint32_t racer = Manager().GetMasterUserRacerId();
    const int32_t place = RaceHandler::GetFinalPositionForRacerId(racer);
    RaceProgressServices& progress = RaceProgressServices::Get();
    const uint32_t raceType = MilesRaceType();
    // In a cup both trackers are updated, but only the amount returned by the second call decides
    // whether the miles are shown.
    if (raceType == kMilesGrandPrix)
        progress.UpdateMilesTrackerForGrandPrix(racer, place);
    const uint32_t miles = progress.UpdateMilesTracker(racer, raceType, place);
    DebugTTYPrint(tty::kGame, "Vexa Miles Earned <%u>\n", miles);
    // Between the races of a tournament the miles are not shown.
    if ((TournamentHandler::bTournamentInProgress() && TournamentHandler::bTournamentNeedsToLoadNewStage()) ||
        miles == 0 || IsTutorial()) {
        SetResultsExitState(true);
    } else {
        SetResultsExitState(false);
        PostResults("SHOW_VEXA_MILES");
    }
    // Outside the branch above, so achievements are updated even when the miles screen is skipped.
    progress.UpdateRaceEndAchievements();
    if (!TournamentHandler::bTournamentInProgress())
        CommentaryManager::TriggerHUDComment(kMilesComment, kMilesCommentRelevanceMs, false);
}

void State_VexaMiles::OnUpdate()
{
    if (!ResultsExitRequested())
        return;
    DebugTTYPrint(tty::kGame, "Exiting Vexa Miles\n");
    RaceHandler::SetTo(STATE_AutoSave);
}

void State_VexaMiles::OnExit() { RaceProgressServices::Get().UpdateSaveGameAtRaceEnd(); }

// --- State_AutoSave -------------------------------------------------------------

void State_AutoSave::OnEnter() { PostResults("SHOW_AUTOSAVE"); }

void State_AutoSave::OnUpdate()
{
    // Asked again at each update; the state stays here for as long as the answer is true.
    if (ms_pfnSaveSystemBusy != nullptr && ms_pfnSaveSystemBusy())
        return;
    // The fallback for time trials, missions, cups with races still to run and cup players outside
    // the top three. Positions count from 0, so position 2 (third) reaches the podium and position
    // 3 does not.
    StateID next = STATE_RetryExit;
    if (TournamentHandler::bTournamentInProgress()) {
        // The grand-prix podium only after the last race, and only for a
        // player in the top three of a racing cup.
        if (!TournamentHandler::bTournamentNeedsToLoadNewStage() && !TournamentHandler::IsMissionGP() &&
            TournamentHandler::GetHumanPosition() < 3)
            next = STATE_GrandPrixPodium;
    } else if (RaceHandler::GetGameType() == kGameType_Race)
        next = STATE_Podium;
    else if (RaceHandler::GetGameType() == kGameType_NetworkRace)
        next = STATE_NetRace_Podium;
    // Comes last so that a choice made in the pause menu replaces any podium; if both flags are
    // set, the retry wins.
    if (Manager().IsRetryFromPause())
        next = STATE_RestartRace;
    else if (Manager().IsExitFromPause())
        next = STATE_Idle;
    RaceHandler::SetTo(next);
}

void State_AutoSave::OnExit()
{
    // Done on exit, so it applies whichever state was chosen above.
    Manager().RsetRacersForRaceEnd();
    PostResults("AUTOSAVE_COMPLETE");
}
