#include "foundation/bits/NetCompress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NetFloatCompress, ExamplesOverZeroToOne)
{
    struct { float value; uint32_t code; } cases[] = {
        {0.5f, 128},  // 127.5 + 0.5, truncated
        {1.0f, 255},
        {-3.0f, 0},
        {0.0f, 0},
        {0.00195f, 0}, // just under half a step above min
        {0.00197f, 1},
        {7.0f, 255},
        {std::numeric_limits<float>::infinity(), 255},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (auto c : cases)
        EXPECT_EQ(NetFloatCompress(8, c.value, 0.0f, 1.0f), c.code) << c.value;
    EXPECT_EQ(NetFloatDecompress(8, 255, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(NetFloatDecompress(8, 0, 0.0f, 1.0f), 0.0f);
}

TEST(NetFloatCompress, DecodingIsFusedAsOnTheConsole)
{
    // (2 / 63) * 63 - 1 in one rounding; two roundings would give exactly 1.
    EXPECT_EQ(NetFloatDecompress(6, 63, -1.0f, 1.0f), 1.0000001f);
    EXPECT_EQ(NetFloatDecompress(6, 0, -1.0f, 1.0f), -1.0f);
}

TEST(NetFloatCompress, ThirtyTwoBitCodesUseEveryBit)
{
    EXPECT_EQ(NetFloatCompress(32, 1.0f, 0.0f, 1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(NetFloatCompress(32, 0.5f, 0.0f, 1.0f), 0x80000000u);
    EXPECT_EQ(NetFloatDecompress(32, 0xFFFFFFFFu, 0.0f, 1.0f), 1.0f);
}

} // namespace
