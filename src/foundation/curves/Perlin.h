#pragma once

// Two-dimensional gradient noise summed over octaves; drives the camera
// shake effects. The tables are built from a private generator seeded with
// the object's seed, so the same seed gives the same noise on every machine
// and nothing else's random sequence is disturbed.
class Perlin {
public:
    // Stores the parameters; the tables are built by the first query.
    Perlin(int octaves, float frequency, float amplitude, int seed);

    // Sum over the octaves of noise2 at vec * frequency * 2^octave, weighted by
    // amplitude * 0.5^octave. vec is scaled in place: on return it holds the
    // input times frequency * 2^octaves.
    float perlin_noise_2D(float* vec);

    // One octave at (vec[0], vec[1]), in [-1, 1]; 0 at integer coordinates.
    float noise2(const float* vec);

    // Builds the permutation and gradient tables from the seed.
    void init();

    // Changes the octave count, base frequency and amplitude between
    // samples; the tables stay.
    void SetShape(int octaves, float frequency, float amplitude)
    {
        mOctaves = octaves;
        mFrequency = frequency;
        mAmplitude = amplitude;
    }

private:
    static constexpr int kB = 1024; // gradients; indices wrap at kB - 1
    static constexpr int kTableSize = kB + kB + 2;

    int mOctaves;
    float mFrequency;
    float mAmplitude;
    int mSeed;
    int p[kTableSize];          // a permutation of 0..kB-1, its first kB + 2 entries repeated after it
    float g2[kTableSize][2];    // unit gradients, repeated like p
    bool mStart;                // tables not built yet
};
