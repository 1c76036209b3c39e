/*
 * Exercises Perlin at two levels: noise2 takes a single sample and leaves its vector alone, while
 * perlin_noise_2D sums octaves and rescales the caller's array as it goes. Each test builds its
 * own generators from an octave count, a coordinate scale, a further factor and a seed, so the
 * tests share no state.
 */
#include "foundation/curves/Perlin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Computed from the table recipe by a separate single-precision model.
struct NoiseCase {
    int seed;
    float x, y, expected;
};
// Hexadecimal literals spell out the float exactly, which lets the test compare without a
// tolerance.
constexpr NoiseCase kNoise[] = {
    {1, 0.5f, 0.5f, 0x1.484a54p-4f},
    {1, 1.25f, -3.75f, -0x1.23b06ep-2f},
    {1, -100.3f, 7.1f, -0x1.b1ca1ep-4f},
    {1, 0.1f, 0.2f, 0x1.6986a4p-5f},
    {12345, 0.5f, 0.5f, 0x1.cd2758p-3f},
    {12345, 1.25f, -3.75f, 0x1.be24f8p-3f},
    {12345, -100.3f, 7.1f, 0x1.4afca6p-2f},
    {12345, 0.1f, 0.2f, 0x1.625f18p-4f},
};

TEST(Perlin, ReferenceValues)
{
    for (const NoiseCase& c : kNoise) {
        Perlin perlin(1, 1.0f, 1.0f, c.seed);
        const float vec[2] = {c.x, c.y};
        EXPECT_EQ(perlin.noise2(vec), c.expected) << "seed " << c.seed << " at " << c.x << ", " << c.y;
    }
    Perlin fractal(4, 0.3f, 2.0f, 7);
    float vec[2] = {1.7f, -2.2f};
    EXPECT_EQ(fractal.perlin_noise_2D(vec), 0.44357720017433167f);
}

TEST(Perlin, ZeroAtIntegerCoordinates)
{
    Perlin perlin(1, 1.0f, 1.0f, 99);
    // At a lattice point the offset into the cell is zero, so the gradient has nothing to act on.
    for (float x : {0.0f, 1.0f, -7.0f, 513.0f, -4096.0f})
        for (float y : {0.0f, 3.0f, -2.0f, 1023.0f}) {
            const float vec[2] = {x, y};
            EXPECT_EQ(perlin.noise2(vec), 0.0f) << x << ", " << y;
        }
}

TEST(Perlin, SameSeedSameNoiseWithoutTouchingTheLibraryGenerator)
{
    std::srand(2024);
    const int expectedDraw = std::rand();
    // Seeding again replays the sequence, so the last check fails if building or sampling Perlin
    // draws from rand or reseeds it.
    std::srand(2024);

    Perlin a(3, 0.8f, 1.0f, 55), b(3, 0.8f, 1.0f, 55), other(3, 0.8f, 1.0f, 56);
    int differ = 0;
    for (int i = 0; i < 50; ++i) {
        // Each generator needs its own copy, because the call rescales the array it is given.
        float va[2] = {i * 0.37f, i * -0.21f}, vb[2] = {i * 0.37f, i * -0.21f}, vo[2] = {i * 0.37f, i * -0.21f};
        const float na = a.perlin_noise_2D(va);
        EXPECT_EQ(na, b.perlin_noise_2D(vb));
        differ += na != other.perlin_noise_2D(vo);
    }
    // At i = 0 both seeds give zero at the origin, so at most 49 of the 50 samples can differ.
    EXPECT_GT(differ, 40);
    EXPECT_EQ(std::rand(), expectedDraw);
}

TEST(Perlin, OctavesScaleTheCallersArray)
{
    Perlin three(3, 0.5f, 1.0f, 1);
    // 1 * 0.5 = 0.5, doubled once per octave: 1, 2, 4. Likewise 2 ends at 8.
    float vec[2] = {1.0f, 2.0f};
    three.perlin_noise_2D(vec);
    EXPECT_EQ(vec[0], 4.0f);
    EXPECT_EQ(vec[1], 8.0f);

    // Without octaves the sum is empty, but the initial scaling by 0.5 still reaches the array.
    Perlin none(0, 0.5f, 1.0f, 1);
    float still[2] = {1.0f, 2.0f};
    EXPECT_EQ(none.perlin_noise_2D(still), 0.0f);
    EXPECT_EQ(still[0], 0.5f);
    EXPECT_EQ(still[1], 1.0f);
}

// Seed 4887 draws a zero gradient (both components 0) for table entry 83;
// crossing every cell of one column reaches it.
TEST(Perlin, ZeroGradientGivesFiniteNoise)
{
    Perlin perlin(1, 1.0f, 1.0f, 4887);
    for (int cell = 0; cell < 1024; ++cell) {
        const float vec[2] = {0.5f, static_cast<float>(cell) + 0.5f};
        const float n = perlin.noise2(vec);
        ASSERT_TRUE(std::isfinite(n)) << "cell " << cell;
        ASSERT_LE(std::fabs(n), 1.0f);
    }
}

} // namespace
