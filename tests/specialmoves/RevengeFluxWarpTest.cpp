#include <gtest/gtest.h>

#include <cmath>

#include "SpecialMoveHarbour.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/ranged/Revenge_FluxWarp.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kWarpRacer = 0;
constexpr uint32_t kWarpKind = 9;
using Warp = Revenge_FluxWarp;

class WarpAndThrow : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kWarpRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kWarpRacer).fRevengeActiveTimeMax = 30.0f;
        warp = &UseMove<Warp>(kWarpRacer, kWarpKind);
    }
    static void LoadProjectile()
    {
        ASSERT_NE(SetupManager::RequestItemSetupLoad(Warp::kProjectileAmmo), nullptr);
        SetupManager::DoPostLoadTasks();
    }
    // One active step; true when it threw.
    bool Step()
    {
        const uint32_t before = ItemManager::GetItemCreateCount();
        warp->UpdateRevenge(GameTime::ms_fLogicTime);
        return ItemManager::GetItemCreateCount() != before;
    }
    Warp* warp = nullptr;
};

// A throw needs a fresh press once the last throw is half a second old:
// holding the button throws nothing.
TEST_F(WarpAndThrow, OnlyAFreshPressThrowsAtMostEveryHalfSecond)
{
    DiscItemScripts scripts;
    LoadProjectile();
    Player(kWarpRacer);
    Begin(kWarpRacer);
    ASSERT_EQ(ManagerOf(kWarpRacer).m_eRevengeMode, kRevengePlaying);
    PressAfresh(kWarpRacer);
    ASSERT_TRUE(Step());
    const uint32_t anim = RacerOf(kWarpRacer).m_revengeAnimationControl.m_uAnimationId;
    EXPECT_TRUE(anim == Warp::kAnimThrowRight || anim == Warp::kAnimThrowLeft) << anim;
    RacerOf(kWarpRacer).m_pControl->m_ControlData.OnUpdate(); // held from now on
    int thrown = 0;
    for (int i = 0; i < 120; ++i)
        thrown += Step() ? 1 : 0;
    EXPECT_EQ(thrown, 0) << "held";
    warp->m_fFiringTimer = 0.25f;
    PressAfresh(kWarpRacer);
    EXPECT_FALSE(Step()) << "too soon";
    warp->m_fFiringTimer = 0.0f;
    PressAfresh(kWarpRacer);
    EXPECT_TRUE(Step());
    EXPECT_FLOAT_EQ(warp->m_fFiringTimer, Warp::s_fFireDelay);
}

// Without the projectile's set-up the lift is 2.45; with it the arcsine's
// argument is held within +-0.99999, so even a standing throw (speed 0)
// or a slow one gets a finite lift of at most sin(pi/4).
TEST_F(WarpAndThrow, TheThrowsLiftStaysFiniteForAnySpeed)
{
    EXPECT_FLOAT_EQ(Warp::ThrowLift(Hash("no such item"), 1.0f, 0.0f, GameTime::ms_fLogicTime.v), Warp::kDefaultLift);
    for (float speed : {0.0f, 1e-4f, 0.5f, 2.5f, 1000.0f}) {
        SCOPED_TRACE(speed);
        const float lift = Warp::ThrowLift(Warp::kProjectileAmmo, speed, 1.0f, GameTime::ms_fLogicTime.v);
        EXPECT_TRUE(std::isfinite(lift));
        EXPECT_GE(lift, 0.0f);
        EXPECT_LE(lift, std::sqrt(0.5f) + 1e-3f);
    }
    EXPECT_NEAR(Warp::ThrowLift(Warp::kProjectileAmmo, 0.0f, 0.0f, GameTime::ms_fLogicTime.v), std::sin(std::asin(0.99999f) / 2.0f), 1e-3f);
}

// A racer touched again within 2 s is flipped once; traffic past the
// cool-down table is flipped every time.
TEST_F(WarpAndThrow, ARacerIsFlippedAtMostOnceInTwoSeconds)
{
    Begin(kWarpRacer);
    Racer& other = RacerOf(3);
    int flips = 0;
    const int steps = static_cast<int>(3.0f / GameTime::ms_fLogicTime.v);
    for (int i = 0; i < steps; ++i) {
        Calm(other);
        Message_RacerCollision touch = Contact(MSG_RACER_COLLISION, &other);
        warp->OnMsg(&touch);
        flips += other.m_eLargeCollision == RacerBody::kLargeCollFlipOut ? 1 : 0;
        warp->UpdateRevenge(GameTime::ms_fLogicTime);
    }
    EXPECT_EQ(flips, 2);
    EXPECT_TRUE(warp->m_bHitSomeone);
    const uint32_t id = other.m_uRacerID;
    other.m_uRacerID = Warp::kMaxHitRacers + 2;
    for (int i = 0; i < 3; ++i) {
        Calm(other);
        Message_RacerCollision touch = Contact(MSG_RACER_COLLISION, &other);
        warp->OnMsg(&touch);
        EXPECT_EQ(other.m_eLargeCollision, RacerBody::kLargeCollFlipOut) << i;
    }
    other.m_uRacerID = id;
}

} // namespace
