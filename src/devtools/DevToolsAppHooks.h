#pragma once

#include <cstdint>

class UIWindow;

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
    ButtonTop,
    LeftShoulderTop,
    LeftPadX,
    LeftPadY,
    LeftStickX,
    LeftStickY,
    RightStickX,
    RightStickY,
    ButtonLeftStick,
    ButtonRightStick,
};

// Remote 0 as the toolkit's mouse: its pointer in screen pixels and the
// buttons that click.
struct DevToolsPointer {
    int32_t x = 0;
    int32_t y = 0;
    bool button1 = false;
    bool button2 = false;
    bool buttonC = false; // the Nunchuk's C
};

struct DevToolsAppHooks {
    // The input on the master controller (controller 0 when none is
    // chosen), in the base channel: held, or pressed in this logic step.
    bool (*held)(DevToolsInput input) = nullptr;
    bool (*pressedOnce)(DevToolsInput input) = nullptr;
    // Controller `controller` (0 to 3): whether it exists and is connected,
    // and an input's physical value while held in the base channel (else 0).
    bool (*controllerConnected)(int32_t controller) = nullptr;
    float (*controllerValue)(int32_t controller, DevToolsInput input) = nullptr;
    // Stops every controller's rumble.
    void (*resetVibration)() = nullptr;
    // Remote 0's pointer and buttons now.
    void (*readPointer)(DevToolsPointer& pointer) = nullptr;
    // Whether the remotes' processed data is read at all.
    void (*enableKpadReading)(bool on) = nullptr;
    // A remote's pointer sensor on or off.
    void (*setControllerPointerOnHW)(bool on, int32_t channel) = nullptr;
    // Runs the interactive heap browser on the application's frames.
    void (*openHeapBrowser)() = nullptr;
    // The application's display switches: debug primitives, debug text and
    // the frame rate (the view presets set all three), the update time, the
    // alpha pass and the environment map. Null where the application gives
    // none.
    bool* showDebugPrims = nullptr;
    bool* showDebugText = nullptr;
    bool* showFps = nullptr;
    bool* showUpdateTime = nullptr;
    bool* showRenderMetrics = nullptr;
    bool* drawAlphaObjects = nullptr;
    bool* renderEnvmap = nullptr;
    // The display's timing bars switch, the stand-alone screenshot window
    // and the capture controls added to another window at (x, y), moving y
    // below them.
    bool* showTimingBars = nullptr;
    // The application allows developer functions; null: it does not.
    const bool* allowDebugFunctionality = nullptr;
    // One whole frame through the platform object outside the main loop:
    // `draw` (may be null) runs after the 3-D scene begins.
    void (*drawToolFrame)(void (*draw)(void* context), void* context) = nullptr;
    void (*setupScreenshotUI)() = nullptr;
    // The display's clear colour, packed 0xAARRGGBB.
    void (*setClearColour)(uint32_t argb) = nullptr;
    void (*highResScreenShotMenu)(int x, int& y, UIWindow* window) = nullptr;
};

void SetDevToolsAppHooks(const DevToolsAppHooks& hooks);
const DevToolsAppHooks& GetDevToolsAppHooks();
bool DevToolsHeld(DevToolsInput input);
bool DevToolsPressedOnce(DevToolsInput input);
bool DevToolsControllerConnected(int32_t controller);
float DevToolsControllerValue(int32_t controller, DevToolsInput input);
