// What the race answers the layers below it through their services.
#include <gtest/gtest.h>

#include <cstdint>

#include "RaceManagerHarbour.h"
#include "control/ControlGameServices.h"
#include "foundation/VornHash.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceMission.h"
#include "racer/services/RacerProgressServices.h"

namespace {

struct ArmedMission : RaceMission {
    const char* weapon = "";
    const char* szGetAIWeaponSetup() const override { return weapon; }
};

struct SavedSchemes : RacerProgressServices {
    uint32_t GetControllerConfig(uint32_t pad) const override { return pad + 2; }
};

// The control states read the mission's weapon for its computer racers
// (none when it names none) and each pad's saved scheme from the progress.
TEST_F(RaceManagerHarbour, TheControlStatesAskTheMissionsWeaponAndTheSavedSchemes)
{
    ArmedMission mission;
    RaceHandler::SetRaceMission(&mission);
    const ControlGameServices& control = ControlGameServices::Get();
    EXPECT_EQ(control.GetMissionAIWeapon(), 0u);
    mission.weapon = "Gadget_Mine_Single";
    EXPECT_EQ(control.GetMissionAIWeapon(), Hash("Gadget_Mine_Single"));
    RaceHandler::SetRaceMission(nullptr);

    SavedSchemes schemes;
    RacerProgressServices::Set(&schemes);
    EXPECT_EQ(control.GetControllerConfig(1), 3u);
    RacerProgressServices::Set(nullptr);
    EXPECT_EQ(control.GetControllerConfig(1), 1u) << "unset: the default scheme";
}

} // namespace
