// Random allocate, resize and free sequences against a shadow model. After
// every step the manager's own consistency check must pass; every block must
// be aligned as asked, lie in the range and overlap no other; and each block's
// contents, filled with its own byte, must survive everything done to the
// others. KART_MEMORY_STEPS sets the number of steps (a million for the full
// run; the default keeps the quick path quick).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "ArenaScratch.h"
#include "MemTestSupport.h"
#include "foundation/memory/managers/MemoryManager_FasterList.h"
#include "foundation/memory/managers/MemoryManager_SmallBlock.h"
#include "foundation/memory/managers/MemoryManager_TinyList.h"

namespace {

struct Block {
    uint32_t requested;
    uint8_t fill;
};

class Shadow {
public:
    Shadow(const uint8_t* lo, const uint8_t* hi) : m_lo(lo), m_hi(hi) {}

    // A new block: in the range, aligned, overlapping nothing; then filled.
    void Add(uint8_t* p, uint32_t requested, uint32_t alignment, uint32_t capacity)
    {
        ASSERT_GE(capacity, requested);
        ASSERT_GE(p, m_lo);
        ASSERT_LE(p + capacity, m_hi);
        if (alignment > 1) {
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        }
        auto next = m_blocks.lower_bound(p);
        if (next != m_blocks.end()) {
            ASSERT_LE(p + requested, next->first) << "overlaps the next block";
        }
        if (next != m_blocks.begin()) {
            auto previous = std::prev(next);
            ASSERT_LE(previous->first + previous->second.requested, p) << "overlaps the previous block";
        }
        const uint8_t fill = static_cast<uint8_t>(m_nextFill++ | 1);
        std::memset(p, fill, requested);
        m_blocks[p] = {requested, fill};
    }

    // The first `bytes` of a block still hold its fill.
    void Verify(uint8_t* p, uint32_t bytes) const
    {
        const Block& b = m_blocks.at(p);
        for (uint32_t i = 0; i < bytes; ++i)
            ASSERT_EQ(p[i], b.fill) << "byte " << i << " of a block of " << b.requested;
    }

    void VerifyAll() const
    {
        for (const auto& [p, b] : m_blocks)
            Verify(p, b.requested);
    }

    // The first block at or above a random address: cheap, and fair enough.
    uint8_t* Pick(std::mt19937& rng) const
    {
        const uint8_t* at = m_lo + std::uniform_int_distribution<size_t>(0, m_hi - m_lo - 1)(rng);
        auto it = m_blocks.lower_bound(const_cast<uint8_t*>(at));
        return (it != m_blocks.end() ? it : m_blocks.begin())->first;
    }

    void Remove(uint8_t* p) { m_blocks.erase(p); }
    void Keep(uint8_t* p, const Block& b) { m_blocks[p] = b; }
    const Block& At(uint8_t* p) const { return m_blocks.at(p); }
    size_t Count() const { return m_blocks.size(); }
    const std::map<uint8_t*, Block>& Blocks() const { return m_blocks; }

private:
    const uint8_t* m_lo;
    const uint8_t* m_hi;
    std::map<uint8_t*, Block> m_blocks;
    uint32_t m_nextFill = 0;
};

// Where the blocks start: alignment padding in front of the first block lies
// idle until the range is bound again.
const uint8_t* FirstHeader(MemoryManager_FasterList& list)
{
    RecordingWalker walker(1);
    list.WalkHeap(walker);
    return static_cast<const uint8_t*>(walker.records.at(0).tag);
}

TEST(RandomisedManagers, ListManagerAgreesWithTheShadowModel)
{
    // Small enough that the large blocks fill it now and then.
    constexpr uint32_t kRange = 1u << 20;
    ArenaScratch scratch;
    auto* list = scratch.Make<MemoryManager_FasterList>("TestHeap", "Main");
    auto* range = static_cast<uint8_t*>(scratch.Take(kRange, 4096));
    list->Bind(range, kRange);
    Shadow shadow(range, range + kRange);
    std::mt19937 rng(1234);
    const uint32_t steps = RandomTraceSteps();
    uint32_t refused = 0;
    for (uint32_t step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        const uint32_t op = rng() % 8; // 4 in 8 allocate, 2 resize, 2 free
        if (shadow.Count() == 0 || op < 4) {
            const uint32_t size = RandomRequestSize(rng);
            const bool high = rng() % 2 == 0;
            const uint32_t alignment = op == 3 ? 64u << (rng() % 7) : 0;
            void* p = alignment == 0 ? (high ? list->AllocHigh(size) : list->AllocLow(size))
                                     : (high ? list->CustomAlignHigh(size, alignment)
                                             : list->CustomAlignLow(size, alignment));
            if (p == nullptr) {
                ++refused;
            } else {
                uint32_t capacity = 0;
                ASSERT_TRUE(list->GetAllocationSize(p, &capacity));
                ASSERT_NO_FATAL_FAILURE(shadow.Add(static_cast<uint8_t*>(p), size, alignment, capacity));
            }
        } else if (op < 6) {
            uint8_t* p = shadow.Pick(rng);
            const Block old = shadow.At(p);
            const uint32_t size = RandomRequestSize(rng);
            shadow.Remove(p);
            auto* moved = static_cast<uint8_t*>(list->Realloc(p, size));
            if (moved != nullptr) {
                const uint32_t kept = std::min(old.requested, size);
                for (uint32_t i = 0; i < kept; ++i)
                    ASSERT_EQ(moved[i], old.fill) << "byte " << i << " lost by a resize";
                uint32_t capacity = 0;
                ASSERT_TRUE(list->GetAllocationSize(moved, &capacity));
                ASSERT_NO_FATAL_FAILURE(shadow.Add(moved, size, 0, capacity));
            } else {
                shadow.Keep(p, old); // a resize that fails leaves the block as it was
            }
        } else {
            uint8_t* p = shadow.Pick(rng);
            ASSERT_NO_FATAL_FAILURE(shadow.Verify(p, shadow.At(p).requested));
            list->Free(p);
            shadow.Remove(p);
        }
        ASSERT_TRUE(list->FullSanityCheck());
        if (step % 256 == 0) {
            ASSERT_NO_FATAL_FAILURE(shadow.VerifyAll());
            HeapStats stats;
            list->GetStats(&stats);
            ASSERT_EQ(stats.m_allocBlocks, shadow.Count());
            ASSERT_EQ(list->UsedBytes(), stats.m_totalUsed);
            ASSERT_EQ(stats.m_totalUsed + stats.m_totalFree + 32 * stats.m_usedBlocks, static_cast<uint32_t>(range + kRange - FirstHeader(*list)));
        }
    }
    ASSERT_NO_FATAL_FAILURE(shadow.VerifyAll());
    EXPECT_GT(refused, 0u); // the range ran full now and then
    for (const auto& [p, b] : std::map<uint8_t*, Block>(shadow.Blocks()))
        list->Free(p);
    EXPECT_EQ(list->LargestFreeBlock(), static_cast<uint32_t>(range + kRange - FirstHeader(*list)) - 32);
}

TEST(RandomisedManagers, SmallBlockManagerAgreesWithTheShadowModel)
{
    // Few blocks per class, so that classes run out and pass requests on.
    MemoryManager_SmallBlockElement classes[] = {{4, 40, 4},   {8, 30, 8},   {16, 30, 16},
                                                 {24, 20, 24}, {32, 30, 32}, {64, 20, 32}};
    uint32_t size = 0;
    uint32_t alignment = 0;
    MemoryManager_SmallBlock::GetBlockDataSizeAndAlignment(classes, 6, &size, &alignment);
    ArenaScratch scratch;
    auto* pools = static_cast<uint8_t*>(scratch.Take(size, alignment));
    MemoryManager_SmallBlock smb("TestHeap", "SMB");
    smb.Bind(pools, classes, 6);
    Shadow shadow(pools, pools + size);
    std::mt19937 rng(99);
    const uint32_t steps = RandomTraceSteps();
    uint32_t refused = 0;
    for (uint32_t step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        if (shadow.Count() == 0 || rng() % 2 == 0) {
            const uint32_t request = rng() % 70;
            const uint32_t align = rng() % 4 == 0 ? 1u << (rng() % 7) : 0;
            void* p = align == 0 ? smb.AllocLow(request) : smb.CustomAlignLow(request, align);
            if (p == nullptr) {
                ++refused;
            } else {
                uint32_t capacity = 0;
                ASSERT_TRUE(smb.GetAllocationSize(p, &capacity));
                ASSERT_NO_FATAL_FAILURE(shadow.Add(static_cast<uint8_t*>(p), request, align, capacity));
            }
        } else {
            uint8_t* p = shadow.Pick(rng);
            ASSERT_NO_FATAL_FAILURE(shadow.Verify(p, shadow.At(p).requested));
            ASSERT_TRUE(smb.Free(p));
            shadow.Remove(p);
        }
        ASSERT_TRUE(smb.FullSanityCheck());
        if (step % 256 == 0) {
            ASSERT_NO_FATAL_FAILURE(shadow.VerifyAll());
            HeapStats stats;
            smb.GetStats(&stats);
            ASSERT_EQ(stats.m_allocBlocks, shadow.Count());
            ASSERT_EQ(smb.FreeBytes(), stats.m_totalFree);
        }
    }
    EXPECT_GT(refused, 0u); // classes ran out now and then
}

TEST(RandomisedManagers, TinyListAgreesWithTheShadowModel)
{
    constexpr uint32_t kRange = 256u << 10;
    ArenaScratch scratch;
    auto* range = static_cast<uint8_t*>(scratch.Take(kRange));
    MemoryManager_TinyList tiny("TestHeap", "Main");
    tiny.Bind(range, kRange);
    Shadow shadow(range, range + kRange);
    std::mt19937 rng(7);
    const uint32_t steps = RandomTraceSteps();
    uint32_t refused = 0;
    for (uint32_t step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        const uint32_t op = rng() % 8;
        if (shadow.Count() == 0 || op < 4) {
            const uint32_t size = RandomRequestSize(rng) / 4;
            void* p = tiny.AllocLow(size);
            if (p == nullptr) {
                ++refused;
            } else {
                uint32_t capacity = 0;
                ASSERT_TRUE(tiny.GetAllocationSize(p, &capacity));
                ASSERT_NO_FATAL_FAILURE(shadow.Add(static_cast<uint8_t*>(p), size, 8, capacity));
            }
        } else if (op == 4) {
            uint8_t* p = shadow.Pick(rng);
            uint32_t capacity = 0;
            ASSERT_TRUE(tiny.GetAllocationSize(p, &capacity));
            const uint32_t size = rng() % (capacity + 16);
            ASSERT_EQ(tiny.Realloc(p, size), size <= capacity ? p : nullptr);
            if (size <= capacity) // only the bytes asked for now may be read
                shadow.Keep(p, {std::min(shadow.At(p).requested, size), shadow.At(p).fill});
        } else {
            uint8_t* p = shadow.Pick(rng);
            ASSERT_NO_FATAL_FAILURE(shadow.Verify(p, shadow.At(p).requested));
            tiny.Free(p);
            shadow.Remove(p);
        }
        ASSERT_TRUE(tiny.FullSanityCheck());
        if (step % 256 == 0) {
            ASSERT_NO_FATAL_FAILURE(shadow.VerifyAll());
            HeapStats stats;
            tiny.GetStats(&stats);
            ASSERT_EQ(stats.m_allocBlocks, shadow.Count());
        }
    }
    EXPECT_GT(refused, 0u); // the range ran full now and then
}

} // namespace
