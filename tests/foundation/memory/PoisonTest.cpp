// Under the sanitizer build the heaps poison block headers and free blocks,
// so that overflows and uses after free are caught although these heaps, not
// the sanitizer's, serve the memory.

#include <gtest/gtest.h>

#include "foundation/memory/GlobalAllocation.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)

TEST(PoisonDeathTest, WritingPastAListBlockIntoTheNextHeaderIsCaught)
{
    auto* p = static_cast<volatile char*>(mem::malloc(1000)); // 1024 usable bytes
    p[999] = 1;
    EXPECT_DEATH(p[1024] = 1, "use-after-poison");
    mem::free(const_cast<char*>(p));
}

// A block is rounded up (a list block to 32 bytes, a small block to its
// class), but only the bytes asked for may be touched.
TEST(PoisonDeathTest, ReadingPastTheRequestedSizeIsCaught)
{
    for (const uint32_t size : {1000u, 1001u, 20u, 3u}) {
        SCOPED_TRACE(size);
        auto* p = static_cast<volatile char*>(mem::malloc(size));
        p[size - 1] = 1;
        EXPECT_DEATH((void)p[size], "use-after-poison");
        mem::free(const_cast<char*>(p));
    }
}

// Asked directly: a death test's own allocations could take the freed block
// again before the statement runs.
TEST(Poison, FreedBlocksAndHeadersArePoisonedAndAllocatedBlocksAreNot)
{
    for (const uint32_t size : {24u, 1000u}) { // a small block and a list block
        SCOPED_TRACE(size);
        auto* p = static_cast<char*>(mem::malloc(size));
        EXPECT_EQ(__asan_region_is_poisoned(p, size), nullptr);
        mem::free(p);
        EXPECT_TRUE(__asan_address_is_poisoned(p));
        EXPECT_TRUE(__asan_address_is_poisoned(p + size - 1));
    }
    auto* q = static_cast<char*>(mem::malloc(1000));
    EXPECT_TRUE(__asan_address_is_poisoned(q - 1)); // its own header
    EXPECT_TRUE(__asan_address_is_poisoned(q + 1024)); // the next header
    mem::free(q);
}

#else

TEST(PoisonDeathTest, NeedsTheSanitizerBuild) { GTEST_SKIP() << "poisoning is compiled in under the sanitizer build"; }

#endif

} // namespace
