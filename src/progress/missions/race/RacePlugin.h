#pragma once

#include "progress/missions/HudMissionPlugin.h"

// The HUD of the race kinds: places, laps and the race's timers.
class RacePlugin final : public HudMissionPlugin {
public:
    void InitState() override { InitAs(eRace_Plugin); }
    void RequestHUD(int racer) override;
};
