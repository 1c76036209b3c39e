#include <gtest/gtest.h>

#include "foundation/VornHash.h"
#include "framework/Settings.h"

using VMValue = VrnScriptVM::VMValue;

namespace {

TEST(Settings, AbsentSettingsReadAsIntegerZero)
{
    Settings s;
    EXPECT_FALSE(s.Exists(Hash("never")));
    EXPECT_EQ(s.Get(Hash("never")).m_type, SCVT_INT);
    EXPECT_EQ(s.Get("never").m_data.vali, 0);
    EXPECT_EQ(s.GetArrayElement("never", 3).m_type, SCVT_INT);
    s.SetArrayElement(Hash("never"), 0, 5u); // ignored
    EXPECT_FALSE(s.Exists(Hash("never")));
    EXPECT_EQ(s.GetNumBlocks(), 0u); // nothing allocated before the first setting
}

TEST(Settings, ALaterWriteReplacesTheValue)
{
    Settings s;
    s.Set(Hash("abc"), 1.5f);
    s.Set(Hash("abc"), "text");
    EXPECT_EQ(s.Get("abc").m_type, SCVT_STRING);
    EXPECT_STREQ(s.Get(Hash("abc")).m_data.vals.get(), "text");
    s.Set(Hash("flag"), true);
    EXPECT_EQ(s.Get("flag").m_data.vali, 1);
    s.Set(Hash("count"), 7u);
    EXPECT_EQ(s.Get("count").m_type, SCVT_UINT);
}

TEST(Settings, BlocksRollOverAt128Entries)
{
    Settings s;
    for (uint32_t i = 0; i < 127; ++i)
        s.Set(i + 1, i);
    EXPECT_EQ(s.GetNumBlocks(), 1u);
    s.Set(128u, 127u); // the block's last entry: the next block is made at once
    EXPECT_EQ(s.GetNumBlocks(), 2u);
    s.Set(129u, 128u);
    EXPECT_EQ(s.GetNumBlocks(), 2u);
    for (uint32_t i = 0; i < 129; ++i)
        EXPECT_EQ(s.Get(i + 1).m_data.valu, i);
}

TEST(Settings, ArraySettings)
{
    Settings s;
    s.CreateArray(Hash("laps"), 4);
    for (int i = 0; i < 4; ++i)
        s.SetArrayElement(Hash("laps"), i, static_cast<uint32_t>(i));
    VMValue v;
    v = 99;
    s.SetArrayElement(Hash("laps"), 2, v);
    s.SetArrayElement(Hash("laps"), 4, v); // out of range: ignored
    EXPECT_EQ(s.GetArrayElement("laps", 1).m_data.valu, 1u);
    EXPECT_EQ(s.GetArrayElement("laps", 2).m_data.vali, 99);
    EXPECT_EQ(s.GetArrayElement("laps", 3).m_data.valu, 3u);
    EXPECT_EQ(s.GetArrayElement("laps", 4).m_type, SCVT_NULL);

    s.Set(Hash("plain"), 1u);
    s.CreateArray(Hash("plain"), 2); // exists: stays as it was
    EXPECT_EQ(s.Get("plain").m_type, SCVT_UINT);
    s.SetArrayElement(Hash("plain"), 0, 5u); // not an array: ignored
    EXPECT_EQ(s.Get("plain").m_data.valu, 1u);
}

// A console that starts again has none of the settings of its last start:
// every one goes, and the blocks are kept for the next ones.
TEST(Settings, ClearForgetsEverySettingAndTheNextOnesReuseTheBlocks)
{
    Settings s;
    for (uint32_t i = 0; i < 300; ++i)
        s.Set(i + 1, i);
    s.Set(Hash("text"), "kept nowhere");
    s.CreateArray(Hash("laps"), 4);
    const uint32_t blocks = s.GetNumBlocks();
    EXPECT_EQ(blocks, 3u);
    s.Clear();
    for (uint32_t i = 0; i < 300; ++i)
        EXPECT_FALSE(s.Exists(i + 1)) << i;
    EXPECT_FALSE(s.Exists(Hash("text")));
    EXPECT_FALSE(s.Exists(Hash("laps")));
    EXPECT_EQ(s.Get(Hash("laps")).m_type, SCVT_INT);
    for (uint32_t i = 0; i < 3 * 128 - 1; ++i)
        s.Set(1000 + i, i);
    EXPECT_EQ(s.GetNumBlocks(), blocks);
    for (uint32_t i = 0; i < 3 * 128 - 1; ++i)
        EXPECT_EQ(s.Get(1000 + i).m_data.valu, i);
    s.Set(5000u, 1u); // the kept blocks' last entry: a new block after them
    EXPECT_EQ(s.GetNumBlocks(), blocks + 1);
}

} // namespace
