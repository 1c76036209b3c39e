/*
 * Serves the online layer's memory from two fixed pools, each an mma area guarded by its own
 * mutex. memInit must run before the first allocation; after that both pairs of functions go
 * through the same Alloc and Free, and the DWC library's hooks go through the second pair. An
 * allocation that cannot be met ends the process, so callers use the result without a null check.
 */
#include "online/wfc/Mem.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/CallStack.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "online/NetLog.h"
#include "online/wfc/Mma.h"
#include "online/wfc/Wfc.h"
#include "platform/os/HostArena.h"
#include "platform/os/OSMutex.h"
#include "platform/os/OSReport.h"

namespace {

struct Pool {
    const char* name;
    const char* poolName;
    const char* outOfMemory;
    const char* outOfMemoryLog;
    uint32_t size;
    int32_t blocksMax;
    OSMutex mutex;
    int32_t count;
    void* block;
    mmaArea* area;
};

// Each free list takes 24 bytes per block from the front: 128 blocks use 3,072 of 65,536 bytes,
// and 1,800 use 43,200 of 1,048,576. A block count must stay a multiple of 4, or the heap behind
// the list would no longer start on a 32-byte boundary.
Pool s_pools[2] = {
    {"Mem1", "online MEM1 pool", "WFC-MEM1: Out of memory.", " *** Out of memory (MEM1): (Required:%d, Count:%d)\n",
     64 * 1024, 128, {}, 0, nullptr, nullptr},
    {"Mem2", "online MEM2 pool", "WFC-MEM2: Out of memory.", " *** Out of memory (MEM2): (Required:%d, Count:%d)\n",
     1024 * 1024, 1800, {}, 0, nullptr, nullptr},
};

void* Alloc(Pool& pool, int32_t size)
{
    OSLockMutex(&pool.mutex);
    // Counted before the attempt, so the failure report includes the refused request: with 10
    // blocks out it shows 11.
    ++pool.count;
    // mmaAlloc also answers null for a size of 0 or less, which therefore ends the run too.
    void* p = mmaAlloc(size, pool.area);
    if (!p) {
        BSOD(pool.outOfMemory, static_cast<uint32_t>(size), static_cast<uint32_t>(pool.count),
             mmaAllBlocks(pool.area), nullptr);
        net_printf(pool.outOfMemoryLog, size, pool.count);
        // The online library does not expect null either: the run stops the
        // way an exhausted game heap stops it, with the dump and its status.
        InteractiveHeapDump();
        std::fprintf(stderr, "kart: out of memory: the online %s pool is exhausted (%d bytes asked)\n", pool.name,
                     size);
        std::_Exit(kOutOfMemoryExitStatus);
    }
    OSUnlockMutex(&pool.mutex);
    return p;
}

void Free(Pool& pool, void* pointer)
{
    if (!pointer) {
        net_printf("*** memFree() Ptr==NULL!\n");
        return;
    }
    OSLockMutex(&pool.mutex);
    --pool.count;
    mmaFree(pointer, pool.area);
    OSUnlockMutex(&pool.mutex);
}

} // namespace

void memInit()
{
    for (int i = 0; i < 2; ++i) {
        Pool& pool = s_pools[i];
        OSInitMutex(&pool.mutex);
        pool.count = 0;
        pool.block = i == 0 ? mem::Mem1MemAlign(32, pool.size) : mem::Mem2MemAlign(32, pool.size);
        // The pools are taken at start-up like the frame buffers: banks that
        // cannot hold them are too small to run in.
        if (pool.block == nullptr)
            host_arena::ExitBanksTooSmall(pool.poolName, pool.size);
        pool.area = mmaOpen(pool.block, pool.size, pool.blocksMax);
        OS_ASSERT(pool.area != nullptr);
        net_printf("%s: %08x %d\n", pool.name, ToArenaAddress(pool.block), pool.size);
    }
}

void memExit()
{
    for (int i = 0; i < 2; ++i) {
        Pool& pool = s_pools[i];
        // Closing returns the area to the table of 8 in mma; without it, repeated memInit calls
        // would use the table up two at a time.
        mmaClose(pool.area);
        pool.area = nullptr;
        if (i == 0)
            mem::Mem1Free(pool.block);
        else
            mem::Mem2Free(pool.block);
        pool.block = nullptr;
    }
}

void* memAlloc1(int32_t size) { return Alloc(s_pools[0], size); }
void memFree1(void* pointer) { Free(s_pools[0], pointer); }
void* memAlloc2(int32_t size) { return Alloc(s_pools[1], size); }
void memFree2(void* pointer) { Free(s_pools[1], pointer); }

uint32_t memFreeBytes2()
{
    // Counting may walk the free list and stores the total in the area, so it needs the lock as
    // well.
    OSLockMutex(&s_pools[1].mutex);
    const uint32_t bytes = mmaAllBlocks(s_pools[1].area);
    OSUnlockMutex(&s_pools[1].mutex);
    return bytes;
}

void* wfcDwcAllocFunc(DWCAllocType, uint32_t size, int)
{
    void* p = memAlloc2(static_cast<int32_t>(size));
    wfcCountLibraryBlocks(+1);
    return p;
}

void wfcDwcFreeFunc(DWCAllocType, void* pointer, uint32_t)
{
    memFree2(pointer);
    wfcCountLibraryBlocks(-1);
}
