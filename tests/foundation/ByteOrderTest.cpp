/*
 * Checks byte swaps against fixed values, and big-endian loads and stores by writing to a byte
 * buffer, looking at single bytes and reading the value back.
 */
#include "foundation/ByteOrder.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

TEST(ByteOrder, SwapsTable)
{
    struct { uint32_t in, out; } swaps32[] = {
        {0x00000000, 0x00000000}, {0x12345678, 0x78563412}, {0xFF000001, 0x010000FF}, {0x80000000, 0x00000080}};
    for (auto c : swaps32)
        EXPECT_EQ(ByteSwap32(c.in), c.out) << std::hex << c.in;
    EXPECT_EQ(ByteSwap16(0x1234), 0x3412);
    EXPECT_EQ(ByteSwap16(0xFF00), 0x00FF);
}

TEST(ByteOrder, LoadsAndStoresBigEndianAtAnyAddress)
{
    alignas(8) uint8_t buffer[16] = {};
    for (int offset = 0; offset < 4; ++offset) {
        SCOPED_TRACE(offset);
        // The target starts at buffer offsets 1 to 4, so each alignment within a 4-byte word
        // occurs once and buffer[0] stays free as a guard byte.
        uint8_t* p = buffer + 1 + offset;
        StoreBE32(p, 0x11223344);
        EXPECT_EQ(p[0], 0x11);
        EXPECT_EQ(p[3], 0x44);
        EXPECT_EQ(LoadBE32(p), 0x11223344u);

        StoreBE16(p, 0xA1B2);
        EXPECT_EQ(p[0], 0xA1);
        EXPECT_EQ(p[1], 0xB2);
        EXPECT_EQ(LoadBE16(p), 0xA1B2);

        StoreBEFloat(p, -1.5f); // 0xBFC00000
        EXPECT_EQ(p[0], 0xBF);
        EXPECT_EQ(p[1], 0xC0);
        EXPECT_EQ(LoadBEFloat(p), -1.5f);
    }
    EXPECT_EQ(buffer[0], 0); // nothing written before the target
}

TEST(ByteOrder, FloatKeepsEveryBit)
{
    uint8_t bytes[4];
    // A NaN with a payload, the smallest denormal, negative zero and infinity. They are compared
    // as integers because a NaN never equals itself and -0.0 equals 0.0.
    for (uint32_t bits : {0x7FC00001u, 0x00000001u, 0x80000000u, 0x7F800000u}) {
        StoreBEFloat(bytes, std::bit_cast<float>(bits));
        EXPECT_EQ(std::bit_cast<uint32_t>(LoadBEFloat(bytes)), bits);
    }
}

} // namespace
