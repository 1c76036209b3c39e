#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrivingRacer.h"
#include "HarbourTrack.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "track/nav/NavData.h"

namespace {

using Viff::NavData::NavTrackMarker;

// Blaze on the rails autopilot from grid position 1, in the harbour.
class HarbourRails : public HarbourTest {
protected:
    void SetUp() override
    {
        HarbourTest::SetUp();
        GameTime::ms_fLastFrameTime = GameTime::ms_fLogicTime.v;
        g_pCollisionWorld = &m_world;
        m_track = std::make_unique<TrackBody>();
        m_racer.reset(new DrivingRacer(m_setup));
        const NavTrackMarker* grid = m_nav->FindGridPosition(1);
        ASSERT_NE(grid, nullptr);
        const KoVector3 up = grid->m_vUp.Get();
        const float radius = m_setup->m_VehicleParams.fWheelRadius[0].v;
        m_racer->StartFacing(grid->m_vPos.Get() + up * radius, grid->m_vDir.Get(), up, &m_nav->m_aRacingLines.get()[0]);
        m_racer->m_vTravelDirection = grid->m_vDir.Get();
        m_jump = m_nav->FindTrackMarker(NavTrackMarker::JUMP_START);
        ASSERT_NE(m_jump, nullptr);
    }
    void TearDown() override
    {
        m_racer.reset();
        m_track.reset();
        g_pCollisionWorld = nullptr;
        HarbourTest::TearDown();
    }
    Vehicle& V() { return *m_racer->m_pVehicle; }
    // One race step; crossing the jump-start marker tells the vehicle, as
    // the racer's marker check does.
    void Step()
    {
        const float before = m_racer->tracker.GetTrackDist();
        ++GameTime::ms_uiLogicFrameCount;
        m_racer->Drive();
        StepPhysics(m_world, {m_track->get(), m_racer.get()});
        const float after = m_racer->tracker.GetTrackDist();
        const float at = m_jump->m_fTrackDist;
        if (before <= at && after > at && after - before < 50.0f)
            V().JumpEncountered(const_cast<NavTrackMarker*>(m_jump));
    }

    EmCollisionWorld m_world;
    std::unique_ptr<TrackBody> m_track;
    std::unique_ptr<DrivingRacer> m_racer;
    const NavTrackMarker* m_jump = nullptr;
};

// The autopilot closes its share of the gap to the target speed each step:
// all of it with a multiplier of 1, none with 0.
TEST_F(HarbourRails, TheAccelerationMultiplierClosesItsShareOfTheSpeedGap)
{
    struct Case {
        float mul, from, to;
    } cases[] = {{1.0f, 1.6f, 2.0f}, {0.0f, 1.8f, 1.8f}, {0.5f, 1.6f, 1.8f}};
    for (const Case& c : cases) {
        Vehicle& v = V();
        v.Reset();
        v.StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        v.m_RailsMaxSpeed = 2.0f;
        v.m_RailsAccelMul = c.mul;
        m_racer->m_fSpeed = c.from;
        v.UpdateRailsAutopilot();
        EXPECT_NEAR(m_racer->m_fSpeed.v, c.to, 1e-5f) << c.mul;
        EXPECT_NEAR((m_racer->m_vLinearVelocity * GameTime::ms_fLogicTime).GetLength().v, c.to, 1e-4f) << c.mul;
    }
}

// From the start line round to the bridge, over its jump on the faked arc
// (well above the road at the top) and back on the racing line, inside the
// across band.
TEST_F(HarbourRails, TheAutopilotFliesTheBridgeJumpAndLandsBackOnTheLine)
{
    Vehicle& v = V();
    v.StartRailsMode(Vehicle::RM_UNIT_OFFSET);
    v.m_RailsMaxSpeed = 1.6f;
    v.m_RailsAccelMul = 0.2f;
    v.m_fRailsAcrossMin = 0.2f;
    v.m_fRailsAcrossMax = 0.8f;

    const NavTrackMarker* landing = m_jump->m_pLinkedTrackMarker.get();
    ASSERT_NE(landing, nullptr);
    const float groundAtTop = std::max(m_jump->m_vPos.Get().y, landing->m_vPos.Get().y);
    float highest = -1e9f, worstAcross = 0.0f;
    bool jumped = false, landed = false;
    int afterLanding = 0;
    for (int i = 0; i < 60 * 50 && afterLanding < 40; ++i) {
        Step();
        if (v.m_pRailsJump != nullptr) {
            jumped = true;
            highest = std::max(highest, m_racer->m_vPosition.y);
        } else if (jumped) {
            landed = true;
        }
        if (landed) {
            ++afterLanding;
            const float across = m_racer->tracker.m_locationCurrent.m_fAcrossSeg;
            worstAcross = std::max({worstAcross, 0.2f - across, across - 0.8f});
        }
    }
    ASSERT_TRUE(jumped) << "reached the bridge jump";
    ASSERT_TRUE(landed) << "came down past the landing";
    EXPECT_GT(highest, groundAtTop + 1.0f) << "flew the arc above the road";
    EXPECT_LE(worstAcross, 0.02f) << "inside the across band after landing";
    EXPECT_EQ(m_racer->wallContacts, 0);
}

// A stop asked mid-jump logs its ending and ends in the step the racer
// passes 97.5 % of the jump.
TEST_F(HarbourRails, AStopMidJumpEndsAtTheLanding)
{
    Vehicle& v = V();
    v.StartRailsMode(Vehicle::RM_UNIT_OFFSET);
    v.m_RailsMaxSpeed = 1.6f;
    bool asked = false;
    float progressAtEnd = -1.0f;
    for (int i = 0; i < 60 * 50 && v.m_eRailsMode != Vehicle::RM_OFF; ++i) {
        Step();
        if (!asked && v.m_pRailsJump != nullptr && v.m_fJumpProgress > 0.3f) {
            v.StopRailsMode();
            asked = true;
        }
        if (v.m_eRailsMode == Vehicle::RM_OFF)
            progressAtEnd = m_jump->GetProgress(m_racer->m_vPosition, false);
    }
    ASSERT_TRUE(asked);
    EXPECT_EQ(v.m_eRailsMode, Vehicle::RM_OFF);
    EXPECT_GT(progressAtEnd, 0.975f);
    EXPECT_LT(progressAtEnd, 1.1f);
    const std::vector<std::string> expected = {"Rails-Mode Started", "Rails-Mode Ending", "Rails-Mode Ended"};
    EXPECT_EQ(m_racer->history, expected);
}

} // namespace
