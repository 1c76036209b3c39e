/*
 * Hands out fixed-size blocks without headers from pools laid end to end in one range, so an
 * address alone yields its class and, by division, its index and debug record. Bind has to place
 * the pools before a request can be served. A request runs through the class table to Take, which
 * pops the chain of returned blocks or else moves the fresh boundary up. Free finds the owning
 * class by address, and Release checks the block and pushes it back on the chain. The leak, walk
 * and sanity passes read that same chain, boundary and set of records.
 */
#include "foundation/memory/managers/MemoryManager_SmallBlock.h"

#include <algorithm>
#include <cstdio>

#include "foundation/Assert.h"
#include "foundation/memory/ArenaLink.h"
#include "foundation/memory/debug/MemDebugBreak.h"
#include "foundation/memory/debug/MemDebugTTYPrinter.h"
#include "foundation/memory/debug/MemPoison.h"
#include "foundation/memory/MemoryLibStringRoutines.h"
#include "platform/os/HostArena.h"

// Free blocks are poisoned under the sanitizer build; the chain is read and
// written only here, without address checks (KART_MEM_NO_ASAN).

namespace {

using Element = MemoryManager_SmallBlockElement;
using namespace MemoryLibStringRoutines;

// Zero is ruled out first because 0 & (0 - 1) is 0 and would pass. For 96, 96 & 95 leaves 64, so
// it is no power of two.
constexpr bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The walks below stop on null, so the 0 stored at the end of a chain has to come back as null.
KART_MEM_NO_ASAN uint8_t* NextFree(const uint8_t* block)
{
    return arena_link::Target<uint8_t>(reinterpret_cast<const SmallMemFreeTag*>(block)->m_pNext);
}

// Overwrites the first word of the block, so it may run only once the block's contents are no
// longer wanted.
KART_MEM_NO_ASAN void SetNextFree(uint8_t* block, const uint8_t* next)
{
    reinterpret_cast<SmallMemFreeTag*>(block)->m_pNext = arena_link::AddressOf(next);
}

uint64_t HexOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Whether every block of a class lies on `alignment` (0 asks for nothing).
bool BlocksAligned(const Element& e, uint32_t alignment)
{
    // Zero becomes 1, since a remainder by 0 is undefined and every number is a multiple of 1.
    const uint32_t a = alignment == 0 ? 1 : alignment;
    // The start alone is not enough: block i lies at start + i * size, so 96-byte blocks in a pool
    // that starts on 64 put block 1 off the boundary.
    return e.GetBlockSize() % a == 0 && arena_link::AddressOf(e.GetStart()) % a == 0;
}

} // namespace

MemoryManager_SmallBlockElement::MemoryManager_SmallBlockElement(uint32_t blockSize, uint32_t numBlocks,
                                                                 uint32_t threshold)
    : m_myBlockSize(blockSize), m_myThreshold(threshold), m_numBlocks(numBlocks)
{
    // This also rules out a size of 0, by which IndexOf and CountFree would divide.
    KART_ASSERT(blockSize >= sizeof(SmallMemFreeTag) && blockSize % sizeof(SmallMemFreeTag) == 0);
}

// Places the pool at `at` and returns its end. Every block starts fresh:
// neither the pool nor its records are written until a block is handed out.
KART_MEM_NO_ASAN uint8_t* MemoryManager_SmallBlockElement::Bind(uint8_t* at)
{
    m_pStart = at;
    // Widened to 64 bits so that the product cannot wrap before it is added to the pointer.
    m_pEnd = at + uint64_t{m_myBlockSize} * m_numBlocks;
    // Free blocks chain by arena address.
    KART_ASSERT(m_numBlocks == 0 || (host_arena::Contains(m_pStart) && host_arena::Contains(m_pEnd - 1)));
    // The class still works when it gets no records: IsFree then searches the chain and the leak
    // checks find nothing.
    m_debugManager.Init(m_numBlocks);
    m_pFirstFree = nullptr;
    m_chained = 0;
    // With the boundary at the start the whole pool counts as free although no link has been
    // written, and Take begins with block 0.
    m_pFresh = m_pStart;
    MemPoison(m_pStart, m_pEnd - m_pStart);
    return m_pEnd;
}

// Rounds down, so an address inside a block gives that block's index: with 32-byte blocks, offset
// 70 gives 2. Where p must be a block start, the caller has to compare it with the start worked
// out from the index. p must not lie below m_pStart.
uint32_t MemoryManager_SmallBlockElement::IndexOf(const void* p) const
{
    return static_cast<uint32_t>((static_cast<const uint8_t*>(p) - m_pStart) / m_myBlockSize);
}

// The caller must have seen HasFree return true. Nothing here tests for an exhausted class, and
// with an empty chain and m_pFresh at m_pEnd the result would lie past the pool.
KART_MEM_NO_ASAN void* MemoryManager_SmallBlockElement::Take(uint32_t requestedSize)
{
    uint8_t* block = m_pFirstFree;
    if (block != nullptr) {
        // The link has to be read now, because it sits in the first word of the data that the new
        // owner will overwrite.
        m_pFirstFree = NextFree(block);
        --m_chained;
    } else {
        block = m_pFresh;
        // Between two calls of Bind the boundary only moves up. A block given back goes on the
        // chain and does not become fresh again.
        m_pFresh += m_myBlockSize;
    }
    // The time stamped here is what IsLeak compares with its range. The size recorded is the one
    // asked for, not the block's.
    m_debugManager.InitData(IndexOf(block), DebugableMemManagerBase::NextAllocTime(), requestedSize);
    MemExpose(block, m_myBlockSize, requestedSize);
    return block;
}

// Refuses a bad address before anything changes, then pushes the block on the head of the chain,
// so the next Take returns it first. The caller must know that this class owns p, because the
// index is computed without a range test.
KART_MEM_NO_ASAN void MemoryManager_SmallBlockElement::Release(void* p, const char* heapName)
{
    const uint32_t index = IndexOf(p);
    const char* fault = nullptr;
    // Tested before IsFree, which sees only the rounded index: an address in the middle of an
    // allocated block would pass there and release the block around it.
    if (static_cast<uint8_t*>(p) != m_pStart + uint64_t{index} * m_myBlockSize)
        fault = "not a block start";
    else if (IsFree(index))
        fault = "already free";
    if (fault != nullptr) {
        MemDebugBreak("%s.SMB: free of %p refused: %s (class %u)", heapName, p, fault, m_myBlockSize);
        return;
    }
    MemPoison(p, m_myBlockSize);
    // The block is already poisoned here. The link can still be written because SetNextFree is
    // built without address checks.
    SetNextFree(static_cast<uint8_t*>(p), m_pFirstFree);
    m_pFirstFree = static_cast<uint8_t*>(p);
    ++m_chained;
    // The record must stop saying in use, since IsFree believes it before the chain. Otherwise a
    // second free would push the block again and close the chain into a loop.
    m_debugManager.ClearData(index);
}

// A fresh block is free. Otherwise, with records, a block's record says
// whether it is handed out; without them (the debug heap was full) only the
// chain can tell.
KART_MEM_NO_ASAN bool MemoryManager_SmallBlockElement::IsFree(uint32_t index) const
{
    const uint8_t* block = m_pStart + uint64_t{index} * m_myBlockSize;
    // Has to come before the record lookup, as the record of a fresh block says nothing about it
    // yet.
    if (block >= m_pFresh)
        return true;
    if (const MemDebugDataElement* record = m_debugManager.GetData(index))
        return (record->m_flags & kMemDebugInUse) == 0;
    // The step count ends the search even if damage has turned the chain into a loop. Without
    // records each query costs up to one step per chained block.
    uint32_t steps = 0;
    for (const uint8_t* f = m_pFirstFree; f != nullptr && steps++ < m_numBlocks; f = NextFree(f)) {
        if (f == block)
            return true;
    }
    return false;
}

KART_MEM_NO_ASAN uint32_t MemoryManager_SmallBlockElement::CountFree() const
{
    // Fresh blocks are counted without being walked: in a pool of 10 with 4 handed out this gives
    // 6, and two blocks on the chain then make it 8.
    uint32_t count = static_cast<uint32_t>((m_pEnd - m_pFresh) / m_myBlockSize);
    for (const uint8_t* f = m_pFirstFree; f != nullptr && count < m_numBlocks; f = NextFree(f))
        ++count;
    return count;
}

// Records of fresh blocks have never been written.
MemDebugDataElement* MemoryManager_SmallBlockElement::RecordOf(uint32_t index) const
{
    // Null means either a fresh block or a class without records, so callers must test the result
    // unless they have excluded both.
    return m_pStart + uint64_t{index} * m_myBlockSize < m_pFresh ? m_debugManager.GetData(index) : nullptr;
}

// The range is half-open: for 100 to 200 a block stamped 100 counts and one stamped 200 does not,
// so adjoining ranges do not report a block twice. Without a record there is no time to compare,
// and the answer is false.
bool MemoryManager_SmallBlockElement::IsLeak(uint32_t index, uint32_t leakStart, uint32_t leakEnd) const
{
    const MemDebugDataElement* record = RecordOf(index);
    return record != nullptr && (record->m_flags & kMemDebugInUse) != 0 &&
           (record->m_flags & kMemDebugIgnoreLeak) == 0 && leakStart <= record->m_allocTime &&
           record->m_allocTime < leakEnd;
}

// The result tells only whether this class owns p, which ends the manager's search. It is true
// even when there is no record to mark, and an address inside a block marks that block.
bool MemoryManager_SmallBlockElement::IgnoreInLeakCheck(void* p)
{
    if (!Owns(p))
        return false;
    if (MemDebugDataElement* record = RecordOf(IndexOf(p)))
        record->m_flags |= kMemDebugIgnoreLeak;
    return true;
}

bool MemoryManager_SmallBlockElement::CheckLeaksHandler(uint32_t leakStart, uint32_t leakEnd) const
{
    // The loop need not stop at m_pFresh: IsLeak gets no record for a fresh block and answers
    // false.
    for (uint32_t i = 0; i < m_numBlocks; ++i) {
        if (IsLeak(i, leakStart, leakEnd))
            return true;
    }
    return false;
}

bool MemoryManager_SmallBlockElement::GetLeakInfoHandler(HeapWalkBase& walker, uint32_t leakStart,
                                                         uint32_t leakEnd) const
{
    bool reported = false;
    // One buffer serves every leak and dies with this call, so a walker that keeps a description
    // must copy it during the callback.
    char text[128];
    for (uint32_t i = 0; i < m_numBlocks; ++i) {
        if (!IsLeak(i, leakStart, leakEnd))
            continue;
        const MemDebugDataElement* record = RecordOf(i);
        void* block = m_pStart + uint64_t{i} * m_myBlockSize;
        // snprintf cuts the text at 127 characters and still terminates it. The uncut annotation
        // travels in m_pAnnotation.
        std::snprintf(text, sizeof text, "%8p,sz %7d,asz %7d,t %d,%s", block, static_cast<int>(m_myBlockSize),
                      static_cast<int>(record->m_allocationSize), static_cast<int>(record->m_allocTime),
                      record->m_Annotation);
        MemoryTagWalkData data;
        data.m_pMem = block;
        data.m_allocTime = record->m_allocTime;
        data.m_size = m_myBlockSize;
        data.m_bAllocated = true;
        data.m_pDescription = text;
        data.m_pAnnotation = record->m_Annotation;
        data.m_callstackMaxSize = MemoryLibDebug::kCallStackEntries;
        data.m_pCallstack = record->m_CallStack;
        // Set before the callback, so that a walker that stops at the first leak still leads to a
        // result of true.
        reported = true;
        if (!walker.Callback(data))
            break;
    }
    return reported;
}

// One record per run of neighbouring free blocks or per allocated block, in
// address order. Descriptions are built without the C library's formatting:
// hexadecimal zero-filled to 8 digits, decimals space-filled.
bool MemoryManager_SmallBlockElement::Walk(HeapWalkBase& walker) const
{
    MemoryBlockWalkData classData;
    classData.m_blockSize = m_myBlockSize;
    classData.m_noBlocks = m_numBlocks;
    classData.m_freeBlocks = CountFree();
    // A walker that declines the class summary ends the walk of the whole manager, because
    // WalkHeap passes the false on.
    if (!walker.BlockCallback(classData))
        return false;
    char text[128];
    char* const end = text + sizeof text;
    for (uint32_t i = 0; i < m_numBlocks;) {
        uint8_t* block = m_pStart + uint64_t{i} * m_myBlockSize;
        MemoryTagWalkData data;
        data.m_pMem = block;
        data.m_pDescription = text;
        char* at = text;
        if (IsFree(i)) {
            // Free blocks 3, 4 and 5 of a 32-byte class become one record of 96 bytes at block 3,
            // and the walk goes on at block 6.
            uint32_t run = 1;
            while (i + run < m_numBlocks && IsFree(i + run))
                ++run;
            data.m_size = run * m_myBlockSize;
            at = str2str(at, end, "F ");
            at = x2str(at, end, HexOf(block), 8, '0');
            at = str2str(at, end, ",sz ");
            at = i2str(at, end, data.m_size, 5, ' ');
            at = str2str(at, end, ", ");
            at = i2str(at, end, run, 4, ' ');
            str2str(at, end, " block(s)");
            i += run;
        } else {
            // An allocated block is not fresh, so null here means that the class has no records.
            // Then only the address and the size are described.
            const MemDebugDataElement* record = RecordOf(i);
            data.m_size = m_myBlockSize;
            data.m_bAllocated = true;
            at = str2str(at, end, "A ");
            at = x2str(at, end, HexOf(block), 8, '0');
            at = str2str(at, end, ",sz ");
            if (record != nullptr) {
                data.m_allocTime = record->m_allocTime;
                data.m_pAnnotation = record->m_Annotation;
                data.m_callstackMaxSize = MemoryLibDebug::kCallStackEntries;
                data.m_pCallstack = record->m_CallStack;
                at = i2str(at, end, m_myBlockSize, 5, ' ');
                at = str2str(at, end, ",asz ");
                at = i2str(at, end, record->m_allocationSize, 7, ' ');
                at = str2str(at, end, ",t ");
                at = i2str(at, end, record->m_allocTime, 0, ' ');
                at = str2str(at, end, ",(0x");
                at = x2str(at, end, HexOf(record->m_CallStack[0]), 8, '0');
                at = str2str(at, end, ")");
                str2str(at, end, record->m_Annotation);
            } else {
                i2str(at, end, m_myBlockSize, 7, ' ');
            }
            ++i;
        }
        // Ends the text inside the buffer even when a long annotation has filled it.
        end[-1] = '\0';
        if (!walker.Callback(data))
            return false;
    }
    return true;
}

// Null when the class is consistent, else what is wrong.
KART_MEM_NO_ASAN const char* MemoryManager_SmallBlockElement::SanityFault() const
{
    // The boundary comes first because the checks below build on it, both for the number of blocks
    // handed out and for RecordOf.
    if (m_pFresh < m_pStart || m_pFresh > m_pEnd || (m_pFresh - m_pStart) % m_myBlockSize != 0)
        return "the first fresh block lies off the pool";
    // With the pool used up, m_pFresh equals m_pEnd and this gives m_numBlocks, one more than the
    // last index.
    const uint32_t handedOut = IndexOf(m_pFresh);
    uint32_t free = 0;
    for (const uint8_t* f = m_pFirstFree; f != nullptr; f = NextFree(f)) {
        // Each link is checked before the loop reads the next one through it, so a damaged link is
        // reported, not followed.
        if (!Owns(f) || f >= m_pFresh || (f - m_pStart) % m_myBlockSize != 0)
            return "a free link leaves the blocks handed out";
        // The links seen so far are all starts of blocks handed out. With 4 such blocks a fifth
        // link must repeat one of them.
        if (++free > handedOut)
            return "the free chain loops (a block was freed twice)";
        const MemDebugDataElement* record = RecordOf(IndexOf(f));
        if (record != nullptr && (record->m_flags & kMemDebugInUse) != 0)
            return "a block handed out is on the free chain";
    }
    // Below m_pFresh a block is either in use or chained, so the two counts must add up. With 5
    // handed out, 3 in use and 1 chained, one block has been lost.
    if (m_debugManager.GetData(0) != nullptr) {
        uint32_t inUse = 0;
        for (uint32_t i = 0; i < handedOut; ++i)
            inUse += (RecordOf(i)->m_flags & kMemDebugInUse) != 0 ? 1 : 0;
        if (inUse + free != handedOut)
            return "a free block is missing from the free chain";
    }
    return nullptr;
}

MemoryManager_SmallBlock::MemoryManager_SmallBlock(const char* heapName, const char* managerName)
    : DebugableMemManagerBase(heapName, managerName)
{
}

void MemoryManager_SmallBlock::GetBlockDataSizeAndAlignment(const MemoryManager_SmallBlockElement* elements,
                                                            uint32_t count, uint32_t* size, uint32_t* alignment)
{
    // Classes of 16 x 4, 24 x 2 and 32 x 2 give 64 + 48 + 64 = 176 bytes on an alignment of 32;
    // the 24 has no say in the alignment.
    uint32_t total = 0;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t blockSize = elements[i].GetBlockSize();
        total += blockSize * elements[i].GetNumBlocks();
        if (IsPowerOfTwo(blockSize) && blockSize > largest)
            largest = blockSize;
    }
    *size = total;
    *alignment = largest;
}

void MemoryManager_SmallBlock::Bind(void* memory, MemoryManager_SmallBlockElement* elements, uint32_t count)
{
    m_pBlocks = elements;
    m_pBlocksEnd = elements + count;
    auto* at = static_cast<uint8_t*>(memory);
    // For 16 x 4, 24 x 2 and 32 x 2 the 32-byte pool takes offsets 0 to 64, the 16-byte pool 64 to
    // 128 and the 24-byte pool 128 to 176. A pool's length is a multiple of its block size, so a
    // smaller power of two behind it starts aligned.
    for (const bool powerOfTwo : {true, false}) {
        for (Element* e = m_pBlocksEnd; e-- != m_pBlocks;) {
            if (IsPowerOfTwo(e->m_myBlockSize) == powerOfTwo)
                at = e->Bind(at);
        }
    }
    m_pPoolsStart = static_cast<uint8_t*>(memory);
    m_pPoolsEnd = at;
    // Taken over the whole table, so the limit holds even if the last class is not the largest.
    m_largestBlockSize = 0;
    for (const Element* e = m_pBlocks; e != m_pBlocksEnd; ++e)
        m_largestBlockSize = std::max(m_largestBlockSize, e->m_myBlockSize);
}

// The first class that fits decides whether the request is worth a small
// block at all; when it is exhausted the next fitting class must again accept
// the waste.
void* MemoryManager_SmallBlock::AllocLow(uint32_t size)
{
    if (size > m_largestBlockSize)
        return nullptr;
    for (Element* e = m_pBlocks; e != m_pBlocksEnd; ++e) {
        if (e->m_myBlockSize < size)
            continue;
        // With a threshold of 16, a class of 64 takes a request of 49 (15 wasted) and refuses one
        // of 48 (16 wasted). A refusal ends the search, since in a table sorted by size the later
        // classes would waste more.
        if (e->m_myBlockSize - size >= e->m_myThreshold)
            return nullptr;
        if (e->HasFree())
            return e->Take(size);
    }
    return nullptr;
}

// A request of exactly a class's size takes that class when its blocks lie
// on the alignment; otherwise only power-of-two classes at least as large as
// the alignment qualify (their pools are aligned to their block size).
void* MemoryManager_SmallBlock::CustomAlignLow(uint32_t size, uint32_t alignment)
{
    if (size > m_largestBlockSize)
        return nullptr;
    for (Element* e = m_pBlocks; e != m_pBlocksEnd; ++e) {
        // An exact fit wastes nothing, so the threshold is not consulted. This is also the only
        // way in for classes that are no power of two.
        if (size == e->m_myBlockSize && BlocksAligned(*e, alignment) && e->HasFree())
            return e->Take(size);
        // For 40 bytes on 64, a class of 32 is too small, one of 48 is no power of two, and one of
        // 64 goes on to the waste test with 24 spare.
        if (!IsPowerOfTwo(e->m_myBlockSize) || e->m_myBlockSize < size || e->m_myBlockSize < alignment)
            continue;
        if (e->m_myBlockSize - size >= e->m_myThreshold)
            return nullptr;
        if (e->HasFree())
            return e->Take(size);
    }
    return nullptr;
}

MemoryManager_SmallBlockElement* MemoryManager_SmallBlock::Owner(const void* p) const
{
    // Null and addresses outside the pools end here. Before Bind both limits are null and no
    // address matches.
    if (!IsASmallMemoryBlock(p))
        return nullptr;
    for (Element* e = m_pBlocks; e != m_pBlocksEnd; ++e) {
        if (e->Owns(p))
            return e;
    }
    return nullptr;
}

// True means that a class owns p, not that a block was released, since Release may have refused
// it. Either way the address is no business of the list manager.
bool MemoryManager_SmallBlock::Free(void* p)
{
    Element* e = Owner(p);
    if (e == nullptr)
        return false;
    e->Release(p, GetHeapName());
    return true;
}

bool MemoryManager_SmallBlock::IsASmallMemoryBlock(const void* p) const
{
    return p >= m_pPoolsStart && p < m_pPoolsEnd;
}

// Goes by the address alone, so a free block or an address inside a block also gets its class's
// size. When the result is false, *size is left as it was.
bool MemoryManager_SmallBlock::GetAllocationSize(const void* p, uint32_t* size) const
{
    const Element* e = Owner(p);
    if (e == nullptr)
        return false;
    *size = e->m_myBlockSize;
    return true;
}

uint32_t MemoryManager_SmallBlock::LargestFreeBlock() const
{
    // Stays 0 when every class is exhausted. The comparison makes the result independent of the
    // table order.
    uint32_t largest = 0;
    for (const Element* e = m_pBlocks; e != m_pBlocksEnd; ++e) {
        if (e->HasFree() && e->m_myBlockSize > largest)
            largest = e->m_myBlockSize;
    }
    return largest;
}

bool MemoryManager_SmallBlock::CheckLeaksHandler(uint32_t leakStart, uint32_t leakEnd)
{
    for (const Element* e = m_pBlocks; e != m_pBlocksEnd; ++e) {
        if (e->CheckLeaksHandler(leakStart, leakEnd))
            return true;
    }
    return false;
}

// Every class reports, even after the walker asked one class to stop.
bool MemoryManager_SmallBlock::GetLeakInfoHandler(HeapWalkBase& walker, uint32_t leakStart, uint32_t leakEnd)
{
    bool reported = false;
    // The call stands left of the ||, so it runs even when reported is already true. Swapped
    // round, the first class with a leak would silence the later ones.
    for (const Element* e = m_pBlocks; e != m_pBlocksEnd; ++e)
        reported = e->GetLeakInfoHandler(walker, leakStart, leakEnd) || reported;
    return reported;
}

void MemoryManager_SmallBlock::IgnoreInLeakCheck(void* p)
{
    for (Element* e = m_pBlocks; e != m_pBlocksEnd; ++e) {
        if (e->IgnoreInLeakCheck(p))
            return;
    }
}

uint32_t MemoryManager_SmallBlock::FreeBytes() const
{
    uint32_t bytes = 0;
    // Reads m_chained where CountFree would walk, so the cost is one step per class. For 10 blocks
    // of 32 bytes, 4 of them handed out and 1 given back, this adds 192 + 32 = 224.
    for (const Element* e = m_pBlocks; e != m_pBlocksEnd; ++e)
        bytes += static_cast<uint32_t>(e->m_pEnd - e->m_pFresh) + e->m_myBlockSize * e->m_chained;
    return bytes;
}

void MemoryManager_SmallBlock::GetStats(HeapStats* stats)
{
    *stats = HeapStats{};
    for (const Element* e = m_pBlocks; e != m_pBlocksEnd; ++e) {
        // Counted by walking the chain, so these figures do not rest on m_chained. They match
        // FreeBytes as long as that count is right.
        const uint32_t free = e->CountFree();
        const uint32_t used = e->m_numBlocks - free;
        stats->m_totalUsed += e->m_myBlockSize * used;
        stats->m_totalFree += e->m_myBlockSize * free;
        stats->m_allocBlocks += used;
        stats->m_usedBlocks += used;
        stats->m_freeBlocks += free;
        if (free != 0 && e->m_myBlockSize > stats->m_maxFree)
            stats->m_maxFree = e->m_myBlockSize;
    }
}

bool MemoryManager_SmallBlock::WalkHeap(HeapWalkBase& walker)
{
    for (const Element* e = m_pBlocks; e != m_pBlocksEnd; ++e) {
        if (!e->Walk(walker))
            return false;
    }
    return true;
}

void MemoryManager_SmallBlock::Dump()
{
    MemDebugTTYPrinter printer;
    WalkHeap(printer);
}

bool MemoryManager_SmallBlock::FullSanityCheck()
{
    for (const Element* e = m_pBlocks; e != m_pBlocksEnd; ++e) {
        // The first faulty class ends the check, so one call makes at most one report.
        if (const char* fault = e->SanityFault()) {
            MemDebugBreak("%s.%s: sanity check failed in class %u: %s", GetHeapName(), GetManagerName(),
                          e->m_myBlockSize, fault);
            return false;
        }
    }
    return true;
}
