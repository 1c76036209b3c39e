/*
 * Tests single packed fields, floats over a range and unsigned values, without a record around
 * them. Two helpers turn a value into its code and a code into its value by way of a small buffer,
 * checking that the bit cursor moves by the field's width. CheckRange combines them to sweep one
 * float format over its codes, its values and inputs outside its range. The unsigned tests look at
 * single bits and at what Copy and Compare take into account.
 */
#include "foundation/bits/PackedFloat.h"
#include "foundation/bits/PackedUInt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Packs through the field but reads the code back with BitPacker directly, so the result does not
// depend on the field's own UnPack. The four-byte buffer limits this to fields of at most 32 bits.
template <typename Packed>
uint32_t PackToCode(float value)
{
    Packed p;
    p.m_Data = value;
    uint8_t buffer[4] = {};
    uint32_t position = 0;
    p.Pack(buffer, &position);
    EXPECT_EQ(position, p.GetNumPackedBits());
    uint32_t code = 0;
    BitPacker::UnPackBits(&code, p.GetNumPackedBits(), buffer, 0);
    return code;
}

// The reverse path: BitPacker places the raw code and the field's UnPack interprets it.
template <typename Packed>
float UnpackCode(uint32_t code)
{
    Packed p;
    uint8_t buffer[4] = {};
    BitPacker::PackBits(code, p.GetNumPackedBits(), buffer, 0);
    uint32_t position = 0;
    p.UnPack(buffer, &position);
    EXPECT_EQ(position, p.GetNumPackedBits());
    return p.m_Data;
}

using Steer6 = PackedFloat<float, 6, -1, 1, true>;
using Length16 = PackedFloat<float, 16, 0, 10000, true>;
using Brake2 = PackedFloat<float, 2, 0, 1, true>;

TEST(PackedFloat, Examples)
{
    EXPECT_EQ(PackToCode<Steer6>(-1.0f), 0u);
    // (-0.99 + 1) / 2 * 63 + 0.5 is about 0.8, which truncates to 0.
    EXPECT_EQ(PackToCode<Steer6>(-0.99f), 0u);
    EXPECT_EQ(PackToCode<Steer6>(1.0f), 63u);
    EXPECT_EQ(UnpackCode<Steer6>(0), -1.0f);
    EXPECT_EQ(UnpackCode<Steer6>(63), 1.0000001f);
    EXPECT_EQ(PackToCode<Length16>(10001.0f), 65535u);
    EXPECT_EQ(PackToCode<Length16>(-5.0f), 0u);
}

TEST(PackedFloat, CompareIsByQuantisedValue)
{
    Brake2 brake;
    brake.m_Data = 0.5f;
    uint8_t stored[4];
    const float close = 0.55f, far = 0.9f;
    std::memcpy(stored, &close, 4);
    EXPECT_FALSE(brake.Compare(stored)); // both quantise to 2
    std::memcpy(stored, &far, 4);
    EXPECT_TRUE(brake.Compare(stored));

    brake.Copy(stored);
    float copied;
    std::memcpy(&copied, stored, 4);
    EXPECT_EQ(copied, 0.5f);
    EXPECT_FALSE(brake.Compare(stored));
}

// Every instance the game sends: each code unpacks to a value that packs back
// to the same code, values across the range come back within half a step,
// and values outside it (or not numbers at all) clamp to the ends.
template <typename Packed, int Min, int Max>
void CheckRange()
{
    Packed p;
    const uint32_t bits = p.GetNumPackedBits();
    // The highest code, all bits set; the shift requires a width below 32.
    const uint32_t top = (1u << bits) - 1u;
    const float step = static_cast<float>(Max - Min) / static_cast<float>(top);
    SCOPED_TRACE(testing::Message() << bits << " bits over " << Min << ".." << Max);

    // Formats of up to 12 bits are tested code by code, while 16 bits are sampled at every seventh
    // code to save time. That stride reaches 65534 and misses 65535, so the top code gets a check
    // of its own.
    for (uint32_t code = 0; code <= top; code += (top > 4096 ? 7 : 1))
        ASSERT_EQ(PackToCode<Packed>(UnpackCode<Packed>(code)), code);
    ASSERT_EQ(PackToCode<Packed>(UnpackCode<Packed>(top)), top);

    for (int i = 0; i <= 1000; ++i) {
        const float v = static_cast<float>(Min) + static_cast<float>(Max - Min) * static_cast<float>(i) / 1000.0f;
        const float back = UnpackCode<Packed>(PackToCode<Packed>(v));
        // Rounding to the nearest code costs at most half a step. The small extra terms allow for
        // float rounding, which grows with the size of the value.
        ASSERT_LE(std::fabs(back - v), step * 0.501f + std::fabs(v) * 1e-6f) << v;
    }

    const float outside[] = {static_cast<float>(Min) - 1.0f, static_cast<float>(Max) + 1.0f,
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::lowest(),
                             std::numeric_limits<float>::max()};
    // Matches outside[] entry by entry. NaN, the fifth, is expected to give 0 like the values
    // below the range.
    const uint32_t expected[] = {0, top, 0, top, 0, 0, top};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(PackToCode<Packed>(outside[i]), expected[i]) << outside[i];
}

TEST(PackedFloat, EveryInstanceRoundTripsAndClamps)
{
    // The range is given twice because CheckRange cannot read it from the packed type; the two
    // pairs must agree.
    CheckRange<PackedFloat<float, 2, 0, 1, true>, 0, 1>();
    CheckRange<PackedFloat<float, 3, 0, 1, true>, 0, 1>();
    CheckRange<PackedFloat<float, 4, 0, 1, true>, 0, 1>();
    CheckRange<PackedFloat<float, 5, -1, 1, true>, -1, 1>();
    CheckRange<PackedFloat<float, 6, -1, 1, true>, -1, 1>();
    CheckRange<PackedFloat<float, 8, 0, 1, true>, 0, 1>();
    CheckRange<PackedFloat<float, 8, 0, 10, true>, 0, 10>();
    CheckRange<PackedFloat<float, 8, 0, 20, true>, 0, 20>();
    CheckRange<PackedFloat<float, 12, 0, 4000, true>, 0, 4000>();
    CheckRange<PackedFloat<float, 16, 0, 10000, true>, 0, 10000>();
}

TEST(PackedUInt, FlagIsOneBit)
{
    PackedUInt<bool, 1, true> flag;
    EXPECT_EQ(flag.GetNumPackedBits(), 1u);
    EXPECT_EQ(flag.GetNumUnpackedBits(), 8u);
    flag.m_Data = true;
    uint8_t buffer[2] = {0x00, 0x00};
    // Position 7 is the last bit of byte 0, its least significant one, so a set flag yields 0x01
    // and byte 1 stays untouched.
    uint32_t position = 7;
    flag.Pack(buffer, &position);
    EXPECT_EQ(position, 8u);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(buffer[1], 0x00);

    // Seven set bits surround the one that matters, so reading a neighbouring bit would give true.
    const uint8_t zero[] = {0xFE};
    position = 7;
    flag.UnPack(zero, &position);
    EXPECT_FALSE(flag.m_Data);

    uint8_t copy = 0xAA;
    flag.Copy(&copy);
    EXPECT_EQ(copy, 0x00);
    EXPECT_FALSE(flag.Compare(&copy));
    copy = 0x01;
    EXPECT_TRUE(flag.Compare(&copy));
}

TEST(PackedUInt, FiveBitsOfAThirtyTwoBitValue)
{
    PackedUInt<uint32_t, 5, true> padding;
    EXPECT_EQ(padding.GetNumUnpackedBits(), 32u);
    padding.m_Data = 0xFFFFFFE5u; // low five bits 00101
    uint8_t buffer[1] = {0xFF};
    uint32_t position = 0;
    padding.Pack(buffer, &position);
    EXPECT_EQ(position, 5u);
    // The five packed bits 00101 are followed by the three ones already in the buffer: 00101111.
    EXPECT_EQ(buffer[0], 0x2F);

    position = 0;
    padding.UnPack(buffer, &position);
    EXPECT_EQ(padding.m_Data, 5u);

    // Copy and Compare see the whole value, not only the packed bits.
    uint8_t stored[4];
    padding.Copy(stored);
    EXPECT_FALSE(padding.Compare(stored));
    // 0x105 ends in the same five bits as 5 and would pack identically, yet Compare reports a
    // difference. This is unlike PackedFloat, which compares the quantised values.
    const uint32_t higher = 0x105;
    std::memcpy(stored, &higher, 4);
    EXPECT_TRUE(padding.Compare(stored));
}

} // namespace
