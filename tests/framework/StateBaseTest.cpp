/*
 * Checks how StateBase turns identifiers into display names and identifier texts back into values,
 * and how its factory makes states. Create calls the creator registered for an identifier and
 * gives the caller an object that has not been entered. Failed lookups and failed creations print
 * a line, which the tests capture and compare.
 */
#include "framework/StateBase.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "RecordingState.h"
#include "TTYCapture.h"
#include "framework/GameTime.h"
#include "framework/StateMachine.h"

namespace {

// Channel mask for TTYCapture: the name lookup and the factory both print their failures here.
constexpr uint32_t kStateLookupChannel = 0x10u;

TEST(StateNames, DisplayNamesAndTheirLimits)
{
    // The cases sit on the edges: 1 and 93 are the first and last named states, 0 and 94 lie just
    // outside, and the largest value must not index past the table.
    const struct {
        uint32_t id;
        const char* name;
    } cases[] = {
        {0, "NO STATE NAME AVAILABLE"},
        {1, "State_Control_AIOffTrack"},
        {17, "State_Control_Human"},
        {93, "State_TsoViewer_Leaderboards"},
        {94, "NO STATE NAME AVAILABLE"},
        {0xFFFFFFFFu, "NO STATE NAME AVAILABLE"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(StateBase::GetName(static_cast<StateID>(c.id)), c.name) << c.id;
}

// Each identifier's text and display name, against its enumerator: the
// lookup tables and the enumeration are separate expansions of the row list,
// and a row dropped or shifted in one shows here.
TEST(StateNames, EveryIdentifierTextLooksUpItsOwnValue)
{
    // Each row expands from one suffix: Racing gives STATE_Racing, "STATE_Racing" and
    // "State_Racing".
    const struct {
        StateID id;
        const char* text;
        const char* displayName;
    } rows[] = {
#define KART_STATE_ROW(suffix) {STATE_##suffix, "STATE_" #suffix, "State_" #suffix},
        KART_STATE_IDS(KART_STATE_ROW)
#undef KART_STATE_ROW
    };
    // STATE_MAX is 94 and value 0 has no row, which leaves 93 rows.
    ASSERT_EQ(std::size(rows), STATE_MAX - 1u);
    for (const auto& row : rows) {
        EXPECT_EQ(StateBase::GetStateIDFromName(row.text), row.id) << row.text;
        EXPECT_STREQ(StateBase::GetName(row.id), row.displayName);
    }
    // Scripts store the values: the family bounds and a race state by value.
    const struct {
        const char* text;
        uint32_t value;
    } stored[] = {{"STATE_Control_AIOffTrack", 1},  {"STATE_Control_MissionOver_Invisible", 40},
                  {"STATE_Tournament_Idle", 41},     {"STATE_Tournament_EndSequence", 48},
                  {"STATE_Idle", 49},                {"STATE_Racing", 60},
                  {"STATE_TsoViewer_Leaderboards", 93}};
    // The expected values are plain numbers because a row inserted into the list would shift
    // enumerators and tables together, and the loop above would still pass.
    for (const auto& s : stored)
        EXPECT_EQ(StateBase::GetStateIDFromName(s.text), s.value) << s.text;
}

TEST(StateNames, OnlyTheExactIdentifierTextIsAccepted)
{
    // Display name, wrong case, trailing space, two enumerators that have no row, and empty text:
    // matching is exact and trims nothing.
    for (const char* name : {"State_Racing", "state_racing", "STATE_Racing ", "STATE_Undefined", "STATE_MAX", ""}) {
        TTYCapture tty(kStateLookupChannel);
        EXPECT_EQ(StateBase::GetStateIDFromName(name), STATE_Undefined) << name;
        EXPECT_EQ(tty.Take(), std::string("StateBase::GetStateIDFromName() - State not found ") + name + "\n");
    }
    TTYCapture tty(kStateLookupChannel);
    // A null name takes the same failure path and prints its line once.
    EXPECT_EQ(StateBase::GetStateIDFromName(nullptr), STATE_Undefined);
    EXPECT_EQ(CountOf(tty.Take(), "State not found"), 1);
}

// Registers the recording class for STATE_AutoSave alone. Its s_live counter shows when an object
// is made and deleted.
class StateFactory : public ::testing::Test {
protected:
    RecordingStates m_registered{STATE_AutoSave};
    StateMachine m_machine{"factory"};
};

TEST_F(StateFactory, MakesAnUnenteredStateOfTheRegisteredClass)
{
    // The caller owns the result, as nothing has been put on the machine's stack; hence the delete
    // below.
    StateBase* state = StateBase::Create(STATE_AutoSave, &m_machine);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_eState, STATE_AutoSave);
    EXPECT_EQ(state->m_eState, 66u);
    EXPECT_EQ(state->m_pOwnerSM, &m_machine);
    EXPECT_EQ(state->m_pNext, nullptr);
    EXPECT_TRUE(RecordingStates::Take().empty()); // no callback
    EXPECT_EQ(RecordingState::s_live, 1);
    delete state;
    EXPECT_EQ(RecordingState::s_live, 0);
}

TEST_F(StateFactory, UnknownIdentifiersFailWithTheirLine)
{
    const uint32_t savedFrame = GameTime::ms_uiLogicFrameCount;
    // The factory's lines begin with the logic frame, so it is fixed here to compare the whole
    // text. It is a global and is put back at the end.
    GameTime::ms_uiLogicFrameCount = 321;
    for (const uint32_t id : {0u, 94u}) {
        TTYCapture tty(kStateLookupChannel);
        EXPECT_EQ(StateBase::Create(static_cast<StateID>(id), &m_machine), nullptr);
        EXPECT_EQ(tty.Take(), "[t:321] StateBase::Create() - Unknown state ID " + std::to_string(id) +
                                  " - NO STATE NAME AVAILABLE\n");
    }
    GameTime::ms_uiLogicFrameCount = savedFrame;
}

TEST_F(StateFactory, UnregisteredClassOrFailedAllocationFails)
{
    // A creator that runs but returns null, as a failed allocation would. It must end in the same
    // line as having no creator.
    const StateBase::Creator outOfMemory = [] { return static_cast<StateBase*>(nullptr); };
    const StateBase::Creator saved = StateBase::SetCreator(STATE_Podium, nullptr);
    for (const StateBase::Creator creator : {StateBase::Creator{nullptr}, outOfMemory}) {
        StateBase::SetCreator(STATE_Podium, creator);
        TTYCapture tty(kStateLookupChannel);
        EXPECT_EQ(StateBase::Create(STATE_Podium, &m_machine), nullptr);
        // The search starts at the bracket because the frame number before it is not fixed in this
        // test.
        EXPECT_NE(tty.Take().find("] StateBase::Create() - Failed to create state State_Podium\n"), std::string::npos);
    }
    // SetCreator returns the creator it replaces, here the last one the loop set, while restoring
    // the saved one.
    EXPECT_EQ(StateBase::SetCreator(STATE_Podium, saved), outOfMemory); // the one it replaces
}

} // namespace
