/*
 * Parses short text recipes and renders them to 16-bit samples, checking the refusals message by
 * message and the loudness of what comes out. ParseRecipe fills a SynthRecipe that Synthesize
 * turns into sound; amplitudes are shares of full scale, so the expected peaks follow from the
 * recipe's numbers. A recipe has to give the same samples on each run, noise included.
 */
#include "Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(Synth, RecipesThatDoNotMakeSenseAreRefusedWithTheirLine)
{
    // "seconds nan" checks that the range test does not let NaN through, as a test for below 0 or
    // above 60 would.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"tone 440 0.5\n", "no length (seconds)"},
        {"seconds 1\n", "no sound (tone, square, sweep or noise)"},
        {"seconds 1\nwhistle 3\n", "line 2: unknown instruction \"whistle\""},
        {"seconds 1\ntone 440\n", "line 2: tone takes 2 numbers"},
        {"seconds 1\ntone 440 0.5 9\n", "line 2: tone takes 2 numbers"},
        {"seconds 1\ntone 440 1.5\n", "line 2: amplitudes lie in 0 .. 1 and frequencies in 0 .. half the rate"},
        {"seconds 1\ntone 20000 0.5\n", "line 2: amplitudes lie in 0 .. 1 and frequencies in 0 .. half the rate"},
        {"seconds 61\ntone 1 1\n", "line 1: seconds is a time from 0 to 60 seconds"},
        {"rate 44100.5\n", "line 1: rate is a whole number from 8000 to 48000"},
        {"seconds nan\n", "line 1: seconds is a time from 0 to 60 seconds"},
        {"loop please\n", "line 1: loop takes nothing"},
    };
    for (const auto& c : cases) {
        SynthRecipe recipe;
        std::string error;
        EXPECT_FALSE(ParseRecipe(c.text, &recipe, &error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

TEST(Synth, ARecipeSoundsAsItSays)
{
    SynthRecipe recipe;
    std::string error;
    ASSERT_TRUE(ParseRecipe("# comment\nrate 16000\nseconds 0.5 # half\ntone 1000 0.5\nnoise 0.1\n"
                            "attack 0.1\nrelease 0.1\nloop\n",
                            &recipe, &error))
        << error;
    EXPECT_TRUE(recipe.loop);
    const std::vector<int16_t> pcm = Synthesize(recipe);
    ASSERT_EQ(pcm.size(), 8000u);
    EXPECT_EQ(pcm, Synthesize(recipe)) << "the same every run";
    const auto peak = [&pcm](size_t from, size_t to) {
        int top = 0;
        for (size_t i = from; i < to; ++i)
            top = std::max(top, std::abs(int{pcm[i]}));
        return top;
    };
    // The attack lasts 1600 samples, so sample 80 is 5 % of the way up; tone and noise together
    // reach 0.6 of full scale at most, and 6 % of that leaves a margin.
    EXPECT_LT(peak(0, 80), 32767 * 0.6 * 0.06) << "fading in";
    EXPECT_GT(peak(4000, 4100), 32767 * 0.45);
    EXPECT_LE(peak(4000, 4100), 32767 * 0.6 + 1);
    EXPECT_LT(peak(7950, 8000), 32767 * 0.6 * 0.06) << "fading out";

    // Sources add up and clip at full scale.
    ASSERT_TRUE(ParseRecipe("seconds 0.01\nsquare 100 1\nsquare 100 1\n", &recipe, &error));
    // Two squares of 1 clip to 32767 or -32767, and not to -32768. The recipe object is used a
    // second time here: an attack or release left over from the first would pull samples below
    // full scale.
    for (int16_t sample : Synthesize(recipe))
        EXPECT_TRUE(sample == 32767 || sample == -32767) << sample;
}

} // namespace
