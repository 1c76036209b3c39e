/*
 * Writes bit fields into byte buffers, reads them back and checks the bytes around them. Position
 * 0 is the top bit of byte 0, and a field runs on into following bytes from its most significant
 * bit. Hand-computed images fix this layout first, then a sweep over widths and offsets checks
 * round trips and neighbouring bits. The last test replaces the global assert handler to count
 * refused widths.
 */
#include "foundation/bits/BitPacker.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "foundation/Assert.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The fill is the buffer's content before packing, and the size of expected also sets the buffer's
// size, so spare bytes at the end reveal stray writes.
struct PackCase {
    const char* what;
    uint32_t value, numBits, bitPosition;
    uint8_t fill;
    Bytes expected; // from byte 0
};

TEST(BitPacker, PacksMostSignificantBitFirst)
{
    // For 5 in 3 bits at 6, the bits 1 and 0 end byte 0, giving 0x02, and the last 1 opens byte 1,
    // giving 0x80. Clearing bits 2 to 6 of 0xFF leaves 0xC1.
    const PackCase cases[] = {
        {"5 in 3 bits at 0", 5, 3, 0, 0x00, {0xA0, 0x00}},
        {"5 in 3 bits at 6, across a byte", 5, 3, 6, 0x00, {0x02, 0x80}},
        {"0xABC in 12 bits at 4", 0xABC, 12, 4, 0x00, {0x0A, 0xBC, 0x00}},
        {"0 in 5 bits at 2 over ones", 0, 5, 2, 0xFF, {0xC1, 0xFF}},
        {"0xFF in 7 bits writes 7 ones", 0xFF, 7, 0, 0x00, {0xFE, 0x00}},
        {"only the low bits of the value", 0xFFFFFFF2, 4, 4, 0x00, {0x02, 0x00}},
        {"32 bits at 100 start in byte 12's low nibble", 0x12345678, 32, 100, 0x00,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x23, 0x45, 0x67, 0x80, 0x00}},
        {"32 bits aligned are the big-endian image", 0x12345678, 32, 8, 0x00, {0x00, 0x12, 0x34, 0x56, 0x78, 0x00}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes buffer(c.expected.size(), c.fill);
        BitPacker::PackBits(c.value, c.numBits, buffer.data(), c.bitPosition);
        EXPECT_EQ(buffer, c.expected);
    }
}

TEST(BitPacker, EveryFieldTypeUsesTheSameOrder)
{
    uint8_t buffer[2] = {};
    BitPacker::PackBits(true, 1, buffer, 7); // a flag at 7 is the low bit of byte 0
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(buffer[1], 0x00);

    const uint8_t byte = 0xC3;
    // The buffer is reused on purpose: nibble C replaces the flag set above, and 3 goes into the
    // top of byte 1. The later 4-bit write changes only the upper nibble, so 0x0C becomes 0xDC.
    BitPacker::PackBits(byte, 8, buffer, 4);
    EXPECT_EQ(buffer[0], 0x0C);
    EXPECT_EQ(buffer[1], 0x30);

    const int32_t negative = -3; // 0xFFFFFFFD: its low 4 bits are 1101
    BitPacker::PackBits(negative, 4, buffer, 0);
    EXPECT_EQ(buffer[0], 0xDC);
}

TEST(BitPacker, UnpacksWithoutSignExtensionAndClearsHighBits)
{
    const uint8_t buffer[] = {0xA0}; // 101
    // The destinations start with their high bits set, so leftovers would show. Sign extension
    // would turn 101 into -3 instead of 5.
    int32_t s = -1;
    BitPacker::UnPackBits(&s, 3, buffer, 0);
    EXPECT_EQ(s, 5);
    uint32_t u = 0xFFFFFFFF;
    BitPacker::UnPackBits(&u, 2, buffer, 1);
    EXPECT_EQ(u, 1u);
    bool flag = false;
    BitPacker::UnPackBits(&flag, 1, buffer, 2);
    EXPECT_TRUE(flag);
    uint8_t byte = 0xFF;
    BitPacker::UnPackBits(&byte, 4, buffer, 0);
    EXPECT_EQ(byte, 0x0A);
}

// Every width at every offset within a byte, over a patterned buffer: the field
// reads back, and no bit outside it changes.
TEST(BitPacker, RoundTripsEveryWidthAndOffsetLeavingNeighboursAlone)
{
    const uint32_t values[] = {0x00000000u, 0xFFFFFFFFu, 0xA5C3961Eu, 0x5A3C69E1u, 0x80000001u};
    for (uint32_t numBits = 1; numBits <= 32; ++numBits) {
        // Width 32 is handled apart because shifting a 32-bit value by 32 is undefined.
        const uint32_t mask = numBits == 32 ? 0xFFFFFFFFu : (1u << numBits) - 1u;
        for (uint32_t position = 0; position < 16; ++position) {
            for (uint32_t value : values) {
                // Over zeros a stray one shows, and over ones a stray zero does; the third pattern
                // mixes both.
                for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x6B}}) {
                    std::array<uint8_t, 8> buffer;
                    buffer.fill(fill);
                    const std::array<uint8_t, 8> before = buffer;
                    BitPacker::PackBits(value, numBits, buffer.data(), position);

                    uint32_t out = ~0u;
                    BitPacker::UnPackBits(&out, numBits, buffer.data(), position);
                    ASSERT_EQ(out, value & mask) << numBits << " bits at " << position;

                    // The furthest field ends before bit 47, so the 64-bit buffer has untouched
                    // bits behind it in each case.
                    for (uint32_t bit = 0; bit < 64; ++bit) {
                        if (bit >= position && bit < position + numBits)
                            continue;
                        const int now = buffer[bit / 8] >> (7 - bit % 8) & 1;
                        const int was = before[bit / 8] >> (7 - bit % 8) & 1;
                        ASSERT_EQ(now, was) << "bit " << bit << " of " << numBits << " bits at " << position;
                    }
                }
            }
        }
    }
}

int s_assertions = 0;
// Returns normally, so a refused call can carry on back to the test.
void CountAssertion(const char*, const char*, int) { ++s_assertions; }

TEST(BitPacker, WidthOutsideTheTypeIsRefused)
{
    const AssertHandler previous = SetAssertHandler(CountAssertion);
    s_assertions = 0;
    uint8_t buffer[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    const uint8_t before[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    BitPacker::PackBits(0xFFFFFFFFu, 0, buffer, 0);
    BitPacker::PackBits(0xFFFFFFFFu, 33, buffer, 0);
    // Nine bits would fit a 32-bit value but not this 8-bit type, so the limit follows the
    // argument's type.
    BitPacker::PackBits(uint8_t{0xFF}, 9, buffer, 0);
    uint32_t out = 7;
    BitPacker::UnPackBits(&out, 33, buffer, 0);
    // The previous handler goes back before the checks, so it is in place again whatever they
    // find.
    SetAssertHandler(previous);

    EXPECT_EQ(s_assertions, 4);
    EXPECT_EQ(std::memcmp(buffer, before, sizeof buffer), 0);
    EXPECT_EQ(out, 7u);
}

} // namespace
