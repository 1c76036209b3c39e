#pragma once

#include <cstdint>

// What the HUD natives need of the application above them, set at
// start-up. Unset, every logic update counts as the last before a render
// and no master pad is chosen.
struct HudAppHooks {
    // The logic update now running is the last before the next render.
    bool (*lastUpdateBeforeRender)() = nullptr;
    // The master player's pad; -1 while none is chosen.
    int32_t (*masterController)() = nullptr;
};

void SetHudAppHooks(const HudAppHooks& hooks);

bool HudIsLastUpdateBeforeRender();
int32_t HudMasterController();
