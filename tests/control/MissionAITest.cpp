#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AIRacingFixture.h"
#include "MissionItems.h"
#include "control/mission/State_Control_Mission_Avoid.h"
#include "control/mission/State_Control_Mission_Eliminated.h"
#include "control/mission/State_Control_Mission_Pickup.h"
#include "control/mission/State_Control_Mission_Shoot.h"
#include "foundation/VornHash.h"

namespace {

using Avoid = State_Control_Mission_Avoid;
using Pickup = State_Control_Mission_Pickup;
using Shoot = State_Control_Mission_Shoot;
using Cluster = Pickup::ItemCluster;

constexpr uint32_t kTarget = State_Control_Mission_Base::kMissionTargetHash;

// The ring's centre line `metres` along from its start.
KoVector3 OnRing(float metres)
{
    const float a = metres / 100.0f;
    return KoVector3(100.0f * std::cos(a), 0.0f, 100.0f * std::sin(a));
}

// Mission drivers on the ring, among the test's items; the racer faces
// along the road and travels that way, racing.
class MissionAI : public AIStates {
protected:
    template <class State>
    State& Start(StateID id, const KoVector3& at = OnRing(0.0f))
    {
        Driver& driver = Drive(0, at);
        driver.m_pRacer->m_vTravelDirection = KoVector3(0.0f, 0.0f, 1.0f);
        driver.m_pRacer->SetControlState(RacerBody::kControls_Race);
        return Push<State>(driver, id);
    }
    static void StepFor(Driver& driver, int steps)
    {
        for (int i = 0; i < steps; ++i)
            driver.m_pControl->OnUpdate();
    }

    MissionItems items;
};

// The second target lines up while the button cools down after the first
// shot: it is fired at as soon as the 2 s are over, a single-step press.
TEST_F(MissionAI, AShootDriverFiresAtATargetLinedUpDuringTheCoolDownWhenItEnds)
{
    items.Add(kTarget, KoVector3(100.0f, 0.0f, 30.0f));
    items.Add(kTarget, KoVector3(100.0f, 0.0f, 45.0f));
    Shoot& shoot = Start<Shoot>(STATE_Control_Mission_Shoot);
    ASSERT_EQ(shoot.m_uNumTargets, 2u);
    const ControlData& record = *shoot.m_pControlData;

    std::vector<int> presses;
    int released = -1;
    for (int step = 0; step < 200; ++step) {
        shoot.m_pControl->OnUpdate();
        if (record.IsButtonPressed(ControlData::BUTTON_FIRE))
            presses.push_back(step);
        if (released < 0 && !presses.empty() && record.IsButtonReleased(ControlData::BUTTON_FIRE))
            released = step;
    }
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(released, presses[0] + 1) << "one step held";
    const float dt = GameTime::ms_fLastFrameTime;
    const float gap = static_cast<float>(presses[1] - released) * dt;
    EXPECT_GE(gap, Shoot::kCoolDown);
    EXPECT_LE(gap, Shoot::kCoolDown + 2.5f * dt);
    EXPECT_TRUE(shoot.m_aTarget[0].bShotAt);
    EXPECT_TRUE(shoot.m_aTarget[1].bShotAt);
}

// A target that comes nearer than 20 m unaimed is dropped and chosen again
// later; one shot at is never chosen again. Targets nearer than 15 m or
// beyond 125 m are never chosen, and without a target the driver steers by
// its racing target.
TEST_F(MissionAI, TargetsAreDroppedWhenTooNearAndNeverChosenOnceShotAt)
{
    Item* wide = items.Add(kTarget, KoVector3(80.0f, 0.0f, 30.0f)); // 20 m off the line of travel
    items.Add(kTarget, OnRing(10.0f));
    items.Add(kTarget, OnRing(200.0f));
    Shoot& shoot = Start<Shoot>(STATE_Control_Mission_Shoot);
    Racer& racer = *shoot.m_pRacer;
    StepFor(shoot, 1);
    ASSERT_NE(shoot.m_pCurrentlyTargeting, nullptr);
    EXPECT_EQ(shoot.m_pCurrentlyTargeting->pItem, wide);
    ExpectNear(shoot.GetSteeringTarget(), MissionItems::Of(wide).position);

    Place(shoot, OnRing(25.0f));
    StepFor(shoot, 1);
    EXPECT_EQ(shoot.m_pCurrentlyTargeting, nullptr) << "dropped under 20 m";
    ExpectNear(shoot.GetSteeringTarget(), shoot.m_vSteerTarget);

    Place(shoot, OnRing(0.0f));
    StepFor(shoot, 1);
    ASSERT_NE(shoot.m_pCurrentlyTargeting, nullptr) << "chosen again";
    EXPECT_EQ(shoot.m_pCurrentlyTargeting->pItem, wide);

    MissionItems::Move(wide, KoVector3(100.0f, 0.0f, 30.0f));
    StepFor(shoot, 1);
    EXPECT_EQ(shoot.m_pCurrentlyTargeting, nullptr);
    EXPECT_TRUE(shoot.m_aTarget[0].bShotAt);
    StepFor(shoot, 20);
    EXPECT_EQ(shoot.m_pCurrentlyTargeting, nullptr) << "never chosen again";
    EXPECT_EQ(racer.m_pControl->GetCurrentStateID(), STATE_Control_Mission_Shoot);
}

// Pick-ups within 30 m of a cluster's mean join it; the others start
// clusters of their own until 64 exist, and the rest are left out.
TEST_F(MissionAI, PickupsFarFromEveryClusterStartANewOneAndThe65thIsNeverMade)
{
    const uint32_t ring = Hash("Ring");
    for (float x : {0.0f, 10.0f, 20.0f, 45.0f})
        items.Add(ring, KoVector3(x, 500.0f, 0.0f), false);
    for (int i = 0; i < 64; ++i)
        items.Add(ring, KoVector3(1000.0f + 100.0f * static_cast<float>(i), 500.0f, 0.0f), false);
    Pickup& pickup = Start<Pickup>(STATE_Control_Mission_Pickup);

    ASSERT_EQ(pickup.m_uNumItemClusters, Pickup::kMaxClusters);
    const Cluster& first = pickup.m_aItemCluster[0];
    EXPECT_EQ(first.m_uNumItems, 3u);
    EXPECT_EQ(first.m_uNumActive, 3u);
    ExpectNear(first.m_vAveragePosition, KoVector3(10.0f, 500.0f, 0.0f));
    EXPECT_EQ(pickup.m_aItemCluster[1].m_uNumItems, 1u) << "45 m lies 35 m from the first cluster's mean";
    const Cluster& last = pickup.m_aItemCluster[Pickup::kMaxClusters - 1];
    EXPECT_EQ(last.m_uNumItems, 1u);
    ExpectNear(last.m_vAveragePosition, KoVector3(1000.0f + 100.0f * 61.0f, 500.0f, 0.0f));
}

// The nearest cluster ahead is worth collecting between 15 and 250 m; once
// it is collected whole it is not, though it keeps its place.
TEST_F(MissionAI, TheNearestClusterIsWorthCollectingUntilItIsCollectedWhole)
{
    const uint32_t ring = Hash("Ring");
    Item* near[] = {items.Add(ring, OnRing(48.0f)), items.Add(ring, OnRing(52.0f))};
    items.Add(ring, OnRing(150.0f));
    Pickup& pickup = Start<Pickup>(STATE_Control_Mission_Pickup);
    ASSERT_EQ(pickup.m_uNumItemClusters, 2u);
    StepFor(pickup, 1);
    EXPECT_NEAR(pickup.m_aItemCluster[0].m_fDistToRacer, 50.0f, 2.0f);
    EXPECT_TRUE(pickup.m_bDoPickUpItems);

    MissionItems::Of(near[0]).active = false;
    StepFor(pickup, 1);
    EXPECT_EQ(pickup.m_aItemCluster[0].m_uNumActive, 1u);
    EXPECT_TRUE(pickup.m_bDoPickUpItems);
    MissionItems::Of(near[1]).active = false;
    StepFor(pickup, 1);
    EXPECT_EQ(pickup.m_aItemCluster[0].m_uNumActive, 0u);
    EXPECT_NEAR(pickup.m_aItemCluster[0].m_fDistToRacer, 50.0f, 2.0f) << "its means stay";
    EXPECT_FALSE(pickup.m_bDoPickUpItems);

    Place(pickup, OnRing(10.0f));
    StepFor(pickup, 1);
    EXPECT_FALSE(pickup.m_bDoPickUpItems) << "the collected cluster still comes first";
}

// The avoid driver keeps its items in track order and counts those
// between 10 and 300 m ahead.
TEST_F(MissionAI, TheAvoidDriverCountsTheItemsCloseAhead)
{
    std::vector<Item*> placed;
    for (float d : {250.0f, 5.0f, 400.0f, 50.0f})
        placed.push_back(items.Add(kTarget, OnRing(d)));
    Avoid& avoid = Start<Avoid>(STATE_Control_Mission_Avoid);
    ASSERT_EQ(avoid.m_uNumToAvoid, 4u);
    const Item* order[] = {placed[1], placed[3], placed[0], placed[2]};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(avoid.m_aAvoid[i].pItem, order[i]) << i;
    EXPECT_EQ(avoid.m_uNumClose, 2u);

    Place(avoid, OnRing(45.0f));
    StepFor(avoid, 1);
    EXPECT_EQ(avoid.m_uNumClose, 1u) << "only the item 205 m ahead";
}

// An eliminated racer shows the eliminated state once: a second
// elimination and the podium push nothing; the other messages still act.
TEST_F(MissionAI, AnEliminatedRacerPushesNothingOnASecondElimination)
{
    Use<State_Control_Mission_Eliminated>(STATE_Control_Mission_Eliminated);
    Driver& driver = Drive();
    Control& control = *driver.m_pControl;
    Deliver(control, MSG_RACE_ELIMINATED);
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_Mission_Eliminated);
    const int depth = Depth(control);
    for (const MsgID ignored : {MSG_RACE_ELIMINATED, MSG_RACE_PODIUM, MSG_SWITCH_AI_CONTROL_TO_NETWORK}) {
        Deliver(control, ignored);
        EXPECT_EQ(Depth(control), depth) << ignored;
    }
    Deliver(control, MSG_RESTART);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Restart);
}

} // namespace
