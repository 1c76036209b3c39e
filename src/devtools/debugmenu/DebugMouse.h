#pragma once

#include <cstdint>

// Remote 0 read as a mouse for the widget toolkit: refreshed by the updated
// toolkit instance each step while it is active.
struct DebugMouse {
    int16_t sX = 640; // screen pixels
    int16_t sY = 360;
    int16_t sWheel = 0; // the remote has no wheel
    uint8_t ucButtons = 0;
    uint8_t ucIsConnected = 0;
    bool m_lmb = false; // the 1 button or the Nunchuk's C
    bool m_rmb = false; // the 2 button; no widget reacts to it
    bool m_mmb = false;
    bool m_x1 = false;
    bool m_x2 = false;

    // Reads remote 0 through the application's hooks (all released without them).
    void Read();
};

extern DebugMouse g_debugMouse;
