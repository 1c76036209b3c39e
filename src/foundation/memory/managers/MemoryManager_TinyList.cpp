/*
 * Serves one range first-fit from the low end, with blocks whose headers link to both neighbours
 * and whose size follows from the next link. Bind lays out one free block and a sentinel that
 * closes the lists. Allocate asks the free-block index for a block and splits it or takes it
 * whole, and Free merges a block with free neighbours at once. The block list, the free list
 * threaded through the free blocks and the index describe the same state and must change together;
 * FullSanityCheck compares all three.
 */
#include "foundation/memory/managers/MemoryManager_TinyList.h"

#include <cstdio>

#include "foundation/Assert.h"
#include "foundation/memory/ArenaLink.h"
#include "foundation/memory/debug/MemDebugBreak.h"
#include "foundation/memory/debug/MemDebugTTYPrinter.h"
#include "foundation/memory/debug/MemPoison.h"
#include "platform/os/HostArena.h"

// Headers and free blocks are poisoned under the sanitizer build; every
// function here that touches one is built without address checks.

namespace {

using Tag = tlFreeHeapTagHeader;

constexpr uint32_t kHeader = sizeof(tlHeapTagHeader);
constexpr uint32_t kGranule = 8;
// Kept in bit 0 of m_pPrev, which is spare because headers lie on multiples of 8. Code that
// rewrites a previous link has to carry the flag over.
constexpr uint32_t kFreeFlag = 1;
// A free block holds its free-list links in its first 8 data bytes.
constexpr uint32_t kMinBlock = sizeof(Tag) - kHeader;
// A split leaves a free block only when more than this is spare.
constexpr uint32_t kMaxWaste = 16;
// The largest request that survives rounding up: 0xFFFFFFF8 stays as it is, while 0xFFFFFFF9 + 7
// would wrap to 0.
constexpr uint32_t kMaxRequest = 0xFFFFFFFFu - (kGranule - 1);

// Masks the flag, so m_pPrev can be passed just as it is stored.
inline Tag* At(uint32_t address) { return arena_link::Target<Tag>(address & ~kFreeFlag); }
inline uint32_t AddressOf(const void* p) { return arena_link::AddressOf(p); }
inline uint8_t* Data(const Tag* t) { return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(t)) + kHeader; }
KART_MEM_NO_ASAN inline bool IsFree(const Tag* t) { return (t->m_pPrev & kFreeFlag) != 0; }
// The data runs up to the next header. For the sentinel, whose next link points back down, the
// subtraction wraps and the result means nothing.
KART_MEM_NO_ASAN inline uint32_t SizeOf(const Tag* t) { return t->m_pNext - AddressOf(Data(t)); }

// Points `t`'s successor back at `t`, keeping the successor's own flag.
KART_MEM_NO_ASAN void LinkBack(Tag* t)
{
    // t->m_pNext must already hold its final value, as the successor is found through it.
    Tag* after = At(t->m_pNext);
    after->m_pPrev = AddressOf(t) | (after->m_pPrev & kFreeFlag);
}

// The caller picks `at` so that addresses stay ascending. With the sentinel as `at`, t becomes the
// last free block, because the list is circular. at->m_pPrevFree is overwritten last, since the
// two lines before still need it.
KART_MEM_NO_ASAN void FreeLinkBefore(Tag* at, Tag* t)
{
    t->m_pNextFree = AddressOf(at);
    t->m_pPrevFree = at->m_pPrevFree;
    At(at->m_pPrevFree)->m_pNextFree = AddressOf(t);
    at->m_pPrevFree = AddressOf(t);
}

// Leaves t's own links as they were. Allocate and Free read t's m_pNextFree afterwards to tell the
// index which free block follows.
KART_MEM_NO_ASAN void FreeUnlink(Tag* t)
{
    At(t->m_pPrevFree)->m_pNextFree = t->m_pNextFree;
    At(t->m_pNextFree)->m_pPrevFree = t->m_pPrevFree;
}

// Takes over t's place without a search. The order stays ascending only if no free block lies
// between the two, which holds for the rest of a split and for a block that absorbs its upper
// neighbour.
KART_MEM_NO_ASAN void FreeReplace(Tag* t, Tag* replacement)
{
    replacement->m_pNextFree = t->m_pNextFree;
    replacement->m_pPrevFree = t->m_pPrevFree;
    At(t->m_pPrevFree)->m_pNextFree = AddressOf(replacement);
    At(t->m_pNextFree)->m_pPrevFree = AddressOf(replacement);
}

// A chunk of the free-block index: 2 KiB, a few of the blocks the debug
// records and annotations need, and a small index to touch.
constexpr uint32_t kIndexChunkShift = 11;

} // namespace

// Gives the index sizes and links straight from the headers. They must therefore be right whenever
// it looks, which is why Allocate and Free finish the links before they update the index.
struct tlFreeList {
    KART_MEM_NO_ASAN static uint32_t Size(uint32_t block) { return SizeOf(At(block)); }
    KART_MEM_NO_ASAN static uint32_t Next(uint32_t block) { return At(block)->m_pNextFree; }
    KART_MEM_NO_ASAN static uint32_t Prev(uint32_t block) { return At(block)->m_pPrevFree; }
};

MemoryManager_TinyList::MemoryManager_TinyList(const char* heapName, const char* managerName)
    : DebugableMemManagerBase(heapName, managerName)
{
}

KART_MEM_NO_ASAN void MemoryManager_TinyList::Bind(void* memory, uint32_t size)
{
    const auto start = reinterpret_cast<uintptr_t>(memory);
    // A range that starts at 0x1003 gets its first header at 0x1008. The sentinel is rounded down
    // instead, and the odd bytes at both ends stay unused.
    const uintptr_t first = (start + kGranule - 1) & ~uintptr_t{kGranule - 1};
    const uintptr_t sentinel = (start + size - sizeof(Tag)) & ~uintptr_t{kGranule - 1};
    KART_ASSERT(size >= 2 * sizeof(Tag) + kGranule && sentinel >= first + sizeof(Tag));
    // Headers link to each other by arena address.
    KART_ASSERT(host_arena::Contains(memory) && host_arena::Contains(static_cast<uint8_t*>(memory) + size - 1));
    m_pMem = static_cast<uint8_t*>(memory);
    m_pBaseTag = reinterpret_cast<Tag*>(sentinel);
    // Counts from the first header to the sentinel, headers included. FindBlock steps back by it
    // to the first header, and FullSanityCheck expects the blocks to add up to it.
    m_size = static_cast<uint32_t>(sentinel - first);
    Tag* s = m_pBaseTag;
    Tag* block = reinterpret_cast<Tag*>(first);
    block->m_pNext = block->m_pNextFree = block->m_pPrevFree = AddressOf(s);
    block->m_pPrev = AddressOf(s) | kFreeFlag;
    // The sentinel's m_pPrev is stored without the flag, so it does not look free and Free will
    // not merge a block with it.
    s->m_pNext = s->m_pPrev = s->m_pNextFree = s->m_pPrevFree = AddressOf(block);
    m_freeIndex.Reset(AddressOf(memory), size, kIndexChunkShift, AddressOf(s));
    m_freeIndex.Insert(AddressOf(block), SizeOf(block));
    MemPoison(memory, size);
}

KART_MEM_NO_ASAN void* MemoryManager_TinyList::Allocate(uint32_t size)
{
    if (m_pBaseTag == nullptr || size > kMaxRequest)
        return nullptr;
    // At least one granule, so that the block can hold its free links when
    // it is freed again.
    uint32_t need = (size + kGranule - 1) & ~(kGranule - 1);
    // A request of 0 rounds to 0 and is raised here.
    need = need < kMinBlock ? kMinBlock : need;
    const uint32_t found = m_freeIndex.First(need);
    if (found == 0)
        return nullptr;
    Tag* t = At(found);
    const uint32_t have = SizeOf(t);
    // With 40 bytes free, a need of 16 leaves 24 and splits the block. A need of 24 leaves 16, so
    // the block goes out whole and the caller holds 40 bytes.
    if (have - need > kMaxWaste) {
        // As need is at least kMinBlock, the new header starts beyond t's free links, which
        // FreeReplace has yet to read.
        Tag* rest = reinterpret_cast<Tag*>(Data(t) + need);
        rest->m_pNext = t->m_pNext;
        rest->m_pPrev = AddressOf(t) | kFreeFlag;
        LinkBack(rest);
        t->m_pNext = AddressOf(rest);
        FreeReplace(t, rest);
        // Passes the old size from `have`, because t's next link now ends at the rest and
        // SizeOf(t) would give the new one.
        m_freeIndex.Replace(found, have, AddressOf(rest), SizeOf(rest));
    } else {
        FreeUnlink(t);
        m_freeIndex.Erase(found, have, t->m_pNextFree);
    }
    t->m_pPrev &= ~kFreeFlag;
    MemExpose(Data(t), SizeOf(t), size);
    return Data(t);
}

// The header of the block whose data starts at p, when both neighbours agree
// that it is one; every link is range-checked before it is followed.
KART_MEM_NO_ASAN Tag* MemoryManager_TinyList::FindBlock(const void* p) const
{
    if (m_pBaseTag == nullptr)
        return nullptr;
    const auto* s = reinterpret_cast<const uint8_t*>(m_pBaseTag);
    const uint8_t* first = s - m_size;
    const auto* data = static_cast<const uint8_t*>(p);
    // Null falls below the range and is turned away here, before a header is read.
    if (data < first + kHeader || data >= s || (data - first) % kGranule != 0)
        return nullptr;
    Tag* t = reinterpret_cast<Tag*>(const_cast<uint8_t*>(data) - kHeader);
    const uint32_t lo = AddressOf(first);
    const uint32_t hi = AddressOf(s);
    const uint32_t self = AddressOf(t);
    const uint32_t next = t->m_pNext;
    const uint32_t prev = t->m_pPrev & ~kFreeFlag;
    if (next <= self || next > hi || (next - lo) % kGranule != 0)
        return nullptr;
    // The next link is known by now to lie in range and on a granule, so the header there may be
    // read. Its flag is masked because that block may be free.
    if ((At(next)->m_pPrev & ~kFreeFlag) != self)
        return nullptr;
    // The first block's previous link names the sentinel, which lies above it, so the test for a
    // lower address that follows would refuse it.
    if (prev == hi)
        return m_pBaseTag->m_pNext == self ? t : nullptr;
    if (prev < lo || prev >= self || (prev - lo) % kGranule != 0)
        return nullptr;
    return At(prev)->m_pNext == self ? t : nullptr;
}

KART_MEM_NO_ASAN void MemoryManager_TinyList::Free(void* p)
{
    if (p == nullptr)
        return;
    Tag* t = FindBlock(p);
    if (t == nullptr || IsFree(t)) {
        MemDebugBreak("%s.%s: free of %p, which is not an allocated block", GetHeapName(), GetManagerName(), p);
        return;
    }
    Tag* s = m_pBaseTag;
    Tag* before = At(t->m_pPrev);
    Tag* after = At(t->m_pNext);
    const bool beforeFree = IsFree(before); // the sentinel's flag is never set
    const bool afterFree = IsFree(after);
    MemPoison(Data(t), SizeOf(t));
    // Both sizes are taken before the links change, since the index is told the old ones. For the
    // sentinel the value is meaningless, but it is used only for a free neighbour.
    const uint32_t beforeSize = SizeOf(before);
    const uint32_t afterSize = SizeOf(after);
    if (!beforeFree && !afterFree) {
        // With no free neighbour the place in the list has to be looked up: before the next higher
        // free block, or before the sentinel when there is none.
        const uint32_t higher = m_freeIndex.Above(AddressOf(t));
        FreeLinkBefore(higher != 0 ? At(higher) : s, t);
        t->m_pPrev |= kFreeFlag;
        m_freeIndex.Insert(AddressOf(t), SizeOf(t));
    } else if (!beforeFree) {
        // t absorbs the block above and takes its place in the free list. The index needs an erase
        // and an insert, because the free block now starts at a lower address.
        FreeReplace(after, t);
        t->m_pNext = after->m_pNext;
        LinkBack(t);
        t->m_pPrev |= kFreeFlag;
        m_freeIndex.Erase(AddressOf(after), afterSize, t->m_pNextFree);
        m_freeIndex.Insert(AddressOf(t), SizeOf(t));
    } else if (!afterFree) {
        // The lower block keeps its address and its place in the free list and only grows, so a
        // resize is enough for the index.
        before->m_pNext = t->m_pNext;
        LinkBack(before);
        m_freeIndex.Resize(AddressOf(before), beforeSize, SizeOf(before));
    } else {
        // All three become one block at the lowest address. Data sizes of 16, 8 and 24 give 48
        // plus the two headers swallowed.
        FreeUnlink(after);
        before->m_pNext = after->m_pNext;
        LinkBack(before);
        m_freeIndex.Erase(AddressOf(after), afterSize, after->m_pNextFree);
        m_freeIndex.Resize(AddressOf(before), beforeSize, SizeOf(before));
    }
}

KART_MEM_NO_ASAN void* MemoryManager_TinyList::Realloc(void* p, uint32_t size)
{
    if (p == nullptr)
        return nullptr;
    const Tag* t = FindBlock(p);
    if (t == nullptr || IsFree(t)) {
        MemDebugBreak("%s.%s: realloc of %p, which is not an allocated block", GetHeapName(), GetManagerName(), p);
        return nullptr;
    }
    // The block neither moves nor changes size. One of 40 bytes accepts requests up to 40 and
    // stays 40 even when asked for 8; a larger request gets null and leaves it allocated.
    if (SizeOf(t) < size)
        return nullptr;
    MemExpose(p, SizeOf(t), size);
    return p;
}

bool MemoryManager_TinyList::IsOurs(const void* p) const
{
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= m_pMem && b < reinterpret_cast<const uint8_t*>(m_pBaseTag);
}

KART_MEM_NO_ASAN bool MemoryManager_TinyList::GetAllocationSize(const void* p, uint32_t* size) const
{
    const Tag* t = FindBlock(p);
    if (t == nullptr || IsFree(t))
        return false;
    *size = SizeOf(t);
    return true;
}

uint32_t MemoryManager_TinyList::LargestFreeBlock() const { return m_freeIndex.Largest(); }

KART_MEM_NO_ASAN void MemoryManager_TinyList::GetStats(HeapStats* stats)
{
    *stats = HeapStats{};
    if (m_pBaseTag == nullptr)
        return;
    const Tag* s = m_pBaseTag;
    for (const Tag* t = At(s->m_pNext); t != s; t = At(t->m_pNext)) {
        // Headers are in neither total, so used and free bytes together fall short of m_size by
        // one header per block.
        const uint32_t size = SizeOf(t);
        if (IsFree(t)) {
            stats->m_totalFree += size;
            stats->m_maxFree = size > stats->m_maxFree ? size : stats->m_maxFree;
        } else {
            stats->m_totalUsed += size;
            ++stats->m_allocBlocks;
            ++stats->m_usedBlocks;
        }
    }
}

KART_MEM_NO_ASAN bool MemoryManager_TinyList::WalkHeap(HeapWalkBase& walker)
{
    if (m_pBaseTag == nullptr)
        return true;
    char text[64];
    const Tag* s = m_pBaseTag;
    for (const Tag* t = At(s->m_pNext); t != s; t = At(t->m_pNext)) {
        MemoryTagWalkData record;
        record.m_pTag = t;
        record.m_pMem = Data(t);
        record.m_size = SizeOf(t);
        record.m_bAllocated = !IsFree(t);
        record.m_pAnnotation = "";
        record.m_pDescription = text;
        std::snprintf(text, sizeof text, record.m_bAllocated ? "A 0x%8p,sz %7d" : "F 0x%8p,sz %7d",
                      static_cast<const void*>(t), static_cast<int>(record.m_size));
        // The next link is read after this call, so a walker must not allocate from or free to
        // this manager while it is being walked.
        if (!walker.Callback(record))
            return false;
    }
    return true;
}

void MemoryManager_TinyList::Dump()
{
    HeapStats stats;
    GetStats(&stats);
    MemDebugTTYPrinter::PrintStats(stats);
    MemDebugTTYPrinter printer;
    WalkHeap(printer);
}

KART_MEM_NO_ASAN bool MemoryManager_TinyList::FullSanityCheck()
{
    if (m_pBaseTag == nullptr)
        return true;
    const Tag* s = m_pBaseTag;
    const uint32_t sentinel = AddressOf(s);
    const uint32_t lo = sentinel - m_size;
    const char* fault = nullptr;
    uint32_t previous = sentinel;
    uint32_t lastFree = sentinel;
    // The free block that the free list promises next. One pass over the blocks follows both lists
    // side by side, which works because both ascend.
    uint32_t expectedFree = s->m_pNextFree;
    bool previousFree = false;
    uint64_t covered = 0;
    for (uint32_t address = s->m_pNext; address != sentinel;) {
        // The address is checked before the header there is read. As addresses must also rise, the
        // walk ends even when the links are damaged.
        if (address < lo || address > sentinel - kHeader - kMinBlock || (address - lo) % kGranule != 0 ||
            (previous != sentinel && address <= previous)) {
            fault = "a header lies outside the range or below its predecessor";
            break;
        }
        const Tag* t = At(address);
        if ((t->m_pPrev & ~kFreeFlag) != previous) {
            fault = "a block's previous link is wrong";
            break;
        }
        // A promised block below the current address was not met as a header, so the free list
        // points between blocks or backwards.
        if (expectedFree != sentinel && expectedFree < address) {
            fault = "the free list skips a block";
            break;
        }
        if (address == expectedFree) {
            if (!IsFree(t) || t->m_pPrevFree != lastFree) {
                fault = "the free list is inconsistent";
                break;
            }
            lastFree = address;
            expectedFree = t->m_pNextFree;
        } else if (IsFree(t)) {
            fault = "a free block is missing from the free list";
            break;
        }
        if (IsFree(t) && previousFree) {
            fault = "two free blocks are neighbours";
            break;
        }
        if (t->m_pNext < address + kHeader + kMinBlock || t->m_pNext > sentinel ||
            (t->m_pNext - lo) % kGranule != 0) {
            fault = "a block's next link is wrong";
            break;
        }
        covered += t->m_pNext - address;
        previous = address;
        previousFree = IsFree(t);
        address = t->m_pNext;
    }
    // The circles must close: the sentinel names the last block and the last free block, and the
    // free list has run out. m_pPrev is compared unmasked, so a free flag on the sentinel fails
    // too.
    if (fault == nullptr && (s->m_pPrev != previous || s->m_pPrevFree != lastFree || expectedFree != sentinel ||
                             covered != m_size))
        fault = "the sentinel's links or the block sizes are wrong";
    // The index is compared only after the lists have passed, since it reads the headers through
    // them.
    if (fault == nullptr)
        fault = m_freeIndex.Disagreement(s->m_pNextFree);
    if (fault == nullptr)
        return true;
    MemDebugBreak("%s.%s: sanity check failed: %s", GetHeapName(), GetManagerName(), fault);
    return false;
}
