#pragma once

#include <cstdint>

#include "platform/os/OSClock.h"

// Keeps the picture alive while long work holds the main thread: once the
// scripts switch background rendering on, long jobs call the throttle, which
// draws a background frame through the application at most every 8 ms.

// What the throttle asks of the application, which sets them at start-up.
// Unset, a frame draws nothing (it still counts as drawn) and op 7 answers 0.
struct BackgroundRenderHooks {
    void (*frame)();       // one background frame
    bool (*screenBlank)(); // the scan-mode change keeps the screen black
};
void SetBackgroundRenderHooks(const BackgroundRenderHooks& hooks);

extern bool g_fStrapScreenRunning;   // the scripts' warning screen is running
extern bool g_fBR_StrapScreen;       // background rendering is on
extern OSTick g_uLastBackgroundRender; // OS tick of the last background frame; 0 = none yet

inline constexpr OSTick kBackgroundRenderInterval = static_cast<OSTick>(OSMillisecondsToTicks(8));

// Operations for the scripts (any op) and long jobs (op 4):
//  0 warning screen running, background rendering on       -> 0
//  1 background rendering off, time stamp cleared           -> 0
//  2 -> whether the warning screen is running
//  3 both flags off                                         -> 0
//  4 throttled frame                                        -> 1 when one was drawn
//  5 -> whether background rendering is on
//  6 a frame now, when background rendering is on          -> 0
//  7 -> 1 while the scan-mode change keeps the screen black
//  anything else                                            -> 0
int WiiBackgroundRenderOp(int op);

// force false: the throttled frame of op 4. force true: a frame now when
// background rendering is on (true), else false (the caller waits for a
// retrace instead).
bool BlockingEventHandler(bool force);
