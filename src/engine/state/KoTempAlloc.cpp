/*
 * Hands out memory by moving a pointer up through one of two fixed buffers, and takes it all back
 * at once when a session starts. KoTempAllocInit gets the buffers and opens a session; each later
 * KoTempAllocSetCurrentBuffer resets both pointers and changes the session number, which marks
 * earlier blocks as stale. The watermarks outlast sessions, so they show the peak since the last
 * init.
 */
#include "engine/state/KoTempAlloc.h"

#include "foundation/CallStack.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"

namespace {

// A start on 64 and sizes in steps of 32 keep every block on a 32-byte boundary.
constexpr uint32_t kBufferAlignment = 64;
constexpr uint32_t kGranule = 32;

struct Buffer {
    uint8_t* heap = nullptr;
    uint32_t size = 0;
    uint8_t* current = nullptr;
    uint8_t* end = nullptr;
    uint32_t watermark = 0;

    void Restart()
    {
        current = heap;
        end = heap != nullptr ? heap + size : nullptr;
    }

    // Takes `size` bytes (rounded up to whole granules) by comparing lengths,
    // never by forming a pointer past the buffer. Sets `used` to the bytes
    // the session would hold with the request.
    void* Take(int request, uint64_t& used)
    {
        used = 0;
        if (heap == nullptr || request < 0)
            return nullptr;
        // Sizes 1 and 32 take 32 bytes, 33 takes 64. Zero takes none, so the next request gets the
        // same address.
        const uint64_t rounded = (static_cast<uint64_t>(request) + kGranule - 1) & ~uint64_t{kGranule - 1};
        const auto taken = static_cast<uint64_t>(current - heap);
        used = taken + rounded;
        // Recorded before the test for room, so a failed request still shows how much the session
        // wanted.
        if (used > watermark)
            watermark = used > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(used);
        // Strictly below the end: a block may not end on it.
        if (rounded >= static_cast<uint64_t>(end - current))
            return nullptr;
        uint8_t* block = current;
        current += rounded;
        return block;
    }
};

constinit Buffer s_mem1{};
constinit Buffer s_mem2{};

uint32_t RoundUp(int size)
{
    const uint64_t s = size < 0 ? 0 : static_cast<uint64_t>(size);
    return static_cast<uint32_t>((s + kBufferAlignment - 1) & ~uint64_t{kBufferAlignment - 1});
}

} // namespace

uint32_t g_uTempAllocSession = 1;

void KoTempAllocInit(int tempAllocMem1Size, int tempAllocMem2Size)
{
    // Tests start the console many times; each start gives the last buffers back.
    mem::Mem1Free(s_mem1.heap);
    mem::Mem2Free(s_mem2.heap);
    MemoryLibDebug::PushDebugAnnotation("KoTempAlloc");
    s_mem1.size = RoundUp(tempAllocMem1Size);
    s_mem1.heap = static_cast<uint8_t*>(mem::Mem1MemAlign(kBufferAlignment, s_mem1.size));
    s_mem2.size = RoundUp(tempAllocMem2Size);
    s_mem2.heap = static_cast<uint8_t*>(mem::Mem2MemAlign(kBufferAlignment, s_mem2.size));
    MemoryLibDebug::PopDebugAnnotation();
    s_mem1.watermark = 0;
    s_mem2.watermark = 0;
    // Opens a session as well, so holders of blocks from the freed buffers see a new number.
    KoTempAllocSetCurrentBuffer(0);
}

void KoTempAllocSetCurrentBuffer(int)
{
    if (++g_uTempAllocSession == 0)
        g_uTempAllocSession = 2;
    s_mem1.Restart();
    s_mem2.Restart();
}

uint32_t KoTempAllocGetSession() { return g_uTempAllocSession; }

void* KoTempAllocMem1(int size)
{
    uint64_t used = 0;
    return s_mem1.Take(size, used);
}

void* KoTempAllocMem2(int size, bool failureAccepted)
{
    uint64_t used = 0;
    void* block = s_mem2.Take(size, used);
    // The report carries the session's total with this request, then the request itself; a
    // negative size reports a total of 0.
    if (block == nullptr && !failureAccepted)
        BSOD("KoTempAllocMem2: Out of memory", static_cast<uint32_t>(used), static_cast<uint32_t>(size), 0, nullptr);
    return block;
}

void* KoTempAllocGetMem1Next() { return s_mem1.current; }

uint32_t KoTempAllocMem1Watermark() { return s_mem1.watermark; }
uint32_t KoTempAllocMem2Watermark() { return s_mem2.watermark; }
