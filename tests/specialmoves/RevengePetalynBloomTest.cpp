/*
 * Checks a hammer-swinging revenge move: which swing a press or a trigger asks for, in which steps
 * the hammer can hit, and what a confirmed hit leads to. The tests feed the move button presses,
 * messages and clip start or end calls, step it with UpdateRevenge, and read the clip it requests
 * from the racer's animation control. A swing is requested in one step, but the collision window
 * runs from the clip's reported start, so the tests report that start themselves.
 */
#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "collision/body/CollidableBody.h"
#include "collision/world/EmCollisionObject.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "racer/Racer.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/contact/Revenge_PetalynBloom.h"

namespace {

constexpr uint32_t kHammerRacer = 0;
constexpr uint32_t kHammerKind = 4;
using Hammer = Revenge_PetalynBloom;

class HammerSwing : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        // Equal bounds fix the active time at 30 s, so the phase does not run out while a test is
        // stepping.
        ParamsOf(kHammerRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kHammerRacer).fRevengeActiveTimeMax = 30.0f;
        hammer = &UseMove<Hammer>(kHammerRacer, kHammerKind);
    }
    uint32_t Requested() { return RacerOf(kHammerRacer).m_revengeAnimationControl.m_uAnimationId; }
    // One press while riding: the swing it asks for.
    uint32_t Swing()
    {
        // The ride clip must be the one playing, since a press during a swing is ignored.
        Playing(kHammerRacer, Hammer::kAnimRide);
        PressAfresh(kHammerRacer);
        hammer->UpdateRevenge(GameTime::ms_fLogicTime);
        // Without the release the next call could not make a fresh press.
        LetGo(kHammerRacer);
        return Requested();
    }
    // Needs a live hammer item. A missing collision object counts as unable to hit, so a positive
    // answer proves that it exists and is switched on.
    bool HammerCanHit() const
    {
        const EmCollisionObject* main = hammer->m_pHammerItem->FindEmCollisionObjectByNameHash(Hash("MAIN"));
        return main != nullptr && main->m_bIsActive;
    }
    Hammer* hammer = nullptr;
};

// Presses swing to alternate sides; a trigger's side holds for 1.5 s, then
// the alternation goes on.
TEST_F(HammerSwing, PressesAlternateSidesAndATriggersSideHoldsForOneAndAHalfSeconds)
{
    Player(kHammerRacer);
    Begin(kHammerRacer);
    ASSERT_EQ(ManagerOf(kHammerRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(Swing(), Hammer::kAnimSwingLeft);
    EXPECT_EQ(Swing(), Hammer::kAnimSwingRight);
    EXPECT_EQ(Swing(), Hammer::kAnimSwingLeft);
    // A press mid-swing does nothing.
    Playing(kHammerRacer, Hammer::kAnimSwingLeft);
    // Sets the expected value by hand, so the check below fails if the press requests another
    // clip.
    RacerOf(kHammerRacer).m_revengeAnimationControl.m_uAnimationId = Hammer::kAnimSwingLeft;
    PressAfresh(kHammerRacer);
    hammer->UpdateRevenge(GameTime::ms_fLogicTime);
    EXPECT_EQ(Requested(), Hammer::kAnimSwingLeft);
    LetGo(kHammerRacer);

    Message trigger{};
    trigger.m_eType = MSG_COLLISION_TRIGGER_FORWARD;
    // The message only records the side; the swing is requested by a later update.
    hammer->OnMsg(&trigger);
    EXPECT_EQ(Swing(), Hammer::kAnimSwingForward);
    EXPECT_EQ(Swing(), Hammer::kAnimSwingForward);
    // The division is cut to whole steps, so one is added to get past the end of the forced time.
    // The two swings above have already used a step each.
    const int steps = static_cast<int>(Hammer::kForcedSwingTime / GameTime::ms_fLogicTime.v) + 1;
    for (int i = 0; i < steps; ++i)
        hammer->UpdateRevenge(GameTime::ms_fLogicTime);
    // The last alternating swing went left, so the right is next.
    EXPECT_EQ(Swing(), Hammer::kAnimSwingRight);
}

// A computer racer swings at once at a racer its trigger reports.
TEST_F(HammerSwing, AComputerRacerSwingsAtATriggeredSide)
{
    // No player input is set up here, and no button is pressed below: the recorded trigger alone
    // must cause the swing.
    Begin(kHammerRacer);
    Message trigger{};
    trigger.m_eType = MSG_COLLISION_TRIGGER_LEFT;
    hammer->OnMsg(&trigger);
    Playing(kHammerRacer, Hammer::kAnimRide);
    hammer->UpdateRevenge(GameTime::ms_fLogicTime);
    EXPECT_EQ(Requested(), Hammer::kAnimSwingLeft);
}

// The hammer comes with the cut-scene; a swing switches its collision on 5
// steps after it starts, for 18 steps, or until the swing ends.
TEST_F(HammerSwing, TheHammerCanHitForEighteenStepsFromFiveAfterASwingStarts)
{
    DiscItemScripts scripts;
    // This test needs the real hammer item, so its set-up has to be loaded before the cut-scene
    // creates it.
    ASSERT_NE(SetupManager::RequestItemSetupLoad(Hammer::kHammerAmmo), nullptr);
    SetupManager::DoPostLoadTasks();
    Player(kHammerRacer);
    BeginWithCutscene(kHammerRacer);
    ASSERT_EQ(ManagerOf(kHammerRacer).m_eRevengeMode, kRevengePlaying);
    ASSERT_NE(hammer->m_pHammerItem, nullptr);
    EXPECT_EQ(hammer->m_pHammerItem->GetLaunchRacer(), &RacerOf(kHammerRacer));
    // Holding the hammer is not enough to hit; its collision stays off until a swing.
    EXPECT_FALSE(HammerCanHit());

    hammer->AnimationStateChanged(Hammer::kAnimSwingRight, true);
    std::vector<int> live;
    // Thirty steps run well past the window, so a late switch-off would show up as extra entries.
    for (int step = 1; step <= 30; ++step) {
        hammer->UpdateRevenge(GameTime::ms_fLogicTime);
        if (HammerCanHit())
            live.push_back(step);
    }
    ASSERT_EQ(live.size(), 18u);
    EXPECT_EQ(live.front(), 5);
    // 5 + 18 - 1 = 22. With 18 entries between 5 and 22 the window also has no gap.
    EXPECT_EQ(live.back(), 22);

    hammer->AnimationStateChanged(Hammer::kAnimSwingLeft, true);
    // Step 8 lies inside the window of 5 to 22, so the collision is still on when the clip is
    // ended early.
    for (int step = 0; step < 8; ++step)
        hammer->UpdateRevenge(GameTime::ms_fLogicTime);
    EXPECT_TRUE(HammerCanHit());
    hammer->AnimationStateChanged(Hammer::kAnimSwingLeft, false);
    EXPECT_FALSE(HammerCanHit());
    // Nothing was hit, so the swing ends in the ride clip and not in the celebration.
    EXPECT_EQ(Requested(), Hammer::kAnimRide);

    // Kept because the move drops its own pointer when it ends, while the item's active flag is
    // still to be checked.
    Item* item = hammer->m_pHammerItem;
    ManagerOf(kHammerRacer).CancelRevenge();
    // The cancel is carried out by later updates; the bound of 4 stops the loop if Idle is never
    // reached.
    for (int i = 0; i < 4 && ManagerOf(kHammerRacer).m_eRevengeMode != kRevengeIdle; ++i)
        ManagerOf(kHammerRacer).Update();
    EXPECT_EQ(hammer->m_pHammerItem, nullptr);
    EXPECT_FALSE(item->GetFlag(CollidableBody::kActive));
}

// A hit on a racer tells it, shows on it and makes the swing end in a
// celebration; a hit on traffic tells nobody and celebrates nothing.
TEST_F(HammerSwing, AHitCelebratesAndTellsTheRacerButTrafficIsNotTold)
{
    Begin(kHammerRacer);
    // Taken before the hits, so that it is in place to record the effect shown on racer 2.
    ProbeEffect& shown = ProbeEffectOf(2, 9);
    Message confirm{};
    confirm.m_eType = MSG_HIT_SUCCESS;
    // Traffic goes first: the celebration flag is still clear, so a wrong set would be seen. After
    // the real hit it could not be told apart.
    RacerOf(3).m_bIsTraffic = true;
    confirm.m_pFrom = &RacerOf(3);
    hammer->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, RacerOf(3)), 0);
    EXPECT_FALSE(hammer->m_bCelebrate);
    confirm.m_pFrom = &RacerOf(2);
    hammer->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, RacerOf(2)), 1);
    EXPECT_TRUE(shown.running);
    EXPECT_TRUE(hammer->m_bCelebrate);
    // The flag is used when the swing's clip ends, where it replaces the usual return to the ride
    // clip.
    hammer->AnimationStateChanged(Hammer::kAnimSwingForward, false);
    EXPECT_EQ(Requested(), Hammer::kAnimCelebrate);
    RacerOf(3).m_bIsTraffic = false;
}

} // namespace
