#pragma once

#include <cstdint>

#include "engine/state/WiiRenderMode.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXRenderMode.h"
#include "platform/vi/VI.h"
#include "resources/RegionLanguageIds.h"

// Console start-up: system services, disc, video and pads, the television
// mode and the 2-D projection, the frame timing everything else builds on,
// the single external frame buffer, the graphics FIFO, the retrace callback
// and the console region. Runs once, from the platform constructor.

// DisplayMode: timing in bits 0-2, the double-field copy flag in bit 3.
inline constexpr uint32_t kDisplayMode60Hz = 2;
inline constexpr uint32_t kDisplayMode50Hz = 3;
inline constexpr uint32_t kDisplayModeTimingMask = 7;
inline constexpr uint32_t kDisplayModeDoubleField = 8;

// Horizontal pixel-aspect corrections of the 2-D projection.
inline constexpr float FACTOR_WIDE_PAL = 1.3137830f;    // 448 / 341
inline constexpr float FACTOR_NARROW_PAL = 0.9848485f;  // 65 / 66
inline constexpr float FACTOR_WIDE_NTSC = 1.1817299f;
inline constexpr float FACTOR_NARROW_NTSC = 0.8787879f; // 29 / 33
inline constexpr float kPalVerticalScale = 1.1958333f;  // 287 / 240

// Retraces kept black while the television re-syncs to a new scan mode.
inline constexpr int32_t kInterlaceChangeRetraces = 100;

extern GXRenderModeObj WiiRModeobj;
extern uint32_t DisplayMode;
extern bool g_fWidescreen;
extern uint32_t ConsoleRegionHash;
extern float g_ftFramePeriod; // seconds per video frame
extern float g_ftFrameScale;  // turns a 60 Hz per-frame step into this mode's
extern float g_ftFrameRate;
extern uint8_t g_yVideoFPS;
extern void* FrameBuffer1;
extern void* FrameBuffer2; // always null: one external buffer
extern void* CurrentBuffer;
extern void* Fifo;
extern GXFifoObj* FifoObj;
// Set by frame completion; the next retrace copies the embedded frame buffer
// out and clears it.
extern bool vi_do_copy;
extern uint32_t g_uVSyncTicker;
// -1 when idle; while >= 0 the picture stays black, counting down per retrace.
extern int32_t g_nInterlaceChangeCounter;
extern VIRetraceCallback g_OldVIPostRetraceCallback;

// The whole start-up; returns whether the console is set to 16:9.
bool WiiStartUp();

// Chooses the television mode from the video and system settings, activates
// it and fixes the projection and the frame timing.
void InitWiiRenderMode();

// Graphics and video bring-up. fifoSize 0 means the default 0x60000; other
// sizes are rounded down to a multiple of 32.
void WiiVideoStartUp(uint32_t fifoSize);

uint32_t Wii_GetRegionCode();
bool WiiIsPal();

// Clears a rectangle of the external frame buffer to the copy-clear colour,
// in pieces no larger than the mode's buffers.
void BlockClear(uint32_t x, uint32_t y, uint32_t w, uint32_t h);

void VIPostCallback(uint32_t retraceCount);

// The predefined mode for these video settings: progressive only when a
// digital cable reports status 1, EuRGB60 or PAL for the 50 Hz formats.
const GXRenderModeObj* ChooseWiiRenderMode(VIScanMode scanMode, uint32_t dtvStatus, VITvFormat tvFormat,
                                           uint8_t euRgb60Mode);

// The region for a disc's four-letter game code, compared as one word; an
// unknown code follows the display timing.
uint32_t ChooseConsoleRegion(const char gameCode[4], bool timing60Hz);
