#include <gtest/gtest.h>

#include "AIRacingFixture.h"
#include "control/ai/AIProfiles.h"
#include "track/nav/NavData.h"
#include "vehicle/Vehicle.h"

namespace {

// Drivers on the ring with a drift marker on its second waypoint; the
// racer sits on the link that leaves it.
class AIDrift : public AIRacingState {
protected:
    AIDrift() : AIRacingState(RingTrack(16, 100.0f, "marker DRIFT at=1", 40.0f))
    {
        behaviour.m_bCanUseDrift = true;
        handling.m_fDriftTimeMin = 2.0f;
        handling.m_fDriftTimeMax = 2.0f;
    }
    Driver& AtMarker(uint32_t id = 0) { return Drive(id, KoVector3(86.6f, 0.0f, 50.0f)); }
    static void SetTurn(Driver& driver, uint32_t turn) { driver.m_pRacingLineTracker->GetCurrentSeg()->m_eTurnType = turn; }
};

// One decision per marker: the ignore chance, the lead over the leading
// human, a drift already starting, and the pause after a decision.
TEST_F(AIDrift, TheDriftDecisionAtAMarker)
{
    const struct {
        float ignoreChance;
        float leadOverHuman; // no human leads when negative
        Driver::eControlMode before, after;
    } cases[] = {
        {1.0f, -1.0f, Driver::NORMAL, Driver::NORMAL},
        {0.0f, -1.0f, Driver::NORMAL, Driver::DRIFTING_START},
        {0.0f, 1001.0f, Driver::NORMAL, Driver::NORMAL},
        {0.0f, 999.0f, Driver::NORMAL, Driver::DRIFTING_START},
        {0.0f, -1.0f, Driver::DRIFTING_WAIT_FOR_STEERING, Driver::DRIFTING_WAIT_FOR_STEERING},
        {0.0f, -1.0f, Driver::DRIFTING_START, Driver::DRIFTING_START},
    };
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ignoreChance << " " << c.leadOverHuman << " " << c.before);
        handling.m_fDriftIgnoreChance = c.ignoreChance;
        Racer& human = Make(100 + id);
        Driver& driver = AtMarker(id++);
        race.leads.clear();
        if (c.leadOverHuman >= 0.0f) {
            race.leads[kControlType_Human] = {&human, 0.0f};
            race.trackDistances[human.m_uRacerID] = 100.0f;
            race.trackDistances[RacerOf(driver).m_uRacerID] = 100.0f + c.leadOverHuman;
        }
        driver.m_eControlMode = c.before; // the entry step may have decided already
        driver.m_fNoDriftCheckTimeout = 0.0f;
        driver.m_fDriftClampSteeringTimeout = 0.0f;
        driver.UpdateDrift();
        EXPECT_EQ(driver.m_eControlMode, c.after);
        if (c.after == Driver::DRIFTING_START && c.before == Driver::NORMAL) {
            EXPECT_EQ(driver.m_fDriftClampSteeringTimeout, 0.05f);
            // The next marker within the second is not looked at.
            driver.m_eControlMode = Driver::NORMAL;
            for (int step = 0; step < 45; ++step)
                driver.UpdateDrift();
            EXPECT_EQ(driver.m_eControlMode, Driver::NORMAL);
        }
    }
}

// A drift towards a straight segment starts, waits for steering that never
// comes and is cancelled after the wait; held on a straight it is cancelled
// at once. In the cancel the drift input goes while the vehicle still
// slides, and the mode waits for the slide to end.
TEST_F(AIDrift, TheDriftModeMachine)
{
    Driver& driver = AtMarker();
    Racer& racer = RacerOf(driver);
    SetTurn(driver, Viff::NavData::NavRacingLineSeg::STRAIGHT);
    driver.m_eControlMode = Driver::NORMAL; // the entry step may have decided already
    driver.InitateDrift();
    ASSERT_EQ(driver.m_eControlMode, Driver::DRIFTING_START);
    EXPECT_EQ(driver.m_eDriftDirection, Driver::STRAIGHT);
    racer.m_fAccelerator = 1.0f;
    int steps = 0;
    for (; steps < 200 && driver.m_eControlMode != Driver::DRIFTING_CANCEL; ++steps)
        driver.UpdateControlMode();
    EXPECT_NEAR(steps, 55, 2) << "0.1 s start, 1 s wait";

    driver.m_eControlMode = Driver::DRIFTING_HOLD;
    driver.m_fDriftTimer = 2.0f;
    driver.UpdateControlMode();
    EXPECT_EQ(driver.m_eControlMode, Driver::DRIFTING_CANCEL);
    EXPECT_EQ(driver.m_pControlData->GetBrakeFloat(), 1.0f);

    racer.m_pVehicle->m_eDriftState = kDriftingLeft;
    for (int step = 0; step < 10; ++step) {
        driver.m_pControlData->SetBrake(1.0f);
        driver.UpdateControlMode();
        EXPECT_EQ(driver.m_pControlData->GetBrakeFloat(), 0.0f);
        EXPECT_EQ(driver.m_eControlMode, Driver::DRIFTING_CANCEL);
    }
    racer.m_pVehicle->m_eDriftState = kNoDrift;
    driver.UpdateControlMode();
    EXPECT_EQ(driver.m_eControlMode, Driver::NORMAL);
    // A slide the driver did not ask for is cancelled.
    racer.m_pVehicle->m_eDriftState = kDriftingRight;
    driver.UpdateControlMode();
    EXPECT_EQ(driver.m_eControlMode, Driver::DRIFTING_CANCEL);
}

} // namespace
