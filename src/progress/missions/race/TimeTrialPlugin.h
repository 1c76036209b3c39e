#pragma once

#include "progress/missions/HudMissionPlugin.h"

// The HUD of the time trial: lap and best times. The trial starts with a
// dash for the first racer.
class TimeTrialPlugin final : public HudMissionPlugin {
public:
    void InitState() override { InitAs(eTimeTrial_Plugin); }
    void RequestHUD(int racer) override;
    void OnStartHud() override;
};
