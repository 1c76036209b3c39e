#include "foundation/memory/managers/MemoryManager_FasterList.h"

#include <cstdio>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/memory/ArenaLink.h"
#include "foundation/memory/debug/MemDebugBreak.h"
#include "foundation/memory/debug/MemDebugTTYPrinter.h"
#include "foundation/memory/debug/MemPoison.h"
#include "platform/os/HostArena.h"

// Headers are poisoned under the sanitizer build; every function here that
// touches one is built without address checks (KART_MEM_NO_ASAN).

namespace {

using Tag = flHeapTagHeader;

constexpr uint32_t kListGranule = 32;
constexpr uint32_t kHeader = sizeof(Tag);
constexpr uint32_t kFree = 0x80000000u;
constexpr uint32_t kIgnoreLeak = 0x40000000u;
constexpr uint32_t kAlignMask = 0x3F000000u;
constexpr uint32_t kAlignShift = 24;
constexpr uint32_t kHigh = 0x00800000u;
constexpr uint32_t kTimeMask = 0x007FFFFFu;
// A block is a leak candidate while its flags are below this: neither free
// nor excluded.
constexpr uint32_t kLeakCandidateLimit = kIgnoreLeak;
// Larger requests would wrap to 0 when rounded up to the granule.
constexpr uint32_t kMaxRequest = 0xFFFFFFFFu - (kListGranule - 1);
// A shrink or a split leaves a free block only when it can hold a header and
// a granule.
constexpr uint32_t kMinSplit = kHeader + kListGranule;

// At least one granule: a block of no bytes would have its address on the
// next header, or one past the range when taken from the top, where nothing
// could free it again.
constexpr uint32_t RoundUp(uint32_t size) { return size == 0 ? kListGranule : (size + kListGranule - 1) & ~(kListGranule - 1); }

inline Tag* At(uint32_t address) { return arena_link::Target<Tag>(address); }
inline uint32_t AddressOf(const void* p) { return arena_link::AddressOf(p); }
inline uint8_t* Data(const Tag* t) { return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(t)) + kHeader; }
// The header `offset` data bytes into `t`'s block.
inline Tag* HeaderAt(const Tag* t, uintptr_t offset) { return reinterpret_cast<Tag*>(Data(t) + offset); }

KART_MEM_NO_ASAN void WriteHeader(Tag* t, uint32_t size, uint32_t flags)
{
    t->m_pNextDelayedFree = 0;
    t->m_pDebug = 0;
    t->m_flags = flags;
    t->m_size = size;
}

// Address order: inserts `t` after `at` (either may neighbour the sentinel).
KART_MEM_NO_ASAN void LinkAfter(Tag* at, Tag* t)
{
    t->m_pNext = at->m_pNext;
    t->m_pPrev = AddressOf(at);
    At(at->m_pNext)->m_pPrev = AddressOf(t);
    at->m_pNext = AddressOf(t);
}

KART_MEM_NO_ASAN void Unlink(Tag* t)
{
    At(t->m_pPrev)->m_pNext = t->m_pNext;
    At(t->m_pNext)->m_pPrev = t->m_pPrev;
}

KART_MEM_NO_ASAN void FreeLinkAfter(Tag* at, Tag* t)
{
    t->m_pNextFree = at->m_pNextFree;
    t->m_pPrevFree = AddressOf(at);
    At(at->m_pNextFree)->m_pPrevFree = AddressOf(t);
    at->m_pNextFree = AddressOf(t);
}

KART_MEM_NO_ASAN void FreeUnlink(Tag* t)
{
    At(t->m_pPrevFree)->m_pNextFree = t->m_pNextFree;
    At(t->m_pNextFree)->m_pPrevFree = t->m_pPrevFree;
}

// `replacement` takes `t`'s place in the free list.
KART_MEM_NO_ASAN void FreeReplace(Tag* t, Tag* replacement)
{
    replacement->m_pNextFree = t->m_pNextFree;
    replacement->m_pPrevFree = t->m_pPrevFree;
    At(t->m_pPrevFree)->m_pNextFree = AddressOf(replacement);
    At(t->m_pNextFree)->m_pPrevFree = AddressOf(replacement);
}

// Moves a header to `to` (at least one header higher, so they never
// overlap); the neighbours in both lists follow it.
KART_MEM_NO_ASAN Tag* MoveHeader(Tag* t, Tag* to)
{
    to->m_pNext = t->m_pNext;
    to->m_pPrev = t->m_pPrev;
    to->m_pNextFree = t->m_pNextFree;
    to->m_pPrevFree = t->m_pPrevFree;
    to->m_pNextDelayedFree = 0;
    to->m_pDebug = t->m_pDebug;
    to->m_flags = t->m_flags;
    to->m_size = t->m_size;
    const uint32_t address = AddressOf(to);
    At(to->m_pPrev)->m_pNext = address;
    At(to->m_pNext)->m_pPrev = address;
    At(to->m_pPrevFree)->m_pNextFree = address;
    At(to->m_pNextFree)->m_pPrevFree = address;
    return to;
}

uint32_t Log2(uint32_t value) { return 31u - static_cast<uint32_t>(__builtin_clz(value)); }

KART_MEM_NO_ASAN MemDebugDataListElement* RecordOf(const Tag* t)
{
    return arena_link::Target<MemDebugDataListElement>(t->m_pDebug);
}

// A chunk of the free-block index: 8 KiB, a few blocks of the sizes the list
// serves (small requests go to the size classes), and a small index to touch.
constexpr uint32_t kIndexChunkShift = 13;

} // namespace

struct flFreeList {
    KART_MEM_NO_ASAN static uint32_t Size(uint32_t block) { return At(block)->m_size; }
    KART_MEM_NO_ASAN static uint32_t Next(uint32_t block) { return At(block)->m_pNextFree; }
    KART_MEM_NO_ASAN static uint32_t Prev(uint32_t block) { return At(block)->m_pPrevFree; }
};

MemoryManager_FasterList::MemoryManager_FasterList(const char* heapName, const char* managerName)
    : DebugableMemManagerBase(heapName, managerName)
{
}

KART_MEM_NO_ASAN void MemoryManager_FasterList::Bind(void* memory, uint32_t size)
{
    KART_ASSERT(reinterpret_cast<uintptr_t>(memory) % kListGranule == 0 && size % kListGranule == 0 && size >= kHeader);
    // Headers link to each other and to the sentinel by arena address.
    KART_ASSERT(host_arena::Contains(memory) && host_arena::Contains(static_cast<uint8_t*>(memory) + size - 1) &&
                host_arena::Contains(Sentinel()));
    m_pMem = static_cast<uint8_t*>(memory);
    m_size = size;
    m_usedBytes = 0;
    Tag* s = Sentinel();
    Tag* first = static_cast<Tag*>(memory);
    WriteHeader(first, size - kHeader, kFree);
    first->m_pNext = first->m_pPrev = first->m_pNextFree = first->m_pPrevFree = AddressOf(s);
    s->m_pNext = s->m_pPrev = s->m_pNextFree = s->m_pPrevFree = AddressOf(first);
    m_freeIndex.Reset(AddressOf(memory), size, kIndexChunkShift, AddressOf(s));
    m_freeIndex.Insert(AddressOf(first), first->m_size);
    MemPoison(memory, size);
}

KART_MEM_NO_ASAN void* MemoryManager_FasterList::MarkAllocated(Tag* block, uint32_t requested, uint32_t flags)
{
    const uint32_t time = NextAllocTime();
    block->m_flags = (time & kTimeMask) | flags;
    m_usedBytes += block->m_size;
    void* data = Data(block);
    block->m_pDebug = ToArenaAddress(m_DebugManager.GetDebugData(block, data, time, requested));
    MemExpose(data, block->m_size, requested);
    return data;
}

KART_MEM_NO_ASAN void MemoryManager_FasterList::TakeOffFreeList(Tag* block)
{
    FreeUnlink(block);
    m_freeIndex.Erase(AddressOf(block), block->m_size, block->m_pNextFree);
}

// Hands out the front `need` bytes of a free block: whole when no more than a
// granule would be left, else split with the free rest behind it.
KART_MEM_NO_ASAN void* MemoryManager_FasterList::Take(Tag* block, uint32_t need, uint32_t requested, uint32_t flags)
{
    if (block->m_size - need <= kListGranule) {
        TakeOffFreeList(block);
    } else {
        Tag* rest = HeaderAt(block, need);
        WriteHeader(rest, block->m_size - need - kHeader, kFree);
        LinkAfter(block, rest);
        FreeReplace(block, rest);
        m_freeIndex.Replace(AddressOf(block), block->m_size, AddressOf(rest), rest->m_size);
        block->m_size = need;
    }
    return MarkAllocated(block, requested, flags);
}

KART_MEM_NO_ASAN void* MemoryManager_FasterList::AllocLow(uint32_t size)
{
    MemoryLibDebug::StackTrace scope;
    if (m_size == 0 || size > kMaxRequest)
        return nullptr;
    const uint32_t need = RoundUp(size);
    const uint32_t t = m_freeIndex.First(need);
    return t != 0 ? Take(At(t), need, size, 0) : nullptr;
}

// Carves the block from the top of the highest free block that fits, so that
// it ends where the free block ended.
KART_MEM_NO_ASAN void* MemoryManager_FasterList::AllocHigh(uint32_t size)
{
    MemoryLibDebug::StackTrace scope;
    if (m_size == 0 || size > kMaxRequest)
        return nullptr;
    const uint32_t need = RoundUp(size);
    const uint32_t found = m_freeIndex.Last(need);
    if (found == 0)
        return nullptr;
    Tag* t = At(found);
    Tag* block = t;
    if (t->m_size - need <= kListGranule) {
        TakeOffFreeList(t);
    } else {
        block = HeaderAt(t, t->m_size - need - kHeader);
        WriteHeader(block, need, 0);
        LinkAfter(t, block);
        t->m_size -= need + kHeader;
        m_freeIndex.Resize(found, t->m_size + need + kHeader, t->m_size);
    }
    return MarkAllocated(block, size, kHigh);
}

void* MemoryManager_FasterList::AlignLow(uint32_t size, eMemAlignment alignment)
{
    return CustomAlignLow(size, static_cast<uint32_t>(alignment) + 1);
}

void* MemoryManager_FasterList::AlignHigh(uint32_t size, eMemAlignment alignment)
{
    return CustomAlignHigh(size, static_cast<uint32_t>(alignment) + 1);
}

void* MemoryManager_FasterList::CustomAlignLow(uint32_t size, uint32_t alignment)
{
    return alignment <= kListGranule ? AllocLow(size) : CustomAlign(size, alignment, false);
}

void* MemoryManager_FasterList::CustomAlignHigh(uint32_t size, uint32_t alignment)
{
    return alignment <= kListGranule ? AllocHigh(size) : CustomAlign(size, alignment, true);
}

// Makes a free block start `pad` bytes later, at an aligned data address.
// A pad of one granule cannot hold a free block: the header moves up and the
// granule goes to the block before it (an allocated block, or the sentinel,
// where it lies idle). A larger pad is split off as a free block of its own.
KART_MEM_NO_ASAN Tag* MemoryManager_FasterList::MoveStartTo(Tag* block, uintptr_t pad)
{
    if (pad == 0)
        return block;
    if (pad == kListGranule) {
        const uint32_t size = block->m_size;
        Tag* moved = MoveHeader(block, HeaderAt(block, 0));
        moved->m_size -= kListGranule;
        m_freeIndex.Replace(AddressOf(block), size, AddressOf(moved), moved->m_size);
        Tag* before = At(moved->m_pPrev);
        if (before != Sentinel()) {
            before->m_size += kListGranule; // past what its owner asked for: stays poisoned
            m_usedBytes += kListGranule;
        }
        return moved;
    }
    Tag* back = HeaderAt(block, pad - kHeader);
    const uint32_t size = block->m_size;
    WriteHeader(back, size - static_cast<uint32_t>(pad), kFree);
    block->m_size = static_cast<uint32_t>(pad) - kHeader;
    LinkAfter(block, back);
    FreeLinkAfter(block, back);
    m_freeIndex.Resize(AddressOf(block), size, block->m_size);
    m_freeIndex.Insert(AddressOf(back), back->m_size);
    return back;
}

KART_MEM_NO_ASAN void* MemoryManager_FasterList::CustomAlign(uint32_t size, uint32_t alignment, bool high)
{
    MemoryLibDebug::StackTrace scope;
    // Block headers sit on granule boundaries, so only a power of two can be
    // honoured.
    KART_ASSERT((alignment & (alignment - 1)) == 0);
    if (m_size == 0 || size > kMaxRequest || (alignment & (alignment - 1)) != 0)
        return nullptr;
    const uint32_t need = RoundUp(size);
    const uint32_t flags = (Log2(alignment) << kAlignShift) | (high ? kHigh : 0);
    // Only blocks of at least `need` bytes can hold the block; the index
    // offers them in the walk's order, and each is tried for the alignment.
    for (uint32_t found = high ? m_freeIndex.Last(need) : m_freeIndex.First(need); found != 0;
         found = high ? m_freeIndex.Before(found, need) : m_freeIndex.After(found, need)) {
        Tag* t = At(found);
        // Arena addresses, not host pointers: the layout must not depend on
        // where the host mapped the arena.
        const uint64_t data = AddressOf(Data(t));
        uint64_t aligned;
        if (high) {
            aligned = (data + t->m_size - need) & ~uint64_t{alignment - 1};
            if (aligned < data)
                continue;
        } else {
            aligned = (data + alignment - 1) & ~uint64_t{alignment - 1};
            if (need + (aligned - data) > t->m_size)
                continue;
        }
        return Take(MoveStartTo(t, aligned - data), need, size, flags);
    }
    return nullptr;
}

KART_MEM_NO_ASAN Tag* MemoryManager_FasterList::FindBlock(const void* p) const
{
    const auto* data = static_cast<const uint8_t*>(p);
    const uint8_t* end = m_pMem + m_size;
    if (m_size == 0 || data < m_pMem + kHeader || data >= end || (data - m_pMem) % kListGranule != 0)
        return nullptr;
    Tag* t = reinterpret_cast<Tag*>(const_cast<uint8_t*>(data) - kHeader);
    if (t->m_size > static_cast<uintptr_t>(end - data))
        return nullptr;
    const uint8_t* following = data + t->m_size;
    const Tag* s = Sentinel();
    if (t->m_pNext != AddressOf(following == end ? static_cast<const void*>(s) : following))
        return nullptr;
    if (following != end && reinterpret_cast<const Tag*>(following)->m_pPrev != AddressOf(t))
        return nullptr;
    if (t->m_pPrev == AddressOf(s))
        return s->m_pNext == AddressOf(t) ? t : nullptr;
    // The previous header must lie in the range, on a granule, below t,
    // before it is read.
    const uint32_t lo = AddressOf(m_pMem);
    if (t->m_pPrev < lo || t->m_pPrev >= AddressOf(t) || (t->m_pPrev - lo) % kListGranule != 0)
        return nullptr;
    const Tag* before = At(t->m_pPrev);
    return before->m_pNext == AddressOf(t) && Data(before) + before->m_size == reinterpret_cast<uint8_t*>(t) ? t
                                                                                                           : nullptr;
}

KART_MEM_NO_ASAN Tag* MemoryManager_FasterList::FindAllocated(const void* p, const char* operation) const
{
    Tag* t = FindBlock(p);
    if (t != nullptr && (t->m_flags & kFree) == 0)
        return t;
    MemDebugBreak("%s.%s: %s of %p, which is not an allocated block", GetHeapName(), GetManagerName(), operation, p);
    return nullptr;
}

KART_MEM_NO_ASAN void MemoryManager_FasterList::Free(void* p)
{
    if (p == nullptr)
        return;
    Tag* t = FindAllocated(p, "free");
    if (t == nullptr)
        return;
    m_DebugManager.RemoveDebugData(RecordOf(t));
    t->m_pDebug = 0;
    ReleaseBlock(t);
}

// Frees a block and merges it with free neighbours at once.
KART_MEM_NO_ASAN void MemoryManager_FasterList::ReleaseBlock(Tag* t)
{
    Tag* s = Sentinel();
    Tag* before = At(t->m_pPrev);
    Tag* after = At(t->m_pNext);
    const bool beforeFree = (before->m_flags & kFree) != 0; // never the sentinel: its flags are 0
    const bool afterFree = (after->m_flags & kFree) != 0;
    m_usedBytes -= t->m_size;
    MemPoison(Data(t), t->m_size);
    const uint32_t beforeSize = before->m_size;
    const uint32_t afterSize = after->m_size;
    if (!beforeFree && !afterFree) {
        const uint32_t higher = m_freeIndex.Above(AddressOf(t));
        FreeLinkAfter(At(At(higher != 0 ? higher : AddressOf(s))->m_pPrevFree), t);
        t->m_flags = kFree;
        m_freeIndex.Insert(AddressOf(t), t->m_size);
    } else if (!beforeFree) {
        t->m_size += afterSize + kHeader;
        Unlink(after);
        FreeReplace(after, t);
        t->m_flags = kFree;
        m_freeIndex.Erase(AddressOf(after), afterSize, t->m_pNextFree);
        m_freeIndex.Insert(AddressOf(t), t->m_size);
    } else if (!afterFree) {
        before->m_size += t->m_size + kHeader;
        Unlink(t);
        m_freeIndex.Resize(AddressOf(before), beforeSize, before->m_size);
    } else {
        before->m_size += t->m_size + afterSize + 2 * kHeader;
        Unlink(t);
        Unlink(after);
        FreeUnlink(after);
        m_freeIndex.Erase(AddressOf(after), afterSize, after->m_pNextFree);
        m_freeIndex.Resize(AddressOf(before), beforeSize, before->m_size);
    }
}

KART_MEM_NO_ASAN void* MemoryManager_FasterList::Realloc(void* p, uint32_t size)
{
    if (p == nullptr)
        return nullptr;
    MemoryLibDebug::StackTrace scope;
    Tag* t = FindAllocated(p, "realloc");
    if (t == nullptr)
        return nullptr;
    const uint32_t cur = t->m_size;
    if (size <= kMaxRequest) {
        const uint32_t need = RoundUp(size);
        if (need <= cur) {
            if (cur - need >= kMinSplit) {
                Tag* tail = HeaderAt(t, need);
                WriteHeader(tail, cur - need - kHeader, 0);
                LinkAfter(t, tail);
                t->m_size = need;
                // The tail counts as allocated until it is released.
                m_usedBytes = m_usedBytes - cur + need + tail->m_size;
                ReleaseBlock(tail);
            }
            MemExpose(p, t->m_size, size);
            return p;
        }
        Tag* after = At(t->m_pNext);
        if ((after->m_flags & kFree) != 0 && cur + after->m_size + kHeader >= need) {
            const uint32_t spare = cur + after->m_size + kHeader - need;
            if (spare < kMinSplit) {
                t->m_size = cur + after->m_size + kHeader;
                m_usedBytes += t->m_size - cur;
                Unlink(after);
                TakeOffFreeList(after);
            } else {
                const uint32_t afterSize = after->m_size;
                Tag* moved = MoveHeader(after, HeaderAt(t, need));
                moved->m_size = spare - kHeader;
                moved->m_flags = kFree;
                t->m_size = need;
                m_usedBytes += need - cur;
                m_freeIndex.Replace(AddressOf(after), afterSize, AddressOf(moved), moved->m_size);
            }
            MemExpose(p, t->m_size, size);
            return p;
        }
    }
    const uint32_t flags = t->m_flags;
    const uint32_t alignment = 1u << ((flags & kAlignMask) >> kAlignShift);
    void* moved = (flags & kHigh) != 0 ? CustomAlignHigh(size, alignment) : CustomAlignLow(size, alignment);
    if (moved == nullptr)
        return nullptr; // the caller keeps its block
    MemUnpoison(p, cur); // the whole block is copied, beyond what was asked for
    std::memcpy(moved, p, cur);
    Free(p);
    if ((flags & kIgnoreLeak) != 0)
        IgnoreInLeakCheck(moved);
    return moved;
}

bool MemoryManager_FasterList::IsOurs(const void* p) const
{
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= m_pMem && b < m_pMem + m_size;
}

KART_MEM_NO_ASAN bool MemoryManager_FasterList::GetAllocationSize(const void* p, uint32_t* size) const
{
    const Tag* t = FindBlock(p);
    if (t == nullptr || (t->m_flags & kFree) != 0)
        return false;
    *size = t->m_size;
    return true;
}

uint32_t MemoryManager_FasterList::LargestFreeBlock() const { return m_freeIndex.Largest(); }

KART_MEM_NO_ASAN void MemoryManager_FasterList::IgnoreInLeakCheck(void* p)
{
    if (p == nullptr)
        return;
    if (Tag* t = FindAllocated(p, "leak exclusion"))
        t->m_flags |= kIgnoreLeak;
}

KART_MEM_NO_ASAN void MemoryManager_FasterList::GetStats(HeapStats* stats)
{
    *stats = HeapStats{};
    if (m_size == 0)
        return;
    const Tag* s = Sentinel();
    for (const Tag* t = At(s->m_pNext); t != s; t = At(t->m_pNext)) {
        if ((t->m_flags & kFree) != 0) {
            stats->m_totalFree += t->m_size;
            ++stats->m_freeBlocks;
            stats->m_maxFree = t->m_size > stats->m_maxFree ? t->m_size : stats->m_maxFree;
        } else {
            stats->m_totalUsed += t->m_size;
            ++stats->m_allocBlocks;
        }
        ++stats->m_usedBlocks;
    }
}

// The walk's record for a block; leak reports use their own description form.
KART_MEM_NO_ASAN void MemoryManager_FasterList::Describe(const Tag* t, MemoryTagWalkData& record, char* text,
                                                        uint32_t textSize, bool forLeaks) const
{
    const bool allocated = (t->m_flags & kFree) == 0;
    const uint32_t time = t->m_flags & kTimeMask;
    const MemDebugDataListElement* debug = allocated ? RecordOf(t) : nullptr;
    void* data = Data(t);
    const int size = static_cast<int>(t->m_size);
    record = MemoryTagWalkData{};
    record.m_pTag = t;
    record.m_pMem = data;
    record.m_allocTime = time;
    record.m_size = t->m_size;
    record.m_bAllocated = allocated;
    record.m_pDescription = text;
    const char* prefix = forLeaks ? "" : "A ";
    if (!allocated) {
        std::snprintf(text, textSize, "F %8p,sz %7d", data, size);
    } else if (debug != nullptr) {
        std::snprintf(text, textSize, "%s%8p,sz %7d,asz %7d,t %d,%s", prefix, data, size,
                      static_cast<int>(debug->m_allocationSize), static_cast<int>(time), debug->m_Annotation);
        record.m_pAnnotation = debug->m_Annotation;
        record.m_callstackMaxSize = MemoryLibDebug::kCallStackEntries;
        record.m_pCallstack = debug->m_CallStack;
    } else {
        std::snprintf(text, textSize, "%s%8p,sz %7d,t %d", prefix, data, size, static_cast<int>(time));
    }
}

KART_MEM_NO_ASAN bool MemoryManager_FasterList::WalkHeap(HeapWalkBase& walker)
{
    if (m_size == 0)
        return true;
    char text[160];
    MemoryTagWalkData record;
    const Tag* s = Sentinel();
    for (const Tag* t = At(s->m_pNext); t != s; t = At(t->m_pNext)) {
        Describe(t, record, text, sizeof text, false);
        if (!walker.Callback(record))
            return false;
    }
    return true;
}

KART_MEM_NO_ASAN bool MemoryManager_FasterList::CheckLeaksHandler(uint32_t leakStart, uint32_t leakEnd)
{
    if (m_size == 0)
        return false;
    const Tag* s = Sentinel();
    for (const Tag* t = At(s->m_pNext); t != s; t = At(t->m_pNext)) {
        const uint32_t time = t->m_flags & kTimeMask;
        if (t->m_flags < kLeakCandidateLimit && leakStart <= time && time < leakEnd)
            return true;
    }
    return false;
}

KART_MEM_NO_ASAN bool MemoryManager_FasterList::GetLeakInfoHandler(HeapWalkBase& walker, uint32_t leakStart,
                                                                  uint32_t leakEnd)
{
    if (m_size == 0)
        return false;
    bool reported = false;
    char text[160];
    MemoryTagWalkData record;
    const Tag* s = Sentinel();
    for (const Tag* t = At(s->m_pNext); t != s; t = At(t->m_pNext)) {
        const uint32_t time = t->m_flags & kTimeMask;
        if (t->m_flags >= kLeakCandidateLimit || time < leakStart || time >= leakEnd)
            continue;
        Describe(t, record, text, sizeof text, true);
        reported = true;
        if (!walker.Callback(record))
            break;
    }
    return reported;
}

void MemoryManager_FasterList::Dump()
{
    MemDebugTTYPrinter::PrintStats(*this);
    MemDebugTTYPrinter printer;
    WalkHeap(printer);
}

// Every header is checked against the range before it is read, so a
// corrupted list is reported instead of followed.
KART_MEM_NO_ASAN bool MemoryManager_FasterList::FullSanityCheck()
{
    if (m_size == 0)
        return true;
    const Tag* s = Sentinel();
    const uint32_t sentinel = AddressOf(s);
    const uint32_t lo = AddressOf(m_pMem);
    const uint32_t hi = lo + m_size;
    const char* fault = nullptr;
    uint32_t previous = sentinel;
    uint32_t lastFree = sentinel;
    uint32_t expectedFree = s->m_pNextFree;
    uint32_t first = s->m_pNext;
    uint64_t covered = 0;
    bool previousFree = false;
    for (uint32_t address = first; address != sentinel;) {
        if (address < lo || address > hi - kHeader || (address - lo) % kListGranule != 0) {
            fault = "a header lies outside the range";
            break;
        }
        if (previous != sentinel && address <= previous) {
            fault = "a header lies below its predecessor";
            break;
        }
        const Tag* t = At(address);
        if (t->m_pPrev != previous) {
            fault = "a block's previous link is wrong";
            break;
        }
        const bool isFree = (t->m_flags & kFree) != 0;
        if (expectedFree != sentinel && expectedFree < address) {
            fault = "the free list skips a block";
            break;
        }
        if (address == expectedFree) {
            if (!isFree || t->m_pPrevFree != lastFree) {
                fault = "the free list is inconsistent";
                break;
            }
            lastFree = address;
            expectedFree = t->m_pNextFree;
        } else if (isFree) {
            fault = "a free block is missing from the free list";
            break;
        }
        if (isFree && previousFree) {
            fault = "two free blocks are neighbours";
            break;
        }
        const uint64_t end = uint64_t{address} + kHeader + t->m_size;
        if (end > hi || (t->m_pNext == sentinel ? end != hi : t->m_pNext != end)) {
            fault = "a block does not end where the next one starts";
            break;
        }
        covered += kHeader + t->m_size;
        previous = address;
        previousFree = isFree;
        address = t->m_pNext;
    }
    if (fault == nullptr) {
        if (s->m_pPrev != previous || s->m_pPrevFree != lastFree || expectedFree != sentinel)
            fault = "the sentinel's back links are wrong";
        else if (first + covered != hi)
            fault = "the blocks do not tile the range";
        else
            fault = m_freeIndex.Disagreement(s->m_pNextFree);
    }
    if (fault == nullptr)
        return true;
    MemDebugBreak("%s.%s: sanity check failed: %s", GetHeapName(), GetManagerName(), fault);
    return false;
}
