#pragma once

#include <cstdint>

#include "platform/gx/GXRenderMode.h"

// The 2-D screen that full-screen overlays (HOME menu, error texts, the
// scene manager's default list) are laid out in: origin at the centre, y up.
struct WiiProjectionInfo {
    float m_virtualWidth; // 640, or 854 on a 16:9 display
    float m_square[2];    // half the visible width (corrected for the TV's pixel aspect), half the drawable height
    float m_viScaleH;     // vertical pixel scale: 1.0 at 60 Hz, 287/240 at 50 Hz
};

// Lines the television hides at the top and bottom together: 32 on the
// 60 Hz modes, 0 on the 50 Hz one. Console start-up sets it with the mode.
extern int32_t WiiVerticalOverScan;

// The active television mode, as every renderer reads it.
class WiiRenderMode {
public:
    static GXRenderModeObj ms_Info;
    static WiiProjectionInfo ms_Proj;
    // Lines of the embedded frame buffer that the display copy takes: the
    // drawable height, without the 32 spare lines below it.
    static uint16_t ms_uEFBHeightForBlit;

    static void SetWiiRenderMode(const GXRenderModeObj& mode);
};
