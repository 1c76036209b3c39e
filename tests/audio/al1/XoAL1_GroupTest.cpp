/*
 * Checks how a group's volume level is put together and how it moves over time. Levels are
 * attenuations: 0 is full volume and 10000 is silence, so fading down raises the number. Fades
 * advance by the milliseconds passed to Update, while ducking advances by one step per call. Both
 * feed the sum that GetVolume returns, and a fade reports its arrival through a callback with the
 * group's hash.
 */
#include "audio/al1/XoAL1_Group.h"

#include <gtest/gtest.h>

#include <vector>

#include "AudioManagerFixture.h"

namespace {

using XoAL1_GroupTest = AudioManagerFixture;

struct Calls {
    std::vector<uint32_t> hashes;
};

void Record(void* context, uint32_t hash) { static_cast<Calls*>(context)->hashes.push_back(hash); }

TEST_F(XoAL1_GroupTest, AFadeMovesOverItsTimeAndCallsBackOnceOnArrival)
{
    XoAL1_Group group(0x1234, &m_manager, XoAL1_GroupType_Sub);
    Calls calls;
    ASSERT_EQ(group.SetFadeDown(1000, Record, &calls, 3000, 0), 0u);
    std::vector<uint16_t> levels;
    // Two updates more than the fade needs, to show that the level holds and the callback does not
    // repeat.
    for (int update = 0; update < 12; ++update) {
        group.Update(100);
        levels.push_back(group.GetVolume());
    }
    EXPECT_EQ(levels[4], 1500) << "after 500 ms";
    EXPECT_EQ(levels[9], 3000) << "after 1000 ms";
    EXPECT_EQ(levels[11], 3000);
    EXPECT_EQ(calls.hashes, std::vector<uint32_t>{0x1234u});

    // Back up from where it is (10001), in one long step past the target.
    calls.hashes.clear();
    group.SetFadeUp(300, Record, &calls, 0, 10001);
    // 100 of 300 ms covers a third of the way from 3000 to 0, which leaves 2000.
    group.Update(100);
    EXPECT_EQ(group.GetVolume(), 2000);
    group.Update(5000);
    EXPECT_EQ(group.GetVolume(), 0);
    EXPECT_EQ(calls.hashes.size(), 1u);
}

TEST_F(XoAL1_GroupTest, AFadeToWhereItStandsCallsBackAtOnceAndNeverAgain)
{
    XoAL1_Group group(7, &m_manager, XoAL1_GroupType_Master);
    Calls calls;
    group.SetFadeDown(0, Record, &calls, 2500, 2500);
    // The callback has already run inside SetFadeDown, before any Update.
    EXPECT_EQ(calls.hashes, std::vector<uint32_t>{7u});
    group.Update(100);
    group.Update(100);
    EXPECT_EQ(calls.hashes.size(), 1u);
    EXPECT_EQ(group.GetVolume(), 2500);
    // No callback given: nothing happens at all.
    group.SetFadeUp(100, nullptr, nullptr, 2500, 10001);
    group.Update(100);
    EXPECT_EQ(calls.hashes.size(), 1u);
}

TEST_F(XoAL1_GroupTest, ADuckMovesOneStepPerUpdateWhateverTheTime)
{
    XoAL1_Group group(1, &m_manager, XoAL1_GroupType_Sub);
    // 3000 over 15 updates is 200 per update.
    group.SetDuckVolume(3000, 15);
    std::vector<uint16_t> levels;
    for (int update = 0; update < 16; ++update) {
        // Alternating 16 and 1000 ms would give uneven steps if the duck followed time.
        group.Update(update % 2 == 0 ? 16 : 1000);
        levels.push_back(group.GetDuckVolume());
    }
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(levels[static_cast<size_t>(i)], 200 * (i + 1)) << i;
    EXPECT_EQ(levels[15], 3000);

    // With zero steps the new level applies at once, without an Update.
    group.SetDuckVolume(0, 0);
    EXPECT_EQ(group.GetDuckVolume(), 0);
    // A step that does not divide evenly lands exactly on the target.
    group.SetDuckVolume(1000, 3);
    for (int update = 0; update < 4; ++update)
        group.Update(16);
    EXPECT_EQ(group.GetDuckVolume(), 1000);
    group.ResetDucking();
    EXPECT_EQ(group.GetDuckVolume(), 0);
}

TEST_F(XoAL1_GroupTest, AGroupsLevelAddsItsPartsAndStopsAtSilence)
{
    XoAL1_Group group(1, &m_manager, XoAL1_GroupType_Sub);
    group.SetVolume(1000);
    group.SetBaseVolume(500);
    group.SetDuckVolume(300, 0);
    // Start and target are both 200, so the fade part stands at 200 right away and the sum is 1000
    // + 500 + 300 + 200.
    group.SetFadeDown(1, nullptr, nullptr, 200, 200);
    EXPECT_EQ(group.GetVolume(), 2000);
    group.SetVolume(30000);
    EXPECT_EQ(group.GetVolume(), 10000) << "held at silence, not wrapped";

    XoAL1_Group parent(2, &m_manager, XoAL1_GroupType_Master);
    // Setting the parent also records this group as the parent's child, so one call links both
    // directions.
    group.SetParentGroup(&parent);
    EXPECT_EQ(group.GetParentGroup(), &parent);
    EXPECT_EQ(parent.GetChildGroup(), &group);
    group.Reset();
    EXPECT_EQ(group.GetParentGroup(), nullptr);
    EXPECT_EQ(group.GetDuckVolume(), 0);
    EXPECT_EQ(group.GetFadeVolume(), 0);
}

} // namespace
