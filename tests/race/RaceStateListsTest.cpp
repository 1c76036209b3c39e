/*
 * Checks the static state tables that drive a race: which table a game type gets, how a state is
 * looked up in it, and whether the rows agree with each other. Tables are reached either through
 * FindStateListForRace or directly by index in g_sStateLists and g_sTournamentStateLists. The
 * tests only read them, so they need no fixture and can run in any order. Row counts and some row
 * positions are pinned, so adding, removing or moving a row means updating the numbers here.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/VornHash.h"
#include "framework/StateBase.h"
#include "race/states/RaceStateLists.h"

namespace {

uint32_t NameHash(const std::string& name)
{
    // The length is passed explicitly, so the terminating zero is not hashed. The comparisons with
    // hudMsg hold only while this constant matches the one behind the tables' values.
    return vornhash(reinterpret_cast<const unsigned char*>(name.data()), static_cast<unsigned>(name.size()),
                    0x04C11DB7u);
}

// The used rows of a table: those before the first all-zero row.
int UsedRows(const sGameModeStateList& list)
{
    int rows = 0;
    // The bound is tested first, so a table with no empty row ends the count at kNumRows instead
    // of reading past its end.
    while (rows < static_cast<int>(sGameModeStateList::kNumRows) && list.eStateList[rows].eState != STATE_Undefined)
        ++rows;
    return rows;
}

TEST(RaceStateLists, GameTypesFindTheirTables)
{
    const sGameModeStateList* mission = sGameModeStateList::FindStateListForRace(3);
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->eGameType, 3u);
    // Races and time trials run the mission table.
    EXPECT_EQ(sGameModeStateList::FindStateListForRace(1), mission);
    EXPECT_EQ(sGameModeStateList::FindStateListForRace(2), mission);
    for (uint32_t type : {4u, 5u, 6u}) {
        const sGameModeStateList* list = sGameModeStateList::FindStateListForRace(type);
        ASSERT_NE(list, nullptr) << type;
        EXPECT_EQ(list->eGameType, type);
        EXPECT_NE(list, mission);
    }
    // 0 and 7 lie just outside the accepted types 1 to 6, and the last value is the largest a
    // uint32_t holds.
    EXPECT_EQ(sGameModeStateList::FindStateListForRace(0), nullptr);
    EXPECT_EQ(sGameModeStateList::FindStateListForRace(7), nullptr);
    EXPECT_EQ(sGameModeStateList::FindStateListForRace(0xFFFFFFFFu), nullptr);
}

TEST(RaceStateLists, RowsAreFoundByStateAndTheFirstEmptyRowAnswersUndefined)
{
    const sGameModeStateList& missions = g_sStateLists[0];
    ASSERT_EQ(UsedRows(missions), 25);
    // With 25 used rows, 0 to 24, row 25 is the first whose state is STATE_Undefined. Comparing
    // addresses pins the position as well as the content.
    EXPECT_EQ(missions.Get(STATE_Undefined), &missions.eStateList[25]);
    EXPECT_EQ(missions.Get(STATE_AutoSave), &missions.eStateList[19]);
    EXPECT_EQ(missions.Get(STATE_AutoSave)->eNextState, STATE_Podium);
    EXPECT_EQ(missions.Get(STATE_NetRace_Podium), nullptr);
    EXPECT_EQ(missions.Get(STATE_Tournament_Idle), nullptr);

    const int used[] = {25, 17, 10, 11};
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(UsedRows(g_sStateLists[t]), used[t]) << t;
    EXPECT_EQ(UsedRows(g_sTournamentStateLists[0]), 8);
}

// Every row names itself, leads to a state its own table has, and carries
// the hash of its HUD message's name.
TEST(RaceStateLists, EveryRowIsConsistent)
{
    const sGameModeStateList* tables[] = {&g_sStateLists[0], &g_sStateLists[1], &g_sStateLists[2],
                                          &g_sStateLists[3], &g_sTournamentStateLists[0]};
    for (const sGameModeStateList* list : tables) {
        for (int r = 0; r < UsedRows(*list); ++r) {
            const sGameState& row = list->eStateList[r];
            const std::string name = StateBase::GetName(row.eState); // "State_<name>"
            // substr(6) drops "State_", so "State_Racing" is compared as "STATE_Racing".
            EXPECT_EQ(std::string(row.szState), "STATE_" + name.substr(6)) << r;
            EXPECT_EQ(list->Get(row.eState), &row) << row.szState << ": a state resolves to its first row";
            // A next state of STATE_Undefined also passes in a table with an empty row, because
            // the lookup finds that row.
            EXPECT_NE(list->Get(row.eNextState), nullptr) << row.szState << " leads out of its table";
        }
    }
}

TEST(RaceStateLists, HudMessagesAreTheHashesOfTheirNames)
{
    struct Case {
        int table;
        StateID state;
        const char* hud; // null: no message
    };
    const Case cases[] = {
        {0, STATE_Countdown, "HUD_GETREADY"},
        {0, STATE_WaitingToStart, "HUD_START"},
        {0, STATE_CharacterIntro, "HUD_CHARACTERINTRO"},
        {0, STATE_Racing, "HUD_RACE"},
        {0, STATE_RaceOver, "HUD_RACEOVER"},
        {0, STATE_Mission_Results, "HUD_SHOW_RESULTS"},
        {0, STATE_Idle, nullptr},
        {1, STATE_NetRace_Countdown, "HUD_NET_GETREADY"},
        {1, STATE_Racing, "HUD_NET_RACE"},
        {2, STATE_RaceOver, nullptr},
        {3, STATE_TsoViewer_RaceOver, "HUD_FINISH"},
        {3, STATE_TsoViewer_Results, "HUD_SHOW_RESULTS"},
    };
    for (const Case& c : cases) {
        const sGameState* row = g_sStateLists[c.table].Get(c.state);
        ASSERT_NE(row, nullptr) << c.table << " " << StateBase::GetName(c.state);
        EXPECT_EQ(row->hudMsg, c.hud != nullptr ? NameHash(c.hud) : 0u) << row->szState;
    }
    EXPECT_EQ(g_sStateLists[0].eStateList[9].hudMsg, NameHash("HUD_GETREADY"));
    EXPECT_EQ(g_sStateLists[1].eStateList[7].hudMsg, NameHash("HUD_NET_GETREADY"));
    EXPECT_EQ(g_sStateLists[3].eStateList[8].hudMsg, NameHash("HUD_FINISH"));

    // This walks the whole array, so the unused rows after the first eight must hold zeros too.
    for (const sGameState& row : g_sTournamentStateLists[0].eStateList) {
        EXPECT_EQ(row.hudMsg, 0u) << row.szState;
        EXPECT_EQ(row.eventTimer, 0u) << row.szState;
    }
}

} // namespace
