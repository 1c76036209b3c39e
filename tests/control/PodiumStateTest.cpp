#include <gtest/gtest.h>

#include "ControlStatesFixture.h"
#include "control/states/State_Control_Podium.h"
#include "racer/Racer.h"

namespace {

// A finished race: racers 3, 1, 2, 0 in that order, in a race or a mission
// of a given score type.
class FinishedRace : public TestRace {
public:
    int32_t GetFinisherId(uint32_t index) const override
    {
        constexpr int32_t kOrder[] = {3, 1, 2, 0};
        return index < 4 ? kOrder[index] : -1;
    }
    int32_t GetMissionScoreType() const override { return scoreType; }
    int32_t scoreType = -1;
};

class PodiumState : public ControlStates {
protected:
    PodiumState() { ControlGameServices::Set(&finished); }
    ~PodiumState() override { ControlGameServices::Set(nullptr); }
    FinishedRace finished;
};

// On the podium the first three finishers stay visible in a race and in a
// mission scored as a race; in a mission scored otherwise only its winner,
// and every human, stay. Leaving the podium shows everyone again.
TEST_F(PodiumState, VisibilityFollowsTheFinishAndTheMissionsScoring)
{
    struct Case {
        int32_t gameType, scoreType;
        uint32_t racer;
        StateID start;
        bool shown;
    } const cases[] = {
        {1, -1, 2, STATE_Control_AIRacing, true},  {1, -1, 0, STATE_Control_AIRacing, false},
        {3, 44, 2, STATE_Control_AIRacing, true},  {3, 46, 1, STATE_Control_AIRacing, true},
        {3, 10, 3, STATE_Control_AIRacing, true},  {3, 10, 1, STATE_Control_AIRacing, false},
        {3, 10, 0, STATE_Control_Human, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gameType << " " << c.scoreType << " racer " << c.racer);
        finished.gameType = c.gameType;
        finished.scoreType = c.scoreType;
        Control& control = Entered(c.start, c.racer);
        Racer& racer = *control.m_pRacer;
        racer.SetFlag(CollidableBody::kVisible, true);
        Deliver(control, MSG_RACE_PODIUM);
        ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_Podium);
        control.OnUpdate();
        EXPECT_EQ(racer.GetFlag(CollidableBody::kVisible), c.shown);
        Deliver(control, MSG_RESPOT);
        EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Podium) << "the podium swallows respots";
        control.m_StateMachine.Flush();
        EXPECT_TRUE(racer.GetFlag(CollidableBody::kVisible));
        m_racers.clear();
    }
}

// A parked racer waits for its control to return; the grid's network
// hand-overs do not move it.
TEST_F(PodiumState, ParkedRacerWaitsForItsControl)
{
    Control& control = Entered(STATE_Control_AIRacing);
    Deliver(control, MSG_RACER_PARKED);
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_Parked);
    Deliver(control, MSG_SWITCH_NETWORK_TO_LOCAL_AI_CONTROL);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Parked);
    Deliver(control, MSG_RETURN_CONTROL);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
}

} // namespace
