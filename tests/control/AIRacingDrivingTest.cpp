#include <gtest/gtest.h>

#include <cmath>

#include "AIRacingFixture.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

// The steering points the racer at its target: none for a target straight
// ahead or straight above, full lock at most; the up/down axis stays 0.
TEST_F(AIRacingState, SteeringTurnsTowardsTheTarget)
{
    struct Case {
        KoVector3 target; // relative to the racer, which faces +Z with +X on its left
        float scale;
        float steering; // negative: left
    } const cases[] = {
        {KoVector3(0.0f, 0.0f, 20.0f), 1.0f, 0.0f},
        {KoVector3(10.0f, 0.0f, 10.0f), 1.0f, -0.70710678f},
        {KoVector3(-10.0f, 5.0f, 10.0f), 1.0f, 0.70710678f},
        {KoVector3(-10.0f, 0.0f, 10.0f), 4.0f, 1.0f},
        {KoVector3(10.0f, 0.0f, -1.0f), 4.0f, -1.0f},
        {KoVector3(0.0f, 30.0f, 0.0f), 4.0f, 0.0f},
        {KoVector3(0.0f, -30.0f, 0.0f), 4.0f, 0.0f},
    };
    Driver& driver = Drive();
    ControlData& record = *driver.m_pControlData;
    const KoVector3 at = RacerOf(driver).m_vPosition;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << " " << c.target.y << " " << c.target.z);
        handling.m_fSteeringScaleFactor = c.scale;
        driver.m_vSteerTarget = at + c.target;
        record.SetUpDown(0.5f);
        driver.UpdateSteering();
        EXPECT_NEAR(record.GetLeftRightFloat(), c.steering, 1e-3f);
        EXPECT_EQ(record.GetUpDownFloat(), 0.0f);
    }
}

// The look-ahead follows the speed between its bounds; drifting adds its
// extra and up to 40 m more the further the racer is from its line; in the
// air it grows until the point is ahead of where the racer is flying.
TEST_F(AIRacingState, TheLookAheadFollowsSpeedDriftAndFlight)
{
    enum Motion { kGround, kDrift, kAir };
    struct Case {
        const char* name;
        float speed;      // metres per second, along +Z
        float offLine;    // metres left of the line
        Motion motion;
        bool backwards;   // flying the wrong way
        float lookAhead;
    } const cases[] = {
        {"standstill", 0.0f, 0.0f, kGround, false, 8.0f},
        {"between the bounds", 40.0f, 0.0f, kGround, false, 20.0f},
        {"capped", 100.0f, 0.0f, kGround, false, 30.0f},
        {"drifting on the line", 40.0f, 0.0f, kDrift, false, 25.0f},
        {"drifting 10 m off", 40.0f, 10.0f, kDrift, false, 45.0f},
        {"drifting 15 m off", 100.0f, 15.0f, kDrift, false, 75.0f},
        {"drifting 20 m off", 100.0f, 19.0f, kDrift, false, 75.0f},
        {"flying ahead", 0.0f, 0.0f, kAir, false, 13.0f},
        {"flying the wrong way", 0.0f, 0.0f, kAir, true, 43.0f},
    };
    uint32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver& driver = Drive(id++);
        Racer& racer = RacerOf(driver);
        Place(driver, KoVector3(100.0f + c.offLine, 0.0f, 0.0f));
        driver.m_fRacingLineOffset = 0.0f;
        SetSpeed(racer, c.speed);
        racer.m_vTravelVelocity = KoVector3(0.0f, 0.0f, c.backwards ? -1.0f : 1.0f);
        Vehicle& vehicle = *racer.m_pVehicle;
        vehicle.m_eDriftState = c.motion == kDrift ? static_cast<DriftState_t>(1) : kNoDrift;
        vehicle.m_bOnGround = c.motion != kAir;
        vehicle.m_fPredictedTimeToLand = c.motion == kAir ? 1.0f : 0.0f;
        driver.UpdateSteeringTarget();
        EXPECT_NEAR(driver.m_fSteerTargetDist, c.lookAhead, 0.2f);
    }
}

// On the ground the target lies on the planned route ahead; with a blend
// of 0 it keeps the racer's own displacement from the route.
TEST_F(AIRacingState, TheTargetFollowsTheRouteAhead)
{
    Driver& driver = Drive();
    driver.m_fRacingLineOffset = 0.0f;
    driver.m_NavObjectCluster.OnUpdate(driver.m_pRacingLineTracker, 0.0f, &driver.m_fRacingLineOffset);
    ASSERT_NE(driver.m_NavObjectCluster.m_Route.m_pStart, nullptr);
    driver.UpdateSteeringTarget();
    const KoVector3 onLine = driver.m_vSteerTarget;
    // The look-ahead at standstill along the ring's first side, from (100, 0)
    // to (92.39, 38.27).
    EXPECT_NEAR(onLine.z, 8.0f, 0.5f);
    EXPECT_NEAR(onLine.x, 100.0f - 7.61f * onLine.z / 38.27f, 0.1f);

    handling.m_fSteeringTargetBlend = 0.0f;
    Place(driver, KoVector3(106.0f, 0.0f, 0.0f));
    driver.UpdateSteeringTarget();
    EXPECT_NEAR(driver.m_vSteerTarget.x, 106.0f, 0.5f) << "6 m left, kept";
    EXPECT_NEAR(driver.m_vSteerTarget.z, 0.0f, 1.5f) << "no look-ahead either (the route's across turns with the ring)";
}

// With no reference racer (none asked for, no human, no third computer
// racer) the AI goes flat out: throttle 1, no catch-up.
TEST_F(AIRacingState, WithoutAReferenceTheAIRacesFlatOut)
{
    Driver& driver = Drive();
    for (int32_t relativeTo : {-1, -5, 0, 3}) {
        SCOPED_TRACE(relativeTo);
        behaviour.m_iRelativeTo = relativeTo;
        driver.m_fThrottle = 0.0f;
        driver.OnUpdate();
        EXPECT_EQ(driver.m_fThrottle, 1.0f);
        EXPECT_EQ(driver.m_pControlData->GetCatchup(), 0.0f);
        EXPECT_TRUE(driver.m_pControlData->m_bSlidingEnabled);
    }
}

// Behind its aim point the AI gets catch-up that grows across the range;
// with every human behind it, none; ahead of its aim point it may go no
// faster than its reference less the slow-down.
TEST_F(AIRacingState, CatchUpGrowsAcrossItsRangeAndTheLeadHoldsBack)
{
    behaviour.m_iRelativeTo = 1;
    behaviour.m_iAimAheadTravelAdjUseRealDist = 2; // no progress: the aim is the plain distance
    behaviour.m_fAimAheadDistance = 0.0f;
    behaviour.m_fCatchupRangeMin = 10.0f;
    behaviour.m_fCatchupRangeMax = 60.0f;
    behaviour.m_fMaxCatchup = 0.5f;
    behaviour.m_fAheadSlowDownRange = 50.0f;
    behaviour.m_fAheadSlowDownAmoutMPH = 20.0f;
    Driver& leader = Drive(1, KoVector3(100.0f, 0.0f, 30.0f));
    Driver& driver = Drive(0);
    racerRace.raceDists[1] = race.trackDistances[1] = 1000.0f;
    Pack::OnUpdate();
    ASSERT_EQ(Pack::GetAIRacerByPosition(1), &RacerOf(leader));

    struct Gap {
        float gap;
        float catchup;
    } const gaps[] = {{10.0f, 0.0f}, {35.0f, 0.25f}, {60.0f, 0.5f}, {200.0f, 0.5f}, {-5.0f, 0.0f}};
    for (const Gap& g : gaps) {
        SCOPED_TRACE(g.gap);
        race.trackDistances[0] = 1000.0f - g.gap;
        driver.UpdateSpeed_Behaviour();
        EXPECT_NEAR(driver.m_pControlData->GetCatchup(), g.catchup, 1e-5f);
        EXPECT_EQ(driver.m_pControlData->m_bSuperSteeringEnabled, g.catchup > 0.0f);
        EXPECT_EQ(driver.m_pControlData->m_bSlidingEnabled, g.catchup == 0.0f);
    }

    race.trackDistances[0] = 900.0f;
    race.lasts[kControlType_Human] = {&RacerOf(leader), 850.0f};
    driver.UpdateSpeed_Behaviour();
    EXPECT_EQ(driver.m_pControlData->GetCatchup(), 0.0f) << "every human is behind";
    race.lasts.clear();

    // 5 m ahead, a tenth of the range: the reference's 30 m/s less 19 % of
    // 20 mph.
    race.trackDistances[0] = 1005.0f;
    SetSpeed(RacerOf(leader), 30.0f);
    const float allowed = 30.0f - 0.19f * 0.447f * 20.0f;
    for (const auto& [speed, throttle] : {std::pair{allowed - 0.05f, 1.0f}, std::pair{allowed + 0.05f, 0.0f}}) {
        SetSpeed(RacerOf(driver), speed);
        driver.UpdateSpeed_Behaviour();
        EXPECT_EQ(driver.m_fThrottle, throttle) << speed;
    }
    // Never held below its share of the track's top speed.
    behaviour.m_fAheadSlowDownAmoutMin = 1.0f;
    driver.m_pRacingLineTracker->m_fMaxSpeed = 40.0f;
    SetSpeed(RacerOf(driver), 39.0f);
    driver.UpdateSpeed_Behaviour();
    EXPECT_EQ(driver.m_fThrottle, 1.0f);
}

// The gap is looked at again only when its cache runs out.
TEST_F(AIRacingState, TheGapIsCachedForItsTime)
{
    behaviour.m_iRelativeTo = 1;
    behaviour.m_iAimAheadTravelAdjUseRealDist = 2;
    behaviour.m_fCatchupRangeMin = 0.0f;
    behaviour.m_fCatchupRangeMax = 100.0f;
    behaviour.m_fMaxCatchup = 1.0f;
    behaviour.m_fDistanceToTargetCacheTimeMin = 0.1f;
    behaviour.m_fDistanceToTargetCacheTimeMax = 0.1f;
    Drive(1, KoVector3(100.0f, 0.0f, 30.0f));
    Driver& driver = Drive(0);
    racerRace.raceDists[1] = race.trackDistances[1] = 100.0f;
    Pack::OnUpdate();
    driver.m_fCachedTargetDistTimeout = 0.0f;
    driver.UpdateSpeed_Behaviour();
    EXPECT_NEAR(driver.m_pControlData->GetCatchup(), 1.0f, 1e-5f);
    race.trackDistances[0] = 50.0f;
    int steps = 1;
    for (; steps < 20 && driver.m_pControlData->GetCatchup() > 0.9f; ++steps)
        driver.UpdateSpeed_Behaviour();
    EXPECT_EQ(steps, 6) << "five steps of 0.02 s";
    EXPECT_NEAR(driver.m_pControlData->GetCatchup(), 0.5f, 1e-5f);
}

// The start: no accelerator during the delay, then flat out with the other
// racers ignored, then the racing line's speeds; traffic skips all of it.
TEST_F(AIRacingState, TheStartTimersRunInOrder)
{
    Driver& driver = Drive();
    SetSpeed(RacerOf(driver), 10.0f);
    driver.m_fStartingAccelTimeout = 0.05f;
    driver.m_fDezoZerTimeout = 0.05f;
    std::vector<float> accelerator;
    std::vector<bool> ignoring;
    for (int step = 0; step < 7; ++step) {
        driver.UpdateSpeed();
        accelerator.push_back(driver.m_pControlData->GetAcceleratorFloat());
        ignoring.push_back((driver.m_NavObjectCluster.m_uiIgnore & NavObjectCluster::kIgnoreRacers) != 0);
    }
    EXPECT_EQ(accelerator, (std::vector<float>{0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(ignoring, (std::vector<bool>{false, false, false, true, true, false, false}));

    Driver& traffic = Drive(1);
    RacerOf(traffic).m_bIsTraffic = true;
    traffic.m_fStartingAccelTimeout = 1.0f;
    traffic.m_fDezoZerTimeout = 1.0f;
    traffic.UpdateSpeed();
    EXPECT_EQ(traffic.m_fStartingAccelTimeout, 1.0f);
    EXPECT_EQ(traffic.m_fDezoZerTimeout, 1.0f);
}

// Rolling backwards or catching up past the profile's maximum the AI
// floors it; slowing down it lifts off before it brakes.
TEST_F(AIRacingState, TheAccelerationRateDrivesThePedals)
{
    Driver& driver = Drive();
    Racer& racer = RacerOf(driver);
    racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, -2.0f);
    EXPECT_EQ(driver.ChooseAccelerationRate(), 100.0f);
    racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 5.0f);
    behaviour.m_fMaxCatchup = 0.3f;
    racer.GetVehicleEngine()->m_fCatchupScore = 0.4f;
    EXPECT_EQ(driver.ChooseAccelerationRate(), 100.0f);
    racer.GetVehicleEngine()->m_fCatchupScore = 0.0f;

    // Held back (throttle 0) every target speed is 0: the rate is negative.
    SetSpeed(racer, 20.0f);
    driver.m_fThrottle = 0.0f;
    EXPECT_LT(driver.ChooseAccelerationRate(), 0.0f);
    racer.m_bIsTraffic = true; // straight to the pedals, the throttle as it is
    for (const auto& [applied, brake] : {std::pair{0.5f, 0.0f}, std::pair{0.1f, 1.0f}}) {
        racer.m_fAccelerator = applied;
        driver.UpdateSpeed();
        EXPECT_EQ(driver.m_pControlData->GetAcceleratorFloat(), 0.0f);
        EXPECT_EQ(driver.m_pControlData->GetBrakeFloat(), brake) << applied;
    }
}

} // namespace
