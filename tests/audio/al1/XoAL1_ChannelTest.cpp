/*
 * Drives a single channel through its states and checks which operations each state accepts.
 * BringTo puts the channel into a chosen state using only its public operations, so the table of
 * cases also depends on those transitions working. The normal path is Allocate, Assign, Start,
 * Stop, Release and Deallocate, with Update moving a start on once the platform has been looked
 * at. The test channel's playing flag takes the place of a real voice, and the software and
 * hardware statuses are compared separately because they change at different moments.
 */
#include "audio/al1/XoAL1_Channel.h"

#include <gtest/gtest.h>

#include "AudioManagerFixture.h"
#include "audio/al0/XoAL0_Error.h"

namespace {

class XoAL1_ChannelTest : public AudioManagerFixture {
protected:
    // The same 64-byte buffer backs m_data in every test of the fixture, and the destructor frees
    // it, so channels and data only borrow it.
    XoAL1_ChannelTest() : m_buffer(static_cast<uint8_t*>(mem::memalign(32, 64)))
    {
        m_data.m_DataBuffer = m_buffer;
        m_data.m_DataSize = 64;
    }
    ~XoAL1_ChannelTest() override { mem::free(m_buffer); }

    // A channel brought to `status` through the operations that lead there.
    void BringTo(TestChannel& channel, XoAL1_ChannelStatus status)
    {
        // Starting from Reset makes each case independent of the state the previous one left
        // behind.
        channel.Reset();
        if (status == XoAL1_ChannelStatus_Free)
            return;
        channel.Allocate();
        if (status == XoAL1_ChannelStatus_Allocated)
            return;
        channel.Assign(&m_data, XoAL1_ChannelType_2D);
        // Start only leads to Starting. Stop and Pause are accepted straight from there, while
        // Started also needs an Update that sees the voice playing.
        channel.Start();
        switch (status) {
        case XoAL1_ChannelStatus_Stopped:
            channel.Stop();
            break;
        case XoAL1_ChannelStatus_Started:
            channel.playing = true;
            channel.Update(16);
            break;
        case XoAL1_ChannelStatus_Paused:
            channel.Pause();
            break;
        default:
            break;
        }
        // A failed ASSERT here leaves only this helper, not the test that called it. Free and
        // Allocated return earlier and are not checked.
        ASSERT_EQ(channel.GetStatus(), status);
    }

    uint8_t* m_buffer;
    XoAL1_ChannelData m_data{"data"};
};

TEST_F(XoAL1_ChannelTest, EachOperationIsAcceptedOnlyInItsStates)
{
    using Op = uint32_t (*)(XoAL1_Channel&, XoAL1_ChannelData*);
    // One row: bring the channel to `from`, run `op`, then expect the return code `result` and the
    // state `to`. In the refused rows `to` equals `from`, because a refusal must not move the
    // channel.
    struct Case {
        const char* name;
        Op op;
        XoAL1_ChannelStatus from;
        uint32_t result;
        XoAL1_ChannelStatus to;
    };
    // Lambdas without captures convert to plain function pointers, which lets the table store
    // them. The data argument is there for assign; the others ignore it.
    const Op allocate = [](XoAL1_Channel& c, XoAL1_ChannelData*) { return c.Allocate(); };
    const Op deallocate = [](XoAL1_Channel& c, XoAL1_ChannelData*) { return c.Deallocate(); };
    const Op assign = [](XoAL1_Channel& c, XoAL1_ChannelData* d) { return c.Assign(d, XoAL1_ChannelType_3D); };
    const Op release = [](XoAL1_Channel& c, XoAL1_ChannelData*) { return c.Release(); };
    const Op pause = [](XoAL1_Channel& c, XoAL1_ChannelData*) { return c.Pause(); };
    const Op resume = [](XoAL1_Channel& c, XoAL1_ChannelData*) { return c.Resume(); };
    const Op loop = [](XoAL1_Channel& c, XoAL1_ChannelData*) { return c.SetLoop(true); };
    // The codes tell refusals apart: pause gives 28 from Allocated, 3 from Stopped and 4 when
    // already Paused. Release takes Stopped back to Allocated, not to Free, so a stopped channel
    // needs Release and then Deallocate; calling Deallocate directly gives 12.
    const Case cases[] = {
        {"allocate", allocate, XoAL1_ChannelStatus_Free, 0, XoAL1_ChannelStatus_Allocated},
        {"allocate", allocate, XoAL1_ChannelStatus_Allocated, 6, XoAL1_ChannelStatus_Allocated},
        {"deallocate", deallocate, XoAL1_ChannelStatus_Allocated, 0, XoAL1_ChannelStatus_Free},
        {"deallocate", deallocate, XoAL1_ChannelStatus_Free, 7, XoAL1_ChannelStatus_Free},
        {"deallocate", deallocate, XoAL1_ChannelStatus_Stopped, 12, XoAL1_ChannelStatus_Stopped},
        {"assign", assign, XoAL1_ChannelStatus_Allocated, 0, XoAL1_ChannelStatus_Allocated},
        {"assign", assign, XoAL1_ChannelStatus_Free, 9, XoAL1_ChannelStatus_Free},
        {"assign", assign, XoAL1_ChannelStatus_Started, 11, XoAL1_ChannelStatus_Started},
        {"release", release, XoAL1_ChannelStatus_Stopped, 0, XoAL1_ChannelStatus_Allocated},
        {"release", release, XoAL1_ChannelStatus_Allocated, 13, XoAL1_ChannelStatus_Allocated},
        {"release", release, XoAL1_ChannelStatus_Started, 14, XoAL1_ChannelStatus_Started},
        {"pause", pause, XoAL1_ChannelStatus_Started, 0, XoAL1_ChannelStatus_Paused},
        {"pause", pause, XoAL1_ChannelStatus_Allocated, 28, XoAL1_ChannelStatus_Allocated},
        {"pause", pause, XoAL1_ChannelStatus_Stopped, 3, XoAL1_ChannelStatus_Stopped},
        {"pause", pause, XoAL1_ChannelStatus_Paused, 4, XoAL1_ChannelStatus_Paused},
        {"resume", resume, XoAL1_ChannelStatus_Paused, 0, XoAL1_ChannelStatus_Started},
        {"resume", resume, XoAL1_ChannelStatus_Started, 5, XoAL1_ChannelStatus_Started},
        {"loop", loop, XoAL1_ChannelStatus_Stopped, 0, XoAL1_ChannelStatus_Stopped},
        {"loop", loop, XoAL1_ChannelStatus_Started, 27, XoAL1_ChannelStatus_Started},
    };
    TestChannel channel("channel", &m_manager);
    for (const Case& c : cases) {
        BringTo(channel, c.from);
        // The braces turn the status into an int, so that a failure prints its number.
        EXPECT_EQ(c.op(channel, &m_data), c.result) << c.name << " from " << int{c.from};
        EXPECT_EQ(channel.GetStatus(), c.to) << c.name << " from " << int{c.from};
    }
}

TEST_F(XoAL1_ChannelTest, AssignNeedsDataThatHoldsSomething)
{
    TestChannel channel("channel", &m_manager);
    channel.Allocate();
    XoAL1_ChannelData empty("empty");
    // A null pointer and data without a buffer give the same error. Once a buffer is set and the
    // size is still zero, the error changes, so the two conditions can be told apart.
    EXPECT_EQ(channel.Assign(nullptr, XoAL1_ChannelType_2D), XoAL0_Error_ChannelDataIsNotAllocated);
    EXPECT_EQ(channel.Assign(&empty, XoAL1_ChannelType_2D), XoAL0_Error_ChannelDataIsNotAllocated);
    empty.m_DataBuffer = m_buffer;
    EXPECT_EQ(channel.Assign(&empty, XoAL1_ChannelType_2D), XoAL0_Error_ChannelDataIsZeroLength);
    // None of the refused calls may leave data behind, otherwise the Start below would have
    // something to play.
    EXPECT_EQ(channel.GetDataPtr(), nullptr);
    EXPECT_EQ(channel.Start(), 1u) << "nothing to play";
}

TEST_F(XoAL1_ChannelTest, UpdatesConfirmWhatThePlatformDoes)
{
    TestChannel channel("channel", &m_manager);
    BringTo(channel, XoAL1_ChannelStatus_Allocated);
    channel.Assign(&m_data, XoAL1_ChannelType_2D);
    // Start is only a request: until an Update sees the voice playing, the status stays Starting
    // and the hardware side StartRequested.
    channel.Start();
    EXPECT_EQ(channel.GetStatus(), XoAL1_ChannelStatus_Starting);
    EXPECT_EQ(channel.GetStatusHardware(), XoAL1_ChannelHardware_StartRequested);

    channel.playing = true;
    channel.Update(16);
    EXPECT_EQ(channel.GetStatus(), XoAL1_ChannelStatus_Started);
    EXPECT_EQ(channel.GetStatusHardware(), XoAL1_ChannelHardware_Running);

    channel.Pause();
    channel.Update(16);
    EXPECT_EQ(channel.GetStatus(), XoAL1_ChannelStatus_Paused);
    EXPECT_EQ(channel.GetStatusHardware(), XoAL1_ChannelHardware_Paused);
    // Resume brings the channel back to a running state, so the next Update can notice that the
    // voice has ended.
    channel.Resume();

    // The voice ends by itself.
    channel.playing = false;
    channel.Update(16);
    EXPECT_EQ(channel.GetStatus(), XoAL1_ChannelStatus_Stopped);
    EXPECT_EQ(channel.GetStatusHardware(), XoAL1_ChannelHardware_Idle);

    // A start the voice has not picked up yet counts as running, and stops at the next look.
    channel.Release();
    channel.Assign(&m_data, XoAL1_ChannelType_2D);
    channel.Start();
    // playing is still false from above. The first Update moves just the hardware status to
    // Running, which gives the voice one update of grace; the second finds it silent and stops the
    // channel.
    channel.Update(16);
    EXPECT_EQ(channel.GetStatus(), XoAL1_ChannelStatus_Starting);
    EXPECT_EQ(channel.GetStatusHardware(), XoAL1_ChannelHardware_Running);
    channel.Update(16);
    EXPECT_EQ(channel.GetStatus(), XoAL1_ChannelStatus_Stopped);
}

TEST_F(XoAL1_ChannelTest, TheBasePlatformSettersOnlyHandleDataInPlay)
{
    TestChannel channel("channel", &m_manager);
    EXPECT_EQ(channel.SetPlatformVolume(), 1u) << "no data";
    BringTo(channel, XoAL1_ChannelStatus_Allocated);
    channel.Assign(&m_data, XoAL1_ChannelType_2D);
    EXPECT_EQ(channel.SetPlatformVolume(), 1u) << "not yet started";
    channel.Start();
    // Stop keeps the data attached, so the setter now succeeds although nothing is playing. Before
    // that it failed twice, first without data and then with data in a channel not yet started.
    channel.Stop();
    EXPECT_EQ(channel.SetPlatformVolume(), 0u);
    // The qualified name calls the base class version directly, past any override in the test
    // channel.
    EXPECT_EQ(channel.XoAL1_Channel::SetPlatformFrequencyOffset(), 0u);
}

} // namespace
