#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "framework/GameTime.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/ranged/Revenge_JanKenPon.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kShooterRacer = 0;
constexpr uint32_t kShooterKind = 5;

class FlyingShooter : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        // The shot's set-up, as a race with the shooter brings it.
        ASSERT_NE(SetupManager::RequestItemSetupLoad(Revenge_JanKenPon::kShotAmmo), nullptr);
        SetupManager::DoPostLoadTasks();
        ParamsOf(kShooterRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kShooterRacer).fRevengeActiveTimeMax = 30.0f;
        shooter = &UseMove<Revenge_JanKenPon>(kShooterRacer, kShooterKind);
    }
    void Step() { ManagerOf(kShooterRacer).Update(); }
    Revenge_JanKenPon* shooter = nullptr;
};

// The first press fires at once and lifts the target to 0.33; a press
// within the interval lifts without firing; holding fires nothing.
TEST_F(FlyingShooter, TheFirstPressFiresAtOnceAndPressesLiftTheCraft)
{
    ControlData& data = Player(kShooterRacer);
    Begin(kShooterRacer);
    ASSERT_EQ(ManagerOf(kShooterRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(RacerOf(kShooterRacer).m_pVehicle->m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    const uint32_t before = ItemManager::GetItemCreateCount();
    data.PressButton(ControlData::BUTTON_FIRE);
    Step();
    const uint32_t made = ItemManager::GetItemCreateCount();
    EXPECT_GT(made, before) << "a shot";
    EXPECT_FLOAT_EQ(shooter->m_fElevationTarget, 0.33f);
    EXPECT_EQ(shooter->m_fFiringTimer, Revenge_JanKenPon::kIntervalLow);
    data.OnUpdate();
    Step(); // held, not pressed
    EXPECT_FLOAT_EQ(shooter->m_fElevationTarget, 0.33f * 0.95f);
    data.ReleaseButton(ControlData::BUTTON_FIRE);
    data.OnUpdate();
    data.PressButton(ControlData::BUTTON_FIRE);
    Step();
    EXPECT_EQ(ItemManager::GetItemCreateCount(), made) << "nothing held or within the interval";
    EXPECT_FLOAT_EQ(shooter->m_fElevationTarget, 0.33f * 0.95f + 0.33f);
}

// Without presses the lift target decays geometrically and the height
// follows it, never above 5 m or below the rails.
TEST_F(FlyingShooter, WithoutPressesTheCraftSinksBackWithinItsHeights)
{
    Player(kShooterRacer);
    Begin(kShooterRacer);
    Vehicle& vehicle = *RacerOf(kShooterRacer).m_pVehicle;
    shooter->m_fElevationTarget = 1.0f;
    shooter->m_fElevation = 1.0f;
    float target = 1.0f;
    float previous = 5.0f;
    for (int i = 0; i < 300; ++i) {
        Step();
        target *= 0.95f;
        ASSERT_FLOAT_EQ(shooter->m_fElevationTarget, target) << i;
        const float height = vehicle.m_fvRailsVerticalOffset.v;
        ASSERT_GE(height, 0.0f) << i;
        ASSERT_LE(height, previous) << i;
        previous = height;
    }
    EXPECT_LT(previous, 0.01f);
}

// At lift 1 shots come every 0.5 s and the rails speed is the set-up's
// top-speed multiplier times the normal top speed; the animation runs at 2.
TEST_F(FlyingShooter, AtFullLiftTheIntervalIsHalfASecondAtTheMultipliersSpeed)
{
    Racer& racer = RacerOf(kShooterRacer);
    ControlData& data = Player(kShooterRacer);
    Begin(kShooterRacer);
    shooter->m_fElevation = 1.0f;
    shooter->m_fElevationTarget = 1.0f;
    data.PressButton(ControlData::BUTTON_FIRE);
    Step();
    EXPECT_FLOAT_EQ(shooter->m_fFiringTimer, 0.5f);
    EXPECT_FLOAT_EQ(shooter->m_fElevation, 1.0f);
    const float v = racer.m_pVehicle->GetMaxSpeedMps() * GameTime::ms_fLastFrameTime;
    EXPECT_FLOAT_EQ(racer.m_pVehicle->m_RailsMaxSpeed.v, v * ParamsOf(kShooterRacer).fMaxSpeedMultiplier.v);
    EXPECT_FLOAT_EQ(racer.m_pVehicle->m_fvRailsVerticalOffset.v, 5.0f);
    EXPECT_FLOAT_EQ(racer.m_revengeAnimationControl.m_fAnimSpeed, 2.0f);
    EXPECT_NE(racer.m_revengeAnimationControl.m_uFlags & Racer::kRevengeAnimSpeedOverride, 0u);
}

// The cut-scene's end selects the flying loop, unless the move was
// cancelled.
TEST_F(FlyingShooter, ACancelledCutSceneNeverSelectsTheFlyingLoop)
{
    Racer& racer = RacerOf(kShooterRacer);
    ParamsOf(kShooterRacer).fRevengeCutsceneTime = 1.0f;
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        ManagerOf(kShooterRacer).Reset();
        Begin(kShooterRacer);
        ASSERT_EQ(ManagerOf(kShooterRacer).m_eRevengeMode, kRevengeCutscene);
        ManagerOf(kShooterRacer).RevengeAnimationStateChanged(0, true);
        if (cancel)
            ManagerOf(kShooterRacer).CancelRevenge();
        ManagerOf(kShooterRacer).RevengeAnimationStateChanged(0, false);
        EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId == Revenge_JanKenPon::kAnimFly, !cancel);
    }
}

// A shot leaves where the craft flies across the road, a little faster
// than it, under the shooter's name; the sample disc's shot flips the
// racer it touches and confirms the hit, and the shooter then tells that
// racer it was hit by the move.
TEST_F(FlyingShooter, AShotThatHitsARacerFlipsItAndTheShooterTellsIt)
{
    DiscItemScripts scripts;
    Racer& racer = RacerOf(kShooterRacer);
    ControlData& data = Player(kShooterRacer);
    Begin(kShooterRacer);
    racer.m_pVehicle->m_fRailsOffset = 0.4f;
    racer.m_fSpeed = 1.0f;
    const uint32_t number = ItemManager::GetItemCreateCount();
    data.PressButton(ControlData::BUTTON_FIRE);
    Step();
    Item* shot = ItemManager::FindItemFromCollidableUniqueID(CollidableUniqueID{static_cast<uint16_t>(number)}, false);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetLaunchRacer(), &racer);
    EXPECT_FLOAT_EQ(shot->m_fOffsetRadius, 0.5f * racer.m_pVehicle->m_fRailsOffset + 0.5f);
    EXPECT_FLOAT_EQ(shot->m_fSpeed.v, 2.0f);
    EXPECT_FLOAT_EQ(shot->m_fMaxSpeed.v, 2.0f);
    EXPECT_EQ(shot->m_fTimeScale, 1.0f);

    Racer& hit = RacerOf(3);
    Calm(hit);
    const KoVector3 zero(0.0f, 0.0f, 0.0f);
    EmCollisionResult unread;
    shot->CollisionDetected(shot->m_EmCollisionObjectList.GetFirst(), hit.m_EmCollisionObjectList.GetFirst(), zero,
                            zero, unread);
    EXPECT_EQ(hit.m_eLargeCollision, RacerBody::kLargeCollFlipOut);
    int told = 0;
    for (int i = 0; i < 3 && told == 0; ++i) {
        MessageManager::Update();
        told = Queued(MSG_HIT_BY_REVENGE, hit);
    }
    EXPECT_EQ(told, 1);
}

// A confirmed hit tells the racer hit, unless it is traffic or the
// confirmation names no sender.
TEST_F(FlyingShooter, AConfirmedHitTellsTheRacerHitButNotTraffic)
{
    Begin(kShooterRacer);
    Racer& hit = RacerOf(3);
    Message confirm{};
    confirm.m_eType = MSG_HIT_SUCCESS;
    confirm.m_pFrom = &hit;
    shooter->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, hit), 1);
    hit.m_bIsTraffic = true;
    shooter->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, hit), 1);
    hit.m_bIsTraffic = false;
    const int live = MessageManager::s_iLive;
    confirm.m_pFrom = nullptr;
    shooter->OnMsg(&confirm);
    EXPECT_EQ(MessageManager::s_iLive, live);
}

} // namespace
