#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "AIRacingFixture.h"
#include "control/ai/State_Control_AIOffTrack.h"
#include "control/ai/State_Control_AIWrongWay.h"
#include "control/states/State_Control_TrappedRecovery.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoQuaternion.h"
#include "framework/MessageManager.h"

namespace {

using OffTrack = State_Control_AIOffTrack;
using WrongWay = State_Control_AIWrongWay;
using Trapped = State_Control_TrappedRecovery;

// Headings at the ring's +X crossing, where the road runs along +Z and its
// corridor goes from x = 120 (across 0) to x = 80 (across 1).
const KoVector3 kAlong(0.0f, 0.0f, 1.0f);
const KoVector3 kBackwards(0.0f, 0.0f, -1.0f);
const KoVector3 kRight(-1.0f, 0.0f, 0.0f);
const KoVector3 kLeft(1.0f, 0.0f, 0.0f);

// The recovery states over computer drivers on the ring; every other
// control state is a scripted one (the respot among them).
class AIRecovery : public AIRacingState {
protected:
    AIRecovery()
    {
        Use<OffTrack>(STATE_Control_AIOffTrack);
        Use<WrongWay>(STATE_Control_AIWrongWay);
        Use<Trapped>(STATE_Control_TrappedRecovery);
    }
    ~AIRecovery() override
    {
        for (const auto& [id, creator] : m_savedCreators)
            StateBase::SetCreator(id, creator);
    }

    // A driver's racer at `across` facing `heading`, `recovery` pushed over
    // the driver.
    Racer& Recovering(StateID recovery, float across, const KoVector3& heading, uint32_t id = 0)
    {
        Driver& driver = Drive(id);
        Racer& racer = RacerOf(driver);
        racer.SetControlState(RacerBody::kControls_Race); // the record keeps its pedals
        Put(racer, across, heading);
        driver.GosubState(recovery);
        Of(racer).m_StateMachine.ProcessStateChanges();
        EXPECT_EQ(Of(racer).GetCurrentStateID(), recovery);
        return racer;
    }
    // The racer at `across` on the +X crossing, `along` metres on, facing
    // `heading`, its tracker following.
    static void Put(Racer& racer, float across, const KoVector3& heading, float along = 0.0f)
    {
        const KoVector3 up(0.0f, 1.0f, 0.0f);
        racer.m_vPosition = KoVector3(120.0f - 40.0f * across, 0.0f, along);
        racer.m_qRotation.SetTo(KoMatrix33(up.CrossProduct(heading), up, heading));
        racer.m_bWorldTransformDirty = true;
        Of(racer).UpdatePosition();
    }
    static void Step(Racer& racer) { Of(racer).OnUpdate(); }
    template <class T>
    static T& Top(Racer& racer)
    {
        return *static_cast<T*>(Of(racer).m_StateMachine.m_pStack);
    }
    static const ControlData& Record(Racer& racer) { return Of(racer).m_ControlData; }
    static int StepsFor(float seconds) { return static_cast<int>(seconds / GameTime::ms_fLastFrameTime + 0.5f); }

private:
    template <class T>
    void Use(StateID id)
    {
        m_savedCreators.emplace_back(id, StateBase::SetCreator(id, &StateBase::New<T>));
    }
    std::vector<std::pair<StateID, StateBase::Creator>> m_savedCreators;
};

// Back inside 0.01 to 0.99 the off-track racer returns at once, whatever
// its heading; on the edges it stays.
TEST_F(AIRecovery, AnOffTrackRacerReturnsAsSoonAsItIsInsideItsCorridor)
{
    const struct {
        float across;
        KoVector3 heading;
        bool returns;
    } cases[] = {
        {0.5f, kBackwards, true}, {0.02f, kRight, true},  {0.98f, kLeft, true},
        {0.005f, kAlong, false},  {0.995f, kAlong, false}, {1.2f, kAlong, false},
    };
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.across);
        Racer& racer = Recovering(STATE_Control_AIOffTrack, -0.3f, kAlong, id++);
        Put(racer, c.across, c.heading);
        Step(racer);
        EXPECT_EQ(Of(racer).GetCurrentStateID(), c.returns ? STATE_Control_AIRacing : STATE_Control_AIOffTrack);
    }
}

// A racer that gets nowhere drives forwards for its 3 s, backs up for
// 1.5 s, stops and starts again; one that keeps moving never backs up.
TEST_F(AIRecovery, AnOffTrackRacerBacksUpOnlyWhenItMakesNoProgress)
{
    Racer& stuck = Recovering(STATE_Control_AIOffTrack, -0.2f, kAlong);
    std::vector<std::pair<OffTrack::eSubState, int>> changes;
    OffTrack::eSubState last = OffTrack::FORWARDS;
    for (int step = 1; step <= StepsFor(5.0f); ++step) {
        const OffTrack::eSubState driving = last;
        Step(stuck);
        if (driving == OffTrack::FORWARDS) {
            EXPECT_EQ(Record(stuck).GetAcceleratorFloat(), 1.0f) << step;
            // Facing along, out beyond the left edge: it turns right.
            EXPECT_EQ(Record(stuck).GetLeftRightFloat(), 1.0f) << step;
        } else if (driving == OffTrack::REVERSING) {
            EXPECT_EQ(Record(stuck).GetBrakeFloat(), 1.0f) << step;
        }
        const OffTrack::eSubState now = Top<OffTrack>(stuck).m_eSubState;
        if (now != last)
            changes.emplace_back(last = now, step);
    }
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].first, OffTrack::REVERSING);
    EXPECT_NEAR(changes[0].second, StepsFor(3.0f), 1);
    EXPECT_EQ(changes[1].first, OffTrack::STOP);
    EXPECT_NEAR(changes[1].second, StepsFor(4.5f), 2);
    EXPECT_EQ(changes[2].first, OffTrack::FORWARDS);
    EXPECT_EQ(changes[2].second, changes[1].second + 1) << "a stopped racer starts again at once";

    Racer& moving = Recovering(STATE_Control_AIOffTrack, -0.2f, kAlong, 1);
    for (int step = 1; step <= StepsFor(10.0f); ++step) {
        Put(moving, -0.2f, kAlong, 0.06f * static_cast<float>(step));
        Step(moving);
        ASSERT_EQ(Top<OffTrack>(moving).m_eSubState, OffTrack::FORWARDS) << step;
    }
}

// The return window: facing along the track within 30 degrees, the
// allowance towards the nearer edge shrinking to nothing at that edge.
TEST_F(AIRecovery, TheWrongWayReturnWindowNarrowsTowardsTheNearerEdge)
{
    const struct {
        float across, along, right;
        bool inside;
    } cases[] = {
        {0.5f, 0.87f, 0.49f, true},     {0.5f, 0.87f, -0.49f, true},   {0.5f, 0.86f, 0.51f, false},
        {0.5f, 0.86f, -0.51f, false},   {0.5f, -0.99f, 0.0f, false},   {0.001f, 0.99f, -0.01f, false},
        {0.001f, 0.92f, 0.4f, true},    {0.999f, 0.99f, 0.01f, false}, {0.999f, 0.92f, -0.4f, true},
        {0.25f, 0.99f, -0.24f, true},   {0.25f, 0.96f, -0.26f, false}, {0.75f, 0.96f, 0.26f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrongWay::IsWithinReturnWindow(c.across, c.along, c.right), c.inside)
            << c.across << " " << c.along << " " << c.right;
}

// Facing backwards towards the far edge it drives forwards at full lock and
// stops short of that edge; facing the nearer edge it backs up instead;
// leaving the corridor hands it to the off-track state in its place;
// facing along again it returns.
TEST_F(AIRecovery, AWrongWayRacerTurnsRoundAndHandsOverOffTheCorridor)
{
    const KoVector3 backRight = (kBackwards + kRight * KoFloatInVec(0.2f)).SafeGetNormalised();
    const KoVector3 backLeft = (kBackwards + kLeft * KoFloatInVec(0.2f)).SafeGetNormalised();
    Racer& racer = Recovering(STATE_Control_AIWrongWay, 0.4f, backRight);
    Step(racer);
    EXPECT_EQ(Top<WrongWay>(racer).m_eSubState, WrongWay::FORWARDS);
    EXPECT_EQ(Record(racer).GetLeftRightFloat(), -1.0f);
    EXPECT_NEAR(Record(racer).GetAcceleratorFloat(), 0.8f, 1e-6f);
    Put(racer, 0.9f, backRight);
    Step(racer);
    EXPECT_EQ(Top<WrongWay>(racer).m_eSubState, WrongWay::STOP);

    Racer& facingEdge = Recovering(STATE_Control_AIWrongWay, 0.4f, backLeft, 1);
    Step(facingEdge);
    EXPECT_EQ(Top<WrongWay>(facingEdge).m_eSubState, WrongWay::REVERSING);
    EXPECT_EQ(Record(facingEdge).GetLeftRightFloat(), -1.0f);
    EXPECT_NEAR(Record(facingEdge).GetBrakeFloat(), 0.8f, 1e-6f);
    Put(facingEdge, 0.9f, backLeft);
    Step(facingEdge);
    EXPECT_EQ(Top<WrongWay>(facingEdge).m_eSubState, WrongWay::STOP);

    Put(racer, 1.05f, kBackwards);
    Step(racer);
    Of(racer).m_StateMachine.ProcessStateChanges();
    EXPECT_EQ(Of(racer).GetCurrentStateID(), STATE_Control_AIOffTrack);
    EXPECT_EQ(Depth(Of(racer)), 2) << "replaced, not pushed over";
    Put(racer, 0.5f, kAlong);
    Step(racer);
    EXPECT_EQ(Of(racer).GetCurrentStateID(), STATE_Control_AIRacing);
}

// A racer that never escapes reverses, turns each way by turns and drives
// on three times, then goes to the respot in the recovery's place.
TEST_F(AIRecovery, ATrappedRacerMakesThreeAttemptsThenIsRespotted)
{
    Racer& racer = Recovering(STATE_Control_TrappedRecovery, 0.5f, kAlong);
    std::vector<Trapped::eSubState> seen{Top<Trapped>(racer).m_eSubState};
    for (int step = 0; step < StepsFor(20.0f); ++step) {
        const Trapped::eSubState driving = Top<Trapped>(racer).m_eSubState;
        Step(racer);
        Of(racer).m_StateMachine.ProcessStateChanges();
        if (Of(racer).GetCurrentStateID() != STATE_Control_TrappedRecovery)
            break;
        const bool reversing = driving == Trapped::REVERSE;
        EXPECT_EQ(Record(racer).GetBrakeFloat(), reversing ? 1.0f : 0.0f) << step;
        EXPECT_EQ(Record(racer).GetAcceleratorFloat(), reversing ? 0.0f : 1.0f) << step;
        if (Top<Trapped>(racer).m_eSubState != seen.back())
            seen.push_back(Top<Trapped>(racer).m_eSubState);
    }
    const std::vector<Trapped::eSubState> expected{
        Trapped::REVERSE, Trapped::TURN_AWAY_FROM_CENTRE, Trapped::FORWARDS,
        Trapped::REVERSE, Trapped::TURN_TOWARDS_CENTRE,   Trapped::FORWARDS,
        Trapped::REVERSE, Trapped::TURN_AWAY_FROM_CENTRE, Trapped::FORWARDS,
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Of(racer).GetCurrentStateID(), STATE_Control_Respot);
    EXPECT_EQ(Depth(Of(racer)), 2) << "replaced, not pushed over";
}

// 3 m further along than where it was trapped, the racer returns in any
// sub-state; 2 m is not enough.
TEST_F(AIRecovery, ATrappedRacerThatGetsOnReturnsInAnySubState)
{
    uint32_t id = 0;
    for (const Trapped::eSubState when :
         {Trapped::REVERSE, Trapped::TURN_AWAY_FROM_CENTRE, Trapped::FORWARDS, Trapped::TURN_TOWARDS_CENTRE}) {
        SCOPED_TRACE(when);
        Racer& racer = Recovering(STATE_Control_TrappedRecovery, 0.5f, kAlong, id++);
        for (int step = 0; step < StepsFor(10.0f) && Top<Trapped>(racer).m_eSubState != when; ++step)
            Step(racer);
        ASSERT_EQ(Top<Trapped>(racer).m_eSubState, when);
        Put(racer, 0.5f, kAlong, 2.0f);
        Step(racer);
        ASSERT_EQ(Of(racer).GetCurrentStateID(), STATE_Control_TrappedRecovery);
        Put(racer, 0.5f, kAlong, 3.5f);
        Step(racer);
        EXPECT_EQ(Of(racer).GetCurrentStateID(), STATE_Control_AIRacing);
    }
}

// An autopilot-off message makes each recovery state return and reaches the
// state below it.
TEST_F(AIRecovery, AutopilotOffMessagesReturnAndArePassedOn)
{
    uint32_t id = 0;
    for (const StateID recovery :
         {STATE_Control_AIOffTrack, STATE_Control_AIWrongWay, STATE_Control_TrappedRecovery}) {
        for (const MsgID message :
             {MSG_SWITCH_AUTOPILOT_OFF, MSG_SWITCH_AUTOPILOT_ONRAILS_OFF, MSG_SWITCH_AUTOPILOT_ERRATIC_OFF}) {
            SCOPED_TRACE(testing::Message() << recovery << " " << message);
            Control& control = MakeControlled(STATE_Control_AIRacing_Autopilot, id++);
            control.OnUpdate();
            control.m_StateMachine.m_pStack->GosubState(recovery);
            control.m_StateMachine.ProcessStateChanges();
            ASSERT_EQ(control.GetCurrentStateID(), recovery);
            MessageManager::Send(message, nullptr, &control, 0, 0);
            MessageManager::Update();
            control.m_StateMachine.ProcessStateChanges();
            MessageManager::Update();
            ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing_Autopilot);
            const std::vector<MsgID>& received = ControlTest::Top(control)->received;
            EXPECT_EQ(std::count(received.begin(), received.end(), message), 1);
        }
    }
}

} // namespace
