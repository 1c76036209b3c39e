#include "platform/audio/AXFX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Runs `frames` frames of a bus through the reverb: an impulse of `height`
// in the first sample of the left channel, silence after. Returns the left
// channel's output.
std::vector<int32_t> Impulse(AXFX_REVERBHI_EXP_DPL2& reverb, uint32_t frames, int32_t height = 1 << 20)
{
    std::vector<int32_t> out;
    for (uint32_t f = 0; f < frames; ++f) {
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
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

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
    EXPECT_EQ(early[first], static_cast<int32_t>(0.8f * (1 << 20)));
    AXFXReverbHiExpShutdownDpl2(&reverb);

    reverb = Parameters();
    reverb.earlyGain = 0.0f;
    reverb.fusedGain = 1.0f;
    ASSERT_TRUE(AXFXReverbHiExpInitDpl2(&reverb));
    const uint32_t second = AX_SAMPLE_RATE / AX_SAMPLES_PER_FRAME + 1;
    const std::vector<int32_t> tail = Impulse(reverb, 2 * second);
    const size_t window = 3200;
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
    reverb.fusedTime = std::nanf("");
    ASSERT_TRUE(AXFXReverbHiExpInitDpl2(&reverb));
    ASSERT_TRUE(AXFXReverbHiExpInitDpl2(&reverb)) << "a second start replaces the first";
    EXPECT_EQ(s_allocations, 2);
    EXPECT_EQ(s_frees, 1);
    for (const int32_t sample : Impulse(reverb, 10))
        EXPECT_LE(std::abs(sample), 1 << 23);
    AXFXReverbHiExpShutdownDpl2(&reverb);
    AXFXReverbHiExpShutdownDpl2(&reverb);
    EXPECT_EQ(s_frees, 2);
    for (const int32_t sample : Impulse(reverb, 2))
        EXPECT_EQ(sample, 0) << "the bus is cleared, not passed on";

    AXFXSetHooks([](uint32_t) -> void* { return nullptr; }, CountingFree);
    EXPECT_FALSE(AXFXReverbHiExpInitDpl2(&reverb));
    EXPECT_EQ(reverb.state, nullptr);
    AXFXSetHooks(nullptr, nullptr);
}

} // namespace
