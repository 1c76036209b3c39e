#pragma once

#include "progress/missions/HudMissionPlugin.h"

// The HUD of Avoid: the score counting down from the top grade.
class AvoidPlugin final : public HudMissionPlugin {
public:
    void InitState() override { InitAs(eAvoid_Plugin); }
    void RequestHUD(int racer) override;
};
