#pragma once

#include "progress/missions/HudMissionPlugin.h"

// Revenge Control's HUD; the rules run from the HUD's start.
class RevengeControlPlugin final : public HudMissionPlugin {
public:
    void InitState() override { InitAs(eRevengeControl_Plugin); }
    void RequestHUD(int racer) override;
    void OnStartHud() override;
};
