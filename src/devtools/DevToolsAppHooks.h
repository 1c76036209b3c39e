#pragma once

// The developer tools sit below the application; what they need of it comes
// through these hooks, which the application sets at start-up. Unset, every
// input reads as released and the calls do nothing.

// The application's virtual inputs that the tools read.
enum class DevToolsInput {
    PadUp,
    PadDown,
    PadLeft,
    PadRight,
    ButtonAccept,
    ButtonCancel,
    ButtonLeft,
    ButtonRight,
    ButtonBottom,
    ButtonStart,
};

struct DevToolsAppHooks {
    // The input on the master controller (controller 0 when none is
    // chosen), in the base channel: held, or pressed in this logic step.
    bool (*held)(DevToolsInput input) = nullptr;
    bool (*pressedOnce)(DevToolsInput input) = nullptr;
    // Stops every controller's rumble.
    void (*resetVibration)() = nullptr;
};

void SetDevToolsAppHooks(const DevToolsAppHooks& hooks);
const DevToolsAppHooks& GetDevToolsAppHooks();
bool DevToolsHeld(DevToolsInput input);
bool DevToolsPressedOnce(DevToolsInput input);
