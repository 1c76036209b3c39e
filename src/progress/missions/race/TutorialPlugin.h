#pragma once

#include "progress/missions/MissionPlugin.h"

// The tutorial's plugin: it only asks for the tutorial screen's HUD; the
// lessons are the front-end scripts'.
class TutorialPlugin final : public MissionPlugin {
public:
    void UpdateState() override {}
    void ResetState() override {}
    void InitState() override;
    void DestructState() override {}
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;
};
