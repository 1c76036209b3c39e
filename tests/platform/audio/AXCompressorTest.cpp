#include "platform/audio/AXCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>


namespace {

using host_ax::Compressor;

// Frames of 96 stereo samples: a 500 Hz sine at `amplitude` on the left,
// half of it on the right.
struct Sine {
    std::vector<int32_t> left, right;
    Sine(double amplitude, uint32_t frames)
    {
        for (uint32_t i = 0; i < frames * 96; ++i) {
            const double s = amplitude * std::sin(2.0 * 3.14159265358979 * 500.0 * i / 32000.0);
            left.push_back(static_cast<int32_t>(s));
            right.push_back(static_cast<int32_t>(s / 2));
        }
    }
};

TEST(AXCompressor, OutputBelowTheThresholdPassesUntouched)
{
    Compressor compressor;
    Sine quiet(Compressor::kThreshold, 10);
    Sine before = quiet;
    for (size_t at = 0; at < quiet.left.size(); at += 96)
        compressor.Apply(&quiet.left[at], &quiet.right[at], 96);
    EXPECT_EQ(quiet.left, before.left);
    EXPECT_EQ(quiet.right, before.right);
    EXPECT_EQ(compressor.Gain(), 1.0f);
}

// A sine twice as loud as the threshold: nothing passes it, the gain moves
// by at most the attack's step a sample after the first peak (down ahead
// of each peak, never in one jump), both channels keep their balance, and
// once it is quiet the gain climbs back at the release's pace.
TEST(AXCompressor, APeakIsBroughtDownSmoothlyAndTheGainComesBackSlowly)
{
    Compressor compressor;
    Sine loud(2.0 * Compressor::kThreshold, 20);
    const Sine original = loud;
    std::vector<float> gains;
    for (size_t at = 0; at < loud.left.size(); at += 96) {
        compressor.Apply(&loud.left[at], &loud.right[at], 96);
        for (size_t i = at; i < at + 96; ++i)
            if (std::abs(original.left[i]) > 1000)
                gains.push_back(static_cast<float>(loud.left[i]) / static_cast<float>(original.left[i]));
    }
    for (size_t i = 0; i < loud.left.size(); ++i) {
        ASSERT_LE(std::abs(loud.left[i]), Compressor::kThreshold) << i;
        EXPECT_NEAR(loud.right[i], loud.left[i] / 2, 2) << "the same gain on both sides, " << i;
    }
    for (size_t i = 1; i < gains.size(); ++i)
        EXPECT_LE(std::fabs(gains[i] - gains[i - 1]), Compressor::kAttackStep * 2.0f + 0.002f) << i;
    EXPECT_NEAR(compressor.Gain(), 0.5f, 0.01f);

    // Silence, then a quiet sound: the gain has risen by the release's step
    // a sample.
    const float held = compressor.Gain();
    compressor.Rest(96 * 10);
    EXPECT_NEAR(compressor.Gain(), held + 960 * Compressor::kReleaseStep, 0.0001f);
    Sine quiet(1000.0, 1);
    compressor.Apply(quiet.left.data(), quiet.right.data(), 96);
    EXPECT_NEAR(compressor.Gain(), held + 1056 * Compressor::kReleaseStep, 0.0001f);
    compressor.Rest(96 * 100);
    EXPECT_EQ(compressor.Gain(), 1.0f);
}

} // namespace
