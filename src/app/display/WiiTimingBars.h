#pragma once

#include <cstdint>

#include "platform/gx/GX.h"

// The timing bars: the previous frame's performance markers drawn along the
// bottom of the screen, 200 pixels per video field (a CPU row, a GPU row and
// five rows breaking each GPU interval down by hardware counter), and during
// a race a bar at the top that turns orange, then red, as the graphics load
// nears two fields. Coordinates are pixels of a 640 x 480 frame.

// Bars on (the debug menu and the graphics window switch it).
extern bool ShowTimingBars;
// Field lines drawn by the last bars.
extern int32_t numFrames;
// Per racer and view: the split-screen load allowance of the warning bar.
extern float racerDelayScale4p;

// Where the bars' shapes go: quads (left, top, right, bottom) and the
// vertical field lines.
class TimingBarShapes {
public:
    virtual ~TimingBarShapes() = default;
    virtual void Quad(float left, float top, float right, float bottom, GXColor colour) = 0;
    virtual void FieldLine(float x, float top, float bottom, GXColor colour) = 0;
};

// What the warning bar needs of the race: whether one runs, its active
// racers and the number of views.
struct TimingBarRace {
    bool running = false;
    uint32_t activeRacers = 0;
    uint32_t views = 1;
};

// The shapes of DrawTimingBars and of the warning bar it ends with, at
// `fieldsPerSecond`; nothing while a high-resolution capture runs.
void LayOutTimingBars(int frameTicks, float fieldsPerSecond, const TimingBarRace& race, TimingBarShapes& shapes);
void LayOutTotalGPUWarningBar(float fieldsPerSecond, uint32_t lastGpuTick, const TimingBarRace& race,
                              TimingBarShapes& shapes);

// Draws the bars of the previous frame; frameTicks is its draw end minus its
// start.
void DrawTimingBars(int frameTicks);
void DrawTotalGPUWarningBar(float fieldsPerSecond, uint32_t lastGpuTick);
