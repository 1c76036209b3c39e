/*
 * Drives a sounder group through its kinds of playback and checks which members sound, when and
 * how loud. Most tests fill the group through Make with TestNoise members, which add their number
 * to a shared log when started, so the log gives the order of play. The kind is set while the
 * group is stopped, then Start, Update, Trigger and Stop move it along, and a test ends a member
 * by clearing its playing flag. The instancing test uses real sounders, as copying a group needs
 * members that can be copied.
 */
#include "audio/al2/XoAL2_SounderGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "PlayableFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_Sounder.h"

namespace {

class XoAL2_SounderGroupTest : public PlayableFixture {
protected:
    // A group of `count` logging members, of the kind given before they join.
    XoAL2_SounderGroup& Make(XoAL2_SounderGroup_PerfType type, int count)
    {
        group.SetPlaybackType(type);
        for (int i = 0; i < count; ++i) {
            // Members are held by pointer because the group is given their addresses, which must
            // not change when the vector grows.
            noises.push_back(std::make_unique<TestNoise>(i, &m_manager, &log));
            EXPECT_EQ(group.AddNoise(noises.back().get(), XoAL2_SounderGroup::kAddAtBack), 0u);
        }
        return group;
    }
    TestNoise& Noise(int i) { return *noises[static_cast<size_t>(i)]; }
    // Starts and stops the group `times` times; what played, in order.
    std::vector<int> StartStop(int times)
    {
        // Clearing the log limits the result to these rounds. The group's own state is not reset,
        // so a second call carries on from where the first one ended.
        log.clear();
        for (int i = 0; i < times; ++i) {
            group.Start();
            group.Stop();
        }
        return log;
    }

    // The order of these three matters: they are destroyed from last to first, so the group goes
    // before the members it was given, and the members before the log they write to.
    std::vector<int> log;
    std::vector<std::unique_ptr<TestNoise>> noises;
    XoAL2_SounderGroup group{"group", &m_manager};
};

TEST_F(XoAL2_SounderGroupTest, AMasterProbabilityPlaysThatShareOfStarts)
{
    Make(XoAL2_SounderGroup_PerfType_Random, 2).GetPerfInfo().random.m_MasterProbability = 30;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(group.Start(), 0u);
        group.Stop();
    }
    // 30 percent of 2000 is 600 starts, with a standard deviation of about 20, so the bounds leave
    // some four deviations on either side. A start that plays nothing still returns 0.
    EXPECT_GT(log.size(), 520u);
    EXPECT_LT(log.size(), 680u);
}

TEST_F(XoAL2_SounderGroupTest, AShufflePlaysEveryMemberBeforeRepeatingMostOfTheTime)
{
    Make(XoAL2_SounderGroup_PerfType_Random, 4);
    ASSERT_EQ(group.GetPerfInfo().random.m_Type, XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle);
    int repeats = 0;
    int passes = 0;
    for (int i = 0; i < 2000; ++i) {
        bool played[4];
        int count = 0;
        for (int m = 0; m < 4; ++m)
            count += (played[m] = group.GetNoisePerfInfo(&Noise(m))->random.m_Played) ? 1 : 0;
        passes += count == 4 ? 1 : 0;
        log.clear();
        group.Start();
        group.Stop();
        ASSERT_EQ(log.size(), 1u);
        // A new pass begins with every member unplayed.
        repeats += count < 4 && played[log[0]] ? 1 : 0;
        EXPECT_TRUE(group.GetNoisePerfInfo(&Noise(log[0]))->random.m_Played);
    }
    // Five draws landing on played members take one anyway: mostly on a
    // pass's last pick ((3/4)^5, about 0.34 repeats a pass). Drawing without
    // the marks would repeat on over a third of the starts.
    EXPECT_GT(passes, 400);
    // A pass takes about 4.34 starts, so 2000 starts give some 460 passes and near 160 repeats;
    // the bounds stand well away from both.
    EXPECT_GT(repeats, 60);
    EXPECT_LT(repeats, 300);
}

TEST_F(XoAL2_SounderGroupTest, PureRandomWithoutRepeatsAlternatesTwoMembers)
{
    Make(XoAL2_SounderGroup_PerfType_Random, 2).GetPerfInfo().random.m_Type =
        XoAL2_SounderGroup_PerfInfo_Random_Type_PureRandom;
    // With two members and no repeats the pick is forced to be the other one, so after the first
    // start the outcome does not depend on the random numbers.
    const std::vector<int> played = StartStop(20);
    ASSERT_EQ(played.size(), 20u);
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_NE(played[i], played[i - 1]) << i;

    // With repeats allowed both still come up, and some twice in a row.
    group.GetPerfInfo().random.m_NoRepeat = false;
    const std::vector<int> free = StartStop(200);
    int repeats = 0;
    for (size_t i = 1; i < free.size(); ++i)
        repeats += free[i] == free[i - 1] ? 1 : 0;
    EXPECT_GT(repeats, 50);
}

TEST_F(XoAL2_SounderGroupTest, ASequenceStepsAndWrapsAndStopBringsItBack)
{
    Make(XoAL2_SounderGroup_PerfType_Sequence, 3);
    group.GetPerfInfo().sequence.m_ResetIndexOnStop = false;
    EXPECT_EQ(StartStop(4), (std::vector<int>{0, 1, 2, 0}));
    // With reset-on-stop, a stop between starts sends it back to the first.
    group.GetPerfInfo().sequence.m_ResetIndexOnStop = true;
    // The first four starts left the sequence at member 1, so this run opens there; its first stop
    // then sends it back to 0 before the second start.
    EXPECT_EQ(StartStop(3), (std::vector<int>{1, 0, 0}));

    // Each start silences the others unless the group plays them together.
    group.Start();
    group.Start();
    EXPECT_FALSE(Noise(0).playing);
    EXPECT_TRUE(Noise(1).playing);
    group.GetPerfInfo().sequence.m_bMultiplay = true;
    group.Start();
    EXPECT_TRUE(Noise(1).playing);
    EXPECT_TRUE(Noise(2).playing);
}

TEST_F(XoAL2_SounderGroupTest, DelayedMembersStartOnTheFirstUpdateAtOrAfterTheirDelayAndTheGroupEnds)
{
    Make(XoAL2_SounderGroup_PerfType_Delay, 3);
    const uint32_t delays[] = {0, 500, 1200};
    for (int i = 0; i < 3; ++i)
        group.GetNoisePerfInfo(&Noise(i))->delay.m_DelayValue = delays[i];
    EXPECT_EQ(group.Start(), 0u);
    EXPECT_EQ(log, std::vector<int>{0});
    std::vector<uint32_t> startedAt(3, 0);
    // Time advances in steps of 300, so the delay of 500 is noticed at 600, and 1200 is met
    // exactly at 1200. Member 0 started inside Start and keeps the initial 0. The last round, at
    // 1500, would overwrite a time if a member were started twice.
    for (uint32_t now = 300; now <= 1500; now += 300) {
        const size_t before = log.size();
        group.Update(300);
        for (size_t i = before; i < log.size(); ++i)
            startedAt[static_cast<size_t>(log[i])] = now;
    }
    EXPECT_EQ(startedAt, (std::vector<uint32_t>{0, 600, 1200}));
    EXPECT_TRUE(group.IsPlaying());

    for (auto& noise : noises)
        noise->playing = false;
    m_hooks.Take();
    // All members have been started and none plays any more, so this update finds nothing left to
    // wait for and stops the group by itself.
    group.Update(16);
    EXPECT_EQ(m_hooks.Take(), "XoAL2_SounderGroup::Update - Stopping sounder group\n");
    EXPECT_EQ(group.GetStatus(), XoAL2_Noise_Status_Stopped);
    EXPECT_FALSE(group.IsPlaying());
}

TEST_F(XoAL2_SounderGroupTest, APausedDelayGroupStartsNothingUntilItResumes)
{
    Make(XoAL2_SounderGroup_PerfType_Delay, 2);
    group.GetNoisePerfInfo(&Noise(1))->delay.m_DelayValue = 500;
    group.Start();
    group.Update(300);
    EXPECT_EQ(group.Pause(), 0u);
    group.Update(1000);
    EXPECT_EQ(log, std::vector<int>{0});
    EXPECT_EQ(group.Resume(), 0u);
    // 300 before the pause and 200 after it make exactly 500; the 1000 passed while paused does
    // not count.
    group.Update(200);
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
}

TEST_F(XoAL2_SounderGroupTest, ACrossFadeFollowsTheEnvelopeAndStopsMembersOutsideIt)
{
    Make(XoAL2_SounderGroup_PerfType_XFade, 1);
    group.SetVolume(100);
    group.SetParameter(0, 500.0f);
    EXPECT_EQ(group.Start(), 0u);
    EXPECT_TRUE(Noise(0).playing);
    // Volume here is an attenuation in hundredths of a decibel: half level is 20 * log10(0.5),
    // about -6.02 dB, hence 602, added to the group's 100.
    EXPECT_EQ(Noise(0).GetVolume(), 602 + 100) << "level 0.5";
    EXPECT_FLOAT_EQ(Noise(0).GetFrequencyOffset(), 500.0f / 1500.0f);

    // At 1500 the level is full and just the group's 100 remains; at 2500 it is half again. 3500
    // lies outside the envelope and stops the member, while 3000 is its edge: level 0, yet inside,
    // so the member has to be started again. That also shows that the group lives on while its one
    // member is stopped.
    const struct {
        float x;
        bool playing;
        uint16_t volume;
    } steps[] = {{1500.0f, true, 100}, {2500.0f, true, 602 + 100}, {3500.0f, false, 10000}, {3000.0f, true, 10000}};
    for (const auto& step : steps) {
        group.SetParameter(0, step.x);
        group.Update(16);
        EXPECT_EQ(Noise(0).playing, step.playing) << step.x;
        EXPECT_EQ(Noise(0).GetVolume(), step.volume) << step.x;
    }
    EXPECT_TRUE(group.IsPlaying());
}

TEST_F(XoAL2_SounderGroupTest, AnIndexGroupPlaysTheMemberItsParameterNames)
{
    Make(XoAL2_SounderGroup_PerfType_Index, 5);
    // Percent values are held to the range of the list, so 250 picks the last member. Index values
    // are cut to whole numbers, 2.7 to 2, and both -3 and NaN give 0, but an index past the end
    // such as 7 plays nothing.
    const struct {
        XoAL2_SounderGroup_PerfInfo_IndexType type;
        float value;
        std::vector<int> played;
    } cases[] = {
        {XoAL2_SounderGroup_PerfInfo_IndexType_Percent, 50.0f, {2}},
        {XoAL2_SounderGroup_PerfInfo_IndexType_Percent, 250.0f, {4}},
        {XoAL2_SounderGroup_PerfInfo_IndexType_Percent, -10.0f, {0}},
        {XoAL2_SounderGroup_PerfInfo_IndexType_Index, 2.7f, {2}},
        {XoAL2_SounderGroup_PerfInfo_IndexType_Index, -3.0f, {0}},
        {XoAL2_SounderGroup_PerfInfo_IndexType_Index, std::numeric_limits<float>::quiet_NaN(), {0}},
        {XoAL2_SounderGroup_PerfInfo_IndexType_Index, 7.0f, {}},
    };
    group.GetPerfInfo().index.m_ParamIndex = 3;
    for (const auto& c : cases) {
        group.GetPerfInfo().index.m_IndexType = c.type;
        group.SetParameter(3, c.value);
        EXPECT_EQ(StartStop(1), c.played) << c.value;
    }
    m_hooks.Take();
    group.GetPerfInfo().index.m_IndexType = XoAL2_SounderGroup_PerfInfo_IndexType_Percent;
    group.SetParameter(3, 50.0f);
    StartStop(1);
    EXPECT_EQ(m_hooks.Take(), "Index Selected 2\n\n");
    group.GetPerfInfo().index.m_ParamIndex = 8;
    EXPECT_TRUE(StartStop(1).empty()) << "no such parameter";
}

TEST_F(XoAL2_SounderGroupTest, AChainPlaysMembersOneAfterAnotherThenStops)
{
    Make(XoAL2_SounderGroup_PerfType_Chain, 3);
    group.Start();
    group.Update(16);
    EXPECT_EQ(log, std::vector<int>{0}) << "the first is still playing";
    Noise(0).playing = false;
    group.Update(16);
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
    EXPECT_EQ(group.Trigger(), 0u);
    EXPECT_FALSE(Noise(1).playing) << "a trigger cuts the member short";
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
    Noise(2).playing = false;
    // The last member has ended, so there is nothing to move on to: the chain stops and does not
    // wrap round as a sequence does.
    group.Update(16);
    EXPECT_EQ(group.GetStatus(), XoAL2_Noise_Status_Stopped);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(XoAL2_SounderGroupTest, MembersGoWhereTheyAreAskedAndNoGroupHoldsItself)
{
    std::vector<std::unique_ptr<TestNoise>> members;
    for (int i = 0; i < 4; ++i)
        members.push_back(std::make_unique<TestNoise>(i, &m_manager, &log));
    members[3]->SetType(XoAL1_ChannelType_2D);
    EXPECT_EQ(group.AddNoise(members[0].get(), XoAL2_SounderGroup::kAddAtBack), 0u);
    EXPECT_EQ(group.AddNoise(members[1].get(), XoAL2_SounderGroup::kAddAtFront), 0u);
    // A number means the place after that index. Adding after 0 turns 1, 0 into 1, 2, 0; with
    // three members 2 is the last valid index, so 3 is refused and 2 appends.
    EXPECT_EQ(group.AddNoise(members[2].get(), 0), 0u);
    EXPECT_EQ(group.AddNoise(members[3].get(), 3), 1u) << "beyond the list";
    EXPECT_EQ(members[3]->GetType(), XoAL1_ChannelType_2D) << "a refused member is left alone";
    EXPECT_EQ(group.AddNoise(members[3].get(), 2), 0u);
    EXPECT_EQ(members[3]->GetType(), XoAL1_ChannelType_3D) << "members take the group's type";
    const TestNoise* order[] = {members[1].get(), members[2].get(), members[0].get(), members[3].get()};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(group.GetNoise(i), order[i]) << i;
    EXPECT_EQ(group.GetNoise(4), nullptr);

    EXPECT_EQ(group.AddNoise(nullptr, XoAL2_SounderGroup::kAddAtBack), 1u);
    EXPECT_EQ(group.AddNoise(&group, XoAL2_SounderGroup::kAddAtBack), 1u);
    XoAL2_SounderGroup outer("outer", &m_manager);
    ASSERT_EQ(outer.AddNoise(&group, XoAL2_SounderGroup::kAddAtBack), 0u);
    EXPECT_EQ(group.AddNoise(&outer, XoAL2_SounderGroup::kAddAtBack), 1u) << "a cycle";
    EXPECT_EQ(group.GetNoiseCount(), 4);
}

TEST_F(XoAL2_SounderGroupTest, TheKindChangesOnlyWhileStoppedAndStartsFromItsDefaults)
{
    EXPECT_TRUE(group.GetPerfInfo().sequence.m_ResetIndexOnStop);
    EXPECT_EQ(group.Start(), 1u) << "an empty group";
    EXPECT_EQ(group.GetStatus(), XoAL2_Noise_Status_Started);
    // A failed start on an empty group still leaves it Started, and that is enough to refuse a new
    // kind until Stop.
    EXPECT_EQ(group.SetPlaybackType(XoAL2_SounderGroup_PerfType_Random), 1u);
    group.Stop();
    EXPECT_EQ(group.SetPlaybackType(XoAL2_SounderGroup_PerfType_Random), 0u);
    const XoAL2_SounderGroup_PerfInfo_Random& random = group.GetPerfInfo().random;
    EXPECT_EQ(random.m_Type, XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle);
    EXPECT_EQ(random.m_LastSelectedIndex, -1);
    EXPECT_TRUE(random.m_NoRepeat);
    EXPECT_EQ(random.m_MasterProbability, 100);
    EXPECT_EQ(group.SetPlaybackType(XoAL2_SounderGroup_PerfType_XFade), 0u);
    EXPECT_EQ(group.GetPerfInfo().xfade.m_MaxValue, 65535.0f);
}

TEST_F(XoAL2_SounderGroupTest, AMemberAboutToStartTakesTheGroupsSettings)
{
    XoAL1_Group mix(XoAL0_Hash_String("sfx"), &m_manager, XoAL1_GroupType_Sub);
    Make(XoAL2_SounderGroup_PerfType_Sequence, 1);
    group.SetBaseVolume(300);
    group.SetVolume(200);
    group.SetGroup(&mix);
    group.SetMinMaxDistance(5.0f, 50.0f);
    group.SetPosition({10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    group.SetUseWiimote(2);
    group.SetPreBufferStreamer(true);
    group.Start();
    const TestNoise& member = Noise(0);
    // The base volume of 300 and the volume of 200 add up; after the change to 1000 below, the sum
    // is 1300.
    EXPECT_EQ(member.GetVolume(), 500);
    EXPECT_EQ(member.GetGroup(), &mix);
    EXPECT_EQ(member.GetPosition(), (XoVector3{10.0f, 0.0f, 0.0f}));
    EXPECT_EQ(member.GetMaxDistance(), 50.0f);
    EXPECT_EQ(member.GetUseWiimote(), 2);
    EXPECT_TRUE(member.GetPreBufferStreamer());
    EXPECT_EQ(group.GetUseWiimote(), -1) << "the remote is for one start";

    // A later level change reaches the playing member on the next update.
    group.SetVolume(1000);
    group.Update(16);
    EXPECT_EQ(member.GetVolume(), 1300);

    group.Stop();
    group.SetType(XoAL1_ChannelType_2D);
    group.SetPan(-0.25f);
    group.Start();
    EXPECT_EQ(member.GetType(), XoAL1_ChannelType_2D);
    EXPECT_EQ(member.GetPan(), -0.25f);
}

TEST_F(XoAL2_SounderGroupTest, PreBufferedOnlyWhenEveryPlayingMemberIs)
{
    Make(XoAL2_SounderGroup_PerfType_Sequence, 2);
    EXPECT_FALSE(group.IsStreamPreBuffered()) << "nothing plays";
    // Member 1 is not buffered but does not play either, so it is left out of the answer.
    Noise(0).playing = Noise(0).preBuffered = true;
    EXPECT_TRUE(group.IsStreamPreBuffered());
    Noise(1).playing = true;
    EXPECT_FALSE(group.IsStreamPreBuffered());
    Noise(1).preBuffered = true;
    EXPECT_TRUE(group.IsStreamPreBuffered());
}

TEST_F(XoAL2_SounderGroupTest, InstancingCopiesTheGroupWithCopiesOfItsMembers)
{
    XoAL2_Sounder first("first", &m_manager);
    XoAL2_Sounder second("second", &m_manager);
    group.SetPlaybackType(XoAL2_SounderGroup_PerfType_Delay);
    for (XoAL2_Sounder* sounder : {&first, &second}) {
        sounder->SetDataPointer(&sample);
        m_manager.AddUpdateItem(sounder);
        ASSERT_EQ(group.AddNoise(sounder, XoAL2_SounderGroup::kAddAtBack), 0u);
    }
    group.GetNoisePerfInfo(&second)->delay.m_DelayValue = 300;
    group.SetVolume(700);
    m_manager.AddUpdateItem(&group);

    // The first request hands out the original itself, so its own hash comes back. The second
    // needs a copy, named after the original's hash in eight hex digits, a colon and the copy
    // number.
    ASSERT_EQ(m_manager.InstanceEvent(group.GetHash()), group.GetHash());
    EXPECT_EQ(first.GetInstancingParent(), &first) << "the members were instanced too";
    const uint32_t copyHash = m_manager.InstanceEvent(group.GetHash());
    char name[24];
    std::snprintf(name, sizeof(name), "%08X:1", group.GetHash());
    ASSERT_EQ(copyHash, XoAL0_Hash_String(name));
    XoAL2_Noise* copyNoise = m_manager.GetUpdateItem(copyHash)->AsNoise();
    ASSERT_NE(copyNoise, nullptr);
    ASSERT_EQ(copyNoise->GetItemTypeHash(), Hash_XoAL2_SounderGroup);
    auto* copy = static_cast<XoAL2_SounderGroup*>(copyNoise);
    EXPECT_EQ(copy->GetPlaybackType(), XoAL2_SounderGroup_PerfType_Delay);
    EXPECT_EQ(copy->GetVolume(), 700);
    ASSERT_EQ(copy->GetNoiseCount(), 2);
    std::snprintf(name, sizeof(name), "%08X:1", second.GetHash());
    EXPECT_EQ(copy->GetNoise(1)->GetHash(), XoAL0_Hash_String(name));
    // The delay was set on the pair of original group and second; the copy must carry it over to
    // its own copy of that member.
    EXPECT_EQ(copy->GetNoisePerfInfo(copy->GetNoise(1))->delay.m_DelayValue, 300u);

    // Starting the copy plays its own members, not the template's.
    EXPECT_EQ(copy->Start(), 0u);
    EXPECT_NE(static_cast<XoAL2_Sounder*>(copy->GetNoise(0))->GetChannel(), nullptr);
    EXPECT_EQ(first.GetChannel(), nullptr);

    m_hooks.Take();
    // Copy 1 already exists from the second InstanceEvent call above, so its name is taken.
    EXPECT_EQ(group.Duplicate(1), nullptr);
    EXPECT_EQ(m_hooks.Take(), "XoA: XoAL2_SounderGroup::Duplicate() - SounderGroup already exists\n");

    // A member that cannot be copied abandons the copy.
    TestNoise fixed(9, &m_manager, &log);
    m_manager.AddUpdateItem(&fixed);
    ASSERT_EQ(group.AddNoise(&fixed, XoAL2_SounderGroup::kAddAtBack), 0u);
    // The first request for fixed returns fixed itself and succeeds. With that used up,
    // Duplicate(2) needs a real copy of it and gets none, so the whole copy is given up.
    ASSERT_EQ(m_manager.InstanceEvent(fixed.GetHash()), fixed.GetHash());
    EXPECT_EQ(group.Duplicate(2), nullptr);
}

} // namespace
