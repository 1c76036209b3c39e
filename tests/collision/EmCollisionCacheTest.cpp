/*
 * Exercises the slot allocator for cached boxes: indices are handed out in rising order, freed
 * ones go on a stack, and storage grows when slots run out. Most tests use a local cache, so their
 * indices start at 0; one uses the shared program instance. The checks read state back through
 * later adds, because the index an add returns shows what the free stack holds. Box contents are
 * checked across growth and reuse, since callers keep indices while the storage behind them moves.
 */
#include "collision/narrowphase/EmCollisionCache.h"

#include <gtest/gtest.h>

#include <vector>

#include "../platform/AssertCounter.h"

namespace {

void WriteBox(EmAABB& box, float v)
{
    box.m_Min = KoVector3(v, v, v);
    box.m_Max = KoVector3(v + 1.0f, v + 1.0f, v + 1.0f);
    box.CopyLocalToWorld();
}

// An empty box is inverted, with min above max on all three axes, and its world bounds must match
// its local ones.
void ExpectEmpty(const EmAABB& box)
{
    EXPECT_EQ(box.m_Min, KoVector3(1000000.0f, 1000000.0f, 1000000.0f));
    EXPECT_EQ(box.m_Max, KoVector3(-1000000.0f, -1000000.0f, -1000000.0f));
    EXPECT_EQ(box.m_WorldMin, box.m_Min);
    EXPECT_EQ(box.m_WorldMax, box.m_Max);
}

TEST(EmCollisionCache, SlotsAreHandedOutInOrderAndReusedLastInFirstOut)
{
    EmCollisionCache cache;
    cache.Reserve(EmCollisionCache::kPreallocatedSlots);
    EXPECT_EQ(cache.AddAABB(), 0u);
    EXPECT_EQ(cache.AddAABB(), 1u);
    EXPECT_EQ(cache.AddAABB(), 2u);
    cache.RemoveAABB(1);
    EXPECT_EQ(cache.AddAABB(), 1u);
    EXPECT_EQ(cache.AddAABB(), 3u);
    // Freeing 0 and then 2 leaves 2 on top of the stack, so the adds below return 2 first and 0
    // second.
    cache.RemoveAABB(0);
    cache.RemoveAABB(2);
    EXPECT_EQ(cache.AddAABB(), 2u);
    EXPECT_EQ(cache.AddAABB(), 0u);
    EXPECT_EQ(cache.GetCapacity(), EmCollisionCache::kPreallocatedSlots);
}

TEST(EmCollisionCache, GrowsByHalfFromFourWithoutPreallocation)
{
    EmCollisionCache cache;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 13; ++i) {
        cache.AddAABB();
        if (capacities.empty() || capacities.back() != cache.GetCapacity())
            capacities.push_back(cache.GetCapacity());
    }
    // Growth adds half the capacity, rounded down: 4+2=6, 6+3=9, 9+4=13. Thirteen adds fill the
    // last size exactly, so the next one grows to 13+6=19.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 6, 9, 13}));
    cache.AddAABB();
    EXPECT_EQ(cache.GetCapacity(), 19u);
}

TEST(EmCollisionCache, FreshSlotIsEmptyAndRecycledSlotKeepsItsBoxAcrossGrowth)
{
    EmCollisionCache cache;
    const uint32_t first = cache.AddAABB();
    ExpectEmpty(cache.GetAABB(first));
    WriteBox(cache.GetAABB(first), 7.0f);
    for (int i = 0; i < 10; ++i) // moves every box twice
        cache.AddAABB();
    cache.RemoveAABB(first);
    EXPECT_EQ(cache.AddAABB(), first);
    // A recycled slot is not reset: it still holds the box written before it was freed, so whoever
    // takes it must write new bounds before relying on them.
    EXPECT_EQ(cache.GetAABB(first).m_Min, KoVector3(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(cache.GetAABB(first).m_WorldMax, KoVector3(8.0f, 8.0f, 8.0f));
    ExpectEmpty(cache.GetAABB(cache.AddAABB()));
}

TEST(EmCollisionCache, PreallocatingAfterUseKeepsTheSlotsHandedOut)
{
    EmCollisionCache cache;
    for (int i = 0; i < 5; ++i)
        cache.AddAABB();
    WriteBox(cache.GetAABB(2), 3.0f);
    // Slot 4 is on the free stack while Reserve enlarges the storage. It still counts as a slot,
    // and must come back before slot 5 is opened.
    cache.RemoveAABB(4);
    cache.Reserve(EmCollisionCache::kPreallocatedSlots);
    EXPECT_EQ(cache.GetCapacity(), EmCollisionCache::kPreallocatedSlots);
    EXPECT_EQ(cache.GetNumSlots(), 5u);
    EXPECT_EQ(cache.GetAABB(2).m_Min, KoVector3(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(cache.AddAABB(), 4u);
    EXPECT_EQ(cache.AddAABB(), 5u);
}

TEST(EmCollisionCache, ProgramInstanceIsMadeOnceAndPreallocated)
{
    EmCollisionCache::CreateCache();
    EmCollisionCache* instance = EmCollisionCache::ms_pInstance;
    ASSERT_NE(instance, nullptr);
    EmCollisionCache::CreateCache();
    EXPECT_EQ(EmCollisionCache::ms_pInstance, instance);
    EmCollisionCache::Preallocate();
    // A lower bound only, because this instance is shared and outlives the test.
    EXPECT_GE(instance->GetCapacity(), EmCollisionCache::kPreallocatedSlots);
}

TEST(EmCollisionCache, GivingBackASlotNotHandedOutIsRefused)
{
    EmCollisionCache cache;
    for (int i = 0; i < 3; ++i)
        cache.AddAABB();
    AssertCounter asserts;
    cache.RemoveAABB(3);          // never handed out
    cache.RemoveAABB(0xFFFFFFFFu); // far out of range
    cache.RemoveAABB(1);
    cache.RemoveAABB(1); // already free
    EXPECT_EQ(asserts.Failures(), 3);
    // Only the first return of slot 1 reached the stack. Had the second been pushed too, two later
    // adds would both receive slot 1.
    EXPECT_EQ(cache.GetNumFree(), 1u);
    EXPECT_EQ(cache.AddAABB(), 1u);
    EXPECT_EQ(cache.AddAABB(), 3u);
}

TEST(EmCollisionCache, FreeStackKeepsItsOrderAsItGrows)
{
    EmCollisionCache cache;
    for (int i = 0; i < 100; ++i)
        cache.AddAABB();
    for (uint32_t i = 0; i < 100; ++i) // past the first 32 entries and past 64
        cache.RemoveAABB(i);
    EXPECT_EQ(cache.GetNumFree(), 100u);
    // The test runs before the decrement, so the unsigned index goes from 99 down to 0 and the
    // loop ends without reading a wrapped value.
    for (uint32_t i = 100; i-- > 0;)
        EXPECT_EQ(cache.AddAABB(), i);
    EXPECT_EQ(cache.AddAABB(), 100u);
}

} // namespace
