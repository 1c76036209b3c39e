#pragma once

#include <cstdint>

class UIWidget;
class UIWindow;

// High-resolution screenshots: a capture, asked for from the debug windows,
// renders the frame N x N times, each with the display viewport moved by a
// different sub-pixel offset, and writes each rendering of the embedded frame
// buffer to "WiiScreenShot_<capture>_<x>_<y>.tga" in the working directory.
// The game stands still and the debug drawing is hidden meanwhile; each tile
// takes three frame completions (offset set, rendered, captured).
class WiiHiResScreenShots {
public:
    // 0 idle, 1 start, 2 set the tile's offset, 3 and 4 wait, 5 capture,
    // 99 finish.
    static int32_t ms_Phase;
    // The display viewport's sub-pixel offset; 0 when idle.
    static float ms_fViewXOffset;
    static float ms_fViewYOffset;

    // One step of the capture; frame completion calls it once the frame has
    // been drawn.
    static void ScreenShotUpdate();
};

// Tiles per side: sScreenShotSteps[sScreenShotSize] of {2, 4, 8, 16}; the
// four size boxes' states; the number the next capture's files carry.
extern int32_t sScreenShotSize;
extern bool sbChecks[4];
extern int32_t sScreenShotNumber;

// The four size boxes act as radio buttons: `index` (0 to 3) is the choice.
void HRSS_OptionsCallback(void* index, UIWidget* widget);
// Asks for a capture at the next frame completion.
void HRSS_Capture(void* context, UIWidget* widget);

// The embedded frame buffer's displayed part as an uncompressed 32-bit TGA
// file named from `format`; false when the file cannot be opened.
bool DispSaveEFBToTGA(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The capture controls at (x, y) of `window`; y moves below them.
void HighResScreenShotMenu(int x, int& y, UIWindow* window);
// The "Screen Shot" window on the debug desktop, hidden until shown.
void SetupScreenshotUI();
