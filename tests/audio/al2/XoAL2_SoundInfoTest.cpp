/*
 * Checks which data hash a sound info gives back for a selector: a plain info has one answer,
 * while a group picks an entry by index, by percentage or at random. Entries are numbered from 101
 * up, so a hash tells which entry was chosen, and 0 stands for no choice. The shuffle tests follow
 * the marks a group sets on entries it has played and the message it reports when it has to repeat
 * one.
 */
#include "audio/al2/XoAL2_SoundInfo.h"

#include <gtest/gtest.h>

#include <set>

#include "../al0/AudioHeapFixture.h"
#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Misc.h"

namespace {

class XoAL2_SoundInfoTest : public AudioHeapFixture {
protected:
    // A group of `count` entries with hashes 101, 102, ...
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            group.SetDataHash(101u + static_cast<uint32_t>(i));
    }

    XoAL2_SoundInfoGroup group{"lines"};
};

TEST_F(XoAL2_SoundInfoTest, AnInfoAnswersItsDataWhateverTheSelector)
{
    XoAL2_SoundInfo info("crash");
    EXPECT_EQ(info.GetItemTypeHash(), Hash_XoAL2_SoundInfo);
    EXPECT_EQ(info.GetDataHash(0), 0u);
    info.SetDataHash(0x1234u);
    info.SetGroupHash(0x99u);
    EXPECT_EQ(info.GetDataHash(-5), 0x1234u);
    EXPECT_EQ(info.GetGroupHash(), 0x99u);
    EXPECT_EQ(XoAL2_SoundInfo::FromItem(&info), &info);
    EXPECT_EQ(XoAL2_SoundInfo::FromItem(&group), &group);
}

TEST_F(XoAL2_SoundInfoTest, IndexAndPercentPickTheirEntry)
{
    EXPECT_EQ(group.GetDataHash(0), 0u) << "empty";
    // The percent rows fit selector * entries / 100 - 1 in whole numbers, held to the list: 50 of
    // 4 gives 2 - 1 = 1, hash 102; 150 gives 6 - 1 = 5, held at 3, hash 104; 24 gives 0 - 1, held
    // at 0. An index outside the list is not held but answers 0.
    const struct {
        int32_t type;
        int entries;
        int32_t selector;
        uint32_t hash;
    } cases[] = {
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Index, 3, 0, 101},
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Index, 3, 2, 103},
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Index, 3, 3, 0},
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Index, 3, -1, 0},
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent, 4, 100, 104},
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent, 4, 50, 102},
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent, 4, 25, 101},
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent, 4, 150, 104},
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent, 4, 24, 101}, // below the first slice
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent, 4, 0, 101},
        {XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent, 4, -20, 101},
        {7, 4, 0, 0}, // no such kind
    };
    for (const auto& c : cases) {
        XoAL2_SoundInfoGroup picked("picked");
        for (int i = 0; i < c.entries; ++i)
            picked.SetDataHash(101u + static_cast<uint32_t>(i));
        picked.SetPerfType(c.type, 0);
        EXPECT_EQ(picked.GetDataHash(c.selector), c.hash) << c.type << " " << c.selector;
    }
}

TEST_F(XoAL2_SoundInfoTest, ANewGroupShufflesWithoutRepeatsAndBeginsANewPass)
{
    EXPECT_EQ(group.GetItemTypeHash(), Hash_XoAL2_SoundInfoGroup);
    EXPECT_EQ(group.GetPerfType(), XoAL2_SoundInfoGroup_PerfInfo_RandomType_Shuffle);
    EXPECT_EQ(group.GetPerfFlag(), 1);
    Fill(3);
    Xo_srand(3);
    int repeats = 0;
    int passes = 0;
    for (int i = 0; i < 600; ++i) {
        // The marks before the ask: all set means a new pass begins.
        std::set<uint32_t> played;
        for (const XoAL2_SoundInfoEntry* entry : *group.GetSoundInfoList())
            if (entry->m_blFlag)
                played.insert(entry->m_nHash);
        passes += played.size() == 3 ? 1 : 0;
        const uint32_t hash = group.GetDataHash(0);
        // A draw made when all marks are set opens a new pass, so it cannot count as a repeat,
        // whatever it picks.
        const bool repeat = played.size() < 3 && played.count(hash) != 0;
        repeats += repeat ? 1 : 0;
        EXPECT_EQ(m_hooks.Take().empty(), !repeat) << "only a repeat is reported";
    }
    // Ten draws all landing on played entries is rare: (2/3)^10 on a last pick.
    EXPECT_GT(passes, 180);
    // 600 draws make at most about 200 passes of three. (2/3)^10 is about 0.017, so some 3 or 4
    // repeats are expected, well under 15.
    EXPECT_LT(repeats, 15);
}

TEST_F(XoAL2_SoundInfoTest, ASingleDrawShuffleSaysWhenItRepeats)
{
    Fill(2);
    group.SetPerfType(XoAL2_SoundInfoGroup_PerfInfo_RandomType_Shuffle, 0);
    Xo_srand(11);
    std::set<uint32_t> seen;
    bool repeated = false;
    for (int i = 0; i < 10; ++i) {
        const uint32_t hash = group.GetDataHash(0);
        const std::string said = m_hooks.Take();
        // insert reports whether the hash is new, so a message is expected exactly when an entry
        // comes up again. With two entries at most two of the ten draws can be silent.
        EXPECT_EQ(said.empty(), seen.insert(hash).second) << i;
        repeated = repeated || !said.empty();
        if (!said.empty()) {
            EXPECT_EQ(said, "XoA: XoAL2_SoundInfoGroup::GetDataHash() - Ran out of tries for random sounder\n");
        }
    }
    EXPECT_TRUE(repeated) << "the marks are never cleared without the flag";
}

TEST_F(XoAL2_SoundInfoTest, PureRandomAnswersEveryEntry)
{
    Fill(3);
    group.SetPerfType(XoAL2_SoundInfoGroup_PerfInfo_RandomType_Pure, 0);
    std::set<uint32_t> seen;
    for (int i = 0; i < 60; ++i)
        seen.insert(group.GetDataHash(0));
    // With even draws, the chance of missing a given entry 60 times is (2/3)^60, so the test is
    // steady in practice without a seed.
    EXPECT_EQ(seen, (std::set<uint32_t>{101, 102, 103}));
    for (const XoAL2_SoundInfoEntry* entry : *group.GetSoundInfoList())
        EXPECT_FALSE(entry->m_blFlag);
}

} // namespace
