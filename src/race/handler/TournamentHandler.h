#pragma once

#include <cstdint>

#include "framework/StateID.h"
#include "framework/StateMachine.h"
#include "script/VrnScriptVM.h"
#include "vehicle/ControlData.h"

class Racer;
class TournamentData;
struct sGameModeStateList;
struct sGameState;

// One place of a tournament's leaderboard.
struct LeaderBoardSlot {
    Racer* lpRacer = nullptr;
    uint32_t uRacerHash = 0; // the racer set-up's name hash
    int32_t iCurrentPoints = 0;
    int32_t iRaceWins = 0;
    int32_t iMoveDirection = 0; // +1 moved up, -1 down, 0 kept its place at the last update
};

struct TournamentHumanPlayer {
    Racer* lpRacer = nullptr;
    uint32_t uRacerHash = 0;
};

// The tournament completed last and the one it unlocked, for the scripts.
struct TounamentFinishingData {
    TournamentData* lpTournamentCompleted = nullptr;
    TournamentData* lpTournamentUnlocked = nullptr;
};

// The tournaments (cups): the list of definitions, and the one being played
// with its leaderboard, its human competitors and its own small state
// machine, walked along the tournament table (RaceStateLists.h). The race
// flow moves the machine on at fixed points of every race (loading done,
// racing begun, race over, podium left); the application updates it once
// per logic step, before the race state. A class of static members only;
// main thread only.
class TournamentHandler {
public:
    // The tournaments' debug text channel.
    static constexpr uint32_t kTTY = 0x100;
    static constexpr uint32_t kMaxHumans = 4;
    static constexpr int32_t kMaxLeaderboard = 8;
    // The cup number of the mission grand prix.
    static constexpr uint32_t kMissionGPCup = 6;

    // Once at start-up: registers the tournament states and answers the
    // game set-ups while a tournament is played.
    static void Install();
    // Ends any tournament and deletes every definition (shutdown, tests).
    static void DestroyTournaments();

    // --- definitions ------------------------------------------------------------
    // A new record for `hash`, appended to the list.
    static TournamentData* CreateTournament(uint32_t hash);
    // The first record with `hash`, null when none.
    static TournamentData* lpGetTournament(uint32_t hash);
    // Clears the unlocked flag of `difficulty` in every record; all three
    // for a negative difficulty.
    static void ClearTournamentUnlocks(int32_t difficulty);
    // Ignored for an unknown hash and a difficulty outside 0 to 2.
    static void UnlockTournamentByHash(uint32_t hash, int32_t difficulty);

    // --- the current tournament -----------------------------------------------------
    static TournamentData* lpGetCurrentTournament() { return lpCurrentTournament; }
    static bool bTournamentInProgress() { return lpCurrentTournament != nullptr; }
    static uint32_t GetCupNumber() { return m_uCupNumber; }
    static bool IsMissionGP() { return m_uCupNumber == kMissionGPCup; }
    static uint8_t iGetCurrentRoundNumber() { return static_cast<uint8_t>(iCurrentTournamentStageIndex); }
    static TounamentFinishingData* lpGetFinishingData() { return &FinishingData; }
    // The mission of the current stage as a counted string; null without a
    // tournament or past its list.
    static VrnScriptVM::VMValue GetCurrentMissionToLoad();
    static uint8_t iGetNumHumanCompetitors() { return iNumberHumanPlayers; }
    // The racer hash of human competitor `i`; 0 past the registered ones.
    static uint32_t hGetHumanCompetitor(uint8_t i);
    // The tournament's racer count (low 8 bits), and its special extra
    // racer `i`: 0 for an index outside its extra racers.
    static uint8_t GetNumSpecialExtraTournamentRacer();
    static uint32_t GetSpecialExtraTournamentRacer(int32_t i);

    // --- the leaderboard (TournamentHandler_Leaderboard.cpp) --------------------------------
    // For every racer the race manager adds: the first race fills the
    // leaderboard and registers the humans.
    static void AddLeaderBoardEntry(uint32_t racerHash, Racer* racer, ControlType_t type);
    // Slot `i`; null past the filled slots or without a tournament.
    static LeaderBoardSlot* lpGetLeadboardEntry(uint8_t i);
    static LeaderBoardSlot* lpGetLeadboardEntry(const Racer* racer);
    // The racer hash of slot `i`; -1 past the filled slots or without a
    // tournament. The first argument is not used.
    static int32_t iGetLeaderboardPosition(uint8_t, uint8_t i);
    // The first slot that a human holds; 0 when none does.
    static uint32_t GetHumanPosition();
    // The first human slot won every race of the tournament.
    static bool AllRacesWon();
    // After each race, for every place: the racer's points and wins, and a
    // local player's race points on the master controller.
    static void UpdateLeaderboardEntry(uint8_t place, Racer* racer);
    // Orders the slots by points, breaks ties once by wins and humans, and
    // notes which way each slot moved.
    static void UpdateLeaderboard();
    // A human on the podium unlocks the next cup; the result and the
    // achievements are recorded.
    static void DoEndOfTournamentUnlocks();
    // The leaderboard as debug text: after a race, or the final one.
    static void RenderLeaderboard(bool final);

    // --- the flow ------------------------------------------------------------------------
    // Ends whatever runs, and starts the tournament `hash` as cup `cup`.
    // An unknown hash is refused (logged) and leaves no tournament current.
    static void StartTournament(uint32_t cup, uint32_t hash);
    // Enters `state` through its row of the tournament table; without a
    // tournament, logs and does nothing.
    static void SetTo(StateID state);
    static void GotoNext();
    static void Update() { m_StateMachine.OnUpdate(); }
    static void RenderDebug() { m_StateMachine.OnRenderDebug(); }
    // At race over: true when the tournament is over (or none runs).
    static bool CompleteRace();
    static void EndTournament();
    static bool bIsTournamentComplete();
    static bool bTournamentNeedsToLoadNewStage();
    // Debug: ends the race now and waits for the finishers.
    static void DebugCompleteRound(bool resetScores);
    // The current row's state; STATE_Undefined before the first start.
    static StateID GetCurrentState();

private:
    static TournamentData* m_pListHead;
    static TournamentData* m_pListTail;
    static TournamentData* lpCurrentTournament;
    static uint32_t iCurrentTournamentStageIndex;
    static uint32_t m_uCupNumber;
    static LeaderBoardSlot* lpTournamentLeaderboard;
    static uint8_t iLeaderBoardSize;
    static uint8_t iLeaderBoardCapacity; // slots allocated
    static TournamentHumanPlayer oHumanPlayersCompetingArray[kMaxHumans];
    static uint8_t iNumberHumanPlayers;
    static TounamentFinishingData FinishingData;
    static StateMachine m_StateMachine;
    static const sGameModeStateList* g_pCurrentStateList;
    static const sGameState* m_pState;

    static bool IsHuman(const Racer* racer);
    // The index of the first human slot, -1 when none.
    static int32_t FirstHumanSlot();
};
