/*
 * Checks the streamer's status rules on a test streamer. The working order is Allocate, Assign
 * with streaming data, Release, then Deallocate; a call out of turn is refused with an error code
 * and leaves the status as it was. Pre-buffering is a separate state that Stop ends.
 */
#include "audio/al1/XoAL1_Streamer.h"

#include <gtest/gtest.h>

#include "AudioManagerFixture.h"
#include "audio/al0/XoAL0_Error.h"

namespace {

using XoAL1_StreamerTest = AudioManagerFixture;

TEST_F(XoAL1_StreamerTest, AllocationAssignmentAndReleaseFollowTheStatus)
{
    TestStreamer streamer("streamer", &m_manager);
    XoAL1_ChannelData music("music");
    music.m_Streaming = true;
    XoAL1_ChannelData effect("effect");

    EXPECT_EQ(streamer.Assign(&music, XoAL1_ChannelType_2D), 1u) << "not allocated";
    EXPECT_EQ(streamer.Deallocate(), XoAL0_Error_StreamerIsAlreadyDeallocated);
    EXPECT_EQ(streamer.Release(), XoAL0_Error_StreamerIsNotReadyToBeReleasedYet);
    EXPECT_EQ(streamer.Allocate(), 0u);
    EXPECT_EQ(streamer.Allocate(), XoAL0_Error_StreamerIsNotFree);
    // The refusal leaves the streamer allocated, so the next Assign succeeds without another
    // Allocate.
    EXPECT_EQ(streamer.Assign(&effect, XoAL1_ChannelType_2D), 1u) << "not streaming data";
    EXPECT_EQ(streamer.Assign(&music, XoAL1_ChannelType_2D), 0u);
    EXPECT_EQ(streamer.GetDataPointer(), &music);
    EXPECT_EQ(streamer.Release(), 0u);
    EXPECT_EQ(streamer.Deallocate(), 0u);
    // Giving the streamer back also drops its data pointer, so it keeps no link to the last
    // stream.
    EXPECT_EQ(streamer.GetDataPointer(), nullptr);
    EXPECT_EQ(streamer.GetStatus(), XoAL1_StreamerStatus_Free);
}

TEST_F(XoAL1_StreamerTest, APreBufferedStreamWaitsUntilResumed)
{
    TestStreamer streamer("streamer", &m_manager);
    streamer.StartPreBuffered();
    EXPECT_EQ(streamer.GetPreBufferState(), XoAL1_StreamerPreBufferState_PreBuffering);
    EXPECT_FALSE(streamer.IsStreamPreBuffered());
    streamer.Stop();
    EXPECT_EQ(streamer.GetPreBufferState(), XoAL1_StreamerPreBufferState_Inactive);
    // Resume does not bring back a pre-buffered start that Stop has ended.
    streamer.Resume();
    EXPECT_EQ(streamer.GetPreBufferState(), XoAL1_StreamerPreBufferState_Inactive);
}

} // namespace
