#pragma once

#include <cstdint>

// One Mersenne Twister (MT19937) state: 624 words and the index of the next
// output. Bit for bit the published reference generator with 32-bit output,
// so a seed gives the same sequence on every machine of an online race.
class KoRand {
public:
    // mt[0] = seed, mt[i] = 1812433253 * (mt[i-1] ^ mt[i-1] >> 30) + i.
    void Seed(uint32_t seed);
    // The next tempered output; a state never seeded is seeded with 5489 first.
    uint32_t Next();

private:
    static constexpr int32_t kN = 624;
    static constexpr int32_t kUnseeded = kN + 1;

    void Regenerate();

    uint32_t mt[kN] = {};
    int32_t mti = kUnseeded; // kN: every word used; kUnseeded: never seeded
};

// Converts an output to [0, 1]: rounded to the nearest float first, so
// 0xFFFFFF80 and above give exactly 1.0.
constexpr float MTOutputToFloat(uint32_t output)
{
    return static_cast<float>(output) * (1.0f / 4294967296.0f);
}

// The gameplay and presentation generators. An object made without a state
// draws from one program-wide KoRand, so seeding any such object reseeds
// them all and their draws interleave in one sequence; an object given its
// own state draws from that alone.
class MTRandom {
public:
    constexpr MTRandom() = default;
    constexpr explicit MTRandom(KoRand* ownState) : m_pState(ownState) {}

    void initRandMT(uint32_t seed);
    uint32_t getRandMT_uint32_t();
    float getRandMT_float(); // [0, 1], see MTOutputToFloat

private:
    KoRand& State();

    KoRand* m_pState = nullptr; // null: the program-wide state
};

// Gameplay draws, identical on every console of an online race.
extern MTRandom RandGame;
// Presentation draws (what a console shows or plays), from a state of their
// own: a console that draws more of them, because it sees or hears more,
// never moves the gameplay sequence away from its peers'.
extern MTRandom RandDraw;
