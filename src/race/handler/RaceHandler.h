#pragma once

#include <cstdint>

#include "framework/StateID.h"
#include "framework/StateMachine.h"
#include "race/EventTimer.h"
#include "race/RaceTypes.h"
#include "race/handler/RaceProgressWatch.h"

class RaceMission;
class Racer;
class RacerInfo;
struct sGameModeStateList;
struct sGameState;

// The race flow: the race's state machine, walked along the state table of
// the game type (RaceStateLists.h); the race clock and the event clock; the
// game type, laps, racers and time limit; the race-phase flags and the
// result; the racers' records and the standings (RaceHandler_Standings.cpp);
// and the race's mission. One race flow exists, for the whole run: a class
// of static members only.
//
// The race manager sets it up before a race (Init, SetGameType, SetNumLaps,
// SetTimeLimit), SetInitialRaceState gives it its racers, the race states
// move it on and run its clocks, Update runs it once per logic step, and
// Cleanup ends the race. Between races it rests in STATE_Idle of the
// mission table with game type 1. Main thread only.
//
// Units: both clocks count logic frames; seconds become frames as seconds ×
// GameTime::ms_uiLogicRate in single precision, truncated. Racer times are
// race-clock frames × 4096.
class RaceHandler {
public:
    // --- life cycle (race manager) -------------------------------------------
    // Once, with the race manager: names the machine, then Init.
    static void Construct();
    // Resets for a new race: game type 1 on its table's first row, the
    // machine asked for STATE_Idle, clocks, counts, flags and result.
    static void Init();
    // With the race manager: frees the race's records and mission data,
    // resets as Init, and enters STATE_Idle.
    static void Destroy();
    // At the end of a race: frees its records and mission data; without
    // `keepGameType`, back to game type 1 and no laps or racers. Enters
    // STATE_Idle of the table then in force.
    static void Cleanup(bool keepGameType);
    // Selects the game type's table and asks for its first state; a type no
    // table has is refused (logged) and nothing changes. The sub-type is
    // not used.
    static void SetGameType(uint32_t gameType, uint32_t subType);
    // The low 8 bits; every racer record resizes its lap times.
    static void SetNumLaps(int32_t laps);
    // Whole seconds; 0 for none. Read when the race is set up.
    static void SetTimeLimit(int32_t seconds);
    // Changes the limit by `deltaSeconds` and the running race clock's
    // duration to match.
    static void AlterTimeLimit(int32_t deltaSeconds);
    // At set-up and restart, once the racers exist: takes `numRacers` (0
    // keeps the count; at most kMaxRacers), re-arms both clocks, makes a
    // record per racer, resets the standings and the progress watch.
    static void SetInitialRaceState(uint8_t numRacers);
    // Whether the race can still finish: the racing states step it.
    static RaceProgressWatch& GetProgressWatch() { return m_ProgressWatch; }
    // One update of the state machine; once per logic step.
    static void Update();
    // The machine's debug display; with the debug HUD, the first racer's
    // record.
    static void Render();

    // --- state changes -----------------------------------------------------------
    // Enters `state` through its row of the current table: posts the row's
    // HUD message, arms the event timer for a row with one, switches every
    // racer's controls and asks the machine for the state (applied at its
    // next update). A state the table lacks is refused (logged) and nothing
    // changes.
    static void SetTo(StateID state);
    static void GotoNext();
    // Leaves the race from the pause menu.
    static void GotoVexaMiles();
    // The results state that fits the race; when STATE_RaceOver ends.
    static void GotoCorrectResults();
    // Keep and restore the current row (the machine is untouched): a
    // restart keeps its row across the clean-up and carries on from it.
    static void SaveCurrentState();
    static void RestoreCurrentState();
    static StateID GetCurrentState();
    static const char* GetCurrentStateName();
    // The machine's top state, STATE_Undefined while empty; it trails
    // GetCurrentState until the machine applies a requested change.
    static StateID GetRaceState();

    // --- clocks -------------------------------------------------------------------
    // The race clock advances one frame, unless stopped.
    static void UpdateTimer();
    // The event clock advances one frame; true when it is up.
    static bool UpdateEventTimer();
    static void SetEventTimeLimit(int32_t seconds);
    static void SetEventTimeLimitInFrames(int32_t frames);
    static uint32_t GetEventTime() { return m_EventTimer.m_uTime; }
    static float GetEventTimeInSeconds();
    static uint32_t GetEventTimeRemaining() { return m_EventTimer.Remaining(); }
    static bool GetIsEventTimeUp() { return m_EventTimer.IsUp(); }
    static uint32_t GetRaceTime() { return m_RaceTime.m_uTime; }
    // Frames raced since the start, which a restart of the race clock (a
    // mission's countdown) does not take back: the times of laps and of
    // finishers.
    static uint32_t GetRaceTimeSinceStart() { return m_uRaceTimeBeforeRestarts + m_RaceTime.m_uTime; }
    static uint32_t GetRaceTimeRemaining() { return m_RaceTime.Remaining(); }
    static uint32_t GetRaceTimeRemainingInSeconds();
    static bool GetIsRaceTimeUp() { return m_RaceTime.IsUp(); }
    // The race clock restarts; a non-zero `seconds` also sets its duration.
    static void ResetRaceTime(uint32_t seconds);
    static void ResetRaceTime(float seconds);
    // The full initial duration remains from now.
    static void ExtendRaceTime(uint32_t unused);
    static void SetRaceTimerActive(bool active) { m_bRaceTimerActive = active; }
    static const EventTimer& GetRaceTimer() { return m_RaceTime; }

    // --- flags and results ---------------------------------------------------------
    static void SetReadyToStart(bool ready) { m_bReadyToStart = ready; }
    static bool GetIsReadyToStart() { return m_bReadyToStart; }
    static void SetIsPreRaceBuildup(bool buildup) { m_bIsPreRaceBuildup = buildup; }
    static bool GetIsPreRaceBuildup() { return m_bIsPreRaceBuildup; }
    static void SetIsCountdown(bool countdown) { m_bIsCountdown = countdown; }
    static bool GetIsCountdown() { return m_bIsCountdown; }
    static void SetCanPause(bool canPause) { m_bCanPause = canPause; }
    static bool GetCanPause() { return m_bCanPause; }
    static void SetGameResult(EGameResult result) { m_eGameResult = result; }
    static EGameResult GetGameResult() { return m_eGameResult; }
    // Racing begins: each racer's gadget attachment is worked out; racing
    // ends: each racer's controller stops rumbling.
    static void SetIsRacing(bool racing);
    static bool GetIsRacing() { return m_bIsRacing; }

    // --- queries ------------------------------------------------------------------
    static uint32_t GetGameType() { return m_eGameType; }
    static uint8_t GetNumLaps() { return m_uNumLaps; }
    static uint8_t GetNumRacers() { return m_uNumActiveRacers; }
    static uint8_t GetNumFinishers() { return m_uNumFinishers; }
    static uint8_t GetNumEliminated() { return m_uNumEliminated; }
    static uint32_t GetTimeLimit() { return m_uTimeLimit; }
    // Laps × the lap length; 1,000,000 in the car viewer or without
    // navigation data.
    static float GetTotalRaceLength();
    // The race's mission; the inert one until the mission framework
    // installs its own (SetRaceMission, null restores the inert one).
    static RaceMission& GetRaceMission();
    static bool HasRaceMission() { return m_pMission != nullptr; }
    static void SetRaceMission(RaceMission* mission);
    // Seconds to logic frames (saturating; negative and NaN give 0).
    static uint32_t SecondsToFrames(float seconds);
    // Draws "<label>: mm:ss:hh" at a character cell.
    static void PrintLapTime(const char* label, uint32_t time, int32_t x, int32_t y);

    // --- standings (RaceHandler_Standings.cpp) -------------------------------------
    // Per logic step while racing, after UpdateTimer and in this order.
    static void UpdateRacerInfos();
    static void UpdateCurrentPositions();
    static void UpdateRaceCompleteStatus();

    // The racer record of `id`; null when `id` is not a racer of this race.
    static RacerInfo* GetRacerInfo(uint32_t id);
    static RacerInfo* GetRacerInfo(const Racer* racer);
    // The running order: the position of `id` (the racer count when it is
    // not in the race) and the entry at a position (null past the array).
    static uint32_t GetCurrentPosition(uint32_t id);
    static const RacePosition* GetRacerInPosition(int32_t position);

    // Appends a finisher (once per racer) and tells the racer why it
    // finished. Ids at or above the racer count are refused.
    static void AddFinisher(uint8_t id, eFinishReason reason);
    // Overwrites a place as a network race's results arrive.
    static void PokeFinisherData(uint8_t place, uint8_t id, eFinishReason reason);
    static void SetReasonForFinishing(const Racer* racer, eFinishReason reason);
    static uint8_t GetWinner() { return m_FinalPositions[0].racer_id; }
    static uint8_t GetFinisherId(uint32_t place);
    static const FinishPosition* GetFinisher(int32_t place);
    static eFinishReason GetReasonForFinishing(uint32_t id);
    static eFinishReason GetReasonForFinishing(const Racer* racer);
    static bool GetIsFinished(const Racer* racer);
    // The place of `id`, -1 when it has not finished.
    static int32_t GetFinalPositionForRacerId(uint32_t id);

    static uint8_t GetNumHumanRacers();
    static uint8_t GetNumHumanFinishers();
    static uint8_t GetNumSuccessfulHumanFinishers();

    // Gives every racer not yet finished an estimated total time and a
    // place (after the first human finishers, or when the wait ends).
    static void ForceRacersToFinish();
    // Ends the race now (a script, or a debug end of a tournament race);
    // `resetScores` grants a mission's humans the top grade.
    static void ForceRaceComplete(bool resetScores);
    // Orders the finishers by the race's scoring and gives each record its
    // final place.
    static void SortFinalPositions();

    // Championship points: of racer `id`'s place, and of a place; 0 for a
    // place of 8 or more and with no racers.
    static uint32_t GetFinalPositionPoints(uint32_t id);
    static uint32_t GetFinalPointsForPosition(uint32_t place);

    // The orders: negative when `a` comes first, positive when `b` does, 0
    // for equal keys (the sorts then put the lower racer id first).
    // Larger distance first.
    static int sort_race_positions(const RacePosition& a, const RacePosition& b);
    // Smaller total time first.
    static int sort_final_positions_by_time(const FinishPosition& a, const FinishPosition& b);
    // Better grade first.
    static int sort_final_positions_by_rank(const FinishPosition& a, const FinishPosition& b);
    // Smaller score first.
    static int sort_final_positions_by_score(const FinishPosition& a, const FinishPosition& b);
    // Larger score first.
    static int sort_final_positions_by_score_ascending(const FinishPosition& a, const FinishPosition& b);
    // Better grade first; within a grade, smaller or larger score first.
    static int sort_final_positions_by_rank_then_score(const FinishPosition& a, const FinishPosition& b);
    static int sort_final_positions_by_rank_then_score_ascending(const FinishPosition& a, const FinishPosition& b);

private:
    // Makes the table of `gameType` current, on its first row.
    static void SelectTable(const sGameModeStateList* list, uint32_t gameType);
    // The reset that Init and Destroy share.
    static void Reset();
    static void FreeRacerInfos();
    // Racers with records: the racer count once SetInitialRaceState has
    // made them, else 0.
    static uint32_t NumRecords();
    // The finishing-order entry of `id`, or null.
    static const FinishPosition* FindFinisher(uint32_t id);
    static bool IsHuman(uint32_t id);
    // Every racer's time runs out.
    static void TimeUpForAll();
    // The race time and distance the estimates of a forced finish scale
    // from; `network` picks the slowest successful finisher.
    static void GetForcedFinishReference(bool network, uint32_t& time, float& distance);
    static uint32_t EstimateTotalTime(uint32_t referenceTime, float referenceDistance, float distance);

    static StateMachine m_StateMachine;
    static const sGameModeStateList* g_pCurrentStateList;
    static const sGameState* m_pState;
    static const sGameState* m_pBackupState;
    static uint32_t m_eGameType;
    static uint8_t m_uNumLaps;
    static uint8_t m_uNumActiveRacers;
    static uint8_t m_uNumFinishers;
    static uint8_t m_uNumEliminated;
    static uint32_t m_uTimeLimit;
    static EventTimer m_RaceTime;
    static uint32_t m_uRaceTimeBeforeRestarts; // frames the race clock ran before its last restart
    static RaceProgressWatch m_ProgressWatch;
    static EventTimer m_EventTimer;
    static bool m_bRaceTimerActive;
    static bool m_bReadyToStart;
    static bool m_bIsRacing;
    static bool m_bIsPreRaceBuildup;
    static bool m_bIsCountdown;
    static bool m_bCanPause;
    static EGameResult m_eGameResult;
    static RacerInfo* m_pRacerInfos; // m_uNumActiveRacers records, or null
    static RacePosition m_RacePositions[kMaxStandings];
    static FinishPosition m_FinalPositions[kMaxStandings];
    static uint8_t m_Elimiated[kMaxStandings];
    static RaceMission* m_pMission;
};
