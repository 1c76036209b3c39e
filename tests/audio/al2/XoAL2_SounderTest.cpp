/*
 * Drives sounders through starting, stopping, pausing and the manager's per-frame update, and
 * checks what they hold and what they let go. Sounders mostly come from Make, which gives them the
 * fixture's sample and registers them; Frame() then lets the update move statuses, channels and
 * streams on. A test scripts the hardware side by setting fields such as playing or releaseResult
 * before the frame that has to notice them. Raw channel pointers are often saved first, because a
 * sounder forgets its channel on stopping while the test still has to see that it was freed.
 */
#include "audio/al2/XoAL2_Sounder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "PlayableFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al1/XoAL1_ChannelGroup.h"

namespace {

class XoAL2_SounderTest : public PlayableFixture {
protected:
    // A sounder of the sample, 3D, registered for the frame's updates.
    XoAL2_Sounder& Make(const char* name)
    {
        // Each sounder is allocated on its own, so the reference returned here and the pointer
        // given to the manager stay good when the vector grows.
        sounders.push_back(std::make_unique<XoAL2_Sounder>(name, &m_manager));
        XoAL2_Sounder& sounder = *sounders.back();
        sounder.SetDataPointer(&sample);
        m_manager.AddUpdateItem(&sounder);
        return sounder;
    }

    // A member of the derived class, so the sounders are destroyed before the base fixture and the
    // manager they were built with.
    std::vector<std::unique_ptr<XoAL2_Sounder>> sounders;
};

// Whether the sounder's update has work: a channel or stream held, or
// location control waiting for the listener to come into range.
bool HasUpdateWork(const XoAL2_Sounder& sounder)
{
    // A sounder stopped for being out of range holds no channel but is still wanted, so the two
    // pointer checks below would miss it.
    const bool waiting = sounder.IsLocationControlEnabled() && sounder.IsLocationControlWanted() &&
                         sounder.GetStatus() != XoAL2_Noise_Status_Started;
    return sounder.GetChannel() != nullptr || sounder.GetStreamer() != nullptr || waiting;
}

// Rebuilds the hash a copy should get: the root's hash as eight hex digits, a colon and the index.
// Root 0x1A2B with index 3 is named "00001A2B:3", and that string is hashed.
uint32_t InstanceHash(uint32_t root, int index)
{
    // The longest name needs 21 bytes: 8 digits, the colon, 11 characters for the lowest int and
    // the terminator.
    char name[24];
    std::snprintf(name, sizeof(name), "%08X:%d", root, index);
    return XoAL0_Hash_String(name);
}

// Every level is the base volume 100 plus the volume 200 plus the draw, so 300 is the floor that
// each range is added to. Draws of 2000 to 4000 must give levels of 2300 to 4300.
TEST_F(XoAL2_SounderTest, ARandomAttenuationStaysInItsRangeWhicheverWayItIsWritten)
{
    struct Case {
        uint16_t min, max; // as written
        uint32_t low, high;
    };
    // Two of the ranges are written backwards; low and high hold the same range in order, which is
    // what the draws must respect.
    const Case cases[] = {{10000, 0, 0, 10000}, {0, 10000, 0, 10000}, {2000, 4000, 2000, 4000}, {4000, 2000, 2000, 4000}};
    XoAL2_Sounder& sounder = Make("hit");
    sounder.SetBaseVolume(100);
    sounder.SetVolume(200);
    // The mask has one bit per parameter type, so the enum value is a shift count, not the mask
    // itself.
    sounder.SetRandomMask(1u << XoAL2_Sounder_RandomParamType_Attenuation);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        sounder.SetRandomAttenuation(c.min, c.max);
        // Both start beyond the opposite end of the possible levels, so the first draw replaces
        // them.
        uint32_t lowest = 0xFFFF;
        uint32_t highest = 0;
        // Enough draws to come near both ends of the range.
        for (int i = 0; i < 4000; ++i) {
            // A new value is drawn on each start, and the stop at the end of the pass gives the
            // channel back so that the next start can have one.
            ASSERT_EQ(sounder.Start(), 0u);
            const uint32_t level = sounder.GetChannel()->GetVolume();
            lowest = std::min(lowest, level);
            highest = std::max(highest, level);
            ASSERT_EQ(sounder.Stop(), 0u);
        }
        EXPECT_GE(lowest, 300 + c.low);
        // Levels are capped at 10000: a draw of 9900 would make 10200 and is heard as 10000.
        EXPECT_LE(highest, std::min<uint32_t>(300 + c.high, 10000));
        // Guards against a draw that is stuck at one value, which would pass both bounds. For 2000
        // to 4000 the levels must differ by more than 1000. The cap leaves the widest range 9700
        // of its 10000, still well over the 5000 asked.
        EXPECT_GT(highest - lowest, (c.high - c.low) / 2) << "the draws spread over the range";
    }
    // Without the mask bit the level is the sounder's own.
    sounder.SetRandomMask(0);
    // The last case's range is still set on the sounder, so only the cleared mask can keep the
    // level at 300.
    ASSERT_EQ(sounder.Start(), 0u);
    EXPECT_EQ(sounder.GetChannel()->GetVolume(), 300);
}

TEST_F(XoAL2_SounderTest, LocationControlStopsOutOfRangeAndStartsAgainWhenTheListenerComesBack)
{
    XoAL2_Sounder& sounder = Make("engine");
    sounder.SetMinMaxDistance(10.0f, 100.0f);
    sounder.SetLoop(true);
    // 200 from the listener at the origin, twice the maximum distance of 100.
    sounder.SetPosition({200.0f, 0.0f, 0.0f}, {});
    m_manager.SetListener({}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ASSERT_EQ(sounder.EnableLocationControl(true), 0u);
    // Starting out of range still succeeds and takes a channel; it is the next update that stops
    // the sounder and frees it.
    ASSERT_EQ(sounder.Start(), 0u);
    XoAL1_Channel* channel = sounder.GetChannel();
    ASSERT_NE(channel, nullptr);

    Frame();
    EXPECT_EQ(sounder.GetStatus(), XoAL2_Noise_Status_Stopped);
    EXPECT_EQ(sounder.GetChannel(), nullptr);
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Free) << "the channel went back";
    EXPECT_TRUE(sounder.IsLocationControlWanted());
    // A second frame at the same distance shows that a wanted sounder does not restart until the
    // range is right.
    Frame();
    EXPECT_EQ(sounder.GetStatus(), XoAL2_Noise_Status_Stopped);

    // Now 50 away, inside the maximum distance, so the next update has to start the sounder
    // without another call to Start.
    m_manager.SetListener({150.0f, 0.0f, 0.0f}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    Frame();
    EXPECT_EQ(sounder.GetStatus(), XoAL2_Noise_Status_Started);
    ASSERT_NE(sounder.GetChannel(), nullptr);
    // The restart takes a channel afresh, so the loop flag has to be applied to it again from the
    // sounder.
    EXPECT_TRUE(sounder.GetChannel()->GetLoop());

    // Stopped by its owner it stays stopped, in range or not.
    EXPECT_EQ(sounder.Stop(), 0u);
    // The listener is still in range here, so a restart would show that Stop had left the sounder
    // wanted.
    Frame();
    EXPECT_EQ(sounder.GetStatus(), XoAL2_Noise_Status_Stopped);
}

TEST_F(XoAL2_SounderTest, OnlyDistanceTypesTakeLocationControl)
{
    const XoAL1_ChannelType types[] = {XoAL1_ChannelType_2D, XoAL1_ChannelType_3D, XoAL1_ChannelType_2DDistance,
                                       XoAL1_ChannelType_Direct};
    XoAL2_Sounder& sounder = Make("ambience");
    // One sounder takes all the types in turn and control is not switched off in between, so
    // Direct must be refused even right after 2DDistance was accepted.
    for (XoAL1_ChannelType type : types) {
        sounder.SetChannelType(type);
        const bool distance = type == XoAL1_ChannelType_3D || type == XoAL1_ChannelType_2DDistance;
        EXPECT_EQ(sounder.EnableLocationControl(true), distance ? 0u : 1u) << static_cast<int>(type);
    }
}

TEST_F(XoAL2_SounderTest, TheLoopOfASoundingChannelCannotChange)
{
    XoAL2_Sounder& sounder = Make("loop");
    EXPECT_EQ(sounder.SetLoop(false), 0u) << "nothing held";
    ASSERT_EQ(sounder.Start(), 0u);
    auto* channel = static_cast<CountingChannel*>(sounder.GetChannel());
    // The frame lets the channel see that it is playing, and the assertion below makes sure the
    // refusal is tried on a channel that has really started.
    channel->playing = true;
    Frame();
    ASSERT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Started);
    // A result of 1 does not mean that nothing changed: the sounder stores the new flag, and only
    // the sounding channel keeps its old one.
    EXPECT_EQ(sounder.SetLoop(true), 1u);
    EXPECT_FALSE(channel->GetLoop());
    EXPECT_TRUE(sounder.GetLoop());
}

TEST_F(XoAL2_SounderTest, AnEndedSampleStopsTheSounderAndGivesTheChannelBack)
{
    XoAL2_Sounder& sounder = Make("shot");
    ASSERT_EQ(sounder.Start(), 0u);
    auto* channel = static_cast<CountingChannel*>(sounder.GetChannel());
    EXPECT_EQ(channel->GetParentPlaybackItem(), &sounder);
    channel->playing = true;
    Frame();
    EXPECT_TRUE(sounder.IsPlaying());
    // The sample's end is only a cleared flag; the sounder learns of it in the following update,
    // not through a call.
    channel->playing = false;
    Frame();
    EXPECT_EQ(sounder.GetStatus(), XoAL2_Noise_Status_Stopped);
    EXPECT_EQ(sounder.GetChannel(), nullptr);
    // The allocation state and the channel's link to its parent must be cleared along with the
    // pointer, or a free channel would still name this sounder as its user.
    EXPECT_EQ(sounder.GetPreAllocated(), XoAL2_Sounder_PreAlloc_NotAllocated);
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Free);
    EXPECT_EQ(channel->GetParentPlaybackItem(), nullptr);
    EXPECT_FALSE(sounder.IsPlaying());
    EXPECT_EQ(sounder.Stop(), 1u) << "already stopped";
}

// The sample plays throughout, so each further start must come from the timer and not from the
// sample ending. Steps of 100 reach the interval of 500 on frame 5, and 20 frames leave room for
// four retriggers, the last on the final frame.
TEST_F(XoAL2_SounderTest, ARepeatTimerRetriggersEveryInterval)
{
    XoAL2_Sounder& sounder = Make("beep");
    sounder.EnableTimer(true);
    sounder.SetTimerInterval(500);
    ASSERT_EQ(sounder.Start(), 0u);
    auto* channel = static_cast<CountingChannel*>(sounder.GetChannel());
    channel->playing = true;
    std::vector<int> startsAt;
    for (int frame = 1; frame <= 20; ++frame) {
        // Read afresh on each frame, so the start made by the test itself is not recorded.
        const int before = channel->starts;
        Frame(100);
        if (channel->starts != before)
            startsAt.push_back(frame * 100);
        EXPECT_TRUE(sounder.IsPlaying());
    }
    EXPECT_EQ(startsAt, (std::vector<int>{500, 1000, 1500, 2000}));
    EXPECT_EQ(sounder.GetChannel(), channel) << "a retrigger keeps its channel";
}

// The manager passes dormant sounders by; each change that gives a sounder's
// update work must wake it, or its sound never ends, its stream is never
// given back or it never comes into range.
TEST_F(XoAL2_SounderTest, ADormantSounderWakesForEveryChangeThatGivesItsUpdateWork)
{
    // wake makes the change that gives a dormant sounder work; updated tells, some frames later,
    // whether that work was carried out.
    struct Case {
        const char* name;
        std::function<void(XoAL2_Sounder&)> wake;
        std::function<bool(const XoAL2_Sounder&)> updated;
    };
    const Case cases[] = {
        {"a sample that ends",
         [](XoAL2_Sounder& sounder) { ASSERT_EQ(sounder.Start(), 0u); },
         [](const XoAL2_Sounder& sounder) {
             return sounder.GetStatus() == XoAL2_Noise_Status_Stopped && sounder.GetChannel() == nullptr;
         }},
        {"a stream whose release was owed",
         [this](XoAL2_Sounder& sounder) {
             sounder.SetDataPointer(&stream);
             ASSERT_EQ(sounder.Start(), 0u);
             // The refusal holds only during Stop, which leaves the release owed. It is lifted
             // before the next frame so that the update can finish the job.
             streamer.releaseResult = XoAL0_Error_StreamerIsNotReadyToBeReleasedYet;
             ASSERT_EQ(sounder.Stop(), 0u);
             streamer.releaseResult = XoAL0_Error_NoError;
         },
         [this](const XoAL2_Sounder& sounder) {
             return sounder.GetStreamer() == nullptr && streamer.GetStatus() == XoAL1_StreamerStatus_Free;
         }},
        {"location control switched on in range",
         [this](XoAL2_Sounder& sounder) {
             // Nothing here clears these flags again, so this case comes last; ahead of the first
             // case it would keep that sample from ending.
             for (auto& channel : channels)
                 channel->playing = true; // it sounds on once started
             ASSERT_EQ(sounder.EnableLocationControl(true), 0u);
         },
         [](const XoAL2_Sounder& sounder) {
             return sounder.GetStatus() == XoAL2_Noise_Status_Started && sounder.GetChannel() != nullptr;
         }},
    };
    m_manager.SetListener({}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XoAL2_Sounder& sounder = Make(c.name);
        // Registered in the same way but left alone, it must still be dormant at the end: waking
        // one sounder must not wake the others.
        XoAL2_Sounder& bystander = Make((std::string(c.name) + " bystander").c_str());
        sounder.SetPosition({5.0f, 0.0f, 0.0f}, {});
        // One idle frame puts the new sounder to sleep. Without that, the case would prove nothing
        // about waking.
        Frame();
        ASSERT_TRUE(sounder.IsUpdateDormant());
        c.wake(sounder);
        for (int frame = 0; frame < 3; ++frame) {
            Frame();
            // Covers the sounders of earlier cases too, since they stay registered.
            for (const auto& each : sounders)
                EXPECT_FALSE(each->IsUpdateDormant() && HasUpdateWork(*each))
                    << "a sounder with work was passed by: " << frame;
        }
        EXPECT_TRUE(c.updated(sounder));
        EXPECT_TRUE(bystander.IsUpdateDormant());
        // Gives the channel back for the next case. The result is ignored because a sounder that
        // has already stopped answers 1.
        sounder.Stop();
    }
}

TEST_F(XoAL2_SounderTest, DuplicatesAreNamedAfterTheRootAndMadeOnce)
{
    XoAL2_Sounder& original = Make("template");
    original.SetVolume(300);
    original.SetLoop(true);
    original.SetTimerInterval(250);
    original.SetRandomMask(5);
    original.SetRandomAttenuation(100, 50);
    // The original is playing when it is copied, so the checks below can tell copied settings from
    // a copied channel or status.
    ASSERT_EQ(original.Start(), 0u);

    auto* copy = static_cast<XoAL2_Sounder*>(original.Duplicate(3));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetHash(), InstanceHash(original.GetHash(), 3));
    // Duplicate registers the copy itself; the test adds nothing to the manager.
    EXPECT_EQ(m_manager.GetUpdateItem(copy->GetHash()), copy);
    EXPECT_EQ(copy->GetItemTypeHash(), Hash_XoAL2_Sounder);
    EXPECT_EQ(copy->GetVolume(), 300);
    EXPECT_TRUE(copy->GetLoop());
    EXPECT_EQ(copy->GetTimerInterval(), 250u);
    EXPECT_EQ(copy->GetDataPointer(), &sample);
    EXPECT_EQ(copy->GetRandomData().m_RandomMask, 5u);
    // The range was written as 100, 50 and is stored that way round, so code reading these fields
    // cannot take the minimum to be the smaller.
    EXPECT_EQ(copy->GetRandomData().m_RandAttenuationMin, 100);
    EXPECT_EQ(copy->GetStatus(), XoAL2_Noise_Status_Stopped) << "a copy holds nothing, so it is not playing";
    EXPECT_EQ(copy->GetChannel(), nullptr);

    // Empties the log so that the next Take holds only the message of the refused copy.
    m_hooks.Take();
    EXPECT_EQ(original.Duplicate(3), nullptr);
    EXPECT_EQ(m_hooks.Take(), "XoA: XoAL2_Sounder::Duplicate() - Sounder already exists\n");

    // Instancing names every copy after the root, whichever copy it starts from.
    const uint32_t fresh = XoAL0_Hash_String("fresh");
    auto& root = Make("fresh");
    // The first request hands out the root itself, and only later ones make copies, counted from
    // 1.
    ASSERT_EQ(m_manager.InstanceEvent(fresh), fresh);
    const uint32_t first = m_manager.InstanceEvent(fresh);
    EXPECT_EQ(first, InstanceHash(fresh, 1));
    // Asked through the first copy, the name still uses the root's hash and the next free index,
    // not the copy's own hash.
    EXPECT_EQ(m_manager.InstanceEvent(first), InstanceHash(fresh, 2));
    EXPECT_EQ(m_manager.GetUpdateItem(first)->GetInstancingParent(), &root);
}

TEST_F(XoAL2_SounderTest, AStreamIsBorrowedAndAnOwedReleaseIsRetriedOnUpdate)
{
    XoAL2_Sounder& sounder = Make("music");
    sounder.SetDataPointer(&stream);
    sounder.SetPreBufferStreamer(true);
    ASSERT_EQ(sounder.Start(), 0u);
    EXPECT_EQ(sounder.GetStreamer(), &streamer);
    EXPECT_EQ(sounder.GetPreAllocated(), XoAL2_Sounder_PreAlloc_StreamAllocated);
    EXPECT_EQ(streamer.GetPreBufferState(), XoAL1_StreamerPreBufferState_PreBuffering);
    EXPECT_FALSE(sounder.GetPreBufferStreamer()) << "pre-buffering is asked once";
    EXPECT_TRUE(sounder.IsPlaying());

    streamer.releaseResult = XoAL0_Error_StreamerIsNotReadyToBeReleasedYet;
    // Stop succeeds although the stream is still held: this one refusal means "later", so the
    // release is noted as owed and tried again on each update.
    EXPECT_EQ(sounder.Stop(), 0u);
    EXPECT_TRUE(sounder.IsStreamerReleaseOwed());
    EXPECT_EQ(sounder.GetStreamer(), &streamer);
    Frame();
    EXPECT_TRUE(sounder.IsStreamerReleaseOwed());

    streamer.releaseResult = XoAL0_Error_NoError;
    Frame();
    EXPECT_FALSE(sounder.IsStreamerReleaseOwed());
    EXPECT_EQ(sounder.GetStreamer(), nullptr);
    EXPECT_EQ(streamer.GetStatus(), XoAL1_StreamerStatus_Free);

    // Any other refusal is a failed stop.
    ASSERT_EQ(sounder.Start(), 0u);
    streamer.releaseResult = XoAL0_Error_AnError;
    // The other error is reported to the caller and leaves nothing owed for the update to retry.
    EXPECT_EQ(sounder.Stop(), 1u);
    EXPECT_FALSE(sounder.IsStreamerReleaseOwed());
}

TEST_F(XoAL2_SounderTest, AStartThatCannotBeServedHoldsNothing)
{
    XoAL2_Sounder bare("bare", &m_manager);
    EXPECT_EQ(bare.Start(), 1u) << "no data";

    std::vector<XoAL2_Sounder*> playing;
    // Four sounders use up the fixture's channels. No frame runs, so none of them ends and frees
    // one.
    for (int i = 0; i < 4; ++i) {
        playing.push_back(&Make(("busy" + std::to_string(i)).c_str()));
        ASSERT_EQ(playing.back()->Start(), 0u);
    }
    XoAL2_Sounder& late = Make("late");
    EXPECT_EQ(late.Start(), 1u) << "every channel is taken";
    EXPECT_EQ(late.GetChannel(), nullptr);
    EXPECT_EQ(late.GetStatus(), XoAL2_Noise_Status_Stopped);

    XoAL2_Sounder& music = Make("music");
    music.SetDataPointer(&stream);
    // Succeeds with every channel taken, so a stream does not depend on a free channel.
    ASSERT_EQ(music.Start(), 0u);
    XoAL2_Sounder& second = Make("second");
    second.SetDataPointer(&stream);
    EXPECT_EQ(second.Start(), 1u) << "the only streamer is taken";
    EXPECT_EQ(second.GetStreamer(), nullptr);
}

TEST_F(XoAL2_SounderTest, AStolenChannelIsForgotten)
{
    XoAL1_ChannelGroup group("weapons", &m_manager);
    ASSERT_EQ(group.CreateSlots(1), 0u);
    m_manager.AddChannelGroup(&group);
    XoAL2_Sounder& low = Make("low");
    XoAL2_Sounder& high = Make("high");
    for (XoAL2_Sounder* sounder : {&low, &high})
        sounder->SetChannelGroupHash(group.GetHash());
    // The larger number wins. The low one has to start first, as the group's single slot must be
    // occupied for the theft to happen.
    low.SetPriority(1);
    high.SetPriority(2);
    ASSERT_EQ(low.Start(), 0u);
    XoAL1_Channel* channel = low.GetChannel();
    ASSERT_EQ(high.Start(), 0u);
    EXPECT_EQ(high.GetChannel(), channel);
    // No frame has run since, so the loser is told during the theft itself. If it kept the
    // pointer, its own Stop would act on a channel that now belongs to the other sounder.
    EXPECT_EQ(low.GetChannel(), nullptr);
    EXPECT_EQ(low.GetPreAllocated(), XoAL2_Sounder_PreAlloc_NotAllocated);
    EXPECT_FALSE(low.IsPlaying());
    EXPECT_EQ(channel->GetParentPlaybackItem(), &high);
}

TEST_F(XoAL2_SounderTest, PositionAndPanReachTheChannelOnlyWhereTheyMeanSomething)
{
    XoAL2_Sounder& sounder = Make("placed");
    ASSERT_EQ(sounder.Start(), 0u);
    XoAL1_Channel* channel = sounder.GetChannel();
    // A dropped move still returns 0. The changes along the axes add up to 0.45 here and to 0.5 in
    // the next call, right on the limit; the straight-line lengths, about 0.29 and 0.36, would
    // both fall below it.
    EXPECT_EQ(sounder.SetPosition({0.2f, 0.2f, 0.05f}, {}), 0u);
    EXPECT_EQ(channel->GetPosition(), (XoVector3{})) << "a move below 0.5 is dropped";
    EXPECT_EQ(sounder.SetPosition({0.3f, 0.2f, 0.0f}, {1.0f, 0.0f, 0.0f}), 0u);
    EXPECT_EQ(channel->GetPosition(), (XoVector3{0.3f, 0.2f, 0.0f}));
    EXPECT_EQ(channel->GetVelocity(), (XoVector3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(sounder.SetPan(0.5f), 1u) << "a 3D sound has no pan";

    XoAL2_Sounder& flat = Make("flat");
    flat.SetChannelType(XoAL1_ChannelType_2D);
    ASSERT_EQ(flat.Start(), 0u);
    m_hooks.Take();
    EXPECT_EQ(flat.SetPosition({5.0f, 0.0f, 0.0f}, {}), 1u);
    EXPECT_EQ(m_hooks.Take(), "XoA: Can not set position on a non-3D channel type");
    EXPECT_EQ(flat.SetPan(-0.5f), 0u);
    EXPECT_EQ(flat.GetChannel()->GetPan(), -0.5f);
    // Changed while the sounder plays: SetPan looks at the sample's channel count when it is
    // called, and a refusal leaves the earlier pan in place.
    sample.m_NumChannels = 2;
    EXPECT_EQ(flat.SetPan(0.5f), 1u) << "a stereo sample has no pan";
    EXPECT_EQ(flat.GetChannel()->GetPan(), -0.5f);
}

TEST_F(XoAL2_SounderTest, PauseAndResumeFollowTheStatus)
{
    XoAL2_Sounder& sounder = Make("paused");
    EXPECT_EQ(sounder.Pause(), 1u) << "not started";
    ASSERT_EQ(sounder.Start(), 0u);
    auto* channel = static_cast<CountingChannel*>(sounder.GetChannel());
    channel->playing = true;
    // Brings the channel to its started state before it is paused. After that, each call is
    // repeated to show that it works only from the right status.
    Frame();
    EXPECT_EQ(sounder.Pause(), 0u);
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Paused);
    EXPECT_TRUE(sounder.IsPlaying()) << "paused counts as playing";
    EXPECT_EQ(sounder.Pause(), 1u);
    EXPECT_EQ(sounder.Resume(), 0u);
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Started);
    EXPECT_EQ(sounder.Resume(), 1u) << "not paused";
}

TEST_F(XoAL2_SounderTest, MirrorNegatesTheChosenAxes)
{
    XoAL2_Sounder& sounder = Make("mirror");
    sounder.SetPosition({1.0f, 2.0f, 3.0f}, {4.0f, 0.0f, 0.0f});
    sounder.Mirror(false, false, false);
    EXPECT_EQ(sounder.GetPosition(), (XoVector3{1.0f, 2.0f, 3.0f}));
    // Only the position is mirrored: x is negated here, yet the velocity along x stays 4.
    sounder.Mirror(true, false, true);
    EXPECT_EQ(sounder.GetPosition(), (XoVector3{-1.0f, 2.0f, -3.0f}));
    EXPECT_EQ(sounder.GetVelocity(), (XoVector3{4.0f, 0.0f, 0.0f}));
    float value = 0.0f;
    // Index 7 is accepted and 8 refused, which marks the upper edge of the parameter range.
    EXPECT_EQ(sounder.SetParameter(7, 2.5f), 0u);
    EXPECT_EQ(sounder.GetParameter(7, value), 0u);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(sounder.SetParameter(8, 1.0f), 1u);
    EXPECT_EQ(sounder.GetParameter(8, value), 1u);
}

TEST_F(XoAL2_SounderTest, DebugTextEndsWithTheStatusLine)
{
    XoAL2_Sounder& sounder = Make("debug");
    sounder.SetLoop(true);
    sounder.SetTimerInterval(750);
    sounder.Start();
    m_hooks.screen.clear();
    // The result counts rows, not texts: seven texts fill rows 10 to 15, because the last two
    // share row 15 at columns 2 and 19.
    EXPECT_EQ(sounder.DrawDebug(2, 10), 6);
    ASSERT_EQ(m_hooks.screen.size(), 7u);
    EXPECT_EQ(m_hooks.screen[5], "2,15:Status: Started");
    EXPECT_EQ(m_hooks.screen[6], "19,15:Loop:1 LocCont:0 LocSta:1 Tim:0 TI:000750");
}

} // namespace
