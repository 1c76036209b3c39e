/*
 * Records named, coloured time marks for the processor and the graphics chip in two sets of
 * buffers chosen by the frame's parity. OpenPerfMarkers empties a frame's set and picks the chip
 * counters. A processor mark is timed at once, while a chip mark sends its index as a draw-sync
 * token and gets its time and counters when GPUPerfDrawSyncCallback receives it.
 */
#include "engine/state/WiiPerfMarkers.h"

#include <cstring>

#include "engine/state/WiiFrameState.h"
#include "platform/os/OSClock.h"

CPUPerfRec CPUPerfs[2][kMaxPerfMarkers];
int32_t CPUPerfCount[2];
GPUPerfRec GPUPerfs[2][kMaxPerfMarkers];
int32_t GPUPerfCount[2];
int32_t RenderCircuitWiiMarker = -1;

// One side always counts clocks: the denominator of the other.
const PerfCounter s_perfCounters[kNumPerfCounters] = {
    {GX_PERF0_CLIP_CLKS, GX_PERF1_CLOCKS},     {GX_PERF0_XF_WAIT_IN, GX_PERF1_CLOCKS},
    {GX_PERF0_XF_WAIT_OUT, GX_PERF1_CLOCKS},   {GX_PERF0_XF_LIT_CLKS, GX_PERF1_CLOCKS},
    {GX_PERF0_XF_BOT_CLKS, GX_PERF1_CLOCKS},   {GX_PERF0_XF_REGLD_CLKS, GX_PERF1_CLOCKS},
    {GX_PERF0_XF_REGRD_CLKS, GX_PERF1_CLOCKS}, {GX_PERF0_CLOCKS, GX_PERF1_TX_IDLE},
    {GX_PERF0_CLOCKS, GX_PERF1_TX_REGS},       {GX_PERF0_CLOCKS, GX_PERF1_TX_MEMSTALL},
};

namespace {

int32_t Parity() { return FrameCounter & 1; }

// Each configuration stays selected for two frames.
uint32_t ConfigurationOf(int32_t frame) { return (static_cast<uint32_t>(frame) >> 1) % kNumPerfCounters; }

void CopyName(char (&out)[32], const char* name)
{
    std::strncpy(out, name != nullptr ? name : "", sizeof out);
}

} // namespace

void AddCPUPerfMarker(const char* name, GXColor colour)
{
    const int32_t b = Parity();
    if (CPUPerfCount[b] >= kMaxPerfMarkers)
        return;
    CPUPerfRec& rec = CPUPerfs[b][CPUPerfCount[b]];
    rec.time = OSGetTick();
    rec.color = colour;
    CopyName(rec.str, name);
    ++CPUPerfCount[b];
}

void AddGPUPerfMarker(const char* name, GXColor colour)
{
    const int32_t b = Parity();
    const int32_t count = GPUPerfCount[b];
    if (count >= kMaxPerfMarkers)
        return;
    GPUPerfRec& rec = GPUPerfs[b][count];
    rec.time = 0;
    rec.color = colour;
    CopyName(rec.str, name);
    // The count goes up first: the token may come back at once.
    ++GPUPerfCount[b];
    GXSetDrawSync(static_cast<uint16_t>(count));
}

void AddCPUGPUPerfMarker(const char* name, GXColor colour)
{
    AddCPUPerfMarker(name, colour);
    AddGPUPerfMarker(name, colour);
}

void GPUPerfDrawSyncCallback(uint16_t token)
{
    // Tokens index the record array directly, so a larger one must be turned away.
    if (token >= kMaxPerfMarkers)
        return;
    GPUPerfRec& rec = GPUPerfs[Parity()][token];
    rec.time = OSGetTick();
    PerfResults& results = rec.Metrics[ConfigurationOf(FrameCounter)];
    GXReadGPMetric(&results.perf0, &results.perf1);
    // Restarts the counters, so the next mark's figures cover only the work after this one.
    GXClearGPMetric();
}

void OpenPerfMarkers(int32_t frame)
{
    CPUPerfCount[frame & 1] = 0;
    GPUPerfCount[frame & 1] = 0;
    // Frames 6 and 7 both use configuration 3, so the buffers of each parity get it once; after 20
    // frames the cycle of ten starts again.
    const PerfCounter& counter = s_perfCounters[ConfigurationOf(frame)];
    GXSetGPMetric(counter.perf0, counter.perf1);
    GXClearGPMetric();
}
