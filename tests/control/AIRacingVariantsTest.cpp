#include <gtest/gtest.h>

#include "AIRacingFixture.h"
#include "control/State_Control_AIRacing_Finish.h"
#include "framework/MessageManager.h"

namespace {

using Finish = State_Control_AIRacing_Finish;

// Past the line the driver holds its target-speed scaler for 3 s, then moves
// it towards 1 by 0.1 a second without passing it; the race's end messages
// that pushed it are not taken again.
TEST_F(AIRacingState, AFinishedDriverEasesItsSpeedsBackAndIgnoresRepeatedEnds)
{
    const StateBase::Creator saved = StateBase::SetCreator(STATE_Control_AIRacing_Finish, &StateBase::New<Finish>);
    Driver& driver = Drive();
    Control& control = *driver.m_pControl;
    driver.GosubState(STATE_Control_AIRacing_Finish);
    control.m_StateMachine.ProcessStateChanges();
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing_Finish);
    Finish& finish = *static_cast<Finish*>(control.m_StateMachine.m_pStack);
    finish.m_fTargetSpeedScaler = 0.5f;
    const auto runFor = [&](float seconds) {
        for (int step = 0; step < static_cast<int>(seconds / GameTime::ms_fLastFrameTime + 0.5f); ++step)
            control.OnUpdate();
    };
    runFor(2.9f);
    EXPECT_EQ(finish.m_fTargetSpeedScaler, 0.5f);
    runFor(2.1f);
    EXPECT_NEAR(finish.m_fTargetSpeedScaler, 0.7f, 0.01f);
    runFor(10.0f);
    EXPECT_EQ(finish.m_fTargetSpeedScaler, 1.0f);

    for (const MsgID end : {MSG_RACE_COMPLETED, MSG_RACE_ELIMINATED, MSG_RACE_TIMEUP}) {
        MessageManager::Send(end, nullptr, &control, 0, 0);
        MessageManager::Update();
        control.m_StateMachine.ProcessStateChanges();
        EXPECT_EQ(control.m_StateMachine.m_pStack, &finish) << end;
        EXPECT_EQ(control.m_StateMachine.m_uiStackSize, 2u) << end;
    }
    StateBase::SetCreator(STATE_Control_AIRacing_Finish, saved);
}

} // namespace
