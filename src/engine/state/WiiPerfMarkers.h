#pragma once

#include <cstdint>

#include "platform/gx/GX.h"

// Performance markers: named, coloured time stamps that the frame code drops
// on the processor side (CPU markers) and into the graphics command stream
// (GPU markers, stamped when the chip reaches them, with the two hardware
// counters read at that point). Each frame fills the buffer of its parity
// (FrameCounter & 1); the timing bars draw the other one. They live with the
// frame state, below the race and the application that both add markers.

struct CPUPerfRec {
    uint32_t time; // tick when added
    GXColor color;
    char str[32];
};

struct PerfResults {
    uint32_t perf0;
    uint32_t perf1;
};

struct GPUPerfRec {
    uint32_t time; // 0 until the chip reaches the marker
    GXColor color;
    char str[32];
    // Entry c: the counters of configuration c of s_perfCounters, from the
    // last frame in which it was selected (only the first 10 are used).
    PerfResults Metrics[57];
};

// One selection of the two hardware counters.
struct PerfCounter {
    GXPerf0 perf0;
    GXPerf1 perf1;
};

inline constexpr int32_t kMaxPerfMarkers = 64;
inline constexpr int32_t kNumPerfCounters = 10;

extern CPUPerfRec CPUPerfs[2][kMaxPerfMarkers];
extern int32_t CPUPerfCount[2];
extern GPUPerfRec GPUPerfs[2][kMaxPerfMarkers];
extern int32_t GPUPerfCount[2];
// The configurations cycled through, each selected for two frames.
extern const PerfCounter s_perfCounters[kNumPerfCounters];
// -1, or the GPU marker index at which the race began drawing the circuit
// this frame.
extern int32_t RenderCircuitWiiMarker;

// A 65th marker of a kind in one frame is dropped.
void AddCPUPerfMarker(const char* name, GXColor colour);
void AddGPUPerfMarker(const char* name, GXColor colour);
// A CPU and a GPU marker of the same name and colour.
void AddCPUGPUPerfMarker(const char* name, GXColor colour);

// The draw-sync callback: stamps GPU marker `token` of the current frame and
// files the counters under the frame's configuration.
void GPUPerfDrawSyncCallback(uint16_t token);

// Opens the markers of frame `frame` (the value FrameCounter takes): empties
// its buffer and selects configuration (frame >> 1) mod 10 with the counters
// cleared.
void OpenPerfMarkers(int32_t frame);
