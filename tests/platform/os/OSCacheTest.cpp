/*
 * Checks that DCZeroRange clears bytes 8 to 47 of a 96-byte buffer and leaves the 0xAB pattern on
 * both sides.
 */
#include "platform/os/OSCache.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(OSCache, ZeroingClearsExactlyTheRange)
{
    alignas(32) uint8_t buffer[96];
    std::memset(buffer, 0xAB, sizeof(buffer));
    DCFlushRange(buffer, sizeof(buffer));
    DCZeroRange(buffer + 8, 40); // unaligned at both ends
    for (size_t i = 0; i < sizeof(buffer); ++i)
        EXPECT_EQ(buffer[i], i >= 8 && i < 48 ? 0 : 0xAB) << i;
}

} // namespace
