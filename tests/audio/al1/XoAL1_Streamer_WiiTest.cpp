#include "audio/al1/XoAL1_Streamer_Wii.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../resources/TestDisc.h"
#include "StreamEncoder.h"
#include "WiiAudioFixture.h"
#include "foundation/ByteOrder.h"
#include "platform/audio/AI.h"

namespace {

constexpr uint32_t kSamplesPerBlock = kStreamBlockBytes / kDSPFrameBytes * kDSPSamplesPerFrame; // 57,344

std::vector<int16_t> s_left;
std::vector<int16_t> s_right;
void Capture(const int16_t* samples, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i) {
        s_left.push_back(samples[2 * i]);
        s_right.push_back(samples[2 * i + 1]);
    }
}

// Two tones that start away from zero, so the first sample out shows where
// the stream begins.
std::vector<int16_t> Signal(uint32_t count, double pitch)
{
    std::vector<int16_t> pcm(count);
    for (uint32_t i = 0; i < count; ++i)
        pcm[i] = static_cast<int16_t>(6000.0 * std::sin(2.0 * M_PI * pitch * i / 32000.0 + 1.0) +
                                      3000.0 * std::sin(2.0 * M_PI * 97.0 * i / 32000.0 + 0.3));
    return pcm;
}

// The console manager with two channels and a streamer over a disc, the
// mix captured.
class XoAL1_Streamer_WiiTest : public WiiAudioFixture {
protected:
    XoAL1_Streamer_WiiTest()
    {
        m_manager.AddChannel(&m_channel0);
        m_manager.AddChannel(&m_channel1);
        m_manager.AddStreamer(&m_streamer);
        s_left.clear();
        s_right.clear();
        host_ai::SetObserver(Capture);
    }
    ~XoAL1_Streamer_WiiTest() override { host_ai::SetObserver(nullptr); }

    // Writes a stream of `channels` signals of `count` samples as "S.WAS";
    // returns each channel's samples as the mixer decodes them.
    std::vector<std::vector<int16_t>> Write(uint32_t channels, uint32_t count, bool loop)
    {
        std::vector<std::vector<uint8_t>> images;
        std::vector<std::vector<int16_t>> decoded;
        for (uint32_t c = 0; c < channels; ++c) {
            images.push_back(EncodeDSPADPCM(Signal(count, 440.0 + 170.0 * c), 32000, loop));
            // Round the loop the voice keeps its history: three times round
            // covers what the tests hear.
            decoded.push_back(DecodeDSPADPCM(images.back(), loop ? 3 : 1));
        }
        WriteFile(WriteStreamImage(images));
        return decoded;
    }
    void WriteFile(const std::vector<uint8_t>& file)
    {
        m_file = file;
        m_disc.Write("S.WAS", file);
        m_disc.Mount();
    }

    // Assigns and starts the stream "S.WAS" on the streamer, panned left so
    // the left output carries channel 0 exactly (and channel 1, if any, the
    // right).
    void Play(bool loop, bool preBuffered = false)
    {
        std::strcpy(m_name, "s.was");
        m_data.m_SourceFileName = m_name;
        m_data.m_Streaming = true;
        m_data.m_SourceFileFormat = XoAL1_ChannelSourceFileFormat_WAS;
        m_data.m_SourceLoc = XoAL1_ChannelDataSourceLoc_File;
        bool done = true;
        ASSERT_EQ(m_manager.ParseFileFormat(&m_data, nullptr, false, done), 0u);
        XoAL1_Streamer* streamer = nullptr;
        ASSERT_EQ(m_manager.AllocateStreamer(streamer), 0u);
        ASSERT_EQ(streamer, &m_streamer);
        ASSERT_EQ(m_streamer.Assign(&m_data, XoAL1_ChannelType_2D), 0u);
        EXPECT_EQ(m_streamer.GetStatus(), XoAL1_StreamerStatus_Paused);
        m_streamer.SetLoop(loop);
        m_streamer.SetPan(-1.0f);
        EXPECT_EQ(preBuffered ? m_streamer.StartPreBuffered() : m_streamer.Start(), 0u);
    }

    // Frames until the streamer stops (or `limit` frames); the frames run.
    int RunUntilStopped(int limit)
    {
        int frames = 0;
        while (frames < limit && m_streamer.GetStatus() != XoAL1_StreamerStatus_Stopped) {
            VIWaitForRetrace();
            m_manager.Update(16);
            ++frames;
        }
        m_samplesAtStop = s_left.size();
        return frames;
    }
    void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            VIWaitForRetrace();
            m_manager.Update(16);
        }
    }

    // Gives the streamer and its channels back for the next stream.
    void Finish()
    {
        m_streamer.Stop();
        EXPECT_EQ(m_streamer.Release(), 0u);
        EXPECT_EQ(m_manager.ReleaseStreamer(&m_streamer), 0u);
        EXPECT_EQ(m_channel0.GetStatus(), XoAL1_ChannelStatus_Free);
        EXPECT_EQ(m_channel1.GetStatus(), XoAL1_ChannelStatus_Free);
        s_left.clear();
        s_right.clear();
    }

    static size_t FirstSound()
    {
        size_t first = 0;
        while (first < s_left.size() && s_left[first] == 0)
            ++first;
        return first;
    }

    // The captured output from its first sound matches `expected` (cycled
    // when `loop`) for `count` samples; returns where the first mismatch is
    // (or `count`).
    static size_t Matching(const std::vector<int16_t>& out, const std::vector<int16_t>& expected, size_t count,
                           bool loop)
    {
        const size_t first = FirstSound();
        for (size_t i = 0; i < count; ++i) {
            if (first + i >= out.size() || (!loop && i >= expected.size()))
                return i;
            if (out[first + i] != expected[i % expected.size()])
                return i;
        }
        return count;
    }

    TestDisc m_disc;
    XoAL1_Channel_Wii m_channel0{"channel0", &m_manager};
    XoAL1_Channel_Wii m_channel1{"channel1", &m_manager};
    XoAL1_Streamer_Wii m_streamer{"streamer0", &m_manager};
    XoAL1_ChannelData m_data{"stream"};
    char m_name[32] = {};
    size_t m_samplesAtStop = 0;
    std::vector<uint8_t> m_file; // the stream last written
};

TEST_F(XoAL1_Streamer_WiiTest, AOneBlockMonoStreamPlaysOnceAndStopsAtItsEnd)
{
    const std::vector<int16_t> decoded = Write(1, 20000, false)[0];
    Play(false);
    EXPECT_LT(RunUntilStopped(200), 200);
    RunFrames(10);
    EXPECT_TRUE(m_streamer.IsOneShot());
    EXPECT_EQ(m_streamer.GetStreamerState(), WiiStreamerState_Stopped);
    EXPECT_EQ(Matching(s_left, decoded, decoded.size(), false), decoded.size());
    for (size_t i = FirstSound() + decoded.size(); i < s_left.size(); ++i)
        ASSERT_EQ(s_left[i], 0) << "nothing after its end, at " << i;
    Finish();
}

// The end of a stream that does not loop, wherever its last block lands:
// in the ring it fits (two blocks or fewer), in half B after A, in area C
// after B, and with data that fills its last block exactly.
TEST_F(XoAL1_Streamer_WiiTest, AStreamThatDoesNotLoopPlaysExactlyItsSamples)
{
    const struct {
        uint32_t channels;
        uint32_t samples;
        bool oneShot;
    } cases[] = {
        {2, kSamplesPerBlock + 9000, true},
        {1, 3 * kSamplesPerBlock + 500, false}, // four blocks: the last goes to half B
        {2, 2 * kSamplesPerBlock + 20000, false}, // three: the last goes to area C
        {1, 3 * kSamplesPerBlock, false},
        {1, 2 * kSamplesPerBlock, true},
    };
    for (const auto& c : cases) {
        const std::vector<std::vector<int16_t>> decoded = Write(c.channels, c.samples, false);
        Play(false);
        EXPECT_LT(RunUntilStopped(1000), 1000) << c.samples;
        RunFrames(5);
        EXPECT_EQ(m_streamer.IsOneShot(), c.oneShot) << c.samples;
        EXPECT_EQ(Matching(s_left, decoded[0], c.samples, false), c.samples) << c.samples;
        if (c.channels == 2) {
            EXPECT_EQ(Matching(s_right, decoded[1], c.samples, false), c.samples) << c.samples;
        }
        EXPECT_LT(m_samplesAtStop - FirstSound() - c.samples, 2u * 534) << "stopped within a frame of its end";
        for (size_t i = FirstSound() + c.samples; i < s_left.size(); ++i)
            ASSERT_EQ(s_left[i], 0) << c.samples << " replays ring data at " << i;
        Finish();
    }
}

// Looping, the stream goes on without a gap: from its last sample straight
// to its first, again and again, whichever area its last block lands in.
TEST_F(XoAL1_Streamer_WiiTest, ALoopingStreamContinuesAcrossTheLoopWithoutAGap)
{
    const struct {
        uint32_t channels;
        uint32_t samples;
    } cases[] = {
        {2, 4 * kSamplesPerBlock + 30000}, // five blocks: the last goes to area C
        {1, 3 * kSamplesPerBlock + 30000}, // four: the last goes to half B
        {1, 2 * kSamplesPerBlock},         // two, the last one full
        {2, kSamplesPerBlock + 30000},     // two: the ring holds it all
    };
    for (const auto& c : cases) {
        const std::vector<std::vector<int16_t>> decoded = Write(c.channels, c.samples, true);
        Play(true);
        const uint32_t frames = static_cast<uint32_t>(2.3 * c.samples / 32000.0 * 60.0);
        RunFrames(static_cast<int>(frames));
        EXPECT_EQ(m_streamer.GetStatus(), XoAL1_StreamerStatus_Started);
        const size_t heard = s_left.size() - FirstSound();
        ASSERT_GT(heard, 2u * c.samples) << "twice round the loop";
        EXPECT_EQ(Matching(s_left, decoded[0], heard, true), heard) << c.samples;
        if (c.channels == 2) {
            EXPECT_EQ(Matching(s_right, decoded[1], heard, true), heard) << c.samples;
        }
        Finish();
    }
}

// A stream file that is not one gets no channel and stops at once.
TEST_F(XoAL1_Streamer_WiiTest, AStreamFileThatDoesNotHoldTogetherFailsBeforeAnythingIsRead)
{
    const std::vector<uint8_t> good = EncodeStream({Signal(2 * kSamplesPerBlock + 10, 440.0)}, 32000, false);
    const auto patched = [&good](size_t offset, uint32_t value) {
        std::vector<uint8_t> file = good;
        StoreBE32(file.data() + offset, value);
        return file;
    };
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 1);
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"three channels", EncodeStream({Signal(100, 1.0), Signal(100, 2.0), Signal(100, 3.0)}, 32000, false)},
        {"half blocks", patched(16, kStreamBlockBytes / 2)},
        {"more blocks than data", patched(12, 5)},
        {"no data", patched(20, 0)},
        {"more data than blocks in the file", patched(20, 5 * kStreamBlockBytes)},
        {"a file cut short", cut},
        {"an end before the last block", patched(32 + 20, 1000)},
        {"more nibbles than data", patched(32 + 4, 10 * kStreamBlockBytes)},
        {"a header alone", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        // Loop flag 0 and format 0x10 (16-bit samples): the voice would read
        // four times the stream's nibble addresses.
        {"a sample format that is not DSP-ADPCM", patched(32 + 12, 0x10)},
        {"a sample rate of 0", patched(32 + 8, 0)},
    };
    for (const auto& c : cases) {
        WriteFile(c.file);
        Play(false);
        m_hooks.Take();
        EXPECT_LT(RunUntilStopped(20), 20) << c.what;
        EXPECT_NE(m_hooks.Take().find("XoA: Stream S.WAS - "), std::string::npos) << c.what;
        EXPECT_EQ(m_channel0.GetStatus(), XoAL1_ChannelStatus_Free) << c.what;
        EXPECT_EQ(m_channel1.GetStatus(), XoAL1_ChannelStatus_Free) << c.what;
        EXPECT_EQ(FirstSound(), s_left.size()) << c.what;
        Finish();
    }
}

TEST_F(XoAL1_Streamer_WiiTest, APreBufferedStreamWaitsFilledUntilResumed)
{
    const std::vector<int16_t> decoded = Write(1, 3 * kSamplesPerBlock, false)[0];
    Play(false, true);
    int frames = 0;
    while (!m_streamer.IsStreamPreBuffered() && frames++ < 100)
        RunFrames(1);
    ASSERT_TRUE(m_streamer.IsStreamPreBuffered());
    RunFrames(30);
    EXPECT_EQ(FirstSound(), s_left.size()) << "silent while it waits";
    EXPECT_EQ(m_streamer.GetStatus(), XoAL1_StreamerStatus_Starting);
    const uint8_t* ring = m_streamer.GetStreamData(0)->m_ADPCMData;
    const size_t data = kStreamHeaderBytes + kDSPHeaderSize;
    EXPECT_EQ(std::memcmp(ring, m_file.data() + data, 2 * kStreamBlockBytes), 0) << "both halves filled";

    m_manager.PauseAll();
    m_manager.ResumeAll();
    EXPECT_TRUE(m_streamer.IsStreamPreBuffered()) << "resuming everything leaves it waiting";
    m_streamer.Resume();
    RunFrames(2);
    EXPECT_EQ(m_streamer.GetStatus(), XoAL1_StreamerStatus_Started);
    EXPECT_LT(RunUntilStopped(400), 400);
    EXPECT_EQ(Matching(s_left, decoded, decoded.size(), false), decoded.size());
    Finish();
}

// A read that fails while streaming stops the stream before the voice
// reaches the half it should have refilled.
TEST_F(XoAL1_Streamer_WiiTest, AFailedReadWhileStreamingStopsInsteadOfReplaying)
{
    const std::vector<int16_t> decoded = Write(1, 3 * kSamplesPerBlock, false)[0];
    Play(false);
    RunFrames(20);
    ASSERT_EQ(m_streamer.GetStreamerState(), WiiStreamerState_Streaming);
    host_dvd::SetDriveStatus(kDVDStateFatal);
    m_hooks.Take();
    EXPECT_LT(RunUntilStopped(200), 200);
    host_dvd::SetDriveStatus(kDVDStateReady);
    EXPECT_NE(m_hooks.Take().find("XoA: Stream S.WAS - a block cannot be read\n"), std::string::npos);
    RunFrames(5);
    size_t last = s_left.size();
    while (last > 0 && s_left[last - 1] == 0)
        --last;
    const size_t heard = last - FirstSound();
    EXPECT_EQ(Matching(s_left, decoded, heard, false), heard) << "only the stream's own samples, in order";
    EXPECT_GT(heard, kSamplesPerBlock) << "it failed refilling half A";
    EXPECT_LT(heard, 2u * kSamplesPerBlock);
    Finish();
}

TEST_F(XoAL1_Streamer_WiiTest, PausingHoldsTheStreamAndTheDebugDisplayFollowsIt)
{
    const std::vector<int16_t> decoded = Write(1, 3 * kSamplesPerBlock, false)[0];
    Play(false);
    RunFrames(40);
    ASSERT_EQ(m_streamer.GetStreamerState(), WiiStreamerState_Streaming);
    m_streamer.Pause();
    const size_t before = s_left.size();
    RunFrames(30);
    for (size_t i = before + AX_SAMPLES_PER_FRAME; i < s_left.size(); ++i)
        ASSERT_EQ(s_left[i], 0) << "paused";
    EXPECT_EQ(m_streamer.Release(), 1u) << "not while it plays";
    m_streamer.Resume();

    m_manager.SetDebugDisplays(false, false, true);
    m_hooks.screen.clear();
    RunFrames(1);
    const std::vector<std::string>& screen = m_hooks.screen;
    ASSERT_EQ(screen.size(), 9u);
    EXPECT_EQ(screen[0], "0,0:Streamer:   State: WiiStreamerState_Streaming");
    EXPECT_EQ(screen[3], "20,2:NumBlocks:003");
    EXPECT_EQ(screen[4], "0,3:NumNibbles:131072  NumSamples:65536");
    EXPECT_EQ(screen[6], "0,5:A---------B---------C---------X");
    const int32_t position = static_cast<int32_t>(m_channel0.GetPlaybackPosition());
    EXPECT_EQ(screen[7], "0,6:" + std::string("012345678901234567890123456789X").substr(0, position * 10 / 32768 + 1));
    m_manager.SetDebugDisplays(false, false, false);

    EXPECT_LT(RunUntilStopped(600), 600);
    // The pause left a hole in the output; before and after it the stream's own samples.
    EXPECT_GT(Matching(s_left, decoded, decoded.size(), false), 0u);
    Finish();
}

} // namespace
