#pragma once

#include <cstdint>

// What the progress code asks of the platform above it: the application
// sets these at start-up and clears them at shutdown. Unset hooks are
// skipped.
struct ProgressHooks {
    // The screen brightness, 0 to 1.
    void (*setBrightness)(float brightness) = nullptr;
    // The input manager's pad mode for every controller.
    void (*setPadMode)(uint8_t mode) = nullptr;
    // One controller's pad mode with its two flags.
    void (*setControllerPadMode)(int32_t controller, uint8_t mode, bool flagA, bool flagB) = nullptr;
    // The audio mixer's group of the audio event `eventId`: its attenuation
    // (0 full level to 10,000 silence) and, when `setMute`, its mute. A
    // missing group is skipped.
    void (*setMixGroup)(uint32_t eventId, uint16_t attenuation, bool setMute, bool mute) = nullptr;
    // Whether the save-game storage saves automatically; unset: it does not.
    bool (*isAutosaveEnabled)() = nullptr;
    // Tells the running front-end scripts that the controllers' prompts may
    // have changed.
    void (*warnScriptsOfPadSchemeChange)() = nullptr;
    // Whether the developer's stick press that solves a puzzle mission is
    // down on the master controller; set only while the debug functionality
    // is allowed.
    bool (*isPuzzleSolvePressed)() = nullptr;
};

void SetProgressHooks(const ProgressHooks& hooks);
const ProgressHooks& GetProgressHooks();
