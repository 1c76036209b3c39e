#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AIRacingFixture.h"
#include "MissionItems.h"
#include "control/ai/State_Control_AIRacing_Coasting.h"
#include "control/ai/State_Control_AIRacing_RollingStart.h"
#include "foundation/VornHash.h"

namespace {

using Coasting = State_Control_AIRacing_Coasting;
using Disconnected = State_Control_AIRacing_DisconnectedController;
using RollingStart = State_Control_AIRacing_RollingStart;
using RollingHuman = State_Control_AIRacing_RollingStart_Human;
using RollingAI = State_Control_AIRacing_RollingStart_AI;
using KeepDistanceAI = State_Control_AIRacing_RollingStart_AI_KeepDistance;

// The point of the ring's centre line (a 16-gon) `metres` along from its
// start, where the track distance is `metres` (the lap is about 624 m).
KoVector3 RingPoint(float metres)
{
    constexpr int kSides = 16;
    const auto corner = [](int k) {
        const double a = 2.0 * 3.14159265358979 * k / kSides;
        return KoVector3(static_cast<float>(100.0 * std::cos(a)), 0.0f, static_cast<float>(100.0 * std::sin(a)));
    };
    const float side = (corner(1) - corner(0)).GetLength().v;
    const float lap = side * kSides;
    metres = std::fmod(std::fmod(metres, lap) + lap, lap);
    const int k = static_cast<int>(metres / side);
    const float t = (metres - side * static_cast<float>(k)) / side;
    return corner(k) * KoFloatInVec(1.0f - t) + corner((k + 1) % kSides) * KoFloatInVec(t);
}

// The test ring with respotting forbidden all round.
std::string NoRespotRing()
{
    std::string ring = RingTrack(16, 100.0f, "", 40.0f), out;
    size_t from = 0;
    for (size_t end; (end = ring.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = ring.substr(from, end - from);
        out += line + (line.rfind("point", 0) == 0 ? " flags=2" : "") + "\n";
    }
    return out;
}

class SetSpeedStates : public AIStates {
protected:
    using AIStates::AIStates;

    // Pushes state `id` of class State over a driver; the state may return
    // at once.
    template <class State>
    Control& PushOver(Driver& driver, StateID id)
    {
        Use<State>(id);
        driver.GosubState(id);
        Control& control = *driver.m_pControl;
        control.m_StateMachine.ProcessStateChanges();
        control.m_StateMachine.ProcessStateChanges();
        return control;
    }
    template <class State>
    static State& TopOf(Control& control)
    {
        return *static_cast<State*>(control.m_StateMachine.m_pStack);
    }

    struct Row {
        float speed;
        float accelerator;
        float brake;
        Coasting::eRollingState then;
    };
    // Each row: the racer at a speed, one speed step, what it wrote.
    static void ExpectSteps(Coasting& state, std::initializer_list<Row> rows)
    {
        for (const Row& row : rows) {
            SetSpeed(*state.m_pRacer, row.speed);
            state.UpdateSpeed();
            EXPECT_NEAR(state.m_pControlData->GetAcceleratorFloat(), row.accelerator, 1e-3f) << row.speed;
            EXPECT_EQ(state.m_pControlData->GetBrakeFloat(), row.brake) << row.speed;
            EXPECT_EQ(state.m_eRollingState, row.then) << row.speed;
        }
    }

    MissionItems items;
};

// Full throttle until 8.94 m/s below the target, then less to nothing at
// it, where it coasts; above the band it brakes until back inside.
TEST_F(SetSpeedStates, ACoastingDriverKeepsInsideItsBand)
{
    Driver& driver = Drive();
    Coasting& coasting = TopOf<Coasting>(PushOver<Coasting>(driver, STATE_Control_AIRacing_Coasting));
    EXPECT_EQ(coasting.m_fTargetSpeedMps, 0.0f) << "nothing set yet";
    coasting.m_fTargetSpeedMps = 30.0f;
    coasting.SetBand();
    ExpectSteps(coasting, {{10.0f, 1.0f, 0.0f, Coasting::ACCELERATING},
                           {25.53f, 0.5f, 0.0f, Coasting::ACCELERATING},
                           {30.5f, 0.0f, 0.0f, Coasting::COASTING},
                           {35.0f, 0.0f, 0.0f, Coasting::COASTING},
                           {40.0f, 0.0f, 0.0f, Coasting::BRAKING},
                           {39.0f, 0.0f, 1.0f, Coasting::BRAKING},
                           {38.0f, 0.0f, 1.0f, Coasting::COASTING},
                           {20.0f, 0.0f, 0.0f, Coasting::ACCELERATING},
                           {20.0f, 1.0f, 0.0f, Coasting::ACCELERATING}});
}

// A disconnected pad's racer coasts between 58.11 and 67.05 m/s and never
// brakes for speed; it hands the racer back once the pad returns.
TEST_F(SetSpeedStates, ADisconnectedControllerNeverBrakesAndHandsBackOnReconnection)
{
    Driver& driver = Drive();
    Control& control = *driver.m_pControl;
    control.m_bDisconnectedController = true;
    Disconnected& state = TopOf<Disconnected>(PushOver<Disconnected>(driver, STATE_Control_AIRacing_DisconnectedController));
    EXPECT_NEAR(state.m_fTargetSpeedMpsMin, 58.11f, 1e-3f);
    EXPECT_GT(state.m_fTargetSpeedMpsMax, 500.0f);
    ExpectSteps(state, {{50.0f, 1.0f, 0.0f, Coasting::ACCELERATING},
                        {68.0f, 0.0f, 0.0f, Coasting::COASTING},
                        {200.0f, 0.0f, 0.0f, Coasting::COASTING},
                        {57.0f, 0.0f, 0.0f, Coasting::ACCELERATING}});
    control.OnUpdate();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing_DisconnectedController);
    control.m_bDisconnectedController = false;
    control.OnUpdate();
    control.m_StateMachine.ProcessStateChanges();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
}

class NoRespotSetSpeed : public SetSpeedStates {
protected:
    NoRespotSetSpeed() : SetSpeedStates(NoRespotRing()) {}
};

// Where respotting is not allowed the disconnected driver keeps full
// throttle whatever its speed.
TEST_F(NoRespotSetSpeed, ADisconnectedControllerKeepsFullThrottleWhereRespottingIsNotAllowed)
{
    Driver& driver = Drive();
    driver.m_pControl->m_bDisconnectedController = true;
    Disconnected& state = TopOf<Disconnected>(PushOver<Disconnected>(driver, STATE_Control_AIRacing_DisconnectedController));
    ExpectSteps(state, {{50.0f, 1.0f, 0.0f, Coasting::ACCELERATING}, {200.0f, 1.0f, 0.0f, Coasting::COASTING}});
}

// Without the start flag on the track every form returns at once.
TEST_F(SetSpeedStates, EveryRollingStartReturnsAtOnceWithoutTheStartFlag)
{
    Driver& driver = Drive();
    Control& control = *driver.m_pControl;
    PushOver<RollingStart>(driver, STATE_Control_AIRacing_RollingStart);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    PushOver<RollingHuman>(driver, STATE_Control_AIRacing_RollingStart_Human);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    PushOver<State_Control_AIRacing_RollingStart_Human_KeepDistance>(
        driver, STATE_Control_AIRacing_RollingStart_Human_KeepDistance);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    PushOver<RollingAI>(driver, STATE_Control_AIRacing_RollingStart_AI);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    PushOver<KeepDistanceAI>(driver, STATE_Control_AIRacing_RollingStart_AI_KeepDistance);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    EXPECT_EQ(Depth(control), 1);
}

// A mission puts a keep-distance start in place of the racer's only state.
// With no racer to keep to (no human for the AI form, no computer racer for
// the human's) it cannot run: the racer goes on to the state it would take
// on "go", from where it stands, rather than being left with no state.
TEST_F(SetSpeedStates, AKeepDistanceStartThatCannotRunGoesOnWhereTheRacerStands)
{
    items.Add(Hash("MISSION_StartFlag"), RingPoint(400.0f));
    Use<KeepDistanceAI>(STATE_Control_AIRacing_RollingStart_AI_KeepDistance);
    Use<State_Control_AIRacing_RollingStart_Human_KeepDistance>(STATE_Control_AIRacing_RollingStart_Human_KeepDistance);
    struct Case {
        StateID start;
        StateID racing;
    };
    for (const Case& c : {Case{STATE_Control_AIRacing_RollingStart_AI_KeepDistance, STATE_Control_AIRacing},
                          Case{STATE_Control_AIRacing_RollingStart_Human_KeepDistance, STATE_Control_Human}}) {
        // The driving state is replaced below: keep its racer and control.
        Driver& driver = Drive(0, RingPoint(40.0f));
        Racer& racer = *driver.m_pRacer;
        Control& control = *driver.m_pControl;
        racer.m_idStartRacingState = STATE_Control_AIRacing;
        const KoVector3 at = racer.m_vPosition;
        control.m_StateMachine.ReqGoto(c.start);
        control.m_StateMachine.ProcessStateChanges();
        control.m_StateMachine.ProcessStateChanges();
        EXPECT_EQ(control.GetCurrentStateID(), c.racing) << StateBase::GetName(c.start);
        EXPECT_EQ(Depth(control), 1);
        ExpectNear(racer.m_vPosition, at);
    }
}

// Behind the start flag the racer waits the run-up back on the flag's line;
// the velocity message rolls it towards the line at the start speed, a
// respot changes nothing, and "go" hands it over.
TEST_F(SetSpeedStates, ARollingStartWaitsBehindTheFlagRollsOnTheVelocityAndHandsOverOnGo)
{
    items.Add(Hash("MISSION_StartFlag"), RingPoint(500.0f));
    Driver& driver = Drive();
    Control& control = *driver.m_pControl;
    Racer& racer = *driver.m_pRacer;
    RollingHuman& rolling = TopOf<RollingHuman>(PushOver<RollingHuman>(driver, STATE_Control_AIRacing_RollingStart_Human));
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing_RollingStart_Human);
    const KoVector3 start = RingPoint(500.0f - RollingStart::kStartSpeed * RollingStart::kRollingStartDuration);
    EXPECT_NEAR(racer.m_vPosition.x, start.x, 2.0f);
    EXPECT_NEAR(racer.m_vPosition.z, start.z, 2.0f);
    EXPECT_NE(control.m_RacingLineTracker.m_pFixedRacingLine, nullptr);
    EXPECT_EQ(rolling.m_fTargetSpeedMps, 0.0f);

    Deliver(control, MSG_SET_ROLLING_START_VELOCITY);
    EXPECT_TRUE(rolling.m_bStartingVelocityApplied);
    EXPECT_EQ(rolling.m_fTargetSpeedMps, RollingStart::kStartSpeed);
    EXPECT_NEAR(racer.m_vLinearVelocity.GetLength().v, RollingStart::kStartSpeed, 0.01f);
    control.OnUpdate();
    EXPECT_NEAR(rolling.m_fElapsedTime, GameTime::ms_fLastFrameTime, 1e-6f);

    const KoVector3 at = racer.m_vPosition;
    Deliver(control, MSG_RESPOT);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing_RollingStart_Human);
    ExpectNear(racer.m_vPosition, at);

    Deliver(control, MSG_RACE_COUNTDOWN_GO);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Human);
    EXPECT_EQ(control.m_RacingLineTracker.m_pFixedRacingLine, nullptr) << "let go on the way out";
}

// The AI form keeps 100 m ahead of the first human: at 50 m it aims 25 mph
// above the human's speed, at 200 m 25 mph below but not under 10 mph; a
// human who is gone ends the state.
TEST_F(SetSpeedStates, AnAIKeepingDistanceAimsAtTheHumansSpeedPlusOrMinusTwentyFiveMph)
{
    items.Add(Hash("MISSION_StartFlag"), RingPoint(400.0f));
    Driver& driver = Drive(0);
    Driver& human = Drive(1);
    race.racers = {driver.m_pRacer, human.m_pRacer};
    race.firstHuman = human.m_pRacer;
    Control& control = *driver.m_pControl;
    KeepDistanceAI& keep = TopOf<KeepDistanceAI>(PushOver<KeepDistanceAI>(driver, STATE_Control_AIRacing_RollingStart_AI_KeepDistance));
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing_RollingStart_AI_KeepDistance);
    EXPECT_EQ(keep.m_iTargetRacerID, 1);

    struct Case {
        float behind;
        float humanSpeed;
        float target;
    };
    for (const Case& c : {Case{50.0f, 20.0f, 31.175f}, Case{100.0f, 20.0f, 20.0f}, Case{200.0f, 20.0f, 8.825f},
                          Case{200.0f, 10.0f, 4.47f}}) {
        Place(keep, RingPoint(300.0f));
        Place(human, RingPoint(300.0f - c.behind));
        SetSpeed(*human.m_pRacer, c.humanSpeed);
        keep.UpdateSpeed();
        EXPECT_NEAR(keep.m_fTargetSpeedMps, c.target, 0.05f) << c.behind << " m behind at " << c.humanSpeed;
    }

    race.racers.resize(1);
    keep.UpdateSpeed();
    control.m_StateMachine.ProcessStateChanges();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
}

} // namespace
