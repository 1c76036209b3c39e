/*
 * Drives the reverb through init, a callback for each frame and shutdown, and checks when sound
 * appears, how fast it fades, where memory comes from and whether long runs still match a recorded
 * hash. Parameters supplies base settings that a test changes before init, and Impulse feeds
 * frames and collects the left channel. The memory hooks are global: tests that set them reset
 * them at the end, after shutting their reverbs down, so a block goes back through the hook paired
 * with its allocator.
 */
#include "platform/audio/AXFX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Runs `frames` frames of a bus through the reverb: an impulse of `height`
// in the first sample of the left channel, silence after. Returns the left
// channel's output.
std::vector<int32_t> Impulse(AXFX_REVERBHI_EXP_DPL2& reverb, uint32_t frames, int32_t height = 1 << 20)
{
    std::vector<int32_t> out;
    for (uint32_t f = 0; f < frames; ++f) {
        // The callback works in place, so the buffers start from zero in each frame; otherwise one
        // frame's output would be the next one's input.
        int32_t channels[4][AX_SAMPLES_PER_FRAME] = {};
        if (f == 0)
            channels[0][0] = height;
        AXAuxBuffers bus = {channels[0], channels[1], channels[2], channels[3]};
        AXFXReverbHiExpCallbackDpl2(&bus, &reverb);
        out.insert(out.end(), channels[0], channels[0] + AX_SAMPLES_PER_FRAME);
    }
    return out;
}

AXFX_REVERBHI_EXP_DPL2 Parameters()
{
    // Zeroing leaves `state` and both extra bus pointers null and the send gain 0. As set here the
    // reverb gives early reflections alone, because the fused gain is 0.
    AXFX_REVERBHI_EXP_DPL2 reverb{};
    reverb.earlyMode = 0;
    reverb.preDelayTimeMax = 0.05f;
    reverb.preDelayTime = 0.01f; // 320 samples
    reverb.fusedMode = 0;
    reverb.fusedTime = 1.0f;
    reverb.coloration = 0.5f;
    reverb.damping = 0.0f;
    reverb.crosstalk = 0.0f;
    reverb.earlyGain = 1.0f;
    reverb.fusedGain = 0.0f;
    reverb.outGain = 1.0f;
    return reverb;
}

double Energy(const std::vector<int32_t>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    // Sums over [from, to), cut at the end of the samples. The cast comes before the product
    // because a square such as (1 << 20)² = 2^40 overflows int32_t.
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

// The hook signatures have no room for a context pointer, so the counts are globals, which a test
// must zero before use.
int s_allocations = 0;
int s_frees = 0;
void* CountingAlloc(uint32_t size)
{
    ++s_allocations;
    return std::malloc(size);
}
void CountingFree(void* block)
{
    ++s_frees;
    std::free(block);
}

TEST(AXFX, EarlyReflectionsFollowThePreDelayAndTheTailFallsSixtyDecibelsInItsTime)
{
    AXFX_REVERBHI_EXP_DPL2 reverb = Parameters();
    ASSERT_TRUE(AXFXReverbHiExpInitDpl2(&reverb));
    const std::vector<int32_t> early = Impulse(reverb, 40);
    size_t first = 0;
    while (first < early.size() && early[first] == 0)
        ++first;
    // The first tap of the smallest pattern (4.3 ms x 0.5 = 69 samples) after the pre-delay.
    EXPECT_EQ(first, 320u + 69u);
    // The first reflection returns at 0.8 of the impulse's height: 838860.8, cut to 838860.
    EXPECT_EQ(early[first], static_cast<int32_t>(0.8f * (1 << 20)));
    AXFXReverbHiExpShutdownDpl2(&reverb);

    // Overwriting the whole struct also clears `state`, which is why the shutdown comes first.
    // Early gain 0 then leaves just the tail to measure.
    reverb = Parameters();
    reverb.earlyGain = 0.0f;
    reverb.fusedGain = 1.0f;
    ASSERT_TRUE(AXFXReverbHiExpInitDpl2(&reverb));
    // Frames that cover one second. The division rounds down, so one is added.
    const uint32_t second = AX_SAMPLE_RATE / AX_SAMPLES_PER_FRAME + 1;
    const std::vector<int32_t> tail = Impulse(reverb, 2 * second);
    const size_t window = 3200;
    // Both windows skip the 320 samples of pre-delay, have the same length and start one second
    // apart, which is the fused time. A fall of 60 dB means the energy drops to a millionth.
    const double start = Energy(tail, 320, 320 + 2 * window);
    const double afterOneSecond = Energy(tail, 320 + AX_SAMPLE_RATE, 320 + AX_SAMPLE_RATE + 2 * window);
    ASSERT_GT(start, 0.0);
    const double fallDb = 10.0 * std::log10(start / afterOneSecond);
    EXPECT_NEAR(fallDb, 60.0, 6.0);
    AXFXReverbHiExpShutdownDpl2(&reverb);
    EXPECT_EQ(reverb.state, nullptr);
}

TEST(AXFX, MemoryComesFromTheHooksAndAStoppedReverbIsSilent)
{
    AXFXSetHooks(CountingAlloc, CountingFree);
    s_allocations = s_frees = 0;
    AXFX_REVERBHI_EXP_DPL2 reverb = Parameters();
    reverb.preDelayTimeMax = 1e9f; // held to the longest pre-delay
    reverb.fusedMode = 99;
    reverb.earlyMode = 99;
    // Together with the modes of 99 and the huge pre-delay, this checks that init still succeeds
    // on out-of-range and NaN settings and that the output stays within 1 << 23, eight times the
    // impulse.
    reverb.fusedTime = std::nanf("");
    ASSERT_TRUE(AXFXReverbHiExpInitDpl2(&reverb));
    ASSERT_TRUE(AXFXReverbHiExpInitDpl2(&reverb)) << "a second start replaces the first";
    // Two starts allocate two blocks and the second start frees the first one's, so one is still
    // held.
    EXPECT_EQ(s_allocations, 2);
    EXPECT_EQ(s_frees, 1);
    for (const int32_t sample : Impulse(reverb, 10))
        EXPECT_LE(std::abs(sample), 1 << 23);
    AXFXReverbHiExpShutdownDpl2(&reverb);
    // The second shutdown finds nothing to free, so the count stays at 2.
    AXFXReverbHiExpShutdownDpl2(&reverb);
    EXPECT_EQ(s_frees, 2);
    for (const int32_t sample : Impulse(reverb, 2))
        EXPECT_EQ(sample, 0) << "the bus is cleared, not passed on";

    // With an allocator that fails, init must return false and leave `state` null.
    AXFXSetHooks([](uint32_t) -> void* { return nullptr; }, CountingFree);
    EXPECT_FALSE(AXFXReverbHiExpInitDpl2(&reverb));
    EXPECT_EQ(reverb.state, nullptr);
    // The hooks outlast the test, and this allocator would make a later start fail.
    AXFXSetHooks(nullptr, nullptr);
}

// Bursts of noise on every channel (and on the bus it adds, for one set)
// with long silences between them, through reverbs of different shapes in
// memory that held something else before: the outputs, the bus it sends to
// among them, hash to the value recorded from the reverb that cleared its
// memory at once and ran every sample, silent or not. Each silence outlasts
// the tail: the last frames before the next burst are exact zeros.
TEST(AXFX, BurstsAndTheSilencesBetweenThemSoundAsTheyDidSampleBySample)
{
    AXFXSetHooks(
        [](uint32_t size) {
            void* block = std::malloc(size);
            // Nonzero filler: a word of 0x7F bytes read as a float is about 3.4e38, so a delay
            // line used before it is cleared would be plainly audible in the hash.
            std::memset(block, 0x7F, size);
            return block;
        },
        [](void* block) { std::free(block); });
    struct Shape {
        uint32_t earlyMode, fusedMode;
        float preDelay, fusedTime, damping, crosstalk, earlyGain, fusedGain, sendGain;
        bool busIn;
    };
    const Shape shapes[] = {
        {0, 0, 0.01f, 0.15f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, false},
        {7, 5, 0.3f, 0.1f, 0.7f, 0.4f, 0.6f, 0.9f, 0.5f, true},
        {3, 2, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 2.0f, 1.0f, false}, // no tail feedback
    };
    // The bursts fill frames 0 to 19 and 700 to 704, leaving silences of 680 and 795 frames.
    constexpr uint32_t kFrames = 1500;
    constexpr uint32_t kSecondBurst = 700;
    // Hash and seed carry on from one shape to the next, so the order of the shapes and of the
    // loops below is part of the recorded value.
    uint64_t hash = 0xcbf29ce484222325ull;
    uint32_t seed = 12345;
    for (const Shape& shape : shapes) {
        AXFX_REVERBHI_EXP_DPL2 reverb = Parameters();
        reverb.earlyMode = shape.earlyMode;
        reverb.fusedMode = shape.fusedMode;
        reverb.preDelayTimeMax = 0.3f;
        reverb.preDelayTime = shape.preDelay;
        reverb.fusedTime = shape.fusedTime;
        reverb.damping = shape.damping;
        reverb.crosstalk = shape.crosstalk;
        reverb.earlyGain = shape.earlyGain;
        reverb.fusedGain = shape.fusedGain;
        reverb.sendGain = shape.sendGain;
        int32_t in[4][AX_SAMPLES_PER_FRAME];
        int32_t out[4][AX_SAMPLES_PER_FRAME];
        AXAuxBuffers busIn = {in[0], in[1], in[2], in[3]};
        AXAuxBuffers busOut = {out[0], out[1], out[2], out[3]};
        reverb.busIn = shape.busIn ? &busIn : nullptr;
        reverb.busOut = &busOut;
        ASSERT_TRUE(AXFXReverbHiExpInitDpl2(&reverb));
        for (uint32_t f = 0; f < kFrames; ++f) {
            const bool loud = f < 20 || (f >= kSecondBurst && f < kSecondBurst + 5);
            int32_t channels[4][AX_SAMPLES_PER_FRAME] = {};
            for (uint32_t c = 0; c < 4; ++c)
                for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
                    // The seed also advances on silent samples; skipping it there would change the
                    // second burst's noise, and with it the hash.
                    seed = seed * 1664525u + 1013904223u;
                    // The shift leaves 24 bits, 0 to 16777215, which the subtraction centres on
                    // zero: -8388608 to 8388607.
                    const int32_t noise = static_cast<int32_t>(seed >> 8) - (1 << 23);
                    channels[c][i] = loud ? noise : 0;
                    in[c][i] = loud ? noise / 3 : 0;
                    // The send bus starts from a known nonzero value, which shows that the reverb
                    // adds to it: a silent reverb must leave exactly f + c.
                    out[c][i] = static_cast<int32_t>(f + c);
                }
            AXAuxBuffers bus = {channels[0], channels[1], channels[2], channels[3]};
            AXFXReverbHiExpCallbackDpl2(&bus, &reverb);
            bool silent = true;
            for (uint32_t c = 0; c < 4; ++c)
                for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
                    // The cast to uint32_t stops a negative sample from being sign-extended over
                    // the hash's upper half.
                    hash = (hash ^ static_cast<uint32_t>(channels[c][i])) * 0x100000001b3ull;
                    hash = (hash ^ static_cast<uint32_t>(out[c][i])) * 0x100000001b3ull;
                    silent = silent && channels[c][i] == 0 && out[c][i] == static_cast<int32_t>(f + c);
                }
            // Checked on the last frame of each silence, 699 and 1499, since earlier frames may
            // still hold some tail.
            if (f == kSecondBurst - 1 || f == kFrames - 1) {
                EXPECT_TRUE(silent) << "the tail has died by frame " << f;
            }
        }
        AXFXReverbHiExpShutdownDpl2(&reverb);
    }
    AXFXSetHooks(nullptr, nullptr);
    // One value covers the three shapes, so a mismatch doesn't tell which of them changed.
    EXPECT_EQ(hash, 0x28d515a9f31ec78aull);
}

} // namespace
