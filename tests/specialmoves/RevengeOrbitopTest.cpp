/*
 * Checks how a revenge move fills, loses and refills its slots of balls, what velocity a launched
 * ball gets, and how often a touched racer is flipped. The fixture loads the ball items' set-ups,
 * pins the active time and installs the move. The tests then either go through the racer's manager
 * or call the move directly to isolate a single step. Both routes act on the same move object, so
 * its slots, count and timer can be read after each call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SpecialMoveHarbour.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/contact/Revenge_Orbitop.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kOrbitopRacer = 0;
constexpr uint32_t kOrbitopKind = 15;

class BallMode : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        // The order matters: the base set-up comes first, then the requests for every ball's
        // set-up, then the post-load tasks that finish them.
        SpecialMoveHarbour::SetUp();
        for (uint32_t ammo : Revenge_Orbitop::kBallAmmo)
            ASSERT_NE(SetupManager::RequestItemSetupLoad(ammo), nullptr);
        SetupManager::DoPostLoadTasks();
        // Equal bounds leave no spread, and 30 s is far longer than the half second the longest
        // test runs.
        ParamsOf(kOrbitopRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kOrbitopRacer).fRevengeActiveTimeMax = 30.0f;
        ball = &UseMove<Revenge_Orbitop>(kOrbitopRacer, kOrbitopKind);
    }
    Revenge_Orbitop* ball = nullptr;
};

// A ball that cannot be launched leaves its slot empty with the count still
// 3; the first active step refills it. Balls keep their slot's pattern and
// go when the phase ends.
TEST_F(BallMode, AFailedBallLeavesItsSlotEmptyUntilTheFirstRefill)
{
    Player(kOrbitopRacer);
    // A cut-scene time above zero makes the move stop in the cut-scene, so the clip's start can be
    // signalled by hand below.
    ParamsOf(kOrbitopRacer).fRevengeCutsceneTime = 1.0f;
    const bool pools = ItemManager::g_bDynamicPoolManagement;
    ItemManager::g_bDynamicPoolManagement = false; // no new items
    Begin(kOrbitopRacer);
    ASSERT_EQ(ManagerOf(kOrbitopRacer).m_eRevengeMode, kRevengeCutscene);
    ManagerOf(kOrbitopRacer).RevengeAnimationStateChanged(0, true); // the cut-scene clip starts
    // Put back before the first active step, which needs new items to refill the slots, and before
    // a failing check could leave the static flag off for later tests.
    ItemManager::g_bDynamicPoolManagement = pools;
    EXPECT_EQ(ball->m_uiNumBalls, Revenge_Orbitop::kNumBalls);
    for (Item* slot : ball->m_pBalls)
        EXPECT_EQ(slot, nullptr);
    ball->UpdateRevenge(KoFloatInVec(0.01f));
    for (uint32_t slot = 0; slot < Revenge_Orbitop::kNumBalls; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_NE(ball->m_pBalls[slot], nullptr);
        EXPECT_FLOAT_EQ(ball->m_pBalls[slot]->m_fOffsetRadius, Revenge_Orbitop::kBallOffsetRadius[slot]);
        // Slots 0, 1 and 2 give -0.5, 0 and 0.5.
        EXPECT_FLOAT_EQ(ball->m_pBalls[slot]->m_fTimeScale, 0.5f * (static_cast<float>(slot) - 1.0f));
    }
    // The timer holds its full interval: the refilling step does not also take its 0.01 s off.
    EXPECT_FLOAT_EQ(ball->m_fRespawnTimer, Revenge_Orbitop::kRespawnTime);
    // Kept in a local because the slot is cleared during Deactivate.
    Item* first = ball->m_pBalls[0];
    first->Deactivate(true);
    EXPECT_EQ(ball->m_pBalls[0], nullptr) << "forgotten as it went";
    ball->OnEndRevenge();
    EXPECT_EQ(ball->m_uiNumBalls, 0u);
    for (Item* slot : ball->m_pBalls)
        EXPECT_EQ(slot, nullptr);
}

// A non-finite travel direction launches a ball at rest.
TEST_F(BallMode, ANonFiniteTravelDirectionLaunchesABallAtRest)
{
    Racer& racer = RacerOf(kOrbitopRacer);
    // One bad component is enough; z stays finite here.
    racer.m_vScaledLinearVelocity = KoVector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f);
    ball->LaunchBall(1);
    ASSERT_NE(ball->m_pBalls[1], nullptr);
    EXPECT_EQ(ball->m_pBalls[1]->m_vLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));
    // The counter-check: a finite direction must give a moving ball, so the zero above is not just
    // the default.
    racer.m_vScaledLinearVelocity = KoVector3(0.0f, 0.0f, 0.5f);
    ball->LaunchBall(2);
    ASSERT_NE(ball->m_pBalls[2], nullptr);
    EXPECT_FALSE(ball->m_pBalls[2]->m_vLinearVelocity == KoVector3(0.0f, 0.0f, 0.0f));
}

// Two racers touching the ball are each knocked over at most once in
// 0.2 s; traffic has no cool-down.
TEST_F(BallMode, RacersTouchingAreKnockedOverAtMostOnceInTheirCoolDown)
{
    Player(kOrbitopRacer);
    Begin(kOrbitopRacer);
    ASSERT_EQ(ManagerOf(kOrbitopRacer).m_eRevengeMode, kRevengePlaying);
    Racer& a = RacerOf(2);
    Racer& b = RacerOf(3);
    int flipsA = 0;
    int flipsB = 0;
    const int steps = static_cast<int>(0.5f / GameTime::ms_fLogicTime.v);
    for (int i = 0; i < steps; ++i) {
        for (auto [racer, flips] : {std::pair{&a, &flipsA}, std::pair{&b, &flipsB}}) {
            // Clears the last flip, which would otherwise be counted again in every later step.
            Calm(*racer);
            Message_RacerCollision touch = Contact(MSG_RACER_COLLISION, racer);
            ball->OnMsg(&touch);
            *flips += racer->m_eLargeCollision == RacerBody::kLargeCollFlipOut ? 1 : 0;
        }
        ManagerOf(kOrbitopRacer).Update();
    }
    // 0.5 / 0.2 = 2.5, rounded up to 3: flips near 0, 0.2 and 0.4 s. The tolerance of 1 allows for
    // whole logic steps.
    const int expected = static_cast<int>(std::ceil(0.5f / 0.2f));
    EXPECT_NEAR(flipsA, expected, 1);
    // Equal counts show a cool-down for each racer; a shared one would let the first touch shield
    // the second racer.
    EXPECT_EQ(flipsA, flipsB);
}

} // namespace
