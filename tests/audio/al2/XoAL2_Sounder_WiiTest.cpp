/*
 * Plays real encoded tones through a sounder on the Wii channels and the mixer, where the end of a
 * sample comes from playback and not from a scripted flag. The constructor connects channels, tone
 * and sounder, and each test then starts the sounder and lets Run move time on.
 */
#include <gtest/gtest.h>

#include "../al1/WiiAudioFixture.h"
#include "audio/al2/XoAL2_Sounder.h"

namespace {

// Sounders over the console manager and its channels, through the mixer.
class XoAL2_Sounder_WiiTest : public WiiAudioFixture {
protected:
    XoAL2_Sounder_WiiTest()
    {
        for (XoAL1_Channel_Wii& channel : m_channels)
            m_manager.AddChannel(&channel);
        Load(m_tone, EncodeDSPADPCM(Tone(3200), 32000, false)); // 100 ms
        m_sounder.SetDataPointer(&m_tone);
        m_sounder.SetChannelType(XoAL1_ChannelType_2D);
        m_manager.AddUpdateItem(&m_sounder);
    }

    // Members are destroyed in reverse order, so the sounder goes before the tone and the channels
    // it may still point to.
    XoAL1_Channel_Wii m_channels[2] = {{"channel0", &m_manager}, {"channel1", &m_manager}};
    XoAL1_ChannelData m_tone{"tone"};
    XoAL2_Sounder m_sounder{"tone", &m_manager};
};

TEST_F(XoAL2_Sounder_WiiTest, ASampleSoundsToItsEndAndItsChannelComesBack)
{
    ASSERT_EQ(m_sounder.Start(), 0u);
    auto* channel = static_cast<XoAL1_Channel_Wii*>(m_sounder.GetChannel());
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->GetVoice(), nullptr);
    // 60 falls short of the 100 ms tone; the second run reaches 120, past its end.
    Run(60);
    EXPECT_TRUE(m_sounder.IsPlaying());
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Started);
    Run(60);
    EXPECT_FALSE(m_sounder.IsPlaying());
    EXPECT_EQ(m_sounder.GetStatus(), XoAL2_Noise_Status_Stopped);
    EXPECT_EQ(m_sounder.GetChannel(), nullptr);
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Free);
    EXPECT_EQ(channel->GetVoice(), nullptr) << "the voice went back with it";
}

TEST_F(XoAL2_Sounder_WiiTest, ALoopingSampleSoundsUntilItIsStopped)
{
    // Reloads the tone in place, so the sounder's data pointer still holds.
    Load(m_tone, EncodeDSPADPCM(Tone(3200), 32000, true));
    m_sounder.SetLoop(true);
    ASSERT_EQ(m_sounder.Start(), 0u);
    XoAL1_Channel* channel = m_sounder.GetChannel();
    // More than three lengths of the tone.
    Run(350);
    EXPECT_TRUE(m_sounder.IsPlaying());
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Started);
    EXPECT_TRUE(channel->GetLoop());
    EXPECT_EQ(m_sounder.Stop(), 0u);
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Free);
}

} // namespace
