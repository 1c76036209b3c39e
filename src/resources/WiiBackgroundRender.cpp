/*
 * Draws background frames through an installed hook, on request from script operations or long
 * jobs. Both entry points share the on flag, the time stamp and the re-entry guard: a throttled
 * request needs the flag and an elapsed interval, a forced one just the flag.
 */
#include "resources/WiiBackgroundRender.h"

bool g_fStrapScreenRunning = false;
bool g_fBR_StrapScreen = false;
OSTick g_uLastBackgroundRender = 0;

namespace {

BackgroundRenderHooks s_backgroundHooks = {};

// A background frame is being drawn. Work that the frame itself triggers may
// ask for another; that one is skipped but reported as drawn.
bool s_fSemaphore = false;

void GuardedFrame()
{
    if (!s_fSemaphore) {
        s_fSemaphore = true;
        if (s_backgroundHooks.frame != nullptr)
            s_backgroundHooks.frame();
        s_fSemaphore = false;
    }
    // Stamped after the hook returns, so the interval runs from the end of a frame, however long
    // it took to draw.
    g_uLastBackgroundRender = OSGetTick();
}

bool ThrottledFrame()
{
    if (!g_fBR_StrapScreen)
        return false;
    // A zero stamp skips the wait. Otherwise a call 5 ms after the last frame draws nothing, and
    // one at 8 ms draws.
    if (g_uLastBackgroundRender != 0 && OSGetTick() - g_uLastBackgroundRender < kBackgroundRenderInterval)
        return false;
    GuardedFrame();
    return true;
}

} // namespace

void SetBackgroundRenderHooks(const BackgroundRenderHooks& hooks) { s_backgroundHooks = hooks; }

int WiiBackgroundRenderOp(int op)
{
    switch (op) {
    case 0:
        g_fStrapScreenRunning = true;
        g_fBR_StrapScreen = true;
        return 0;
    case 1:
        g_fBR_StrapScreen = false;
        // With the stamp cleared, the first throttled call after switching on again draws at once.
        g_uLastBackgroundRender = 0;
        return 0;
    case 2:
        return g_fStrapScreenRunning ? 1 : 0;
    case 3:
        g_fStrapScreenRunning = false;
        g_fBR_StrapScreen = false;
        return 0;
    case 4:
        return ThrottledFrame() ? 1 : 0;
    case 5:
        return g_fBR_StrapScreen ? 1 : 0;
    case 6:
        if (g_fBR_StrapScreen)
            GuardedFrame();
        return 0;
    case 7:
        return s_backgroundHooks.screenBlank != nullptr && s_backgroundHooks.screenBlank() ? 1 : 0;
    default:
        return 0;
    }
}

bool BlockingEventHandler(bool force)
{
    if (!force)
        return ThrottledFrame();
    if (!g_fBR_StrapScreen)
        return false;
    GuardedFrame();
    return true;
}
