/*
 * Keeps the list of tournament records and runs the one being played. StartTournament looks a
 * record up by hash, allocates its leaderboard and enters the first state; CompleteRace sorts the
 * leaderboard and either moves to the next stage or finishes; EndTournament frees the leaderboard
 * and leaves no tournament current. State changes go through SetTo, which ignores requests without
 * a current tournament, so lpCurrentTournament must be set before the first change and cleared
 * after the last.
 */
#include "race/handler/TournamentHandler.h"

#include <algorithm>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceMission.h"
#include "race/states/RaceStateLists.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentData.h"
#include "race/states/TournamentStates.h"
#include "resources/setup/GameSetup.h"

// The list owns its records: CreateTournament allocates them and DestroyTournaments deletes them.
// lpCurrentTournament and FinishingData just point into it.
TournamentData* TournamentHandler::m_pListHead = nullptr;
TournamentData* TournamentHandler::m_pListTail = nullptr;
TournamentData* TournamentHandler::lpCurrentTournament = nullptr;
uint32_t TournamentHandler::iCurrentTournamentStageIndex = 0;
uint32_t TournamentHandler::m_uCupNumber = 0;
LeaderBoardSlot* TournamentHandler::lpTournamentLeaderboard = nullptr;
uint8_t TournamentHandler::iLeaderBoardSize = 0;
uint8_t TournamentHandler::iLeaderBoardCapacity = 0;
TournamentHumanPlayer TournamentHandler::oHumanPlayersCompetingArray[kMaxHumans];
uint8_t TournamentHandler::iNumberHumanPlayers = 0;
TounamentFinishingData TournamentHandler::FinishingData;
StateMachine TournamentHandler::m_StateMachine("TournamentHandler");
const sGameModeStateList* TournamentHandler::g_pCurrentStateList = nullptr;
const sGameState* TournamentHandler::m_pState = nullptr;

namespace {

constexpr uint32_t kTournamentHudSender = Hash("TournamentHandler");
constexpr uint32_t kTournamentHudReceiver = Hash("hud");

} // namespace

void TournamentHandler::Install()
{
    RegisterTournamentStates();
    GameSetupTournamentHooks hooks;
    hooks.inProgress = &bTournamentInProgress;
    // lpCurrentTournament is used here without a null test, so this hook and gameStyle may be
    // called only while inProgress answers true.
    hooks.getOverrideParam = [](const setup_args::Args* args, bool& overridden) {
        return lpCurrentTournament->GetOverrideParam(args, overridden);
    };
    hooks.gameStyle = [] { return lpCurrentTournament->GetGameStyle(); };
    hooks.numSpecialExtraRacers = [] { return static_cast<uint32_t>(GetNumSpecialExtraTournamentRacer()); };
    hooks.specialExtraRacer = &GetSpecialExtraTournamentRacer;
    GameSetup::SetTournamentHooks(hooks);
}

void TournamentHandler::DestroyTournaments()
{
    if (lpCurrentTournament != nullptr)
        EndTournament();
    m_StateMachine.Flush();
    // EndTournament may just have noted the ended tournament in FinishingData; that pointer must
    // go before the records are deleted, or it would dangle.
    FinishingData = {};
    while (m_pListHead != nullptr) {
        TournamentData* next = m_pListHead->m_pNext;
        delete m_pListHead;
        m_pListHead = next;
    }
    m_pListTail = nullptr;
}

// ---- definitions ------------------------------------------------------------------

TournamentData* TournamentHandler::CreateTournament(uint32_t hash)
{
    // There is no check for a record with the same hash: a second one is appended too, but
    // lpGetTournament stops at the first, so the later one isn't found by hash.
    auto* tournament = new TournamentData(hash);
    tournament->m_pPrev = m_pListTail;
    if (m_pListTail != nullptr)
        m_pListTail->m_pNext = tournament;
    else
        m_pListHead = tournament;
    m_pListTail = tournament;
    return tournament;
}

TournamentData* TournamentHandler::lpGetTournament(uint32_t hash)
{
    for (TournamentData* t = m_pListHead; t != nullptr; t = t->m_pNext)
        if (t->m_iTournamentHash == hash)
            return t;
    return nullptr;
}

void TournamentHandler::ClearTournamentUnlocks(int32_t difficulty)
{
    for (TournamentData* t = m_pListHead; t != nullptr; t = t->m_pNext)
        for (int32_t d = 0; d < static_cast<int32_t>(TournamentData::kNumDifficulties); ++d)
            if (difficulty < 0 || d == difficulty)
                t->m_bUnlocked[d] = false;
}

void TournamentHandler::UnlockTournamentByHash(uint32_t hash, int32_t difficulty)
{
    TournamentData* t = lpGetTournament(hash);
    if (t != nullptr && difficulty >= 0 && difficulty < static_cast<int32_t>(TournamentData::kNumDifficulties))
        t->m_bUnlocked[difficulty] = true;
}

// ---- the current tournament ------------------------------------------------------------

VrnScriptVM::VMValue TournamentHandler::GetCurrentMissionToLoad()
{
    VrnScriptVM::VMValue name;
    const uint32_t stage = iGetCurrentRoundNumber();
    if (lpCurrentTournament == nullptr || stage >= static_cast<uint32_t>(lpCurrentTournament->m_uMissionNameArrayCount)) {
        DebugTTYPrint(kTTY, "Tournament Mission name: no mission for stage %u\n", stage);
        return name;
    }
    const char* mission = lpCurrentTournament->m_pMissionNameArray[stage];
    DebugTTYPrint(kTTY, "Tournament Mission name returning : %s", mission);
    name = VrnScriptVM::CreateRefString(mission);
    return name;
}

uint32_t TournamentHandler::hGetHumanCompetitor(uint8_t i)
{
    return i < iNumberHumanPlayers ? oHumanPlayersCompetingArray[i].uRacerHash : 0;
}

uint8_t TournamentHandler::GetNumSpecialExtraTournamentRacer()
{
    return lpCurrentTournament != nullptr ? static_cast<uint8_t>(lpCurrentTournament->m_iOverrideNumRacers) : 0;
}

// Example: with three hashes in the grid and a racer count of 8, indexes 0 to 2 give a hash and 3
// gives 0. With the count still at -1 every index gives 0, since no index from 0 up is below it.
uint32_t TournamentHandler::GetSpecialExtraTournamentRacer(int32_t i)
{
    // Bounded by the grid the tournament names: the racer count may be
    // larger than the extra racers it lists.
    if (lpCurrentTournament == nullptr || i < 0 || i >= lpCurrentTournament->m_uOverrideGridCount ||
        i >= lpCurrentTournament->m_iOverrideNumRacers)
        return 0;
    return lpCurrentTournament->m_pOverrideGrid[i];
}

// ---- the flow ----------------------------------------------------------------------------

void TournamentHandler::StartTournament(uint32_t cup, uint32_t hash)
{
    // Must come before the resets below: ending a running tournament goes through SetTo, which
    // looks its row up in g_pCurrentStateList and sets m_pState.
    EndTournament();
    m_pState = nullptr;
    g_pCurrentStateList = nullptr;
    iLeaderBoardSize = 0;
    iNumberHumanPlayers = 0;
    iCurrentTournamentStageIndex = 0;
    m_uCupNumber = cup;
    TournamentData* tournament = lpGetTournament(hash);
    if (tournament == nullptr) {
        DebugTTYPrint(kTTY, "StartTournament: no tournament has the hash 0x%08X; none started\n", hash);
        // A refused start must not leave the cup number behind, or IsMissionGP could be true with
        // no tournament running.
        m_uCupNumber = 0;
        return;
    }
    lpCurrentTournament = tournament;
    // The racer count is the leaderboard's size; a tournament that never
    // set it (-1) has none, and a race has at most eight racers.
    int32_t slots = tournament->m_iOverrideNumRacers;
    // A count of 12 gives 8 slots and -1 gives 0; the array is then empty but not null, and
    // AddLeaderBoardEntry finds no room in it.
    slots = slots < 0 ? 0 : (slots > kMaxLeaderboard ? kMaxLeaderboard : slots);
    lpTournamentLeaderboard = new LeaderBoardSlot[static_cast<uint32_t>(slots)];
    iLeaderBoardCapacity = static_cast<uint8_t>(slots);
    g_pCurrentStateList = &g_sTournamentStateLists[0];
    m_pState = &g_pCurrentStateList->eStateList[0];
    m_StateMachine.m_pOwnerObject = nullptr;
    m_StateMachine.SetDebugName("TournamentHandler");
    m_StateMachine.Flush();
    SetTo(STATE_Tournament_Starting);
}

// Finds the row of `state`, makes it current, posts its HUD message if it has one, then asks the
// machine to change. A state without a row leaves everything as it was.
void TournamentHandler::SetTo(StateID state)
{
    if (lpCurrentTournament == nullptr) {
        DebugTTYPrint(kTTY,
                      "Tournament State - Set To Called with NULL Current Tournament Pointer - Ignoring Request\n");
        return;
    }
    const sGameState* row = g_pCurrentStateList->Get(state);
    if (row == nullptr) {
        DebugTTYPrint(kTTY, "Tournament State - %s has no row in the tournament table\n", StateBase::GetName(state));
        return;
    }
    // Set before the machine moves, and even while the machine's flag prevents changes, so
    // GetCurrentState reports the requested state, which may be ahead of the one the machine is
    // in.
    m_pState = row;
    if (row->hudMsg != 0)
        FEMessagePort::Post(kTournamentHudSender, kTournamentHudReceiver, row->hudMsg);
    // Ending the tournament as its last state exits: the change in progress
    // already leads to the idle state.
    if ((m_StateMachine.m_uiFlags & StateMachine::kPreventStateChanges) == 0)
        m_StateMachine.ReqGoto(row->eState);
}

// Without a tournament SetTo only prints its message, so a single race
// drives these calls harmlessly.
void TournamentHandler::GotoNext() { SetTo(m_pState != nullptr ? m_pState->eNextState : STATE_Tournament_Idle); }

bool TournamentHandler::CompleteRace()
{
    if (lpCurrentTournament == nullptr) {
        DebugTTYPrint(kTTY, "Complete Race Called on NULL Tournament - Tournament mode is not active ! \n");
        return true;
    }
    // With four missions, stages 0 to 2 pass this test and move on; at stage 3, 3 < 3 fails and
    // the tournament is over, the stage staying at 3. An empty mission list gives 0 < -1, so the
    // first race ends it.
    if (static_cast<int32_t>(iGetCurrentRoundNumber()) < lpCurrentTournament->m_uMissionNameArrayCount - 1) {
        ++iCurrentTournamentStageIndex;
        UpdateLeaderboard();
        SetTo(STATE_Tournament_MissionComplete);
        return false;
    }
    // Sorting comes first because the rank below is read from the human's slot.
    UpdateLeaderboard();
    if (IsMissionGP()) {
        // The mission grand prix grades the player by the leaderboard: first
        // is AAA, seventh and below (or no human) E.
        if (RacerInfo* info = RaceHandler::GetRacerInfo(0u); info != nullptr) {
            const int32_t place = FirstHumanSlot();
            info->m_uMissionRank = place < 0 ? RANK_E : std::min<uint32_t>(static_cast<uint32_t>(place), RANK_E);
            info->m_fMissionScore = 0.0f;
        }
    }
    SetTo(STATE_Tournament_Complete);
    return true;
}

// Also runs with no tournament current, as StartTournament calls it without asking: the finishing
// data is then cleared, SetTo logs and returns, and the rest is reset again.
void TournamentHandler::EndTournament()
{
    FinishingData = {};
    delete[] lpTournamentLeaderboard;
    lpTournamentLeaderboard = nullptr;
    iLeaderBoardCapacity = 0;
    FinishingData.lpTournamentCompleted = lpCurrentTournament;
    // Has to precede the clearing of lpCurrentTournament, without which SetTo would ignore the
    // request and the machine would not be sent to its idle state.
    SetTo(STATE_Tournament_Idle);
    lpCurrentTournament = nullptr;
    iLeaderBoardSize = 0;
    iNumberHumanPlayers = 0;
    m_uCupNumber = 0;
}

// m_pState outlives the tournament, since EndTournament sends it to the idle row and doesn't clear
// it. The two queries below therefore test lpCurrentTournament as well.
StateID TournamentHandler::GetCurrentState() { return m_pState != nullptr ? m_pState->eState : STATE_Undefined; }

bool TournamentHandler::bIsTournamentComplete()
{
    return lpCurrentTournament != nullptr && GetCurrentState() == STATE_Tournament_Complete;
}

bool TournamentHandler::bTournamentNeedsToLoadNewStage()
{
    const StateID state = GetCurrentState();
    return lpCurrentTournament != nullptr && state != STATE_Tournament_Complete &&
           state != STATE_Tournament_EndSequence;
}

void TournamentHandler::DebugCompleteRound(bool resetScores)
{
    RaceHandler::ForceRaceComplete(resetScores);
    RaceHandler::SetTo(STATE_WaitingForFinishers);
}
