/*
 * Prints through the channel filter and compares what reaches stderr. The filter is one global bit
 * mask, which the enable, disable and toggle calls change and the print call consults. The last
 * test checks that the channel table and the default mask agree.
 */
#include "foundation/DebugTTY.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class DebugTTY : public ::testing::Test {
protected:
    // The mask outlives a test, so it is reset on both sides to keep one test's switches out of
    // the next.
    void SetUp() override { g_activeTTYOutputTypes = tty::kDefaultMask; }
    void TearDown() override { g_activeTTYOutputTypes = tty::kDefaultMask; }

    static std::string Printed(uint32_t mask)
    {
        ::testing::internal::CaptureStderr();
        DebugTTYPrint(mask, "value %d\n", 42);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(DebugTTY, DefaultMaskFiltersByChannel)
{
    EXPECT_EQ(Printed(tty::kGame), "value 42\n");
    EXPECT_EQ(Printed(0x00001000), "");
    EXPECT_EQ(Printed(0x00001000 | tty::kScript), "value 42\n"); // any active bit prints
}

TEST_F(DebugTTY, SwitchingChannels)
{
    DisableTTYOutput(tty::kAll);
    EXPECT_EQ(Printed(tty::kAll), "");
    EnableTTYOutput(tty::kNetwork);
    EXPECT_EQ(Printed(tty::kNetwork), "value 42\n");
    EXPECT_EQ(Printed(tty::kGame), "");

    // Here network is on and game is off. Toggling both swaps them, and toggling the same bits
    // again restores the mask.
    const uint32_t before = g_activeTTYOutputTypes;
    ToggleTTYOutput(tty::kGame | tty::kNetwork);
    EXPECT_EQ(Printed(tty::kGame), "value 42\n");
    EXPECT_EQ(Printed(tty::kNetwork), "");
    ToggleTTYOutput(tty::kGame | tty::kNetwork);
    EXPECT_EQ(g_activeTTYOutputTypes, before);
}

TEST_F(DebugTTY, ChannelTableNamesEveryDefaultBitAndEndsWithAll)
{
    ASSERT_EQ(NumTTYTypes(), 14);
    EXPECT_STREQ(GetTTYType(0)->name, "system");
    EXPECT_STREQ(GetTTYType(NumTTYTypes() - 1)->name, "all");
    EXPECT_EQ(GetTTYType(NumTTYTypes() - 1)->mask, 0xFFFFFFFFu);
    uint32_t named = 0;
    // The loop stops before the last entry, because "all" would overlap each channel already
    // collected.
    for (int i = 0; i + 1 < NumTTYTypes(); ++i) {
        EXPECT_EQ(named & GetTTYType(i)->mask, 0u) << "channels overlap at " << GetTTYType(i)->name;
        named |= GetTTYType(i)->mask;
    }
    // The default mask is every named channel plus two unnamed bits.
    EXPECT_EQ(tty::kDefaultMask & ~named, 0x00010000u | 0x00080000u);
    EXPECT_EQ(named & ~tty::kDefaultMask, 0u);
}

} // namespace
