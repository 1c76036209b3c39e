/*
 * Backs the movie kit's error and heap calls: errors go to the one callback stored here, and the
 * heap calls wrap an expanded heap built inside the caller's memory.
 */
#include "platform/movie/CriMovie.h"

#include <new>

#include "platform/os/MEMExpHeap.h"

namespace {

CriErrCbFunc s_errorCallback = nullptr;

} // namespace

struct CriHeapObj {
    MEMHeapHandle heap;
};

void criErr_SetCallback(CriErrCbFunc callback) { s_errorCallback = callback; }

const char* criErr_ConvertIdToMessage(const char* errid, uint32_t, uint32_t) { return errid != nullptr ? errid : ""; }

void criHeap_Initialize() {}
void criHeap_Finalize() {}

// The heap's own record lies at the start of the memory it manages.
CriHeap criHeap_Create(void* memory, uint32_t size)
{
    // The first 64 bytes are kept for the record, so an area of 1064 bytes gives a heap of 1000;
    // one of 64 or less is refused.
    constexpr uint32_t kRecord = 64;
    if (memory == nullptr || size <= kRecord)
        return nullptr;
    MEMHeapHandle heap = MEMCreateExpHeapEx(static_cast<uint8_t*>(memory) + kRecord, size - kRecord, 0);
    return heap != nullptr ? new (memory) CriHeapObj{heap} : nullptr;
}

void criHeap_Destroy(CriHeap heap)
{
    // Only the record ends here; the memory stays the caller's.
    if (heap != nullptr)
        heap->~CriHeapObj();
}

void* criHeap_AllocFix(CriHeap heap, uint32_t size, const char* /*name*/, uint32_t alignment)
{
    if (heap == nullptr)
        return nullptr;
    // The allocator is a local built for each call, so each block can have its own alignment.
    MEMAllocator allocator;
    MEMInitAllocatorForExpHeap(&allocator, heap->heap, static_cast<int32_t>(alignment));
    return MEMAllocFromAllocator(&allocator, size);
}

void criHeap_Free(CriHeap heap, void* block)
{
    if (heap == nullptr || block == nullptr)
        return;
    MEMAllocator allocator;
    MEMInitAllocatorForExpHeap(&allocator, heap->heap, 8);
    MEMFreeToAllocator(&allocator, block);
}

namespace CriMv {
void Initialize() {}
void Finalize() {}
} // namespace CriMv

void host_movie::ReportError(const char* message)
{
    if (s_errorCallback != nullptr)
        s_errorCallback(message, 0, 0, nullptr);
}
