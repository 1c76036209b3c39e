#include "foundation/curves/Perlin.h"

#include <cmath>
#include <cstdint>

#include "foundation/ConsoleArithmetic.h"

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

    const float tx = vec[0] + kOffset;
    const int32_t ix = FloatToS32(tx);
    const int bx0 = ix & (kB - 1);
    const int bx1 = (bx0 + 1) & (kB - 1);
    const float rx0 = tx - static_cast<float>(ix);
    const float rx1 = rx0 - 1.0f;

    const float ty = vec[1] + kOffset;
    const int32_t iy = FloatToS32(ty);
    const int by0 = iy & (kB - 1);
    const int by1 = (by0 + 1) & (kB - 1);
    const float ry0 = ty - static_cast<float>(iy);
    const float ry1 = ry0 - 1.0f;

    const int i = p[bx0];
    const int j = p[bx1];
    const int b00 = p[i + by0];
    const int b10 = p[j + by0];
    const int b01 = p[i + by1];
    const int b11 = p[j + by1];

    const float sx = SCurve(rx0);
    const float sy = SCurve(ry0);

    float u = rx0 * g2[b00][0] + ry0 * g2[b00][1];
    float v = rx1 * g2[b10][0] + ry0 * g2[b10][1];
    const float a = Lerp(sx, u, v);
    u = rx0 * g2[b01][0] + ry1 * g2[b01][1];
    v = rx1 * g2[b11][0] + ry1 * g2[b11][1];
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
