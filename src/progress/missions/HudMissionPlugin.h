#pragma once

#include "progress/missions/MissionPlugin.h"

// Base of the plugins that keep no state: they only ask for their kind's
// HUD elements (and some act when the HUD starts).
class HudMissionPlugin : public MissionPlugin {
public:
    void UpdateState() override {}
    void ResetState() override {}
    void DestructState() override {}
    void DebugRender(int, int) override {}

protected:
    void InitAs(MissionPlugin_Type type)
    {
        eType = type;
        ResetState();
    }
};
