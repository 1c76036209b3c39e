#pragma once

#include "progress/missions/HudMissionPlugin.h"

// The HUD of the kinds that score on their own: score, grade and timer.
class GenericPlugin final : public HudMissionPlugin {
public:
    void InitState() override { InitAs(eGeneric_Plugin); }
    void RequestHUD(int racer) override;
};
