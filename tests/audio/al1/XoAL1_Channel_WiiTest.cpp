/*
 * Checks the Wii channel against the simulated AX voices and console settings. Assigned sample
 * data, pan, position and level become four speaker gains, which are then turned into the voice's
 * mixer values. Other tests start the channel and let audio frames run, so that the voice can
 * finish, be refused for bad sample data or be taken by another user of AX. The channel is reused
 * within a test, so it has to be stopped and released before new data is assigned. The console's
 * sound mode is global and is put back after use.
 */
#include "audio/al1/XoAL1_Channel_Wii.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AudioManagerFixture.h"
#include "WiiAudioFixture.h"
#include "platform/host/SC.h"

namespace {

class XoAL1_Channel_WiiTest : public WiiAudioFixture {
protected:
    XoAL1_Channel_WiiTest()
    {
        m_manager.AddChannel(&m_channel);
        // 3,200 samples at 32,000 per second last 100 ms at normal pitch.
        Load(m_mono, EncodeDSPADPCM(Tone(3200), 32000, false));
        Load(m_stereo, EncodeDSPADPCM(Tone(3200), 32000, false));
        // Only the channel count differs from the mono data. That is enough for the gain cases,
        // which calculate volumes without starting the voice.
        m_stereo.m_NumChannels = 2;
    }

    XoAL1_Channel_Wii m_channel{"channel0", &m_manager};
    XoAL1_ChannelData m_mono{"mono"};
    XoAL1_ChannelData m_stereo{"stereo"};
};

TEST_F(XoAL1_Channel_WiiTest, GainsFollowPanPositionAndTheConsolesSoundMode)
{
    // Equal-power centre: k squared is 0.5, so two speakers at k carry the same power as one at 1.
    const float k = std::sqrt(0.5f);
    struct Case {
        const char* name;
        XoAL1_ChannelType type;
        float pan;
        XoVector3 position;
        bool stereoData;
        SCSoundMode mode;
        float l, r, rl, rr;
    };
    // At distance 55 the 2D row gets 0.5 * k on each side, so the distance gain there is 0.5. The
    // 3D row to the right splits that same 0.5 evenly between front and rear, 0.25 each. Stereo
    // data in a 3D channel is silent on all four outputs, and a mono console gets full gain on
    // both front outputs whatever the pan or direction.
    const Case cases[] = {
        {"2D centre", XoAL1_ChannelType_2D, 0.0f, {}, false, kSCSoundStereo, k, k, 0, 0},
        {"2D left", XoAL1_ChannelType_2D, -1.0f, {}, false, kSCSoundStereo, 1, 0, 0, 0},
        {"3D ahead at the minimum", XoAL1_ChannelType_3D, 0, {0, 0, 10}, false, kSCSoundStereo, k, k, 0, 0},
        {"3D behind", XoAL1_ChannelType_3D, 0, {0, 0, -5}, false, kSCSoundStereo, 0, 0, k, k},
        {"3D right, halfway out", XoAL1_ChannelType_3D, 0, {55, 0, 0}, false, kSCSoundStereo, 0, 0.25f, 0, 0.25f},
        {"3D stereo data", XoAL1_ChannelType_3D, 0, {0, 0, 1}, true, kSCSoundStereo, 0, 0, 0, 0},
        {"2D with distance", XoAL1_ChannelType_2DDistance, 0, {0, 55, 0}, false, kSCSoundStereo, 0.5f * k, 0.5f * k, 0, 0},
        {"mono console, 3D behind", XoAL1_ChannelType_3D, 0, {0, 0, -5}, false, kSCSoundMono, 1, 1, 0, 0},
        {"mono console, 2D left", XoAL1_ChannelType_2D, -1.0f, {}, false, kSCSoundMono, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        host_sc::Settings settings = host_sc::kDefaults;
        settings.soundMode = c.mode;
        // Has to come before the volume calculation, whose result depends on the sound mode.
        host_sc::Set(settings);
        m_channel.Reset();
        ASSERT_EQ(m_channel.Allocate(), 0u);
        ASSERT_EQ(m_channel.Assign(c.stereoData ? &m_stereo : &m_mono, c.type), 0u) << c.name;
        m_channel.SetPan(c.pan);
        m_channel.SetPosition(c.position, {});
        m_channel.WiiCalcAndSetVolume();
        EXPECT_NEAR(m_channel.GetVolL(), c.l, 1e-5f) << c.name;
        EXPECT_NEAR(m_channel.GetVolR(), c.r, 1e-5f) << c.name;
        EXPECT_NEAR(m_channel.GetVolRL(), c.rl, 1e-5f) << c.name;
        EXPECT_NEAR(m_channel.GetVolRR(), c.rr, 1e-5f) << c.name;
        m_channel.Stop();
        m_channel.Release();
        m_channel.Deallocate();
    }
    host_sc::Set(host_sc::kDefaults);
}

TEST_F(XoAL1_Channel_WiiTest, GainsFollowEachNewLevelAndPanAfterRepeats)
{
    // Levels and pans come back and change in turn: a gain kept from an
    // earlier update must never stand in for a new one.
    struct Step {
        uint16_t level;
        float pan;
    };
    const Step steps[] = {{0, -1.0f},   {2000, -1.0f}, {2000, 0.5f}, {0, 0.5f},     {2000, 0.5f},
                          {6000, 0.0f}, {2000, -1.0f}, {9999, 1.0f}, {10000, 1.0f}, {0, -0.25f}};
    // The channel is set up once and not reset between steps, so that anything it remembers from
    // earlier steps stays in place.
    m_channel.Allocate();
    ASSERT_EQ(m_channel.Assign(&m_mono, XoAL1_ChannelType_2D), 0u);
    for (const Step& step : steps) {
        m_channel.SetVolume(step.level);
        m_channel.SetPan(step.pan);
        m_channel.WiiCalcAndSetVolume();
        // The level is an attenuation in hundredths of a decibel: 0 gives 1, 2000 gives 0.1 and
        // 6000 gives 0.001.
        const double gain = std::pow(10.0, step.level / -2000.0);
        // acos(0) is a quarter turn, so pan -1, 0 and 1 become 0, 45 and 90 degrees. Cosine and
        // sine then give the left and right shares.
        const double angle = std::acos(0.0) / 2.0 * (1.0 + step.pan);
        // The fixed part of the tolerance is needed where the expected gain is almost zero, as on
        // the left at pan 1.
        EXPECT_NEAR(m_channel.GetVolL(), gain * std::cos(angle), 1e-6 + gain * 1e-5)
            << step.level << " " << step.pan;
        EXPECT_NEAR(m_channel.GetVolR(), gain * std::sin(angle), 1e-6 + gain * 1e-5)
            << step.level << " " << step.pan;
    }
}

TEST_F(XoAL1_Channel_WiiTest, RearGainsFeedTheSurroundsAndOnly3DSoundsTheReverb)
{
    m_channel.Allocate();
    m_channel.Assign(&m_mono, XoAL1_ChannelType_3D);
    m_channel.SetPosition({0, 0, -5}, {});
    m_channel.WiiCalcAndSetVolume();
    const AXPBMIX& mix = m_channel.GetVolumeMix();
    EXPECT_EQ(mix.vL, 0);
    // The cast drops the fraction just as the mixer value does: 65535 * 0.5 * 0.7071 gives 23170.
    EXPECT_EQ(mix.vS, static_cast<uint16_t>(65535.0f * 0.5f * std::sqrt(0.5f)));
    EXPECT_EQ(mix.vAuxCL, mix.vS);
    EXPECT_EQ(mix.mixerCtrl & (AX_MIXCTRL_S | AX_MIXCTRL_C_SURROUND), AX_MIXCTRL_S | AX_MIXCTRL_C_SURROUND);
    EXPECT_EQ(mix.vAuxAS, mix.vS) << "the reverb send follows the gains";

    // Going from 3D to 2D on the same channel shows that the surround bits and the reverb send are
    // cleared, not left over from the first mix.
    m_channel.Stop();
    m_channel.Release();
    m_channel.Assign(&m_mono, XoAL1_ChannelType_2D);
    m_channel.WiiCalcAndSetVolume();
    EXPECT_EQ(m_channel.GetVolumeMix().vL, static_cast<uint16_t>(32768.0f * std::sqrt(0.5f)));
    EXPECT_EQ(m_channel.GetVolumeMix().vAuxAL, 0);
    EXPECT_EQ(m_channel.GetVolumeMix().mixerCtrl & (AX_MIXCTRL_S | AX_MIXCTRL_C_SURROUND), 0u);
}

TEST_F(XoAL1_Channel_WiiTest, AStartedChannelPlaysUntilItsSampleEndsAtItsPitch)
{
    ASSERT_EQ(m_channel.Allocate(), 0u);
    ASSERT_EQ(m_channel.Assign(&m_mono, XoAL1_ChannelType_2D), 0u);
    ASSERT_EQ(m_channel.SetFrequencyOffset(2.0f), 0u);
    ASSERT_EQ(m_channel.Start(), 0u);
    ASSERT_NE(m_channel.GetVoice(), nullptr);
    const AXPB& pb = m_channel.GetVoice()->pb;
    EXPECT_EQ(pb.src.ratioHi, 2) << "32 kHz data at twice its pitch";
    EXPECT_EQ(pb.state, AX_PB_STATE_RUN);
    // At twice the pitch the 100 ms sample lasts 50 ms, so the channel is still playing after 34
    // and has ended after 94.
    Run(34);
    EXPECT_EQ(m_channel.GetStatus(), XoAL1_ChannelStatus_Started);
    EXPECT_GT(m_channel.GetPlaybackPosition(), 0u);
    Run(60); // 3,200 samples at twice the speed: 50 ms
    EXPECT_EQ(m_channel.GetStatus(), XoAL1_ChannelStatus_Stopped);
    // Stopping by itself does not give up the voice; Release does.
    EXPECT_EQ(m_channel.Release(), 0u);
    EXPECT_EQ(m_channel.GetVoice(), nullptr);
}

TEST_F(XoAL1_Channel_WiiTest, SampleDataThatPointsPastItselfIsNotStarted)
{
    // A valid image is built once and each case spoils one header field in its own copy.
    std::vector<uint8_t> image = EncodeDSPADPCM(Tone(300), 32000, false);
    struct Case {
        const char* name;
        uint32_t offset; // of the header field to spoil
        uint32_t value;
    };
    const Case cases[] = {
        {"end past the nibbles", 20, 100000},
        {"start past the nibbles", 24, 100000},
        {"loop start past the nibbles", 16, 0xFFFFFFFF},
        {"nibbles past the buffer", 4, 100000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> spoiled = image;
        // Writes the value with its highest byte first: 100000 is 0x000186A0 and becomes 00 01 86
        // A0.
        for (int i = 0; i < 4; ++i)
            spoiled[c.offset + static_cast<uint32_t>(i)] = static_cast<uint8_t>(c.value >> (24 - 8 * i));
        XoAL1_ChannelData data("spoiled");
        Load(data, spoiled);
        m_channel.Reset();
        m_channel.Allocate();
        // Assign does not look into the header, so the bad field is caught only by Start. The
        // channel then ends up Stopped with its voice still held but not running.
        ASSERT_EQ(m_channel.Assign(&data, XoAL1_ChannelType_2D), 0u);
        EXPECT_EQ(m_channel.Start(), 1u) << c.name;
        EXPECT_EQ(m_channel.GetStatus(), XoAL1_ChannelStatus_Stopped) << c.name;
        EXPECT_EQ(m_channel.GetVoice()->pb.state, AX_PB_STATE_STOP) << c.name;
        // Releasing here detaches the data before the local object goes out of scope.
        m_channel.Release();
        m_channel.Deallocate();
    }
}

TEST_F(XoAL1_Channel_WiiTest, ADroppedVoiceStopsItsNoiseAfterTheFrame)
{
    TestItem noise("noise", &m_manager);
    m_channel.SetParentPlaybackItem(&noise);
    m_channel.Allocate();
    m_channel.Assign(&m_mono, XoAL1_ChannelType_2D);
    m_channel.Start();
    std::vector<AXVPB*> thieves;
    // Takes voices until AX has none left to give. Reaching AX_MAX_VOICES means that the channel's
    // own voice was among them.
    while (AXVPB* voice = AXAcquireVoice(20, nullptr, nullptr))
        thieves.push_back(voice);
    EXPECT_EQ(thieves.size(), AX_MAX_VOICES);
    EXPECT_NE(m_channel.GetVoice(), nullptr) << "told only after the next frame";
    EXPECT_EQ(noise.stops, 0);
    // Empties the captured log, so that the message checked below must start at position 0.
    m_hooks.Take();
    Run(4);
    EXPECT_EQ(m_channel.GetVoice(), nullptr);
    EXPECT_EQ(noise.stops, 1);
    EXPECT_EQ(m_hooks.Take().find("XoA: XoAL1_Channel_Wii::AXVoiceCallback() AX dropped voice on - Channel ''"
                                  " - Noise ''\n"),
              0u);
    EXPECT_EQ(m_channel.GetStatus(), XoAL1_ChannelStatus_Stopped);
    m_hooks.Take();
    // The channel still has its data but no voice, so Start fails with a warning and does not
    // acquire a new one.
    EXPECT_EQ(m_channel.Start(), 1u);
    EXPECT_NE(m_hooks.Take().find("Warning No voice assigned"), std::string::npos);
    for (AXVPB* voice : thieves)
        AXFreeVoice(voice);
}

} // namespace
