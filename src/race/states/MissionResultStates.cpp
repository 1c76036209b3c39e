/*
 * Shows the screens after a mission by posting a message to the results scripts on entry, then
 * waiting in each update for a request to leave. After the results, several humans go on to the
 * league, which can hand out a point; otherwise the flow takes its next step. Results and league
 * clear the request on entry, so the dismissal of an earlier screen doesn't skip them. The boss,
 * and items still being launched, are dealt with in later updates.
 */
#include "race/states/MissionResultStates.h"

#include "audio/game/CommentaryManager.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceItemServices.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "racer/presentation/StartLineTauntController.h"
#include "track/circuit/Circuit.h"

namespace {

// The camera type of a racer's chase camera.
constexpr uint32_t kRacerCameraType = 0xE8A34D1Au;
constexpr uint32_t kRankCommentRelevanceMs = 1000;
constexpr uint32_t kHumanDisplayNumbers = 4;

void PostMissionScreen(const char* message)
{
    FEMessagePort::Post(Hash("State_Race_Results"), Hash("results"), Hash(message));
}

bool SingleHuman() { return Manager().GetNumHumanRacers() == 1; }

void SwitchItemsOff() { RaceItemServices::Get().SetActivationAll(false, true, false); }

// The commentator's word on the player's rank.
uint32_t RankComment(eRank rank)
{
    // AA and A share a comment, as do B to D; the default takes any rank outside AAA to D.
    switch (rank) {
    case RANK_AAA:
        return 0xBD3E709Eu;
    case RANK_AA:
    case RANK_A:
        return 0x59E9C4CCu;
    case RANK_B:
    case RANK_C:
    case RANK_D:
        return 0xC452E45Cu;
    default:
        return 0x6F57DADDu;
    }
}

// A racer a person drives here: it shows a display number.
bool IsHumanFinisher(const Racer* racer)
{
    // AwardLeaguePoint uses this number as its index into multiplayer_scores, so the test also
    // keeps that index within 0 to 3.
    return racer != nullptr && racer->m_PlayerIDForDisplay < kHumanDisplayNumbers;
}

// The first human finisher gains a league point over the next human
// finisher when their mission scores differ; only that one pair counts.
void AwardLeaguePoint()
{
    // Finishers are walked in place order, and AI racers between the humans are skipped. Say the
    // first human scored 50 and the next 40: the scores differ, so the first one's entry in
    // multiplayer_scores goes from 2 to 3. Equal scores, or a single human, change nothing.
    const uint32_t racers = RaceHandler::GetNumRacers();
    const Racer* first = nullptr;
    float firstScore = 0.0f;
    for (uint32_t place = 0; place < racers; ++place) {
        const uint32_t id = RaceHandler::GetFinisherId(place);
        const Racer* racer = Manager().GetRacer(id);
        const RacerInfo* info = RaceHandler::GetRacerInfo(id);
        if (!IsHumanFinisher(racer) || info == nullptr)
            continue;
        if (first == nullptr) {
            first = racer;
            firstScore = info->m_fMissionScore;
            continue;
        }
        if (info->m_fMissionScore != firstScore) {
            const uint32_t scores = Hash("multiplayer_scores");
            const int32_t slot = static_cast<int32_t>(first->m_PlayerIDForDisplay);
            const uint32_t points = g_GameSettings.GetArrayElement(scores, slot).get<uint32_t>();
            g_GameSettings.SetArrayElement(scores, slot, points + 1);
        }
        // Leaves after the second human whether or not a point was given, so a third can't bring
        // another.
        return;
    }
}

bool InMissionGrandPrix() { return TournamentHandler::IsMissionGP() && TournamentHandler::bTournamentInProgress(); }

// A mission grand prix whose last mission this was: its results come again
// after the league.
bool MissionGrandPrixAtItsEnd() { return InMissionGrandPrix() && !TournamentHandler::bTournamentNeedsToLoadNewStage(); }

void GotoNextWhenDismissed()
{
    if (ResultsExitRequested())
        RaceHandler::GotoNext();
}

} // namespace

// --- State_Mission_Results -----------------------------------------------------

void State_Mission_Results::OnEnter()
{
    // Raised whether or not the mission has a boss, so OnUpdate may call DeactivateBoss in either
    // case, at most once per entry.
    g_bBossActive = true;
    m_DeletionTimer = 0;
    Manager().SetFullScreen();
    const uint32_t humans = Manager().GetNumHumanRacers();
    if (humans == 1) {
        SwitchItemsOff();
        Manager().RsetRacersForRaceEnd();
        KoCameraManager::SetCamera(BKTCameraManager::ms_pRacerCameras[0], 0);
        StartLineTauntController* taunt = StartLineTauntController::GetInstance();
        // The podium is set up before its flag is raised, because OnUpdate drives it whenever
        // bInPodium is set.
        taunt->InitPodium();
        taunt->bInPodium = true;
        if (HUDController* hud = Manager().GetHudController(); hud != nullptr)
            hud->StopAudio();
        CommentaryManager::TriggerHUDComment(RankComment(RaceHandler::GetRaceMission().eGetCurrentRank(0)),
                                             kRankCommentRelevanceMs, false);
    } else if (humans > 1) {
        if (const Circuit* circuit = Manager().GetCircuit(); circuit != nullptr)
            BKTCameraManager::SetToFlybyCamera(circuit->m_uForestHash, "g_ScenicCam");
    }
    // Two cases show the rank: the end of a mission grand prix, and a mission outside one that is
    // scored as a race. Earlier missions of a grand prix get the list, even when scored as a race.
    const bool rank = MissionGrandPrixAtItsEnd() ||
                      (!InMissionGrandPrix() && RaceHandler::GetGameType() == kGameType_Mission &&
                       RaceHandler::GetRaceMission().lpGetScoreType() == kScoreType_Race);
    PostMissionScreen(rank ? "SHOW_MISSION_RANK" : "SHOW_RESULTS_LIST");
    SetResultsExitState(false);
    Manager().RemoveTraffic();
}

void State_Mission_Results::OnUpdate()
{
    StartLineTauntController* taunt = StartLineTauntController::GetInstance();
    if (taunt->bInPodium)
        taunt->UpdatePodium();
    // The equality lets this run on one tick only, though the counter keeps climbing.
    if (++m_DeletionTimer == kItemDeletionTick && SingleHuman())
        SwitchItemsOff();
    if (g_bBossActive) {
        // The boss leaves once the view is no longer the racer's chase camera.
        const KoCamera* camera = KoCameraManager::GetCurrentCamera(-1);
        if (camera != nullptr && camera->m_Type != kRacerCameraType) {
            RaceHandler::GetRaceMission().DeactivateBoss();
            g_bBossActive = false;
        }
    }
    if (!ResultsExitRequested())
        return;
    if (Manager().GetNumHumanRacers() > 1)
        RaceHandler::SetTo(STATE_Mission_League);
    else
        RaceHandler::GotoNext();
}

void State_Mission_Results::OnExit()
{
    // A screen left after one or two ticks has not reached the repeat in OnUpdate, so it is done
    // here. Once the counter is at 3 that repeat has run, and nothing more is needed.
    if (m_DeletionTimer < kItemDeletionTick && SingleHuman())
        SwitchItemsOff();
}

// --- State_Mission_League ----------------------------------------------------------

void State_Mission_League::OnEnter()
{
    SetResultsExitState(false);
    // A cup keeps its own leaderboard; only a mission's league scores here.
    if (TournamentHandler::bTournamentInProgress()) {
        PostMissionScreen("SHOW_GRAND_PRIX_LEAGUE");
        return;
    }
    AwardLeaguePoint();
    PostMissionScreen("SHOW_MISSION_LEAGUE");
}

void State_Mission_League::OnUpdate()
{
    if (!ResultsExitRequested())
        return;
    if (MissionGrandPrixAtItsEnd())
        RaceHandler::SetTo(STATE_Mission_Results);
    else
        RaceHandler::GotoNext();
}

// --- the grand-prix screens ------------------------------------------------------------

void State_Mission_GPUnlock::OnEnter() { PostMissionScreen("SHOW_GRAND_PRIX_UNLOCK"); }

void State_Mission_GPUnlock::OnUpdate() { GotoNextWhenDismissed(); }

void State_Mission_GroupCupWin::OnEnter() { PostMissionScreen("SHOW_GROUP_CUP_WIN"); }

void State_Mission_GroupCupWin::OnUpdate() { GotoNextWhenDismissed(); }
