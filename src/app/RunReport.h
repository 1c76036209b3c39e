#pragma once

#include <cstdint>

// What a run cost, for the program's closing line: the game time simulated
// against the wall time it took, and the peak use of the game heap over each
// memory bank. The platform samples the heaps at each of its updates, which
// long loads keep making, so start-up peaks show; a peak that comes and goes
// between two samples does not.
namespace run_report {

struct BankUse {
    uint32_t peakUsed = 0; // bytes
    uint32_t capacity = 0; // bytes the heap manages, as Start and the closing line find it
};

// Starts the wall clock and forgets the peaks and the first frame.
void Start();

// A frame has been handed to the video interface; the first one after Start
// ends the start-up.
void FramePresented();
// Wall seconds from Start to the first frame presented; negative before it.
double StartUpSeconds();

// Reads both banks' heaps and keeps the highest use seen.
void SampleMemory();

const BankUse& Mem1();
const BankUse& Mem2();

// On the system channel: "Stopped: F frames rendered, S logic steps run: G s
// of game time in W s (R times real time); peak use MEM1 U of C MiB, MEM2 U
// of C MiB", where the game time is the steps at `stepSeconds` each and the
// wall time runs from Start.
void PrintClosingLine(uint32_t frames, uint32_t steps, float stepSeconds);

} // namespace run_report
