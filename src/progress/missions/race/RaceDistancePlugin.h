#pragma once

#include "progress/missions/HudMissionPlugin.h"

// The HUD of Race Distance: the gap to the racer ahead in place of a score.
class RaceDistancePlugin final : public HudMissionPlugin {
public:
    void InitState() override { InitAs(eRaceDistance_Plugin); }
    void RequestHUD(int racer) override;
    // The score object shows the gap, not a count.
    void OnStartHud() override;
};
