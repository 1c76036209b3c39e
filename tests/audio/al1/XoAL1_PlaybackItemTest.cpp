/*
 * Drives a test playback item through its volume, pitch, position and Doppler rules and reads back
 * the sums it computes. Levels count downwards from full: 0 is loudest and 10000 is silence, so
 * adding the levels of the item and its groups makes the sound quieter. A change only shows in the
 * item after UpdateGroupVolumes, or after Doppler for movement, and the Doppler tests also need a
 * manager update to supply the elapsed time.
 */
#include "audio/al1/XoAL1_PlaybackItem.h"

#include <gtest/gtest.h>

#include <functional>

#include "AudioManagerFixture.h"

namespace {

using XoAL1_PlaybackItemTest = AudioManagerFixture;

TEST_F(XoAL1_PlaybackItemTest, LevelsAddAlongTheGroupChainAndAMutedGroupSilencesIt)
{
    XoAL1_Group master(1, &m_manager, XoAL1_GroupType_Master);
    XoAL1_Group sub(2, &m_manager, XoAL1_GroupType_Sub);
    sub.SetParentGroup(&master);
    master.SetVolume(300);
    sub.SetVolume(200);
    master.SetFrequencyOffset(0.5f);
    TestItem item("item", &m_manager);
    item.SetGroup(&sub);
    item.SetVolume(100);
    item.SetBaseVolume(50);

    item.UpdateGroupVolumes();
    EXPECT_EQ(item.GetGroupVolume(), 500);
    // The groups give 300 + 200 = 500, and the item's own 100 and base 50 bring it to 650.
    EXPECT_EQ(item.GetCumulativeVolume(), 650);
    // The sub group's untouched pitch leaves the master group's 0.5 as it is.
    EXPECT_FLOAT_EQ(item.GetGroupFreqOffset(), 0.5f);
    EXPECT_EQ(item.platformVolumeCalls, 1);
    EXPECT_EQ(item.platformPitchCalls, 1);
    item.UpdateGroupVolumes();
    EXPECT_EQ(item.platformVolumeCalls, 1) << "nothing changed: the platform is not asked again";
    EXPECT_EQ(item.platformPitchCalls, 1);

    master.SetMute(true);
    item.UpdateGroupVolumes();
    // A muted group sets the sum to silence outright, whatever the levels along the chain.
    EXPECT_EQ(item.GetGroupVolume(), 10000);
    EXPECT_EQ(item.GetCumulativeVolume(), 10000);
    EXPECT_EQ(item.platformVolumeCalls, 2);

    // Three groups of 30000 each: held at silence, never wrapped round to a loud level.
    master.SetMute(false);
    // The three levels add up to 90000, more than a uint16_t holds; cut to 16 bits that would be
    // 24464, so the sum has to be limited before it is stored.
    for (XoAL1_Group* group : {&master, &sub})
        group->SetVolume(30000);
    XoAL1_Group top(3, &m_manager, XoAL1_GroupType_Output);
    top.SetVolume(30000);
    master.SetParentGroup(&top);
    item.UpdateGroupVolumes();
    EXPECT_EQ(item.GetGroupVolume(), 10000);
    item.SetGroup(nullptr);
    item.SetVolume(9000);
    item.SetBaseVolume(9000);
    item.UpdateGroupVolumes();
    // With no group the item's own levels alone make 18000, and the total is held to 10000 as
    // well.
    EXPECT_EQ(item.GetCumulativeVolume(), 10000);
}

TEST_F(XoAL1_PlaybackItemTest, EveryChangeAlongTheChainReachesItsItems)
{
    // An item sums its chain again only after something the sum reads has
    // changed: each way a group, the item's link or the master can change
    // must reach the sum. The steps build on each other.
    XoAL1_Group master(1, &m_manager, XoAL1_GroupType_Master);
    XoAL1_Group sub(2, &m_manager, XoAL1_GroupType_Sub);
    XoAL1_Group other(3, &m_manager, XoAL1_GroupType_Master);
    sub.SetParentGroup(&master);
    master.SetVolume(300);
    sub.SetVolume(200);
    other.SetVolume(50);
    TestItem item("item", &m_manager);
    item.SetGroup(&sub);
    item.UpdateGroupVolumes();
    ASSERT_EQ(item.GetGroupVolume(), 500);

    struct Step {
        const char* name;
        // The change runs only when the loop reaches its step. It captures by reference, so it
        // acts on the groups and item above.
        std::function<void()> change;
        uint16_t volume;
        float pitch;
    };
    // After two steps master holds 400 and sub 200 + 100, making 700. A duck of 1000 removed in 2
    // updates leaves 500, then 0. The fade level adds to master's own: 500 gives 1200, and halfway
    // through its 100 ms it is 1250, giving 1950. Stopping at 300 leaves 1000. Under other the sum
    // is 50 + 300 = 350; directly under master it is 400 + 300 = 700, and Reset drops the 300 but
    // keeps the level and the pitch.
    const Step steps[] = {
        {"a group's level", [&] { master.SetVolume(400); }, 600, 1.0f},
        {"a group's base level", [&] { sub.SetBaseVolume(100); }, 700, 1.0f},
        {"a group's pitch", [&] { master.SetFrequencyOffset(0.25f); }, 700, 0.25f},
        {"a duck at once", [&] { sub.SetDuckVolume(1000, 0); }, 1700, 0.25f},
        {"a duck's step", [&] { sub.SetDuckVolume(0, 2); sub.Update(20); }, 1200, 0.25f},
        {"a duck's last step", [&] { sub.Update(20); }, 700, 0.25f},
        {"a duck reset", [&] { sub.SetDuckVolume(600, 0); sub.ResetDucking(); }, 700, 0.25f},
        {"a fade's start level", [&] { master.SetFadeUp(100, nullptr, nullptr, 2000, 500); }, 1200, 0.25f},
        {"a fade's step", [&] { master.Update(50); }, 1950, 0.25f},
        {"a fade stopped", [&] { master.StopFade(300); }, 1000, 0.25f},
        {"a group muted", [&] { sub.SetMute(true); }, 10000, 0.25f},
        {"a group heard again", [&] { sub.SetMute(false); }, 1000, 0.25f},
        {"the master muted", [&] { m_manager.SetMasterMute(true); }, 10000, 0.25f},
        {"the master heard again", [&] { m_manager.SetMasterMute(false); }, 1000, 0.25f},
        {"a group's new parent", [&] { sub.SetParentGroup(&other); }, 350, 1.0f},
        {"the item's new group", [&] { item.SetGroup(&master); }, 700, 0.25f},
        {"its group reset", [&] { master.Reset(); }, 400, 0.25f},
    };
    // The steps share one set of groups, so adding, removing or moving a row changes what the
    // later rows must expect.
    for (const Step& step : steps) {
        step.change();
        item.UpdateGroupVolumes();
        EXPECT_EQ(item.GetGroupVolume(), step.volume) << step.name;
        EXPECT_FLOAT_EQ(item.GetGroupFreqOffset(), step.pitch) << step.name;
    }
}

TEST_F(XoAL1_PlaybackItemTest, SettersKeepTheirRules)
{
    TestItem item("item", &m_manager);
    // A negative pitch is refused with 1 and leaves the old value; 0 is the lowest accepted.
    EXPECT_EQ(item.SetFrequencyOffset(-0.5f), 1u);
    EXPECT_FLOAT_EQ(item.GetFrequencyOffset(), 1.0f);
    EXPECT_EQ(item.SetFrequencyOffset(0.0f), 0u);

    // Components strictly between -0.0001 and 0.0001 become 0, for position and velocity alike.
    item.SetPosition({0.00005f, 1.0f, -0.00002f}, {-0.0001f, 0.0f, 2.0f});
    EXPECT_EQ(item.GetPosition(), (XoVector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(item.GetVelocity(), (XoVector3{-0.0001f, 0.0f, 2.0f})) << "-0.0001 is not strictly inside";

    EXPECT_EQ(item.SetParentPlaybackItem(&item), 1u);
    EXPECT_EQ(item.GetParentPlaybackItem(), nullptr);
    EXPECT_EQ(item.SetGroup(nullptr), 1u);
    EXPECT_EQ(item.SetDataPointer(nullptr), 1u);

    LocalData_PlayBackItem copy;
    item.SetPan(-0.5f);
    item.Copy(copy);
    EXPECT_FLOAT_EQ(copy.m_Pan, -0.5f);
    EXPECT_EQ(copy.m_Position, item.GetPosition());
    EXPECT_FLOAT_EQ(copy.m_MaxDistance, 100.0f);
}

TEST_F(XoAL1_PlaybackItemTest, ARecedingSourceLowersThePitchWithinItsBounds)
{
    TestItem item("item", &m_manager);
    item.DopplerEnable(true);
    // The starting position is set before InitDoppler, so the first measured step is 0.686 units
    // and not the jump out to 10.
    item.SetPosition({0.0f, 0.0f, 10.0f}, {});
    item.InitDoppler();
    // Receding at 34.3 units a second, in 20-ms updates.
    for (int update = 1; update <= 60; ++update) {
        m_manager.Update(20);
        item.SetPosition({0.0f, 0.0f, 10.0f + 0.686f * static_cast<float>(update)}, {});
        item.Doppler();
    }
    // 34.3 is a tenth of the speed of sound, 343, so the offset is 1 - 0.1 = 0.9. Only part of
    // that drop, 0.03, reaches the cumulative scale.
    EXPECT_NEAR(item.GetDopplerOffset(), 0.9f, 0.001f);
    EXPECT_NEAR(item.GetCumulativeFrequencyScale(), 0.97f, 0.001f);

    // Far beyond the speed of sound the scale stays at its bound.
    for (int update = 1; update <= 60; ++update) {
        item.SetPosition({0.0f, 0.0f, 1000.0f * static_cast<float>(update)}, {});
        item.Doppler();
    }
    EXPECT_FLOAT_EQ(item.GetCumulativeFrequencyScale(), 0.75f);
    // Counting down brings the source closer by 1000 units an update, which drives the scale to
    // its upper bound.
    for (int update = 60; update >= 1; --update) {
        item.SetPosition({0.0f, 0.0f, 1000.0f * static_cast<float>(update)}, {});
        item.Doppler();
    }
    EXPECT_FLOAT_EQ(item.GetCumulativeFrequencyScale(), 1.25f);

    // Off, or on a plain 2D channel: no shift.
    item.SetType(XoAL1_ChannelType_2D);
    item.Doppler();
    EXPECT_FLOAT_EQ(item.GetDopplerOffset(), 1.0f);
}

TEST_F(XoAL1_PlaybackItemTest, AnUpdateOfNoTimeMeasuresNoSpeed)
{
    TestItem item("item", &m_manager);
    item.DopplerEnable(true);
    item.InitDoppler();
    // With 0 ms elapsed, a move of 50 units has no speed that could be computed by dividing by the
    // time.
    m_manager.Update(0);
    item.SetPosition({0.0f, 0.0f, 50.0f}, {});
    item.Doppler();
    EXPECT_FLOAT_EQ(item.GetDopplerOffset(), 1.0f);
    m_manager.Update(20);
    item.Doppler(); // standing still since
    // The move made during the empty update is not caught up later: 50 units in 20 ms would be
    // 2500 units a second and would show here.
    EXPECT_FLOAT_EQ(item.GetDopplerOffset(), 1.0f);
}

} // namespace
