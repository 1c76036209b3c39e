#include "framework/StateBase.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordingState.h"
#include "TTYCapture.h"
#include "framework/GameTime.h"
#include "framework/StateMachine.h"

namespace {

constexpr uint32_t kStateLookupChannel = 0x10u;

TEST(StateNames, DisplayNamesAndTheirLimits)
{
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

TEST(StateNames, EveryIdentifierTextLooksUpItsOwnValue)
{
    for (uint32_t id = 1; id < STATE_MAX; ++id) {
        const std::string text = std::string("STATE_") + (StateBase::GetName(static_cast<StateID>(id)) + 6);
        EXPECT_EQ(StateBase::GetStateIDFromName(text.c_str()), id) << text;
    }
    EXPECT_EQ(StateBase::GetStateIDFromName("STATE_Racing"), STATE_Racing);
    EXPECT_EQ(STATE_Racing, 60u);
}

TEST(StateNames, OnlyTheExactIdentifierTextIsAccepted)
{
    for (const char* name : {"State_Racing", "state_racing", "STATE_Racing ", "STATE_Undefined", "STATE_MAX", ""}) {
        TTYCapture tty(kStateLookupChannel);
        EXPECT_EQ(StateBase::GetStateIDFromName(name), STATE_Undefined) << name;
        EXPECT_EQ(tty.Take(), std::string("StateBase::GetStateIDFromName() - State not found ") + name + "\n");
    }
    TTYCapture tty(kStateLookupChannel);
    EXPECT_EQ(StateBase::GetStateIDFromName(nullptr), STATE_Undefined);
    EXPECT_EQ(CountOf(tty.Take(), "State not found"), 1);
}

class StateFactory : public ::testing::Test {
protected:
    RecordingStates m_registered{STATE_AutoSave};
    StateMachine m_machine{"factory"};
};

TEST_F(StateFactory, MakesAnUnenteredStateOfTheRegisteredClass)
{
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
    const StateBase::Creator outOfMemory = [] { return static_cast<StateBase*>(nullptr); };
    const StateBase::Creator saved = StateBase::SetCreator(STATE_Podium, nullptr);
    for (const StateBase::Creator creator : {StateBase::Creator{nullptr}, outOfMemory}) {
        StateBase::SetCreator(STATE_Podium, creator);
        TTYCapture tty(kStateLookupChannel);
        EXPECT_EQ(StateBase::Create(STATE_Podium, &m_machine), nullptr);
        EXPECT_NE(tty.Take().find("] StateBase::Create() - Failed to create state State_Podium\n"), std::string::npos);
    }
    EXPECT_EQ(StateBase::SetCreator(STATE_Podium, saved), outOfMemory); // the one it replaces
}

} // namespace
