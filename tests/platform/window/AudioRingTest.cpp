#include "platform/window/AudioRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host_window::AudioRing;

// `frames` stereo frames counting up from `first` (left n, right -n).
std::vector<int16_t> Ramp(int first, uint32_t frames)
{
    std::vector<int16_t> samples;
    for (uint32_t i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(first + static_cast<int>(i)));
        samples.push_back(static_cast<int16_t>(-(first + static_cast<int>(i))));
    }
    return samples;
}

std::vector<int16_t> Pull(AudioRing& ring, uint32_t frames)
{
    std::vector<int16_t> out(frames * 2, 77);
    ring.Pull(out.data(), frames);
    return out;
}

TEST(AudioRing, PlaysInOrderOnceFilledAndPlaysSilenceWhenItRunsDry)
{
    AudioRing ring(100);
    ring.Push(Ramp(1, 60).data(), 60);
    EXPECT_EQ(Pull(ring, 30), std::vector<int16_t>(60, 0)); // still filling up: silence, not counted
    EXPECT_EQ(ring.Fill(), 60u);
    ring.Push(Ramp(61, 60).data(), 60);
    EXPECT_EQ(Pull(ring, 70), Ramp(1, 70));

    // 50 frames left: the next pull runs dry after them.
    std::vector<int16_t> expected = Ramp(71, 50);
    expected.resize(80 * 2, 0);
    EXPECT_EQ(Pull(ring, 80), expected);
    AudioRing::Counts counts = ring.GetCounts();
    EXPECT_EQ(counts.underruns, 1u);
    EXPECT_EQ(counts.silent, 30u);
    EXPECT_EQ(counts.dropped, 0u);

    // After running dry it fills up again before playing: one underrun, more silence.
    ring.Push(Ramp(200, 99).data(), 99);
    EXPECT_EQ(Pull(ring, 10), std::vector<int16_t>(20, 0));
    ring.Push(Ramp(299, 1).data(), 1);
    EXPECT_EQ(Pull(ring, 100), Ramp(200, 100));
    counts = ring.GetCounts();
    EXPECT_EQ(counts.underruns, 1u);
    EXPECT_EQ(counts.silent, 40u);
}

TEST(AudioRing, AFullRingLetsTheOldestGoAcrossItsEnd)
{
    constexpr uint32_t kCapacity = AudioRing::kCapacity;
    AudioRing ring(1);
    ring.Push(Ramp(0, kCapacity - 10).data(), kCapacity - 10);
    EXPECT_EQ(Pull(ring, kCapacity - 20), Ramp(0, kCapacity - 20)); // the write position is near the end now
    ring.Push(Ramp(kCapacity - 10, kCapacity).data(), kCapacity);
    EXPECT_EQ(ring.Fill(), kCapacity);
    EXPECT_EQ(ring.GetCounts().dropped, 10u);
    EXPECT_EQ(Pull(ring, kCapacity), Ramp(kCapacity - 10, kCapacity));

    // More than the ring holds in one push: only the newest ring-full stays.
    ring.Push(Ramp(0, kCapacity + 5).data(), kCapacity + 5);
    EXPECT_EQ(ring.GetCounts().dropped, 15u);
    EXPECT_EQ(Pull(ring, kCapacity), Ramp(5, kCapacity));
    EXPECT_EQ(ring.GetCounts().underruns, 0u);
}

} // namespace
