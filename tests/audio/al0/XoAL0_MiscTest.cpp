/*
 * Pins the exact behaviour of the small string, maths, search and random helpers, including where
 * they differ from their C library namesakes. The cases centre on edges: bytes above ASCII,
 * buffers too small for the text, numbers beyond 32 bits and matches cut off by the length.
 */
#include "audio/al0/XoAL0_Misc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(XoAL0_Misc, StricmpMatchesWholeStringsWithoutLetterCase)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Unequal strings give -1 whichever comes first, so the result cannot be used for sorting. The
    // \xE9 and \xC9 pair shows that case folding stops at ASCII.
    const Case cases[] = {
        {"Bank", "bank", 0}, {"bank", "banks", -1}, {"banks", "bank", -1}, {"", "", 0},
        {"a_1", "A_1", 0},   {"\xE9", "\xC9", -1},  {"abc", "abd", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Xo_stricmp(c.a, c.b), c.expected) << c.a << " / " << c.b;

    char text[] = "Mix_group \xE9";
    EXPECT_STREQ(Xo_strupr(text), "MIX_GROUP \xE9");
}

TEST(XoAL0_Misc, DecibelLevelsBecomeLinearGains)
{
    // The level is an attenuation in hundredths of a decibel, so the gain is 10^(-level/2000): 600
    // is 6 dB down, 10^-0.3 = 0.501187.
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {2000.0f, 0.1f}, {10000.0f, 0.00001f}, {600.0f, 0.501187f}};
    for (const auto& [level, gain] : cases)
        EXPECT_FLOAT_EQ(Xo_ConvertdBToFloat(level), gain) << level;
    EXPECT_FLOAT_EQ(Xo_sqrt(2.0f), 1.41421356f);
    EXPECT_FLOAT_EQ(Xo_rsqrt(4.0f), 0.5f);
    EXPECT_FLOAT_EQ(Xo_clamp(3.0f, -1.0f, 1.0f), 1.0f);
}

TEST(XoAL0_Misc, WritersStayInsideTheirArrays)
{
    char small[8];
    std::memset(small, 'x', sizeof(small));
    // "channel12" needs 9 characters; the 8-byte array keeps 7 and the terminator.
    EXPECT_EQ(Xo_sprintf(small, "%s%d", "channel", 12), 9); // what it would have written
    EXPECT_STREQ(small, "channel");
    char name[6] = "ab";
    // Two characters are already there, so three more fit before the terminator in 6 bytes.
    Xo_strcat(name, "cdefgh");
    EXPECT_STREQ(name, "abcde");
    Xo_strcpy(name, "0123456789");
    EXPECT_STREQ(name, "01234");
    EXPECT_EQ(Xo_atoi("99999999999"), INT32_MAX);
    EXPECT_EQ(Xo_atoi("-99999999999"), INT32_MIN);
    EXPECT_EQ(Xo_atoi(" 42x"), 42);
}

TEST(XoAL0_Misc, MemmemFindsTheFirstOccurrenceInsideTheLengthOnly)
{
    const char data[] = "RIFFxxxxWAVEfmt WAVE";
    EXPECT_EQ(Xo_memmem(data, 20, "WAVE", 4), data + 8);
    // WAVE occupies bytes 8 to 11, and a length of 11 ends at byte 10, one short of a full match.
    EXPECT_EQ(Xo_memmem(data, 11, "WAVE", 4), nullptr);
    EXPECT_EQ(Xo_memmem(data, 3, "RIFF", 4), nullptr);
}

TEST(XoAL0_Misc, RandIsItsOwnFifteenBitSequence)
{
    Xo_srand(1234);
    std::vector<int32_t> first;
    for (int i = 0; i < 64; ++i)
        first.push_back(Xo_rand());
    Xo_srand(1234);
    std::srand(99); // the C library's generator does not touch it
    for (int i = 0; i < 64; ++i) {
        const int32_t value = Xo_rand();
        ASSERT_EQ(value, first[static_cast<size_t>(i)]) << i;
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
    Xo_srand(1235);
    EXPECT_NE(Xo_rand(), first[0]);
}

} // namespace
