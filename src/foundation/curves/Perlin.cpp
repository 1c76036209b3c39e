#include "foundation/curves/Perlin.h"

#include <cmath>
#include <cstdint>

#include "platform/ConsoleArithmetic.h"

namespace {

constexpr float kOffset = 4096.0f; // moves coordinates positive before the table lookup

// The table generator: the classic C library sequence (next * 1103515245 +
// 12345, result bits 16..30), private to each build so that the tables do
// not depend on, or disturb, any other user of random numbers.
class TableRandom {
public:
    explicit TableRandom(int seed) : m_uNext(static_cast<uint32_t>(seed)) {}

    // A gradient component in [-1, 1): (rand mod 2048 - 1024) / 1024.
    float Component() { return static_cast<float>(Next() % 2048 - 1024) / 1024.0f; }

    int Next()
    {
        m_uNext = m_uNext * 1103515245u + 12345u;
        return static_cast<int>(m_uNext >> 16 & 0x7FFFu);
    }

private:
    uint32_t m_uNext;
};

float SCurve(float t) { return t * t * (3.0f - 2.0f * t); }

float Lerp(float t, float a, float b) { return a + t * (b - a); }

// Where a coordinate falls on the lattice: the table indices of its cell's
// two corners, wrapped by `mask`, and its distances from them.
struct LatticeAxis {
    int b0;
    int b1;
    float r0;
    float r1;
};

LatticeAxis Locate(float coordinate, int mask)
{
    const float t = coordinate + kOffset;
    const int32_t i = FloatToS32(t);
    const int b0 = i & mask;
    const float r0 = t - static_cast<float>(i);
    return {b0, (b0 + 1) & mask, r0, r0 - 1.0f};
}

} // namespace

Perlin::Perlin(int octaves, float frequency, float amplitude, int seed)
    : mOctaves(octaves), mFrequency(frequency), mAmplitude(amplitude), mSeed(seed), p(), g2(), mStart(true)
{
}

void Perlin::init()
{
    TableRandom random(mSeed);
    for (int i = 0; i < kB; ++i) {
        p[i] = i;
        random.Component(); // the one-dimensional gradient: drawn to keep the sequence, never used
        g2[i][0] = random.Component();
        g2[i][1] = random.Component();
        const float s = std::sqrt(g2[i][0] * g2[i][0] + g2[i][1] * g2[i][1]);
        // Both draws can be 0; that gradient stays zero instead of becoming NaN.
        if (s > 0.0f) {
            g2[i][0] = g2[i][0] / s;
            g2[i][1] = g2[i][1] / s;
        }
        for (int j = 0; j < 3; ++j)
            random.Component(); // the three-dimensional gradient, likewise unused
    }
    for (int i = kB - 1; i > 0; --i) {
        const int j = random.Next() % kB;
        const int k = p[i];
        p[i] = p[j];
        p[j] = k;
    }
    for (int i = 0; i < kB + 2; ++i) {
        p[kB + i] = p[i];
        g2[kB + i][0] = g2[i][0];
        g2[kB + i][1] = g2[i][1];
    }
    mStart = false;
}

float Perlin::noise2(const float* vec)
{
    if (mStart)
        init();

    const LatticeAxis x = Locate(vec[0], kB - 1);
    const LatticeAxis y = Locate(vec[1], kB - 1);

    const int i = p[x.b0];
    const int j = p[x.b1];
    const int b00 = p[i + y.b0];
    const int b10 = p[j + y.b0];
    const int b01 = p[i + y.b1];
    const int b11 = p[j + y.b1];

    const float sx = SCurve(x.r0);
    const float sy = SCurve(y.r0);

    float u = x.r0 * g2[b00][0] + y.r0 * g2[b00][1];
    float v = x.r1 * g2[b10][0] + y.r0 * g2[b10][1];
    const float a = Lerp(sx, u, v);
    u = x.r0 * g2[b01][0] + y.r1 * g2[b01][1];
    v = x.r1 * g2[b11][0] + y.r1 * g2[b11][1];
    const float b = Lerp(sx, u, v);
    return Lerp(sy, a, b);
}

float Perlin::perlin_noise_2D(float* vec)
{
    vec[0] *= mFrequency;
    vec[1] *= mFrequency;
    float sum = 0.0f;
    float amp = mAmplitude;
    for (int octave = 0; octave < mOctaves; ++octave) {
        sum += noise2(vec) * amp;
        amp *= 0.5f;
        vec[0] *= 2.0f;
        vec[1] *= 2.0f;
    }
    return sum;
}
