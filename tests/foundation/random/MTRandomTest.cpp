#include "foundation/random/MTRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The reference MT19937 outputs for the seed 5489; the 10000th is the value
// that the C++ standard requires of std::mt19937.
constexpr uint32_t kReference5489[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
constexpr uint32_t kReference5489Draw10000 = 4123659995u;

TEST(MTRandom, SeedGivesReferenceSequence)
{
    RandGame.initRandMT(5489);
    for (uint32_t expected : kReference5489)
        EXPECT_EQ(RandGame.getRandMT_uint32_t(), expected);
    for (int i = 5; i < 9999; ++i) // across several regenerations of the 624 words
        RandGame.getRandMT_uint32_t();
    EXPECT_EQ(RandGame.getRandMT_uint32_t(), kReference5489Draw10000);
}

TEST(MTRandom, NeverSeededStateStartsAs5489)
{
    KoRand unseeded;
    for (uint32_t expected : kReference5489)
        EXPECT_EQ(unseeded.Next(), expected);
}

TEST(MTRandom, GameObjectsShareOneSequenceAndPresentationDrawsNeverMoveIt)
{
    KoRand game, draw;
    game.Seed(0xCAFEF00Du);
    draw.Seed(12345);

    RandDraw.initRandMT(12345);
    RandGame.initRandMT(999);
    MTRandom local;
    local.initRandMT(0xCAFEF00Du); // reseeds the game's sequence, not the presentation's
    MTRandom* const draws[] = {&RandGame, &RandDraw, &local, &RandDraw, &RandGame};
    for (int round = 0; round < 200; ++round)
        for (MTRandom* r : draws)
            ASSERT_EQ(r->getRandMT_uint32_t(), r == &RandDraw ? draw.Next() : game.Next()) << "round " << round;
}

TEST(MTRandom, FloatConversionRoundsToNearestAndReachesOne)
{
    struct { uint32_t output; float expected; } cases[] = {
        {0x00000000u, 0.0f},
        {0x7FFFFFFFu, 0.5f},         // rounds up to 2^31
        {0x80000000u, 0.5f},
        {0xFFFFFF7Fu, 0.99999994f},  // the largest output below 1
        {0xFFFFFF80u, 1.0f},         // a tie, rounded to even: 2^32
        {0xFFFFFFFFu, 1.0f},
    };
    for (auto c : cases)
        EXPECT_EQ(MTOutputToFloat(c.output), c.expected) << std::hex << c.output;
}

TEST(MTRandom, FloatDrawsConvertTheSameSequence)
{
    RandGame.initRandMT(77);
    std::vector<uint32_t> outputs;
    for (int i = 0; i < 100; ++i)
        outputs.push_back(RandGame.getRandMT_uint32_t());
    RandDraw.initRandMT(77);
    for (uint32_t output : outputs)
        ASSERT_EQ(RandDraw.getRandMT_float(), MTOutputToFloat(output));
}

} // namespace
