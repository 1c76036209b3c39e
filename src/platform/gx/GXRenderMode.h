#pragma once

#include <cstdint>

#include "platform/vi/VITypes.h"

// A television mode: how the embedded frame buffer is copied out to the
// external frame buffer and how the video interface scans it out. Sizes in
// pixels and lines.
struct GXRenderModeObj {
    uint32_t tvMode;    // VI_TVMODE(format, scan)
    uint16_t fbWidth;   // embedded and external frame-buffer width
    uint16_t efbHeight; // embedded frame-buffer height
    uint16_t xfbHeight; // external frame-buffer height
    uint16_t viXOrigin; // scan-out window on the 720-wide video raster
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    uint32_t xfbMode;       // VIXfbMode
    uint8_t fieldRendering; // 1: each frame renders one field
    uint8_t aa;             // 1: anti-aliased (multisampled) embedded frame buffer
    uint8_t samplePattern[12][2];
    uint8_t vFilter[7]; // copy filter taps, summing to 64
};

// The predefined modes start-up chooses from.
extern const GXRenderModeObj GXNtsc480IntDf;
extern const GXRenderModeObj GXNtsc480Prog;
extern const GXRenderModeObj GXEurgb60Hz480IntDf;
extern const GXRenderModeObj GXEurgb60Hz480Prog;
extern const GXRenderModeObj GXPal528IntDf;

// Copies `in` to `out` with `hor` pixels taken off each side and `ver` lines
// off the top and bottom (the scan-out window moves in by the same amounts).
// `in` and `out` may be the same record.
void GXAdjustForOverscan(const GXRenderModeObj* in, GXRenderModeObj* out, uint16_t hor, uint16_t ver);
