#include "WavMeasure.h"

#include <gtest/gtest.h>

namespace {

// A second of stereo at 1 kHz: silent for 0.1 s, then quiet, with 10
// samples at full scale (either sign) in its last 0.2 s and a silence of
// 0.3 s in the middle.
WavData Mix()
{
    WavData wav;
    wav.sampleRate = 1000;
    wav.channels = 2;
    for (int f = 0; f < 1000; ++f) {
        const bool silent = f < 100 || (f >= 400 && f < 700);
        const int16_t left = silent ? 0 : 1000;
        int16_t right = silent ? 0 : -1000;
        if (f >= 800 && f % 20 == 0)
            right = f % 40 == 0 ? 32767 : -32768;
        wav.samples.push_back(left);
        wav.samples.push_back(right);
    }
    return wav;
}

TEST(WavMeasure, ItCountsTheSamplesAtFullScaleFindsTheWorstWindowAndTheLongestSilence)
{
    const WavLoudness loudness = MeasureLoudness(Mix(), 0.2);
    EXPECT_EQ(loudness.samples, 2000u);
    EXPECT_EQ(loudness.atFullScale, 10u);
    EXPECT_DOUBLE_EQ(loudness.Share(), 0.005);
    EXPECT_EQ(loudness.peak, 32768);
    EXPECT_DOUBLE_EQ(loudness.seconds, 1.0);
    EXPECT_DOUBLE_EQ(loudness.worstShare, 10.0 / 400.0);
    EXPECT_DOUBLE_EQ(loudness.worstFrom, 0.8);
    EXPECT_DOUBLE_EQ(loudness.firstSound, 0.1);
    EXPECT_DOUBLE_EQ(loudness.longestSilence, 0.3);
    EXPECT_DOUBLE_EQ(loudness.silenceFrom, 0.4);
    EXPECT_EQ(DescribeLoudness("mix.wav", loudness),
              "mix.wav: 1.00 s, peak 32768 (0.00 dBFS), 10 of 2000 samples at full scale (0.5000 %), worst 0.2 s from "
              "0.80 s: 2.5000 %; sound from 0.10 s, longest silence after 0.30 s from 0.40 s");
}

} // namespace
