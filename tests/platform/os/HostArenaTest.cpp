#include "platform/ArenaPtr.h"
#include "platform/os/HostArena.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/os/OSReport.h"

namespace {

TEST(HostArena, BanksLieInOrderAboveTheGuard)
{
    const host_arena::Layout& l = host_arena::GetLayout();
    EXPECT_GE(l.mem1.lo, 0x1000u); // the first page is never handed out
    EXPECT_LT(l.mem1.lo, l.mem1.hi);
    EXPECT_LE(l.mem1.hi, l.mem2.lo);
    EXPECT_LT(l.mem2.lo, l.mem2.hi);
    EXPECT_EQ(l.size, l.mem2.hi);
}

TEST(HostArena, AddressesRoundTripAndNullStaysNull)
{
    const host_arena::Layout& l = host_arena::GetLayout();
    EXPECT_EQ(ToArenaAddress(nullptr), 0u);
    EXPECT_EQ(FromArenaAddress(0), nullptr);
    for (uint32_t address : {l.mem1.lo, l.mem1.hi - 1, l.mem2.lo, l.mem2.hi - 4, l.size - 1}) {
        void* p = FromArenaAddress(address);
        ASSERT_TRUE(host_arena::Contains(p));
        EXPECT_EQ(ToArenaAddress(p), address);
    }

    // A word of the test's own, from the game heaps (which live in the arena).
    const auto word = std::make_unique<uint32_t>(0);
    ArenaPtr<uint32_t> p = word.get();
    *p = 77;
    EXPECT_EQ(p.Address(), ToArenaAddress(word.get()));
    EXPECT_EQ(*ArenaPtr<uint32_t>::FromAddress(p.Address()), 77u);
    EXPECT_FALSE(ArenaPtr<uint32_t>());
    EXPECT_EQ(ArenaPtr<uint32_t>(nullptr).get(), nullptr);
}

// Host alignment and arena alignment agree up to 1 MiB, wherever the host
// put the mapping.
TEST(HostArena, TheMappingStartsOnAMebibyteBoundary)
{
    EXPECT_EQ(reinterpret_cast<uintptr_t>(host_arena::Base()) % (1u << 20), 0u);
}

// A huge page backs only a whole aligned 2 MiB: the table starts on one, and
// all of it, past the bytes asked for, is zero and writable.
TEST(HostArena, HugeSideMemoryIsZeroedAndStartsOnATwoMebibyteBoundary)
{
    constexpr size_t kBytes = (size_t{3} << 19) + 1; // one and a half MiB and a byte
    auto* table = static_cast<uint8_t*>(host_arena::MapHugeSideMemory(kBytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % (size_t{2} << 20), 0u);
    for (size_t at : {size_t{0}, kBytes - 1, (size_t{2} << 20) - 1}) {
        EXPECT_EQ(table[at], 0u) << at;
        table[at] = 0xA5;
        EXPECT_EQ(table[at], 0xA5u) << at;
    }
}

TEST(HostArenaDeathTest, BanksTooSmallForStartUpExitLikeABadSetting)
{
    const host_arena::Layout& l = host_arena::GetLayout();
    const std::string sizes = "KART_MEM1_MB=" + std::to_string((l.mem1.hi - l.mem1.lo) >> 20) +
                              " KART_MEM2_MB=" + std::to_string((l.mem2.hi - l.mem2.lo) >> 20);
    EXPECT_EXIT(host_arena::ExitBanksTooSmall("GX FIFO", 786432), testing::ExitedWithCode(2),
                sizes + ": too small for start-up \\(GX FIFO: no memory for 786432 bytes\\)");
}

int s_failures = 0;
void CountFailure(const char*, const char*, int) { ++s_failures; }

TEST(HostArena, PointerFromOutsideTheMappingIsAProgrammingError)
{
    const OSAssertHandler previous = OSSetAssertHandler(CountFailure);
    int local = 0;
    s_failures = 0;
    (void)ToArenaAddress(&local);
    (void)FromArenaAddress(host_arena::GetLayout().size);
    OSSetAssertHandler(previous);
    EXPECT_EQ(s_failures, 2);
    EXPECT_FALSE(host_arena::Contains(&local));
}

} // namespace
