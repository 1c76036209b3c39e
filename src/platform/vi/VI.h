#pragma once

#include <cstdint>

#include "platform/gx/GXRenderMode.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VITypes.h"

// The video interface. It keeps the configured mode, the frame buffer being
// shown, blanking and gamma, and the post-retrace callback. Settings take
// effect at the first retrace after VIFlush, as on the console.
//
// Retraces happen only inside VIWaitForRetrace, on the calling thread. In the
// virtual clock mode each wait advances the time base by exactly one video
// frame (50 Hz for PAL formats, 60000/1001 Hz otherwise); in real time it
// sleeps until the next frame boundary of the host clock. Each retrace counts
// one, applies flushed settings, runs the post-retrace callback, then the
// host's completion pollers (disc, storage).

using VIRetraceCallback = void (*)(uint32_t retraceCount);

// Resets to the system's television format, interlaced, blanked, gamma 1.0,
// no frame buffer and no callback; the retrace count starts again at 0.
void VIInit();

// Makes `mode` the active mode; its format decides the retrace rate.
void VIConfigure(const GXRenderModeObj* mode);

void VISetNextFrameBuffer(void* frameBuffer);
void VISetBlack(bool black);
void VISetGamma(VIGamma gamma);

// Commits the settings above; they show from the next retrace.
void VIFlush();

// The active mode's scan, or before VIConfigure the system's (interlaced).
VIScanMode VIGetScanMode();

// The active mode's format, or before VIConfigure the system's.
VITvFormat VIGetTvFormat();

// 1 when a digital (component) cable is connected; never here.
uint32_t VIGetDTVStatus();

// The field (0 or 1) that the next retrace scans out.
uint32_t VIGetNextField();

// Installs `callback` (null removes it) and returns the one it replaces.
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);

void VIWaitForRetrace();

namespace host_vi {

// The system's television format, from the host options (NTSC by default);
// read by VIInit.
void SetSystemTvFormat(VITvFormat format);

// What the screen shows now: the settings of the last flush before the last retrace.
struct Shown {
    const void* frameBuffer;
    bool black;
    VIGamma gamma;
};
Shown GetShown();

// Retraces since the video started (VIInit), or since the program's first
// start when the console started again (KeepCountAtNextInit).
uint32_t GetRetraceCount();
// The next VIInit goes on counting from where the count stands: a console
// that starts again in the same program keeps its frame limit (--frames)
// and its input script's frames, which count from the program's start.
void KeepCountAtNextInit();

// The time base at the retrace the last wait waited for: when it fell due,
// not when the host got to it. On the console the retrace interrupted
// whatever ran; here its callbacks, the copy they ask for and the window's
// picture run after the wait, and a wake-up may come late, so the clock read
// after the wait runs ahead of the retrace by all of that. (Retraces that a
// late wait finds already past are delivered at once, and read the clock
// then.)
OSTime GetRetraceTime();

// The mode VIConfigure made active; null before.
const GXRenderModeObj* GetMode();

// Called at every retrace, after the screen took the flushed settings and
// before the game's post-retrace callback, with the retrace count: the host's
// picture writer (--frame-out) sets it. Null removes it.
using RetraceObserver = void (*)(uint32_t retraceCount);
void SetRetraceObserver(RetraceObserver observer);

} // namespace host_vi
