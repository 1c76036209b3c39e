#include "foundation/memory/ConsoleHeaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "MemTestSupport.h"
#include "platform/os/OSArena.h"

namespace {

TEST(ConsoleHeaps, DebugHeapPlacementFollowsTheBankSize)
{
    struct Case {
        uint32_t bank, offset, size;
    };
    const Case cases[] = {
        {0x7200000, 0x6a00000, 0x800000},           // exactly 114 MiB: from 106 MiB in
        {0x7200000 - 32, 0x6a00000 - 32, 0x800000}, // 32 bytes less: the top 8 MiB
        {0x8000000, 0x6a00000, 0x1600000},          // larger banks give it everything above 106 MiB
        {0x4000000, 0x3800000, 0x800000},           // the default 64 MiB
        {0x1000000, 0x800000, 0x800000},            // 16 MiB: still 8 MiB
        {0x800000, 0x600000, 0x200000},             // smaller banks: the top quarter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        const DebugHeapPlace place = PlaceDebugHeap(c.bank);
        EXPECT_EQ(place.offset, c.offset);
        EXPECT_EQ(place.size, c.size);
        EXPECT_EQ(place.offset + place.size, c.bank);
    }
}

TEST(ConsoleHeaps, SetUpHappensOnceAndClaimsBothArenasWhole)
{
    Heap* first = MainHeap();
    EXPECT_EQ(MainHeap(), first);
    EXPECT_EQ(first, g_pMainHeapWii);
    EXPECT_EQ(g_pDebugHeap, g_pDebugHeapWii);
    EXPECT_NE(g_pAnnoataionData, nullptr);
    InitWiiMemory(); // a second call changes nothing
    EXPECT_EQ(OSGetMEM1ArenaLo(), g_WiiInitMem1Hi);
    EXPECT_EQ(OSGetMEM2ArenaLo(), g_WiiInitMem2Hi);
    for (const auto& [start, size] : {std::pair{g_u8pMem1Start, g_WiiMem1Size}, {g_u8pMem2Start, g_WiiMem2Size}}) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 32, 0u);
        EXPECT_EQ(size % 32, 0u);
    }
    EXPECT_LE(g_u8pMem2Start + g_WiiMem2Size, static_cast<uint8_t*>(g_WiiInitMem2Hi));
}

TEST(ConsoleHeaps, TheManagerListHoldsFourManagersInSetUpOrder)
{
    MainHeap();
    ASSERT_EQ(DebugableMemManagerBase::GetManagerCount(), 4u);
    const std::pair<std::string, std::string> expected[] = {
        {"Mem1Heap", "SMB"}, {"Mem1Heap", "Main"}, {"Mem2Heap", "SMB"}, {"Mem2Heap", "Main"}};
    for (uint32_t i = 0; i < 4; ++i) {
        const DebugableMemManagerBase* manager = DebugableMemManagerBase::GetManager(i);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetHeapName(), expected[i].first);
        EXPECT_EQ(manager->GetManagerName(), expected[i].second);
    }
    EXPECT_EQ(DebugableMemManagerBase::GetManager(4), nullptr);
}

TEST(ConsoleHeaps, EachBankStartsWithItsAnnotatedSizeClassPools)
{
    MainHeap();
    const struct {
        uint32_t listManager;
        uint8_t* bankStart;
        uint32_t poolBytes;
    } banks[] = {{1, g_u8pMem1Start, 435136}, {3, g_u8pMem2Start, 1548480}};
    for (const auto& bank : banks) {
        SCOPED_TRACE(bank.poolBytes);
        RecordingWalker walker;
        DebugableMemManagerBase::GetManager(bank.listManager)->WalkHeap(walker);
        // The pools are the bank's first 256-byte-aligned block; the padding
        // in front of them may have served others since, and the blocks
        // after them whatever earlier tests left.
        auto pools = std::find_if(walker.records.begin(), walker.records.end(), [](const auto& r) {
            return r.allocated && r.annotation == "Small Block Allocations";
        });
        ASSERT_NE(pools, walker.records.end());
        // A block keeps a spare too small to split off (under a header and a
        // granule), which depends on what earlier tests left around it.
        EXPECT_GE(pools->size, bank.poolBytes);
        EXPECT_LT(pools->size, bank.poolBytes + 64);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pools->mem) % 256, 0u);
        EXPECT_GE(static_cast<uint8_t*>(pools->mem), bank.bankStart + 32);
        EXPECT_LT(static_cast<uint8_t*>(pools->mem), bank.bankStart + 256 + 32);
        EXPECT_TRUE(DebugableMemManagerBase::GetManager(bank.listManager - 1)->FullSanityCheck());
        EXPECT_TRUE(DebugableMemManagerBase::GetManager(bank.listManager)->FullSanityCheck());
    }
}

TEST(ConsoleHeaps, TheDebugHeapSitsAtTheTopOfTheSecondBank)
{
    MainHeap();
    const DebugHeapPlace place = PlaceDebugHeap(g_WiiMem2Size);
    uint8_t* boundary = g_u8pMem2Start + place.offset;
    EXPECT_TRUE(g_pDebugHeap->IsOurs(boundary));
    EXPECT_FALSE(g_pDebugHeap->IsOurs(boundary - 1));
    EXPECT_TRUE(g_pMainHeapWii->m_mem2Heap.IsOurs(boundary - 1));
    EXPECT_FALSE(g_pMainHeapWii->m_mem2Heap.IsOurs(boundary));
    // Debug records and annotations live there, never in the banks' heaps.
    void* p = g_pDebugHeap->Alloc(100, false);
    EXPECT_FALSE(g_pMainHeapWii->IsOurs(p));
    g_pDebugHeap->Free(p);
}

#if defined(__SANITIZE_ADDRESS__)
// Keeps two C-library blocks reachable only from the banks: one from the far
// end of a large game block, in a page written just now, one from the bottom
// of the first bank. Out of line, so that no register or live stack slot of
// the caller still holds them when the leak check runs.
[[gnu::noinline]] void HoldCLibraryBlocksInTheBanks()
{
    constexpr uint32_t kLarge = 1024 * 1024;
    auto* large = static_cast<uint8_t*>(MainHeap()->AllocHigh(kLarge, false));
    *reinterpret_cast<void**>(large + kLarge - sizeof(void*)) = std::malloc(64);
    *static_cast<void**>(MainHeap()->AllocLow(sizeof(void*), false)) = std::malloc(64);
}

// The leak check at exit reads the banks for pointers to C-library blocks,
// narrowed to the pages the run touched: blocks held only from the banks are
// not reported as leaked (the leak checker would end the child with its own
// status).
TEST(ConsoleHeaps, TheLeakCheckFindsCLibraryBlocksHeldOnlyFromTheBanks)
{
    EXPECT_EXIT(
        {
            HoldCLibraryBlocksInTheBanks();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
#endif

} // namespace
