/*
 * Holds the race and tournament flows as constant tables, with the two lookups that read them. A
 * game type first selects a table through FindStateListForRace; Get then finds a state's row in
 * it, which gives the next state, timer, HUD message and controls. Nothing here changes state: the
 * rows are only read, and a state may also be entered without being any row's next one.
 */
#include "race/states/RaceStateLists.h"

#include "foundation/VornHash.h"
#include "race/RaceTypes.h"

namespace {

// Builds a row from bare names, so the log string and the ID can't disagree.
// KART_RACE_ROW(Countdown, Racing, 3, kHudGetReady, Countdown) gives "STATE_Countdown",
// STATE_Countdown, STATE_Racing, 3, the hash and RacerBody::kControls_Countdown. The values fill
// sGameState by position, so the order here must follow its fields.
#define KART_RACE_ROW(state, next, seconds, hud, controls)                                                  \
    sGameState                                                                                             \
    {                                                                                                      \
        "STATE_" #state, STATE_##state, STATE_##next, seconds, hud, RacerBody::kControls_##controls        \
    }

// A misspelt name still compiles, but to another hash, so each string has to match the name the
// front-end scripts use.
constexpr uint32_t kHudStart = Hash("HUD_START");
constexpr uint32_t kHudCharacterIntro = Hash("HUD_CHARACTERINTRO");
constexpr uint32_t kHudGetReady = Hash("HUD_GETREADY");
constexpr uint32_t kHudRace = Hash("HUD_RACE");
constexpr uint32_t kHudFinish = Hash("HUD_FINISH");
constexpr uint32_t kHudRaceOver = Hash("HUD_RACEOVER");
constexpr uint32_t kHudShowResults = Hash("HUD_SHOW_RESULTS");
constexpr uint32_t kHudNetGetReady = Hash("HUD_NET_GETREADY");
constexpr uint32_t kHudNetRace = Hash("HUD_NET_RACE");

} // namespace

// A restart skips loading and set-up. In the mission table RestartRace leads to
// WaitingToStartNoIntro and on to CharacterIntro, while the network table returns to
// NetRace_WaitingToStart and so passes its track intro again. Race_Results, TimeTrial_Results and
// Mission_Results are alternatives that all lead to VexaMiles; RaceOver's row can name only one of
// them, so the race-over state asks the handler for the right one. The mission table uses 25 of
// the 32 rows, and a table with more than 32 wouldn't compile.
constinit const sGameModeStateList g_sStateLists[4] = {
    {kGameType_Mission, 0, 18, {
        KART_RACE_ROW(Idle, Loading, 0, 0, Disabled),
        KART_RACE_ROW(Loading, SetupObjectManager, 0, 0, Disabled),
        KART_RACE_ROW(SetupObjectManager, SetupRace, 0, 0, Disabled),
        KART_RACE_ROW(SetupRace, WaitingToStart, 0, 0, Disabled),
        KART_RACE_ROW(WaitingToStart, TrackIntro, 0, kHudStart, Disabled),
        KART_RACE_ROW(WaitingToStartNoIntro, CharacterIntro, 0, kHudStart, Disabled),
        KART_RACE_ROW(TrackIntro, CharacterIntro, 5, 0, Disabled),
        KART_RACE_ROW(MissionInstructions, CharacterIntro, 5, 0, Disabled),
        KART_RACE_ROW(CharacterIntro, Countdown, 5, kHudCharacterIntro, Disabled),
        KART_RACE_ROW(Countdown, Racing, 3, kHudGetReady, Countdown),
        KART_RACE_ROW(Racing, WaitingForFinishers, 0, kHudRace, Race),
        KART_RACE_ROW(WaitingForFinishers, RaceOver, 0, kHudFinish, Race),
        KART_RACE_ROW(RaceOver, Mission_Results, 3, kHudRaceOver, Race),
        KART_RACE_ROW(Race_Results, VexaMiles, 15, kHudShowResults, Race),
        KART_RACE_ROW(TimeTrial_Results, VexaMiles, 15, kHudShowResults, Race),
        KART_RACE_ROW(Mission_Results, VexaMiles, 15, kHudShowResults, Race),
        KART_RACE_ROW(TimeTrial_Leaderboards, VexaMiles, 0, 0, Race),
        KART_RACE_ROW(Mission_League, VexaMiles, 0, 0, Race),
        KART_RACE_ROW(VexaMiles, AutoSave, 0, 0, Race),
        KART_RACE_ROW(AutoSave, Podium, 0, 0, Race),
        KART_RACE_ROW(Podium, RetryExit, 4, 0, Disabled),
        KART_RACE_ROW(MissionModeComplete, RetryExit, 0, 0, Disabled),
        KART_RACE_ROW(RetryExit, RestartRace, 0, 0, Race),
        KART_RACE_ROW(GrandPrixPodium, RetryExit, 0, 0, Disabled),
        KART_RACE_ROW(RestartRace, WaitingToStartNoIntro, 0, 0, Race),
    }},
    {kGameType_NetworkRace, 0, 4, {
        KART_RACE_ROW(Idle, Loading, 0, 0, Disabled),
        KART_RACE_ROW(Loading, SetupObjectManager, 0, 0, Disabled),
        KART_RACE_ROW(SetupObjectManager, NetRace_SetupRace, 0, 0, Disabled),
        KART_RACE_ROW(NetRace_SetupRace, NetRace_WaitingToStart, 0, 0, Disabled),
        KART_RACE_ROW(NetRace_WaitingToStart, NetRace_TrackIntro, 0, kHudStart, Disabled),
        KART_RACE_ROW(NetRace_TrackIntro, NetRace_CharacterIntro, 0, 0, Disabled),
        KART_RACE_ROW(NetRace_CharacterIntro, NetRace_Countdown, 5, kHudCharacterIntro, Disabled),
        KART_RACE_ROW(NetRace_Countdown, Racing, 3, kHudNetGetReady, Countdown),
        KART_RACE_ROW(Racing, NetRace_WaitingForFinishers, 0, kHudNetRace, Race),
        KART_RACE_ROW(NetRace_WaitingForFinishers, RaceOver, 0, kHudFinish, Race),
        KART_RACE_ROW(RaceOver, Race_Results, 3, kHudRaceOver, Race),
        KART_RACE_ROW(Race_Results, VexaMiles, 15, kHudShowResults, Race),
        KART_RACE_ROW(VexaMiles, AutoSave, 0, 0, Race),
        KART_RACE_ROW(AutoSave, NetRace_Podium, 0, 0, Race),
        KART_RACE_ROW(NetRace_Podium, NetRace_RetryExit, 4, 0, Disabled),
        KART_RACE_ROW(NetRace_RetryExit, RestartRace, 0, 0, Disabled),
        KART_RACE_ROW(RestartRace, NetRace_WaitingToStart, 0, 0, Race),
    }},
    {kGameType_CarViewer, 0, 0, {
        KART_RACE_ROW(Idle, Loading, 0, 0, Disabled),
        KART_RACE_ROW(Loading, SetupObjectManager, 0, 0, Disabled),
        KART_RACE_ROW(SetupObjectManager, SetupRace, 0, 0, Disabled),
        KART_RACE_ROW(SetupRace, WaitingToStart, 0, 0, Disabled),
        KART_RACE_ROW(WaitingToStart, Countdown, 0, kHudStart, Disabled),
        KART_RACE_ROW(Countdown, Racing, 3, kHudGetReady, Countdown),
        KART_RACE_ROW(Racing, RaceOver, 0, kHudRace, Race),
        KART_RACE_ROW(RaceOver, Results, 3, 0, Race),
        KART_RACE_ROW(Results, RestartRace, 0, 0, Race),
        KART_RACE_ROW(RestartRace, WaitingToStart, 0, 0, Race),
    }},
    {kGameType_TsoViewer, 0, 0, {
        KART_RACE_ROW(Idle, Loading, 0, 0, Disabled),
        KART_RACE_ROW(Loading, SetupObjectManager, 0, 0, Disabled),
        KART_RACE_ROW(SetupObjectManager, SetupRace, 0, 0, Disabled),
        KART_RACE_ROW(SetupRace, WaitingToStart, 0, 0, Disabled),
        KART_RACE_ROW(WaitingToStart, TsoViewer_Countdown, 0, kHudStart, Disabled),
        KART_RACE_ROW(WaitingToStartNoIntro, TsoViewer_Countdown, 0, kHudStart, Disabled),
        KART_RACE_ROW(TsoViewer_Countdown, TsoViewer_Racing, 3, kHudGetReady, Countdown),
        KART_RACE_ROW(TsoViewer_Racing, TsoViewer_RaceOver, 0, kHudRace, Race),
        KART_RACE_ROW(TsoViewer_RaceOver, TsoViewer_Results, 3, kHudFinish, Race),
        KART_RACE_ROW(TsoViewer_Results, RestartRace, 0, kHudShowResults, Race),
        KART_RACE_ROW(RestartRace, WaitingToStartNoIntro, 0, 0, Race),
    }},
};

// FindStateListForRace doesn't search this table. MissionComplete leads back to Loading, so the
// flow goes round once for each mission. No row leads to Tournament_Complete: leaving the loop
// takes an explicit change of state, after which the end sequence returns to Idle.
constinit const sGameModeStateList g_sTournamentStateLists[1] = {
    {0, 0, 4, {
        KART_RACE_ROW(Tournament_Idle, Tournament_Starting, 0, 0, Disabled),
        KART_RACE_ROW(Tournament_Starting, Tournament_Loading, 0, 0, Disabled),
        KART_RACE_ROW(Tournament_Loading, Tournament_StartingMission, 0, 0, PreRace),
        KART_RACE_ROW(Tournament_StartingMission, Tournament_PlayingMission, 0, 0, Race),
        KART_RACE_ROW(Tournament_PlayingMission, Tournament_MissionComplete, 0, 0, Race),
        KART_RACE_ROW(Tournament_MissionComplete, Tournament_Loading, 0, 0, Disabled),
        KART_RACE_ROW(Tournament_Complete, Tournament_EndSequence, 0, 0, Disabled),
        KART_RACE_ROW(Tournament_EndSequence, Tournament_Idle, 0, 0, Disabled),
    }},
};

#undef KART_RACE_ROW

// Only the local copy of the type is changed. A time trial, for example, is looked up as
// kGameType_Mission and gets the first table, while RaceHandler::GetGameType is unaffected.
const sGameModeStateList* sGameModeStateList::FindStateListForRace(uint32_t gameType)
{
    // Races and time trials run the mission table; the handler keeps their
    // own game type for the rules that tell them apart.
    if (gameType == kGameType_Race || gameType == kGameType_TimeTrial)
        gameType = kGameType_Mission;
    // The match is on eGameType and not on the array index, so a new table needs a type that no
    // earlier one has, or it would never be found.
    for (const sGameModeStateList& list : g_sStateLists) {
        if (list.eGameType == gameType)
            return &list;
    }
    // A caller has to test for null before it uses the table.
    return nullptr;
}

const sGameState* sGameModeStateList::Get(StateID state) const
{
    // The scan covers all 32 rows, with the unused ones at the end. Their eState is zero, so a
    // zero ID finds the first unused row, whose szState is null, and not the null return below.
    for (const sGameState& row : eStateList) {
        if (row.eState == state)
            return &row;
    }
    // Tables differ in the states they hold: the car viewer's has no TrackIntro row, so asking it
    // for STATE_TrackIntro ends here.
    return nullptr;
}
