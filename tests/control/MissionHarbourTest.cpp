#include <gtest/gtest.h>

#include "MissionItems.h"
#include "SideRoadHarbour.h"
#include "control/ai/State_Control_AIRacing_RollingStart.h"
#include "control/mission/State_Control_Mission_Shoot.h"
#include "foundation/VornHash.h"
#include "track/nav/NavRacingLineLocation.h"

namespace {

using RollingStart = State_Control_AIRacing_RollingStart;
using Shoot = State_Control_Mission_Shoot;

// Mission side roads on the harbour, with items the test places on the
// first racing line.
class MissionHarbour : public SideRoadHarbour {
protected:
    void TearDown() override
    {
        items.Clear();
        SideRoadHarbour::TearDown();
    }
    // The first racing line's point `metres` along it.
    KoVector3 OnLine(float metres) const
    {
        uint32_t seg = 0;
        return NavRacingLineLocation::PointDownRacingLine(nav->m_aRacingLines.get()[0], 0, 0.0f, metres, false, &seg);
    }
    float Lap() const { return nav->m_fTotalTrackDist; }
    // How far `from` is behind `to` along the track, in [0, lap).
    float Behind(float from, float to) const
    {
        const float d = to - from;
        return d - Lap() * std::floor(d / Lap());
    }

    MissionItems items;
};

// The AI's rolling start waits the run-up behind the start flag (100 m past
// it less 6 s at the start speed), rolls towards the line once the
// rolling-start velocity reaches its controller's group, and hands over to
// the racing state on "go".
TEST_F(MissionHarbour, ARollingStartBehindTheStartFlagRollsTowardsItAndHandsOverOnGo)
{
    ASSERT_NO_FATAL_FAILURE(StartRace("STATE_Control_AIRacing_RollingStart_AI"));
    constexpr float kFlag = 300.0f;
    items.Add(Hash("MISSION_StartFlag"), OnLine(kFlag));
    Racer& racer = *manager->GetRacer(0);
    Control& control = ControlOf(0);
    for (int step = 0; step < 25; ++step)
        LogicStep();
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing_RollingStart_AI);
    const float runUp = RollingStart::kStartSpeed * RollingStart::kRollingStartDuration -
                        State_Control_AIRacing_RollingStart_AI::kAIStartOffset;
    EXPECT_NEAR(Behind(racer.GetTrackDist(), kFlag), runUp, 5.0f);
    EXPECT_LT(racer.m_vLinearVelocity.GetLength().v, 2.0f) << "waiting";

    MessageManager::Send(MSG_SET_ROLLING_START_VELOCITY, nullptr, nullptr, 0x4, 0);
    const float before = racer.GetTrackDist();
    for (int step = 0; step < 3 * 50; ++step)
        LogicStep();
    EXPECT_GT(Behind(before, racer.GetTrackDist()), 100.0f) << "rolled towards the line";
    EXPECT_LT(Behind(racer.GetTrackDist(), kFlag), runUp - 100.0f);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing_RollingStart_AI);

    MessageManager::Send(MSG_RACE_COUNTDOWN_GO, nullptr, nullptr, 0x2, 0);
    LogicStep();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    EXPECT_EQ(control.m_RacingLineTracker.m_pFixedRacingLine, nullptr);
}

// A shoot driver leaving the grid chooses the target item straight ahead and
// fires at it once, when the item comes within its 50 m line of travel.
TEST_F(MissionHarbour, AShootDriverFiresAtATargetItemOnceItIsLinedUp)
{
    ASSERT_NO_FATAL_FAILURE(StartRace(kGridAI));
    Racer& racer = *manager->GetRacer(0);
    Control& control = ControlOf(0);
    racer.m_idStartRacingState = STATE_Control_Mission_Shoot;
    LogicStep();
    // 90 m straight ahead of its grid place.
    const KoVector3 ahead = racer.GetWorldTransform().GetRowZ().AsKoVector3();
    Item* target = items.Add(State_Control_Mission_Base::kMissionTargetHash,
                             racer.m_vPosition + ahead * KoFloatInVec(90.0f));
    manager->ChangeControlState(RacerBody::kControls_Race, 0xFFFFFFFFu);
    MessageManager::Send(MSG_RACE_COUNTDOWN_GO, nullptr, nullptr, 0x2, 0);
    LogicStep();
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_Mission_Shoot);
    const Shoot& shoot = *static_cast<Shoot*>(control.m_StateMachine.m_pStack);
    ASSERT_EQ(shoot.m_uNumTargets, 1u);

    int presses = 0;
    float aheadAtShot = -1.0f;
    for (int step = 0; step < 10 * 50; ++step) {
        LogicStep();
        if (control.m_ControlData.IsButtonPressed(ControlData::BUTTON_FIRE)) {
            ++presses;
            aheadAtShot = MissionItems::Of(target).tracker->GetTrackDist() - racer.GetTrackDist();
        }
    }
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(shoot.m_aTarget[0].bShotAt);
    EXPECT_GT(aheadAtShot, Shoot::kAimLength - 5.0f) << "as soon as it was lined up";
    EXPECT_LT(aheadAtShot, Shoot::kAimLength + 1.0f);
}

} // namespace
