/*
 * Runs the race from the green light to the choice of results screen. Each update first advances
 * the race through BaseUpdate and then tests whether to leave, so the test sees that step's
 * values. State_Racing ends on a deciding finisher, a game result or time running out;
 * State_WaitingForFinishers keeps the same step going until there is a game result, and
 * State_RaceOver shows the banner until its timer ends. The race handler holds the race itself, so
 * little is kept in the states.
 */
#include "race/states/RacingStates.h"

#include <cstdio>

#include "audio/game/CommentaryManager.h"
#include "camera/KoCameraManager.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "engine/debug/KoDebugPrint.h"
#include "framework/GameTime.h"
#include "race/LevelMusic.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/handler/RaceProgressServices.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "track/circuit/Circuit.h"
#include "track/vis/Flagwaver.h"
#include "track/circuit/RaceSwitches.h"

// Assigned on each entry to State_RaceOver, true or false, so a win doesn't carry over to the next
// race.
bool g_bFinalMissionWon = false;

namespace {

bool IsViewer()
{
    const uint32_t type = RaceHandler::GetGameType();
    return type == kGameType_CarViewer || type == kGameType_TsoViewer;
}

// Rules 3 and 4 of the racing state's end test: a finisher that counts.
bool HasDecidingFinisher()
{
    // In races, time trials and network races the first finisher of any kind is enough. A mission
    // needs one that completed it: if place 0 ended for another reason and place 1 has
    // eFinish_Complete, the answer is still true.
    switch (RaceHandler::GetGameType()) {
    case kGameType_Race:
    case kGameType_TimeTrial:
    case kGameType_NetworkRace:
        return RaceHandler::GetNumFinishers() > 0;
    case kGameType_Mission:
        for (uint32_t place = 0; place < RaceHandler::GetNumFinishers(); ++place)
            if (const FinishPosition* finisher = RaceHandler::GetFinisher(static_cast<int32_t>(place));
                finisher != nullptr && finisher->reason == eFinish_Complete)
                return true;
        return false;
    default:
        return false;
    }
}

// Whole seconds, rounded down: at a rate of 60, 119 steps left give 1 and 59 give 0. Code that
// shows the value adds one.
uint32_t DeadlineSecondsLeft() { return RaceHandler::GetEventTimeRemaining() / GameTime::ms_uiLogicRate; }

} // namespace

// --- State_Racing ------------------------------------------------------------------

void State_Racing::BaseUpdate()
{
    // With the car viewer active the whole step is skipped, including the timer and the stall
    // watch.
    if (Manager().IsCarViewerActive())
        return;
    RaceHandler::UpdateTimer();
    RaceHandler::UpdateRacerInfos();
    RaceHandler::UpdateCurrentPositions();
    RaceHandler::UpdateRaceCompleteStatus();
    CommentaryManager::UpdateCommentaryTime(GameTime::ms_fLastFrameTime);
    RaceHandler::GetRaceMission().UpdateMissionLogic();
    RaceProgressServices::Get().CountTimePlayed();
    // Abandoning sends the race to the exit from inside this step, so callers must test
    // IsAbandoned before they ask for another state.
    if (RaceHandler::GetProgressWatch().Step()) {
        char why[96];
        std::snprintf(why, sizeof why, "no racer has come further along the track for %u s",
                      RaceProgressWatch::kStallSeconds);
        Manager().AbandonRace(why);
    }
}

void State_Racing::OnEnter()
{
    TournamentHandler::GotoNext();
    RaceHandler::SetIsRacing(true);
    RaceHandler::SetCanPause(true);
    RaceHandler::SetIsCountdown(false);
    PlayLevelMusic();
    // Records where each racer stands at the start of racing; IDs without an info are passed over.
    for (uint32_t id = 0; id < RaceHandler::GetNumRacers(); ++id)
        if (RacerInfo* info = RaceHandler::GetRacerInfo(id); info != nullptr)
            info->m_fInitialTrackDistance = info->GetCurrentTrackDistance();
    if (RaceHandler::GetRaceMission().lpGetScoreType() == kScoreType_Tutorial)
        PostInt(0, Hash("hud"), Hash("HUD_START_TUTORIAL"), 0);
}

void State_Racing::OnUpdate()
{
    BaseUpdate();
    if (Manager().IsAbandoned())
        return; // gone to the exit
    // A time limit of 0 means no limit, and a show-down under way holds off the time-up ending.
    const bool timeUp = RaceHandler::GetTimeLimit() != 0 && RaceHandler::GetIsRaceTimeUp() &&
                        RaceHandler::GetRaceMission().GetShowDownStatus() == kShowDown_None;
    // In the viewers a finisher doesn't end the state; time running out or a game result still
    // does. Where GotoNext leads depends on the table: WaitingForFinishers in a mission, RaceOver
    // in the car viewer.
    if (timeUp || RaceHandler::GetGameResult() != eResult_None || (!IsViewer() && HasDecidingFinisher()))
        RaceHandler::GotoNext();
}

// Racing goes on in the next state; this refreshes the racers' gadget points.
void State_Racing::OnExit() { RaceHandler::SetIsRacing(true); }

// --- State_WaitingForFinishers ----------------------------------------------------------

void State_WaitingForFinishers::OnEnter() { m_uCountdownTimer = kNoDeadline; }

// This hides State_Racing::BaseUpdate and doesn't override it, as neither is virtual. The class of
// the caller decides which one runs, so the racing step has to be called by its qualified name.
void State_WaitingForFinishers::BaseUpdate()
{
    const uint32_t type = RaceHandler::GetGameType();
    const bool deadlineRace = Manager().GetNumHumanRacers() > 1 &&
                              (type == kGameType_Race || type == kGameType_NetworkRace);
    if (deadlineRace) {
        if (m_uCountdownTimer == kNoDeadline) {
            if (RaceHandler::GetNumSuccessfulHumanFinishers() >= 1) {
                // Lifts the race's own time limit, leaving the event timer started next as the one
                // that counts down.
                if (type == kGameType_NetworkRace)
                    RaceHandler::SetTimeLimit(0);
                RaceHandler::SetEventTimeLimit(kDeadlineSeconds);
                // Marks the deadline as started. The value also differs from the first seconds
                // count, so the next update shows the text: just under 30 seconds left gives 29,
                // shown as 30.
                m_uCountdownTimer = 0;
            }
        } else {
            RaceHandler::UpdateEventTimer();
            const uint32_t seconds = DeadlineSecondsLeft();
            // Asks for the text only when the whole second changes, not on each step.
            if (seconds != m_uCountdownTimer) {
                m_uCountdownTimer = seconds;
                // Shown plus one: the last second reads 1, not 0.
                for (uint32_t view = 0; view < KoCameraManager::ms_uNumViews && view < BKTCameraManager::kMaxViews;
                     ++view) {
                    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[view];
                    const Racer* racer = camera != nullptr ? camera->GetTarget() : nullptr;
                    // Only views that follow a racer still on the track get the warning.
                    if (racer != nullptr && !RaceHandler::GetIsFinished(racer))
                        RaceHandler::GetRaceMission().RequestMissionInstruction(racer->m_uRacerID, Hash("RACE_ENDS_IN"),
                                                                                 120, seconds + 1, false);
                }
            }
        }
    }
    // Reaching zero ends nothing in this function; OnUpdate leaves only once there is a game
    // result.
    State_Racing::BaseUpdate();
}

void State_WaitingForFinishers::OnUpdate()
{
    BaseUpdate();
    if (Manager().IsAbandoned())
        return;
    if (RaceHandler::GetGameResult() != eResult_None) {
        // The final order is settled before the move, so the race-over state and the results come
        // after the sort.
        RaceHandler::SortFinalPositions();
        RaceHandler::GotoNext();
    }
}

void State_WaitingForFinishers::OnExit()
{
    Flagwaver::HandleRaceEnd();
    RaceHandler::SetCanPause(false);
    // State_Racing's exit leaves this flag set because the race is still running; here it is
    // cleared.
    RaceHandler::SetIsRacing(false);
}

void State_WaitingForFinishers::OnRenderDebug()
{
    // Draws only while a deadline is running: an event time of 0 means that none was set.
    if (!RaceSwitches::g_bShowDebugHud || RaceHandler::GetEventTime() == 0 || RaceHandler::GetIsEventTimeUp())
        return;
    KoDebugPrint(35, 16, "Race Over!");
    KoDebugPrint(20, 18, "Waiting for finishers, timeout in %d secs", static_cast<int>(DeadlineSecondsLeft() + 1));
}

// --- State_RaceOver ------------------------------------------------------------------------

void State_RaceOver::OnEnter()
{
    RaceMission& mission = RaceHandler::GetRaceMission();
    switch (RaceHandler::GetGameResult()) {
    case eResult_None:
    case eResult_MissionComplete:
        FEMessagePort::Post(Hash("RaceManager"), Hash("hud"), Hash("HUD_FINISH"));
        // The crowd, and in a mission the comment, are kept for when every human has finished; the
        // banner is posted either way.
        if (Manager().GetNumHumanRacers() == RaceHandler::GetNumHumanFinishers()) {
            if (RaceHandler::GetGameType() == kGameType_Mission)
                CommentaryManager::TriggerHUDComment(0x40A120D8u, 1000, false);
            Manager().StartCrowdNoise(true, 0.25f);
            if (Circuit* circuit = Manager().GetCircuit(); circuit != nullptr)
                circuit->Audio_CrowdReaction(CrowdReaction::End, nullptr);
        }
        break;
    case eResult_TimeUp:
        FEMessagePort::Post(Hash("RaceManager"), Hash("hud"), Hash("HUD_TIMEUP"));
        break;
    // Other results bring no banner, but the steps below still run.
    default:
        break;
    }
    // CompleteRace is called after every race; its answer decides whether the mission's finish
    // logic runs too.
    if (TournamentHandler::CompleteRace())
        mission.MissionFinishLogic();
    if (HUDController* hud = Manager().GetHudController(); hud != nullptr)
        hud->StopAudio();
    CommentaryManager::TriggerRaceFinalPositions();
    g_bFinalMissionWon = mission.bIsRuleInstalled(kScoreType_BossBattle) && mission.eGetCurrentRank(0) <= RANK_A;
}

void State_RaceOver::OnUpdate()
{
    // The timer is on the left of the test, so it advances even when a won boss battle ends the
    // wait at once. Otherwise the banner stays for the row's 3 seconds.
    if (RaceHandler::UpdateEventTimer() || g_bFinalMissionWon) {
        PlayLevelEndMusic();
        Manager().EndCrowdNoise(true, 12.0f);
        // GotoNext wouldn't do here: races and time trials share the mission table, whose RaceOver
        // row leads to Mission_Results.
        RaceHandler::GotoCorrectResults();
    }
}
