#pragma once

#include <cstdint>

#include "engine/state/WiiFrameState.h"
#include "platform/gx/GX.h"
#include "platform/os/OSClock.h"

// The display: begins and ends every rendered frame, finishes a frame (waits
// for the graphics processor, asks the next retrace to copy it out, paces the
// frame rate), and paints letterbox bands. A frame is presented at the start
// of the next one: DispBeginFrame first completes the frame drawn since the
// last call. W below is the mode's frame-buffer width and H its drawable
// height (embedded height less the 32 spare lines).

// A rectangle in pixels; right and bottom are inclusive.
struct wiiRECT {
    int32_t left, top, right, bottom;
};

extern wiiRECT frameRect;
extern OSTick g_FrameStartTime;
extern OSTick g_DrawEndTime;
extern OSTick g_lastFrameStartTime; // 0 until two frames have begun
extern OSTick g_lastDrawEndTime;
// Hold each frame for at least two fields (race frames); the main loop sets
// it per frame.
extern bool g_bForce30;
// True until the first frame completes; that completion clears the whole
// embedded frame buffer, which holds garbage at power-on.
extern bool g_fFirstFrame;

// From an ARGB word: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
void DispSetClearColour(uint32_t argb);

// Once, before any frame: sx x sy is the displayed frame. The two sizes are
// those of the per-frame temporary buffers (MEM1, MEM2), taken by the
// engine's temporary allocator.
void DispInitialiseDisplay(int sx, int sy, int tempAllocMem1Size, int tempAllocMem2Size);

void DispBeginFrame();
// Closes the frame's drawing: what must show over every frame, and the
// blocking loop when something needs the whole screen.
void DispEndFrame();

// What the display runs of the console's system screens (the HOME menu's
// icon, the reset checks, the error screens and their blocking loop), which
// stand above it: the error screens set these at start-up
// (WiiInstallDisplayHooks). A hook left null is skipped.
struct WiiDisplayHooks {
    void (*drawHomeIcon)(); // first in the completion of every frame
    void (*checkResets)();  // as each frame begins
    void (*endFrame)();     // what DispEndFrame shows over the frame
};
void SetDisplayHooks(const WiiDisplayHooks& hooks);

// Prepares drawing a frame outside the main loop (the blocking loops).
void WiiBeforeRender();
// Completes and presents a frame: the same completion DispBeginFrame runs.
void WiiDoneRender();

void DispResetFullScreenViewport();
// The copy clear: the platform's clear colour and the farthest depth.
void DispResetCopyClear();

// Waits for the retrace that shows the finished frame, and for one more when
// g_bForce30 holds and the frame came sooner than one and a half fields.
void WiiSwapBuffers();

// Flat, untextured drawing in `colour` with one of the engine's pixel blend
// modes: 7 (none) or 0 (alpha blend).
void SetTEVForSingleColour(GXColor colour, int blendMode);

// What the camera manager says about letterboxing: whether one forced aspect
// ratio letterboxes the view, the number of views, and the first view's
// viewport {x, y, width, height} as fractions of the frame (null when the
// manager has none).
struct WiiLetterBoxViews {
    bool forceAspectRatio;
    uint32_t numViews;
    const float* firstViewport;
};

// The black bands: lines [0, nTop) and [nBottom, H) (the whole frame with
// fWholeEFB). draw is false when nothing is letterboxed.
struct WiiLetterBoxBands {
    bool draw;
    int32_t nTop;
    int32_t nBottom;
};

WiiLetterBoxBands WiiGetLetterBoxBands(bool fWholeEFB, const WiiLetterBoxViews& views, int32_t H);

// Paints the bands black, each reaching a pixel past the frame's edges;
// viewport, scissor and projection are left as they were.
void WiiCleanUpLetterBox(bool fWholeEFB, const WiiLetterBoxViews& views);
