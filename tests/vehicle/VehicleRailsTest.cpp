#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VehicleFixture.h"
#include "track/nav/NavData.h"

namespace {

class VehicleRails : public VehicleFixture {};

using History = std::vector<std::string>;

// Asking for another mode while one is on keeps the mode and only cancels
// a pending stop; a stop mid-jump waits, except in the held mode.
TEST_F(VehicleRails, ModesStartOnceAndStopAtOnceUnlessMidJump)
{
    Vehicle& v = Make();
    v.StartRailsMode(Vehicle::RM_UNIT_OFFSET);
    v.m_fTargetDistExtra = 3.0f;
    Viff::NavData::NavTrackMarker jump{};
    v.m_pRailsJump = &jump;
    v.StopRailsMode();
    EXPECT_EQ(v.m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    EXPECT_TRUE(v.m_bRailsModeWaitingToEnd);

    v.StartRailsMode(Vehicle::RM_STATIC);
    EXPECT_EQ(v.m_eRailsMode, Vehicle::RM_UNIT_OFFSET) << "the autopilot stays";
    EXPECT_FALSE(v.m_bRailsModeWaitingToEnd) << "the pending stop is cancelled";
    EXPECT_EQ(v.m_fTargetDistExtra, 3.0f) << "nothing restarted";
    EXPECT_EQ(racer->history, (History{"Rails-Mode Started", "Rails-Mode Ending"}));

    v.m_pRailsJump = nullptr;
    v.StopRailsMode();
    EXPECT_EQ(v.m_eRailsMode, Vehicle::RM_OFF);

    v.StartRailsMode(Vehicle::RM_STATIC);
    v.m_pRailsJump = &jump;
    v.StopRailsMode();
    EXPECT_EQ(v.m_eRailsMode, Vehicle::RM_OFF) << "the held mode ends at once, jump or not";
    EXPECT_EQ(v.m_pRailsJump, nullptr);
    EXPECT_EQ(racer->history.back(), "Rails-Mode Ended");

    v.StartRailsMode(Vehicle::RM_ORBITOP);
    v.Reset();
    EXPECT_EQ(v.m_eRailsMode, Vehicle::RM_OFF);
}

// The bonus goes only to the last racer, farther behind the leader than the
// threshold, allowed a move, in a race of more than one; a cool-down
// follows, and a cool-down of no length ends at once.
TEST_F(VehicleRails, TheCatchUpBonusGoesToTheLastRacerFarBehind)
{
    GameTime::ms_fLastFrameTime = kStep;
    setup->m_RevengeParams.fMinimumCatchUpThreshold = 100.0f;
    setup->m_RevengeParams.fExtraCatchUpSpeedMps = 10.0f;
    struct Case {
        uint32_t active, position;
        float behind;
        bool allowed, bonus;
    } cases[] = {
        {4, 3, 150.0f, true, true},  {4, 3, 90.0f, true, false}, {4, 2, 150.0f, true, false},
        {4, 3, 150.0f, false, false}, {1, 0, 150.0f, true, false},
    };
    for (const Case& c : cases) {
        Vehicle& v = Make();
        racer->activeRacers = c.active;
        racer->racePosition = c.position;
        racer->leaderDistance = c.behind;
        racer->allowedRevenge = c.allowed;
        v.m_RailsMaxSpeed = 0.5f;
        v.UpdateRailsCatchUp();
        v.UpdateRailsCatchUp();
        EXPECT_NEAR(v.m_ActualRailsMaxSpeed.v, c.bonus ? 0.7f : 0.5f, 1e-6f) << c.active << " " << c.position;
    }

    // Caught up: the bonus fades over the cool-down (0.1 s, five steps),
    // then the cruising speed holds again.
    setup->m_RevengeParams.fvCatchUpCoolDownTime = 0.1f;
    racer->activeRacers = 4;
    racer->racePosition = 3;
    racer->leaderDistance = 150.0f;
    vehicle->UpdateRailsCatchUp();
    EXPECT_EQ(vehicle->m_RailsCatchUpState, kRailsCatchUpOn);
    vehicle->UpdateRailsCatchUp();
    racer->leaderDistance = 0.0f;
    vehicle->UpdateRailsCatchUp();
    EXPECT_EQ(vehicle->m_RailsCatchUpState, kRailCatchUpCoolDown);
    EXPECT_NEAR(vehicle->m_ActualRailSpeedForCoolDown.v, 0.7f, 1e-6f);
    float last = 0.7f;
    for (int i = 0; i < 4; ++i) {
        vehicle->UpdateRailsCatchUp();
        EXPECT_LE(vehicle->m_ActualRailsMaxSpeed.v, last + 1e-6f) << "the bonus fades, step " << i;
        EXPECT_GT(vehicle->m_ActualRailsMaxSpeed.v, 0.5f);
        last = vehicle->m_ActualRailsMaxSpeed.v;
    }
    EXPECT_LT(last, 0.7f);
    EXPECT_EQ(vehicle->m_RailsCatchUpState, kRailCatchUpCoolDown);
    vehicle->UpdateRailsCatchUp();
    EXPECT_EQ(vehicle->m_RailsCatchUpState, kRailsCatchUpIdle);
    vehicle->UpdateRailsCatchUp();
    EXPECT_EQ(vehicle->m_ActualRailsMaxSpeed.v, 0.5f);

    setup->m_RevengeParams.fvCatchUpCoolDownTime = 0.0f;
    racer->leaderDistance = 150.0f;
    vehicle->UpdateRailsCatchUp();
    vehicle->UpdateRailsCatchUp();
    racer->leaderDistance = 0.0f;
    vehicle->UpdateRailsCatchUp();
    vehicle->UpdateRailsCatchUp();
    EXPECT_EQ(vehicle->m_ActualRailsMaxSpeed.v, 0.5f) << "no cool-down: the cruising speed at once";
    EXPECT_EQ(vehicle->m_RailsCatchUpState, kRailsCatchUpIdle);
}

TEST_F(VehicleRails, LookAheadAndArcGravityFollowSpeedAndJumpLength)
{
    EXPECT_EQ(Vehicle::RailsLookAheadDistance(0.0f).v, 10.0f) << "never below 10 m";
    EXPECT_NEAR(Vehicle::RailsLookAheadDistance(3.0f).v, 30.0f, 1e-4f) << "0.2 s of travel";
    EXPECT_EQ(Vehicle::RailsLookAheadDistance(100.0f).v, 80.0f);
    EXPECT_FLOAT_EQ(Vehicle::RailsJumpGravity(80.0f), -49.0f);
    EXPECT_FLOAT_EQ(Vehicle::RailsJumpGravity(120.0f), -19.6f);
}

// Ball mode drives without sideways friction and cuts only the creep: a
// millionth of a metre a step sideways stays, less goes.
TEST_F(VehicleRails, BallModeCutsOnlyCreep)
{
    setup->m_bVehicleModesAvailable[kOnWheels] = true;
    for (float step : {1e-6f, 0.9e-6f}) {
        Vehicle& v = Make();
        v.m_eMode = kOnWheels;
        v.StartRailsMode(Vehicle::RM_ORBITOP);
        racer->m_vLinearVelocity = KoVector3(step, 0.0f, 0.0f) / kStep;
        Steps(1);
        EXPECT_EQ(racer->m_vLinearVelocity.x * kStep != 0.0f, step >= 1e-6f) << step;
    }
}

} // namespace
