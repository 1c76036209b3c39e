#include "platform/os/MEMExpHeap.h"

#include <cstddef>

#include "platform/os/OSReport.h"

// Layout of a heap over [start, end):
//
//   start  MEMExpHeap head
//          free and used regions, each a multiple of 8 bytes at an 8-byte boundary
//   end
//
// A free region starts with a FreeRegion; the free list is sorted by address,
// so neighbours merge on free. A used region is [padding][UsedHeader][block]:
// the header sits right before the block and records the whole region, so
// alignment padding goes back to the free list with the block.

namespace {

constexpr uint32_t kGranule = 8;
constexpr uint32_t kHeapMagic = 0x45585048;  // "EXPH"
constexpr uint32_t kBlockMagic = 0x55534544; // "USED"

struct FreeRegion {
    uint8_t* end;
    FreeRegion* next;
};

struct UsedHeader {
    uint8_t* regionStart;
    uint32_t regionSize;
    uint32_t magic;
};
static_assert(sizeof(UsedHeader) == 16);

// A split leaves a free remainder only when it can hold a free-region record
// and a later block's header; smaller tails stay with the block.
constexpr uintptr_t kMinRemainder = sizeof(FreeRegion) + sizeof(UsedHeader);

uintptr_t AlignUp(uintptr_t v, uintptr_t a) { return (v + a - 1) & ~(a - 1); }
uintptr_t AlignDown(uintptr_t v, uintptr_t a) { return v & ~(a - 1); }

} // namespace

struct MEMExpHeap {
    uint32_t magic;
    uint8_t* start;
    uint8_t* end;
    FreeRegion* freeList;
};

MEMHeapHandle MEMCreateExpHeapEx(void* start, uint32_t size, uint16_t /*options*/)
{
    if (start == nullptr)
        return nullptr;
    const uintptr_t lo = AlignUp(reinterpret_cast<uintptr_t>(start), alignof(MEMExpHeap));
    const uintptr_t hi = AlignDown(reinterpret_cast<uintptr_t>(start) + size, kGranule);
    const uintptr_t regions = AlignUp(lo + sizeof(MEMExpHeap), kGranule);
    if (hi < regions || hi - regions < kMinRemainder + kGranule)
        return nullptr;

    auto* heap = reinterpret_cast<MEMExpHeap*>(lo);
    auto* all = reinterpret_cast<FreeRegion*>(regions);
    all->end = reinterpret_cast<uint8_t*>(hi);
    all->next = nullptr;
    heap->magic = kHeapMagic;
    heap->start = static_cast<uint8_t*>(start);
    heap->end = reinterpret_cast<uint8_t*>(hi);
    heap->freeList = all;
    return heap;
}

void MEMInitAllocatorForExpHeap(MEMAllocator* allocator, MEMHeapHandle heap, int32_t alignment)
{
    OS_ASSERT(heap != nullptr && heap->magic == kHeapMagic);
    OS_ASSERT(alignment > 0 && (alignment & (alignment - 1)) == 0);
    allocator->heap = heap;
    allocator->alignment = alignment < static_cast<int32_t>(kGranule) ? kGranule : static_cast<uint32_t>(alignment);
}

void* MEMAllocFromAllocator(MEMAllocator* allocator, uint32_t size)
{
    MEMExpHeap* heap = allocator->heap;
    OS_ASSERT(heap != nullptr && heap->magic == kHeapMagic);
    for (FreeRegion** link = &heap->freeList; *link != nullptr; link = &(*link)->next) {
        FreeRegion* region = *link;
        const uintptr_t regionStart = reinterpret_cast<uintptr_t>(region);
        const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(region->end);
        const uintptr_t block = AlignUp(regionStart + sizeof(UsedHeader), allocator->alignment);
        // Compared as lengths, so a size near 4 GiB cannot wrap past the end.
        if (block > regionEnd || AlignUp(size, kGranule) > regionEnd - block)
            continue;

        uintptr_t usedEnd = block + AlignUp(size, kGranule);
        FreeRegion* next = region->next;
        if (regionEnd - usedEnd >= kMinRemainder) {
            auto* rest = reinterpret_cast<FreeRegion*>(usedEnd);
            rest->end = reinterpret_cast<uint8_t*>(regionEnd);
            rest->next = next;
            next = rest;
        } else {
            usedEnd = regionEnd;
        }
        *link = next;

        auto* header = reinterpret_cast<UsedHeader*>(block - sizeof(UsedHeader));
        header->regionStart = reinterpret_cast<uint8_t*>(regionStart);
        header->regionSize = static_cast<uint32_t>(usedEnd - regionStart);
        header->magic = kBlockMagic;
        return reinterpret_cast<void*>(block);
    }
    return nullptr;
}

void MEMFreeToAllocator(MEMAllocator* allocator, void* block)
{
    if (block == nullptr)
        return;
    MEMExpHeap* heap = allocator->heap;
    OS_ASSERT(heap != nullptr && heap->magic == kHeapMagic);
    auto* p = static_cast<uint8_t*>(block);
    const bool inHeap = p >= heap->start + sizeof(UsedHeader) && p <= heap->end;
    OS_ASSERT(inHeap);
    if (!inHeap)
        return;
    auto* header = reinterpret_cast<UsedHeader*>(p - sizeof(UsedHeader));
    // A foreign pointer or a second free of the same block leaves the heap as it was.
    const bool used = header->magic == kBlockMagic;
    OS_ASSERT(used);
    if (!used)
        return;
    header->magic = 0;

    uint8_t* start = header->regionStart;
    uint8_t* end = start + header->regionSize;

    FreeRegion* before = nullptr;
    FreeRegion* after = heap->freeList;
    while (after != nullptr && reinterpret_cast<uint8_t*>(after) < start) {
        before = after;
        after = after->next;
    }

    auto* region = reinterpret_cast<FreeRegion*>(start);
    region->end = end;
    region->next = after;
    if (after != nullptr && reinterpret_cast<uint8_t*>(after) == end) {
        region->end = after->end;
        region->next = after->next;
    }
    if (before != nullptr && before->end == start) {
        before->end = region->end;
        before->next = region->next;
    } else if (before != nullptr) {
        before->next = region;
    } else {
        heap->freeList = region;
    }
}
