/*
 * Keeps a wall clock and, for each memory bank, the highest heap use seen, and prints both in one
 * line at the end. Start resets them, SampleMemory and FramePresented feed them during the run,
 * and PrintClosingLine takes a last full sample before it prints. The frequent samples read only
 * the used byte count; the capacity comes from the full ones alone.
 */
#include "app/RunReport.h"

#include <chrono>
#include <cstdio>

#include "foundation/DebugTTY.h"
#include "foundation/memory/ConsoleHeaps.h"

namespace run_report {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point s_start = Clock::now();
// Negative means that no frame was presented since Start; elapsed time on a steady clock cannot
// be, so FramePresented stores a time only once.
double s_startUp = -1.0;
BankUse s_mem1;
BankUse s_mem2;

// The heap's use; `whole` also takes what it manages, which walks its blocks.
void Sample(Heap& heap, BankUse* use, bool whole)
{
    uint32_t used = 0;
    if (whole) {
        HeapStats stats;
        heap.GetStats(&stats);
        use->capacity = stats.m_totalUsed + stats.m_totalFree;
        used = stats.m_totalUsed;
    } else {
        used = heap.UsedBytes();
    }
    if (used > use->peakUsed)
        use->peakUsed = used;
}

void SampleBanks(bool whole)
{
    cMainHeap* heap = g_pMainHeapWii;
    // Sampling before the main heap exists leaves peaks and capacities as they are.
    if (heap == nullptr)
        return;
    Sample(heap->m_mem1Heap, &s_mem1, whole);
    Sample(heap->m_mem2Heap, &s_mem2, whole);
}

double MiB(uint32_t bytes) { return bytes / (1024.0 * 1024.0); }

double SinceStart() { return std::chrono::duration<double>(Clock::now() - s_start).count(); }

} // namespace

void Start()
{
    s_start = Clock::now();
    s_startUp = -1.0;
    s_mem1 = {};
    s_mem2 = {};
    SampleBanks(true);
}

void SampleMemory() { SampleBanks(false); }

void FramePresented()
{
    if (s_startUp < 0.0)
        s_startUp = SinceStart();
}

double StartUpSeconds() { return s_startUp; }

const BankUse& Mem1() { return s_mem1; }

const BankUse& Mem2() { return s_mem2; }

void PrintClosingLine(uint32_t frames, uint32_t steps, float stepSeconds)
{
    SampleBanks(true);
    // 600 steps of 1/60 s make 10 s of game time; run in 5 s of wall time, the ratio reads 2.0.
    const double game = static_cast<double>(steps) * stepSeconds;
    const double wall = SinceStart();
    char ratio[48] = "";
    if (wall > 0.0)
        std::snprintf(ratio, sizeof ratio, " (%.1f times real time)", game / wall);
    DebugTTYPrint(tty::kSystem,
                  "Stopped: %u frames rendered, %u logic steps run: %.2f s of game time in %.2f s%s; "
                  "peak use MEM1 %.2f of %.2f MiB, MEM2 %.2f of %.2f MiB\n",
                  frames, steps, game, wall, ratio, MiB(s_mem1.peakUsed), MiB(s_mem1.capacity),
                  MiB(s_mem2.peakUsed), MiB(s_mem2.capacity));
}

} // namespace run_report
