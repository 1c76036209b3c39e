#include "platform/audio/AX.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/audio/AI.h"
#include "platform/audio/AXCompressor.h"
#include "platform/audio/DSPADPCM.h"
#include "platform/os/HostArena.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSClock.h"

namespace {

constexpr OSTime kFrame = OSMicrosecondsToTicks(3000);

std::vector<int16_t> s_output;
void Capture(const int16_t* samples, uint32_t frames) { s_output.insert(s_output.end(), samples, samples + 2 * frames); }

// DSP-ADPCM data of `count` samples with no prediction at scale 11, so
// nibble n decodes to n * 2048: sample i is pattern[i % size] * 2048.
std::vector<uint8_t> Samples(uint32_t count, const std::vector<int>& pattern)
{
    const uint32_t frames = (count + kDSPSamplesPerFrame - 1) / kDSPSamplesPerFrame;
    std::vector<uint8_t> data(frames * kDSPFrameBytes, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nibble = DSPSampleNibble(i);
        data[nibble / 2 / kDSPFrameBytes * kDSPFrameBytes] = 0x0B;
        const auto value = static_cast<uint8_t>(pattern[i % pattern.size()] & 0xF);
        data[nibble / 2] |= static_cast<uint8_t>(nibble % 2 == 0 ? value << 4 : value);
    }
    return data;
}

class AXTest : public ::testing::Test {
protected:
    AXTest()
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        s_output.clear();
        host_ai::SetObserver(Capture);
        AXInit();
        m_start = OSGetTime();
    }
    ~AXTest() override
    {
        host_ai::SetObserver(nullptr);
        AXInit(); // no voice outlives the test's sample data
    }

    // A running voice over `data` at `ratio`, full level on both sides.
    AXVPB* Play(const std::vector<uint8_t>& data, uint32_t count, float ratio = 1.0f, uint32_t priority = 10)
    {
        AXVPB* voice = AXAcquireVoice(priority, nullptr, nullptr);
        if (voice == nullptr)
            return nullptr;
        const uint32_t base = ToArenaAddress(data.data()) * 2;
        const AXPBADDR addr = {0, kDSPFormatADPCM, base + 2, base + DSPSampleNibble(count - 1), base + 2};
        AXPBADPCM adpcm{};
        adpcm.pred_scale = 0x0B;
        AXSetVoiceAddr(voice, &addr);
        AXSetVoiceAdpcm(voice, &adpcm);
        const AXPBSRC src = {1, 0, 0};
        AXSetVoiceSrc(voice, &src);
        AXSetVoiceSrcRatio(voice, ratio);
        AXPBMIX mix{};
        mix.vL = mix.vR = 0x8000;
        AXSetVoiceMix(voice, &mix);
        AXSetVoiceState(voice, AX_PB_STATE_RUN);
        return voice;
    }

    void RunUntil(OSTime fromStart) { host_alarm::FireDue(m_start + fromStart); }

    size_t NonZeroLeft() const
    {
        size_t count = 0;
        for (size_t i = 0; i < s_output.size(); i += 2)
            count += s_output[i] != 0;
        return count;
    }

    OSTime m_start = 0;
};

// Four voices at full level sum past full scale: the mixer clamps them,
// unless its compressor is on, which holds them under its threshold.
TEST_F(AXTest, TheCompressorKeepsASumThatWouldClipFromFullScale)
{
    const std::vector<uint8_t> data = Samples(3200, {7});
    for (const uint32_t on : {0u, 1u}) {
        s_output.clear();
        AXInit();
        AXSetCompressor(on);
        m_start = OSGetTime();
        for (int v = 0; v < 4; ++v)
            ASSERT_NE(Play(data, 3200), nullptr);
        RunUntil(20 * kFrame);
        ASSERT_FALSE(s_output.empty());
        const int16_t top = *std::max_element(s_output.begin(), s_output.end());
        if (on == 0)
            EXPECT_EQ(top, 32767) << "clamped";
        else
            EXPECT_EQ(top, host_ax::Compressor::kThreshold);
    }
}

TEST_F(AXTest, AVoiceEndsWithItsLastSampleAndAFasterPitchEndsSooner)
{
    const std::vector<uint8_t> data = Samples(3200, {4});
    AXVPB* voice = Play(data, 3200);
    RunUntil(33 * kFrame); // 99 ms
    EXPECT_EQ(voice->pb.state, AX_PB_STATE_RUN);
    RunUntil(34 * kFrame);
    EXPECT_EQ(voice->pb.state, AX_PB_STATE_STOP);
    EXPECT_EQ(NonZeroLeft(), 3200u);
    EXPECT_EQ(s_output[0], 4 * 2048);
    EXPECT_EQ(s_output[1], 4 * 2048);
    AXFreeVoice(voice);

    s_output.clear();
    AXVPB* fast = Play(data, 3200, 2.0f);
    RunUntil(34 * kFrame + 16 * kFrame);
    EXPECT_EQ(fast->pb.state, AX_PB_STATE_RUN);
    RunUntil(34 * kFrame + 17 * kFrame);
    EXPECT_EQ(fast->pb.state, AX_PB_STATE_STOP);
    EXPECT_EQ(NonZeroLeft(), 1600u);
    AXFreeVoice(fast);

    // A ratio above 8 set whole plays at 8, as the ratio setter allows.
    s_output.clear();
    AXVPB* faster = Play(data, 3200);
    const AXPBSRC sixteen = {16, 0, 0};
    AXSetVoiceSrc(faster, &sixteen);
    RunUntil(51 * kFrame + 5 * kFrame);
    EXPECT_EQ(faster->pb.state, AX_PB_STATE_STOP);
    EXPECT_EQ(NonZeroLeft(), 400u);
}

// Nobody listening, a voice still moves through its samples at its pitch
// and stops with its last one, frame for frame as when it is heard, with
// the same address and history left behind.
TEST_F(AXTest, AnUnheardVoiceEndsOnTheSameFrameWithTheSameStateAsAHeardOne)
{
    const std::vector<uint8_t> data = Samples(3200, {1, 7, -3, 5});
    struct Seen {
        std::vector<uint32_t> stoppedAt;
        uint32_t address = 0;
        int16_t yn1 = 0, yn2 = 0;
    };
    const auto play = [&](bool heard) {
        host_ai::SetObserver(heard ? Capture : nullptr);
        Seen seen;
        for (const float ratio : {1.0f, 1.5f}) {
            AXInit();
            m_start = OSGetTime();
            AXVPB* voice = Play(data, 3200, ratio);
            uint32_t frame = 1;
            for (; frame < 60 && voice->pb.state == AX_PB_STATE_RUN; ++frame)
                RunUntil(frame * kFrame);
            seen.stoppedAt.push_back(frame);
            seen.address = voice->pb.addr.currentAddress;
            seen.yn1 = voice->pb.adpcm.yn1;
            seen.yn2 = voice->pb.adpcm.yn2;
            AXFreeVoice(voice);
        }
        return seen;
    };
    const Seen heard = play(true);
    s_output.clear();
    const Seen unheard = play(false);
    EXPECT_EQ(unheard.stoppedAt, heard.stoppedAt);
    EXPECT_EQ(unheard.address, heard.address);
    EXPECT_EQ(unheard.yn1, heard.yn1);
    EXPECT_EQ(unheard.yn2, heard.yn2);
    EXPECT_TRUE(s_output.empty()); // nothing was handed to anyone
}

// Unheard, a frame whose last input is the voice's end sample leaves the
// voice where a heard frame does: back at its loop start, or stopped there.
TEST_F(AXTest, AnUnheardFrameEndingOnTheEndSampleWrapsOrEndsAsAHeardOne)
{
    // From sample 1, two inputs are taken before the first frame and 96 in
    // each: the second frame starts inside an ADPCM frame, at sample 99,
    // and its last input is the end sample, 194.
    constexpr uint32_t kCount = 195;
    const std::vector<uint8_t> data = Samples(kCount, {3, -5, 6, 1});
    for (const uint16_t loop : {0, 1}) {
        const auto places = [&](bool heard) {
            AXInit();
            m_start = OSGetTime();
            host_ai::SetObserver(heard ? Capture : nullptr);
            AXVPB* voice = Play(data, kCount);
            AXPBADDR addr = voice->pb.addr;
            addr.loopFlag = loop;
            ++addr.currentAddress;
            AXSetVoiceAddr(voice, &addr);
            std::vector<std::pair<uint32_t, uint16_t>> seen; // address and state after each frame
            for (uint32_t frame = 1; frame <= 4; ++frame) {
                RunUntil(frame * kFrame);
                seen.emplace_back(voice->pb.addr.currentAddress, voice->pb.state);
            }
            AXFreeVoice(voice);
            return seen;
        };
        EXPECT_EQ(places(false), places(true)) << "loop " << loop;
    }
}

// Unheard, a voice follows what the game changes while it plays (its
// pitch, its source, its end address, its loop) from the next frame on, as
// a heard one does: after every frame its address, predictor/scale and
// state are those of the heard voice.
TEST_F(AXTest, AnUnheardVoiceFollowsChangesMadeWhileItPlaysAsAHeardOne)
{
    const std::vector<uint8_t> data = Samples(3200, {3, -5, 6, 1, -2});
    struct Change {
        const char* name;
        void (*make)(AXVPB* voice);
    };
    const Change changes[] = {
        {"pitch", [](AXVPB* voice) { AXSetVoiceSrcRatio(voice, 1.6f); }},
        {"source",
         [](AXVPB* voice) {
             const AXPBSRC src = {0, 0xC000, 0x1234};
             AXSetVoiceSrc(voice, &src);
         }},
        {"end address", [](AXVPB* voice) { AXSetVoiceEndAddr(voice, voice->pb.addr.currentAddress + 300); }},
        {"end address, looping",
         [](AXVPB* voice) {
             AXSetVoiceLoop(voice, 1);
             AXSetVoiceEndAddr(voice, voice->pb.addr.currentAddress + 300);
         }},
    };
    struct Place {
        uint32_t address;
        uint16_t predScale;
        uint16_t state;
        bool operator==(const Place&) const = default;
    };
    for (const Change& change : changes) {
        const auto places = [&](bool heard) {
            AXInit();
            m_start = OSGetTime();
            host_ai::SetObserver(heard ? Capture : nullptr);
            AXVPB* voice = Play(data, 3200);
            std::vector<Place> seen; // after each frame
            for (uint32_t frame = 1; frame <= 40; ++frame) {
                if (frame == 6)
                    change.make(voice);
                RunUntil(frame * kFrame);
                seen.push_back({voice->pb.addr.currentAddress, voice->pb.adpcm.pred_scale, voice->pb.state});
            }
            AXFreeVoice(voice);
            return seen;
        };
        const std::vector<Place> heard = places(true);
        const std::vector<Place> unheard = places(false);
        ASSERT_EQ(unheard.size(), heard.size());
        for (size_t frame = 0; frame < heard.size(); ++frame)
            EXPECT_TRUE(unheard[frame] == heard[frame]) << change.name << ", frame " << frame + 1;
    }
}

// A voice heard after it was moved along unheard sounds as it would have
// had it been heard all along: its samples, the pair it interpolates
// between and its fading level carry over, at an even and an uneven pitch.
TEST_F(AXTest, AVoiceHeardAfterAnUnheardStretchSoundsAsIfHeardThroughout)
{
    const std::vector<uint8_t> data = Samples(3200, {1, 7, -3, 5, 2, -6, 4});
    for (const float ratio : {1.0f, 1.37f}) {
        const auto play = [&](bool heardFirst) {
            AXInit();
            s_output.clear();
            m_start = OSGetTime();
            host_ai::SetObserver(heardFirst ? Capture : nullptr);
            AXVPB* voice = Play(data, 3200, ratio);
            const AXPBVE fade = {0x8000, -20};
            AXSetVoiceVe(voice, &fade);
            for (uint32_t frame = 1; frame <= 7; ++frame)
                RunUntil(frame * kFrame);
            s_output.clear();
            host_ai::SetObserver(Capture);
            for (uint32_t frame = 8; frame <= 12; ++frame)
                RunUntil(frame * kFrame);
            AXFreeVoice(voice);
            return s_output;
        };
        const std::vector<int16_t> throughout = play(true);
        const std::vector<int16_t> later = play(false);
        ASSERT_EQ(throughout.size(), 5u * 2 * AX_SAMPLES_PER_FRAME) << ratio;
        EXPECT_EQ(later, throughout) << ratio;
    }
}

// A looping voice with prediction, whose first pass starts from a history
// of its own, and whose data is written over while it plays: every sample
// is what decoding the bytes there at the time, one by one, gives, though
// looping sounds' frames are decoded once and kept.
TEST_F(AXTest, LoopingVoicesDecodeTheBytesTheyReachFromTheHistoryTheyHave)
{
    constexpr uint32_t kCount = 700; // 50 frames
    std::vector<uint8_t> data = Samples(kCount, {1, 5, -3, 7, 0, -8, 2});
    const std::vector<uint8_t> later = Samples(kCount, {-2, 6, 3, -7, 4});
    AXVPB* voice = Play(data, kCount);
    AXPBADDR addr = voice->pb.addr;
    addr.loopFlag = 1;
    AXSetVoiceAddr(voice, &addr);
    AXPBADPCM adpcm{};
    adpcm.a[0][0] = 1024; // 0.5 of the last sample
    adpcm.a[0][1] = -512; // -0.25 of the one before
    adpcm.pred_scale = 0x0B;
    adpcm.yn1 = 3000; // the first pass only: the loop starts from silence
    AXSetVoiceAdpcm(voice, &adpcm);
    const AXPBADPCMLOOP loop = {0x0B, 0, 0};
    AXSetVoiceAdpcmLoop(voice, &loop);

    constexpr uint32_t kRewrite = 17; // frames before the data is written over
    constexpr uint32_t kFrames = 40;  // five and a half passes
    RunUntil(kRewrite * kFrame);
    data = later; // the same block, new bytes
    RunUntil(kFrames * kFrame);

    // Two inputs are taken before the first frame, 96 in each.
    const std::vector<uint8_t> first = Samples(kCount, {1, 5, -3, 7, 0, -8, 2});
    int16_t yn1 = 3000;
    int16_t yn2 = 0;
    ASSERT_EQ(s_output.size(), 2u * kFrames * AX_SAMPLES_PER_FRAME);
    for (uint32_t i = 0; i < kFrames * AX_SAMPLES_PER_FRAME; ++i) {
        if (i > 0 && i % kCount == 0)
            yn1 = yn2 = 0;
        const std::vector<uint8_t>& bytes = i < 2 + kRewrite * AX_SAMPLES_PER_FRAME ? first : later;
        const uint32_t nibble = DSPSampleNibble(i % kCount);
        const uint8_t byte = bytes[nibble / 2];
        const int16_t expected =
            DSPDecodeSample(nibble % 2 == 0 ? byte >> 4 : byte & 0xF, 0x0B, &adpcm.a[0][0], yn1, yn2);
        ASSERT_EQ(s_output[2 * i], expected) << "sample " << i;
    }
}

// Unheard, a looping voice with prediction that keeps its running history
// across the loop, entering frames part-way at an uneven pitch: after every
// frame its address and predictor/scale are those it has when heard, its
// data written over while it plays or not. Heard again, its history is
// worked out and it sounds, and ends in the state, as if heard throughout.
TEST_F(AXTest, AnUnheardLoopingVoiceKeepsItsPlaceAndSoundsAsIfHeardThroughout)
{
    constexpr uint32_t kCount = 230; // the last frame part-filled
    struct Place {
        uint32_t address;
        uint16_t predScale;
        int16_t yn1;
        int16_t yn2;
    };
    struct Run {
        std::vector<Place> places; // after each frame
        std::vector<int16_t> heardAfter;
    };
    const auto play = [&](bool heard, bool rewrite) {
        AXInit();
        m_start = OSGetTime();
        host_ai::SetObserver(heard ? Capture : nullptr);
        std::vector<uint8_t> data = Samples(kCount, {7, -8, 7, 5, -8, 3, 7});
        const std::vector<uint8_t> later = Samples(kCount, {-2, 6, 3, -7, 4});
        AXVPB* voice = Play(data, kCount, 1.37f);
        AXPBADDR addr = voice->pb.addr;
        addr.loopFlag = 1;
        addr.loopAddress += 5; // inside the first frame
        AXSetVoiceAddr(voice, &addr);
        AXSetVoiceType(voice, AX_PB_TYPE_STREAM);
        AXPBADPCM adpcm{};
        adpcm.a[0][0] = 3000; // loud enough to reach the clamps
        adpcm.a[0][1] = -1100;
        adpcm.pred_scale = 0x0B;
        adpcm.yn1 = -2000;
        AXSetVoiceAdpcm(voice, &adpcm);
        const AXPBADPCMLOOP loop = {0x0B, 0, 0};
        AXSetVoiceAdpcmLoop(voice, &loop);
        const auto place = [&] {
            return Place{voice->pb.addr.currentAddress, voice->pb.adpcm.pred_scale, voice->pb.adpcm.yn1,
                         voice->pb.adpcm.yn2};
        };
        Run run;
        for (uint32_t frame = 1; frame <= 30; ++frame) {
            if (rewrite && frame == 12)
                data = later; // the same block, new bytes
            RunUntil(frame * kFrame);
            run.places.push_back(place());
        }
        s_output.clear();
        host_ai::SetObserver(Capture);
        for (uint32_t frame = 31; frame <= 34; ++frame)
            RunUntil(frame * kFrame);
        run.places.push_back(place());
        run.heardAfter = s_output;
        EXPECT_EQ(voice->pb.state, AX_PB_STATE_RUN);
        return run;
    };
    for (const bool rewrite : {true, false}) {
        const Run heard = play(true, rewrite);
        const Run unheard = play(false, rewrite);
        ASSERT_EQ(unheard.places.size(), heard.places.size());
        for (size_t frame = 0; frame < heard.places.size(); ++frame) {
            EXPECT_EQ(unheard.places[frame].address, heard.places[frame].address) << "frame " << frame;
            EXPECT_EQ(unheard.places[frame].predScale, heard.places[frame].predScale) << "frame " << frame;
        }
        if (rewrite)
            continue; // the history is worked out from the bytes there now
        EXPECT_EQ(unheard.places.back().yn1, heard.places.back().yn1);
        EXPECT_EQ(unheard.places.back().yn2, heard.places.back().yn2);
        ASSERT_EQ(heard.heardAfter.size(), 4u * 2 * AX_SAMPLES_PER_FRAME);
        EXPECT_EQ(unheard.heardAfter, heard.heardAfter);
    }
}

TEST_F(AXTest, OneLongPollRendersWhatManyShortOnesDo)
{
    const std::vector<uint8_t> data = Samples(20000, {1, 5, -3, 7, 0, -8, 2});
    Play(data, 20000, 0.77f);
    RunUntil(OSMillisecondsToTicks(1000));
    const std::vector<int16_t> once = s_output;

    AXInit();
    m_start = OSGetTime();
    s_output.clear();
    Play(data, 20000, 0.77f);
    for (int poll = 1; poll <= 60; ++poll)
        RunUntil(OSMillisecondsToTicks(1000) * poll / 60);
    EXPECT_EQ(s_output.size(), 2u * 333 * AX_SAMPLES_PER_FRAME);
    EXPECT_EQ(s_output, once);
}

int s_dropped = 0;
AXVPB* s_droppedVoice = nullptr;
void Dropped(AXVPB* voice)
{
    ++s_dropped;
    s_droppedVoice = voice;
}

TEST_F(AXTest, ADroppedVoiceIsToldAfterTheFrameAndCannotDisturbItsThief)
{
    std::vector<AXVPB*> voices;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i)
        voices.push_back(AXAcquireVoice(i == 5 ? 3 : 10, Dropped, nullptr));
    EXPECT_EQ(AXAcquireVoice(3, Dropped, nullptr), nullptr) << "nothing below priority 3";
    s_dropped = 0;
    AXVPB* thief = AXAcquireVoice(10, nullptr, nullptr);
    ASSERT_NE(thief, nullptr);
    EXPECT_EQ(voices[5]->index, kAXNoVoice);
    EXPECT_EQ(s_dropped, 0) << "not inside the acquisition";

    AXPBMIX loud{};
    loud.vL = 0x8000;
    AXSetVoiceMix(voices[5], &loud);
    EXPECT_EQ(thief->pb.mix.vL, 0) << "the old owner's record is cut off";
    RunUntil(kFrame);
    EXPECT_EQ(s_dropped, 1);
    EXPECT_EQ(s_droppedVoice, voices[5]);

    // A voice given up before its callback ran hears nothing more.
    s_dropped = 0;
    AXVPB* second = AXAcquireVoice(20, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    AXFreeVoice(voices[0]);
    RunUntil(2 * kFrame);
    EXPECT_EQ(s_dropped, 0);
}

TEST_F(AXTest, AVoiceThatPointsOutsideGameMemoryStopsSilently)
{
    AXVPB* voice = AXAcquireVoice(10, nullptr, nullptr);
    const uint32_t outside = host_arena::GetLayout().size * 2;
    // Before game memory, past it, and running off its end from its last
    // frame (whatever bytes lie there).
    const AXPBADDR addrs[] = {{0, kDSPFormatADPCM, 2, 100, 2},
                              {1, kDSPFormatADPCM, outside, outside + 100, outside},
                              {0, kDSPFormatADPCM, 0, outside + 200, outside - kDSPNibblesPerFrame + 2}};
    // The heaps may have left the last frame free, which the sanitizer build
    // marks unreadable; the voice only reads it, as the mixer would.
    uint8_t* const lastFrame = host_arena::Base() + host_arena::GetLayout().size - kDSPFrameBytes;
#if defined(__SANITIZE_ADDRESS__)
    const bool lastFramePoisoned = __asan_region_is_poisoned(lastFrame, kDSPFrameBytes) != nullptr;
#endif
    ASAN_UNPOISON_MEMORY_REGION(lastFrame, kDSPFrameBytes);
    // Heard, and unheard, where a voice moves on without reading its samples.
    for (const bool heard : {true, false}) {
        host_ai::SetObserver(heard ? Capture : nullptr);
        for (const AXPBADDR& addr : addrs) {
            AXSetVoiceAddr(voice, &addr);
            AXSetVoiceState(voice, AX_PB_STATE_RUN);
            RunUntil(host_ax::FramesRendered() * kFrame + kFrame);
            EXPECT_EQ(voice->pb.state, AX_PB_STATE_STOP) << (heard ? "heard" : "unheard");
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    if (lastFramePoisoned)
        ASAN_POISON_MEMORY_REGION(lastFrame, kDSPFrameBytes);
#endif
    EXPECT_EQ(NonZeroLeft(), 0u);
}

TEST_F(AXTest, TheRemoteOutputsCarryTheirOwnMixAtSixKilohertz)
{
    const std::vector<uint8_t> data = Samples(2000, {6});
    AXVPB* voice = Play(data, 2000);
    AXPBMIX silent{};
    AXSetVoiceMix(voice, &silent);
    AXPBRMTMIX remote{};
    remote.vMain2 = 0x4000;
    AXSetVoiceRmtMix(voice, &remote);
    AXSetVoiceRmtOn(voice, 1);
    RunUntil(3 * kFrame);
    ASSERT_EQ(AXRmtGetSamplesLeft(), 3 * AX_RMT_SAMPLES_PER_FRAME);
    int16_t samples[40];
    EXPECT_EQ(AXRmtGetSamples(2, samples, 40), 40u);
    EXPECT_EQ(samples[10], 6 * 2048 / 2);
    EXPECT_EQ(AXRmtGetSamples(1, samples, 40), 40u);
    EXPECT_EQ(samples[10], 0);
    AXRmtAdvancePtr(40);
    EXPECT_EQ(AXRmtGetSamplesLeft(), 3 * AX_RMT_SAMPLES_PER_FRAME - 40);
    EXPECT_EQ(NonZeroLeft(), 0u) << "the main mix stays silent";
}

// Nobody taking them, the remote outputs keep their newest samples: the
// same as those taken as they come, less the oldest.
TEST_F(AXTest, AFullRemoteRingKeepsItsNewestSamples)
{
    const std::vector<uint8_t> data = Samples(8000, {1, 7, -3, 5, 2, -6, 4});
    constexpr uint32_t kFrames = 60; // more samples than the ring holds
    const auto run = [&](bool takenAsTheyCome) {
        AXInit();
        m_start = OSGetTime();
        AXVPB* voice = Play(data, 8000, 1.3f);
        AXPBRMTMIX remote{};
        remote.vMain0 = 0x8000;
        AXSetVoiceRmtMix(voice, &remote);
        AXSetVoiceRmtOn(voice, 1);
        std::vector<int16_t> taken;
        int16_t samples[2048];
        const auto take = [&] {
            const uint32_t n = AXRmtGetSamples(0, samples, 2048);
            taken.insert(taken.end(), samples, samples + n);
            AXRmtAdvancePtr(n);
        };
        for (uint32_t f = 1; f <= kFrames; ++f) {
            RunUntil(f * kFrame);
            if (takenAsTheyCome)
                take();
        }
        take();
        return taken;
    };
    const std::vector<int16_t> all = run(true);
    ASSERT_EQ(all.size(), kFrames * AX_RMT_SAMPLES_PER_FRAME);
    const std::vector<int16_t> kept = run(false);
    ASSERT_EQ(kept.size(), 1024u);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.end() - 1024));
    EXPECT_NE(kept.front(), kept.back());
}

// Frames with no remote output write silence in their place, also where
// their samples wrap round the ring's end (frame 57 of a full ring), until
// silence fills the whole ring.
TEST_F(AXTest, SilentFramesWriteSilenceIntoTheRemoteRing)
{
    const std::vector<uint8_t> data = Samples(8000, {1, 7, -3, 5, 2, -6, 4});
    struct Case {
        uint32_t sounding; // frames with remote output
        uint32_t frames;
    };
    for (const Case c : {Case{50, 60}, Case{20, 76}, Case{20, 90}}) {
        const auto run = [&](bool takenAsTheyCome) {
            AXInit();
            m_start = OSGetTime();
            AXVPB* voice = Play(data, 8000, 1.3f);
            AXPBRMTMIX remote{};
            remote.vMain0 = 0x8000;
            AXSetVoiceRmtMix(voice, &remote);
            AXSetVoiceRmtOn(voice, 1);
            std::vector<int16_t> taken;
            int16_t samples[2048];
            const auto take = [&] {
                const uint32_t n = AXRmtGetSamples(0, samples, 2048);
                taken.insert(taken.end(), samples, samples + n);
                AXRmtAdvancePtr(n);
            };
            for (uint32_t f = 1; f <= c.frames; ++f) {
                if (f == c.sounding + 1)
                    AXSetVoiceState(voice, AX_PB_STATE_STOP);
                RunUntil(f * kFrame);
                if (takenAsTheyCome)
                    take();
            }
            take();
            return taken;
        };
        const std::vector<int16_t> all = run(true);
        ASSERT_EQ(all.size(), c.frames * AX_RMT_SAMPLES_PER_FRAME);
        const std::vector<int16_t> kept = run(false);
        ASSERT_EQ(kept.size(), 1024u);
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.end() - 1024)) << c.frames;
        const auto silent = kept.end() - std::min<uint32_t>((c.frames - c.sounding) * AX_RMT_SAMPLES_PER_FRAME, 1024);
        EXPECT_TRUE(std::all_of(silent, kept.end(), [](int16_t v) { return v == 0; })) << c.frames;
        if (silent != kept.begin()) {
            EXPECT_TRUE(std::any_of(kept.begin(), silent, [](int16_t v) { return v != 0; })) << c.frames;
        }
    }
}

} // namespace

// What an auxiliary bus's callback saw in its last frame, and how it
// answers: halves bus A's samples.
struct AuxSeen {
    int32_t left = 0;
    int32_t right = 0;
    int32_t surroundLeft = 0;
    int32_t surroundRight = 0;
    int calls = 0;
};
void Halve(void* data, void* context)
{
    auto* bus = static_cast<AXAuxBuffers*>(data);
    auto* seen = static_cast<AuxSeen*>(context);
    *seen = {bus->left[10], bus->right[10], bus->surroundLeft[10], bus->surroundRight[10], seen->calls + 1};
    for (int32_t* channel : {bus->left, bus->right, bus->surroundLeft, bus->surroundRight})
        for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i)
            channel[i] /= 2;
}

TEST_F(AXTest, AuxiliaryBusesGetTheirSendsAndReturnThroughTheirCallbacks)
{
    const std::vector<uint8_t> data = Samples(9600, {4}); // 8192 throughout
    AXVPB* voice = Play(data, 9600);
    AXPBMIX mix{};
    mix.vAuxAL = 0x8000;
    mix.vAuxAR = 0x4000;
    mix.vAuxAS = 0x2000;
    mix.vAuxCR = 0x1000;
    mix.vAuxBL = 0x8000;
    mix.mixerCtrl = AX_MIXCTRL_A | AX_MIXCTRL_A_S; // the right surround send stays closed
    AXSetVoiceMix(voice, &mix);
    AuxSeen a;
    AuxSeen b;
    AXRegisterAuxACallback(Halve, &a);
    AXRegisterAuxBCallback(Halve, &b);
    RunUntil(kFrame);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.left, 8192);
    EXPECT_EQ(a.right, 4096);
    EXPECT_EQ(a.surroundLeft, 2048);
    EXPECT_EQ(a.surroundRight, 0) << "its bit is not set";
    EXPECT_EQ(b.left, 0) << "bus B's send is closed";
    ASSERT_EQ(s_output.size(), 2 * AX_SAMPLES_PER_FRAME);
    // Main gets nothing directly; bus A's halves come back at full level,
    // its left surround folded into the left side.
    EXPECT_EQ(s_output[20], 4096 + (1024 * 23170 >> 15));
    EXPECT_EQ(s_output[21], 2048);

    AXSetAuxAReturnVolume(0x4000);
    EXPECT_EQ(host_ax::AuxReturnVolume(0), 0x4000);
    s_output.clear();
    RunUntil(2 * kFrame);
    EXPECT_EQ(s_output[21], 1024) << "at half the return level";

    AXRegisterAuxACallback(nullptr, nullptr);
    s_output.clear();
    RunUntil(3 * kFrame);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(s_output[20], 0) << "a bus without a callback returns nothing";
    AXInit();
    EXPECT_EQ(host_ax::AuxReturnVolume(0), 0x8000);
}

TEST_F(AXTest, AVoiceWhoseLoopIsTurnedOffStopsAtItsEndAddress)
{
    const std::vector<uint8_t> data = Samples(1400, {3});
    AXVPB* voice = Play(data, 1400);
    AXPBADDR addr = voice->pb.addr;
    addr.loopFlag = 1;
    AXSetVoiceAddr(voice, &addr);
    RunUntil(30 * kFrame); // 2,880 samples: round the loop twice
    EXPECT_EQ(voice->pb.state, AX_PB_STATE_RUN);
    AXSetVoiceLoop(voice, 0);
    AXSetVoiceEndAddr(voice, addr.loopAddress + DSPSampleNibble(699) - DSPSampleNibble(0));
    RunUntil(50 * kFrame);
    EXPECT_EQ(voice->pb.state, AX_PB_STATE_STOP);
    EXPECT_EQ(NonZeroLeft(), 2 * 1400u + 700u) << "the third round ends at the new end address";
}

namespace {

int s_frameCalls = 0;
uint64_t s_framesAtCall = 0;
void CountFrame()
{
    ++s_frameCalls;
    s_framesAtCall = host_ax::FramesRendered();
}

} // namespace

// 16-bit voices read big-endian samples a sample address at a time (half
// the arena address) and loop; the audio-frame callback follows each mixed
// frame.
TEST_F(AXTest, SixteenBitVoicesLoopAndTheFrameCallbackFollowsEachFrame)
{
    std::vector<uint8_t> ring(2 * 100); // game memory: global new is the game's
    for (uint32_t i = 0; i < 100; ++i) {
        ring[2 * i] = 0x12;     // 0x1234: high byte first
        ring[2 * i + 1] = 0x34;
    }
    AXVPB* voice = AXAcquireVoice(10, nullptr, nullptr);
    const uint32_t start = ToArenaAddress(ring.data()) / 2;
    const AXPBADDR addr = {1, AX_PB_FORMAT_PCM16, start, start + 99, start};
    AXSetVoiceAddr(voice, &addr);
    AXPBMIX mix{};
    mix.vL = 0x8000;
    AXSetVoiceMix(voice, &mix);
    AXSetVoiceState(voice, AX_PB_STATE_RUN);

    s_frameCalls = 0;
    EXPECT_EQ(AXRegisterCallback(CountFrame), nullptr);
    RunUntil(3 * kFrame);
    EXPECT_EQ(s_frameCalls, 3);
    EXPECT_EQ(s_framesAtCall, 3u) << "after the frame is mixed";
    EXPECT_EQ(voice->pb.state, AX_PB_STATE_RUN) << "288 samples: round the loop and on";
    EXPECT_EQ(NonZeroLeft(), 3 * AX_SAMPLES_PER_FRAME);
    EXPECT_EQ(s_output[2 * 150], 0x1234);
    EXPECT_EQ(AXRegisterCallback(nullptr), CountFrame);
    RunUntil(4 * kFrame);
    EXPECT_EQ(s_frameCalls, 3);
}

namespace {

// Bus A's effect: returns what it got a frame before at half level, so it
// goes on sounding a frame after its sends stop.
struct Echo {
    int32_t last[4][AX_SAMPLES_PER_FRAME] = {};
};
void Delay(void* data, void* context)
{
    auto* bus = static_cast<AXAuxBuffers*>(data);
    auto* echo = static_cast<Echo*>(context);
    int32_t* channels[4] = {bus->left, bus->right, bus->surroundLeft, bus->surroundRight};
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
            const int32_t in = channels[c][i];
            channels[c][i] = echo->last[c][i] / 2;
            echo->last[c][i] = in;
        }
}

} // namespace

// Voices that fade to silence and are held there, sends with and without
// gains, both buses with callbacks that come and go, and the remotes: the
// main mix and the remotes' outputs hash to the value recorded from the
// mixer that added every send of every voice into every bus, silent or not.
TEST_F(AXTest, ASceneWithSilencesSoundsAsItDidWhenEverySendWasAdded)
{
    const std::vector<uint8_t> data = Samples(4000, {1, 5, -3, 7, 0, -8, 2});
    AXVPB* fading = Play(data, 4000, 1.3f);
    AXPBADDR addr = fading->pb.addr;
    addr.loopFlag = 1;
    AXSetVoiceAddr(fading, &addr);
    AXPBMIX mix{};
    mix.vL = 0x6000;
    mix.vAuxAL = 0x4000;
    mix.vAuxAR = 0x3000;
    mix.vAuxBS = 0x2000;
    mix.mixerCtrl = AX_MIXCTRL_A | AX_MIXCTRL_B | AX_MIXCTRL_B_S;
    AXSetVoiceMix(fading, &mix);
    const AXPBVE fade = {0x8000, -34}; // 128 as frame 11 starts, silent 4 samples on
    AXSetVoiceVe(fading, &fade);

    AXVPB* remote = Play(data, 4000, 0.7f);
    AXPBMIX remoteMix{};
    remoteMix.vR = 0x8000;
    remoteMix.vS = 0x4000;
    remoteMix.vAuxCL = 0x2000;
    remoteMix.mixerCtrl = AX_MIXCTRL_S | AX_MIXCTRL_C_SURROUND;
    AXSetVoiceMix(remote, &remoteMix);
    AXPBRMTMIX rmt{};
    rmt.vMain1 = 0x5000;
    rmt.vMain3 = 0x7000;
    AXSetVoiceRmtMix(remote, &rmt);
    AXSetVoiceRmtOn(remote, 1);

    AXVPB* quiet = Play(data, 4000, 2.0f);
    AXPBMIX none{};
    AXSetVoiceMix(quiet, &none); // plays into nothing

    Echo echo;
    AuxSeen seen;
    AXRegisterAuxACallback(Delay, &echo);
    AXRegisterAuxBCallback(Halve, &seen);
    uint64_t hash = 0xcbf29ce484222325ull;
    int16_t samples[64];
    for (uint32_t f = 1; f <= 120; ++f) {
        if (f == 40)
            AXRegisterAuxACallback(nullptr, nullptr);
        if (f == 50)
            AXRegisterAuxACallback(Delay, &echo);
        if (f == 70) {
            const AXPBVE back = {0x2000, 0};
            AXSetVoiceVe(fading, &back);
        }
        if (f == 90)
            AXSetVoiceRmtOn(remote, 0);
        RunUntil(f * kFrame);
        for (uint32_t r = 0; r < AX_REMOTES; ++r) {
            const uint32_t n = AXRmtGetSamples(r, samples, 64);
            for (uint32_t i = 0; i < n; ++i)
                hash = (hash ^ static_cast<uint16_t>(samples[i])) * 0x100000001b3ull;
        }
        AXRmtAdvancePtr(64);
    }
    for (const int16_t sample : s_output)
        hash = (hash ^ static_cast<uint16_t>(sample)) * 0x100000001b3ull;
    EXPECT_EQ(s_output.size(), 2 * 120 * AX_SAMPLES_PER_FRAME);
    EXPECT_GT(NonZeroLeft(), 0u);
    EXPECT_EQ(hash, 0xbc5bb2328b5038f2ull);
}
