#pragma once

#include <cstdint>

#include "platform/controllers/KBD.h"

class KoGui;

// The USB keyboards shared by every toolkit instance: started by the first
// KoGui::Initialize, read by the updated instance each step, stopped by the
// first Shutdown. Keys become messages to the focus widget; with no focus
// (or an inactive toolkit) some are hot keys: 'p' pauses the game's logic,
// 'f' toggles the free camera, 'm' opens the heap browser. The backquote
// always toggles the toolkit and never reaches a widget.
class WiiKeyboard {
public:
    struct KeyState {
        uint32_t down = 0; // bit c: held on channel c
        uint32_t downCount = 0;
    };

    // Clears the key table, opens the HID stack and starts the library;
    // a failed start is tried again by the next call.
    static void Start();
    static void Stop();
    // Every installed keyboard's events for this step, for `gui`.
    static void ProcessEvents(KoGui& gui);

    static void HIDSetupHandlerCallback(int32_t result, void* argument);
    static void KeyboardAttachCallback(KBDDevEvent event);
    static void KeyboardDetachCallback(KBDDevEvent event);

    static bool IsHeld(uint8_t usage) { return g_keyStates[usage].down != 0; }

    static bool g_keyboardInitialized;
    static uint8_t g_installedKeyboards;
    static void* g_pHIDMem;
    static bool g_hidSetup;
    static int32_t g_hidError;
    static KeyState g_keyStates[256];

private:
    static void HandleEvent(KoGui& gui, const _KBDKeyEvent& event);
    static void MoveFocus(KoGui& gui);
};
