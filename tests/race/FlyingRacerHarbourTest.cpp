#include <algorithm>
#include <cmath>

#include "RaceFlowHarbour.h"
#include "camera/BKTCameraManager.h"
#include "race/RacerInfo.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/Vehicle.h"

namespace {

// A time trial on the harbour, the computer driving the disc's racer under
// test alone, the race run a logic step at a time.
class FlyingRacerHarbour : public RaceFlowHarbour {
protected:
    void SetUp() override
    {
        RaceFlowHarbour::SetUp();
        BKTCameraManager::Init();
    }
    Racer* StartTimeTrial(const char* racer)
    {
        manager->SetupRace(kGameType_TimeTrial, 0, 3, 0);
        EXPECT_TRUE(manager->AddCircuit("harbour_easy"));
        Racer* driver = manager->AddRacer(Hash(racer), "STATE_Control_AIRacing", 0xFFFFFFFFu);
        SetupManager::TriggerLoadResources();
        RaceHandler::SetTo(STATE_Loading);
        return driver;
    }
};

// Janken's kart flies: it idles in the in-air mode, and over its first lap
// it rises with its speed, never above the mode's 1.5 m, and banks into the
// harbour's turns, never further than a full drift with full steering
// (1/3 + 1/4 + 1/8 radians) takes it.
TEST_F(FlyingRacerHarbour, JankensKartFliesALapWithinItsHeightAndBank)
{
    Racer* janken = StartTimeTrial("janken");
    ASSERT_NE(janken, nullptr);
    ASSERT_EQ(janken->GetRacerSetup()->m_eVehicleIdleMode, kInAir);
    float highest = 0.0f, lowest = 10.0f, steepestBank = 0.0f;
    int inAirSteps = 0, racingSteps = 0;
    const RacerInfo* info = nullptr;
    for (int step = 0; step < 3 * 60 * 50; ++step) {
        StepRaceFlow();
        info = RaceHandler::GetRacerInfo(0u);
        if (info == nullptr || RaceHandler::GetRaceState() != STATE_Racing)
            continue;
        if (info->m_uNumLapsCompleted >= 1)
            break;
        const Vehicle& kart = *janken->m_pVehicle;
        ++racingSteps;
        inAirSteps += kart.m_eMode == kInAir ? 1 : 0;
        highest = std::max(highest, kart.m_fCurrentFlightHeight.v);
        lowest = std::min(lowest, kart.m_fCurrentFlightHeight.v);
        steepestBank = std::max(steepestBank, std::fabs(kart.m_fPlaneRoll.v));
    }
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->m_uNumLapsCompleted, 1u) << "the computer flew a lap";
    EXPECT_EQ(inAirSteps, racingSteps) << "in the air the whole lap";
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 1.5f);
    EXPECT_GT(highest, 0.3f) << "it rose with its speed";
    EXPECT_LE(steepestBank, 1.0f / 3.0f + 0.25f + 0.125f);
    EXPECT_GT(steepestBank, 0.05f) << "it banked into the turns";
}

} // namespace
