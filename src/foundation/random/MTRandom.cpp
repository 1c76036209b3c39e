/*
 * Random words are produced a block at a time: a draw that finds the array used up regenerates it
 * in place, then each draw tempers one word. RandGame has no state of its own and falls back to
 * the shared one, while RandDraw is bound to another, so neither moves the other's sequence.
 */
#include "foundation/random/MTRandom.h"

namespace {

constexpr int32_t kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kDefaultSeed = 5489u;

KoRand s_sharedState;
KoRand s_drawState;

} // namespace

MTRandom RandGame;
MTRandom RandDraw(&s_drawState);

void KoRand::Seed(uint32_t seed)
{
    mt[0] = seed;
    for (int32_t i = 1; i < kN; ++i)
        mt[i] = 1812433253u * (mt[i - 1] ^ mt[i - 1] >> 30) + static_cast<uint32_t>(i);
    mti = kN;
}

void KoRand::Regenerate()
{
    if (mti == kUnseeded)
        Seed(kDefaultSeed);
    // In place on purpose: from k = 227 on, (k + 397) % 624 wraps to words this pass has already
    // replaced.
    for (int32_t k = 0; k < kN; ++k) {
        const uint32_t y = (mt[k] & kUpperMask) | (mt[(k + 1) % kN] & kLowerMask);
        mt[k] = mt[(k + kShift) % kN] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    mti = 0;
}

uint32_t KoRand::Next()
{
    // Also true for kUnseeded (625), which is how a first draw reaches the default seeding.
    if (mti >= kN)
        Regenerate();
    uint32_t y = mt[mti++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

KoRand& MTRandom::State() { return m_pState != nullptr ? *m_pState : s_sharedState; }

void MTRandom::initRandMT(uint32_t seed) { State().Seed(seed); }

uint32_t MTRandom::getRandMT_uint32_t() { return State().Next(); }

float MTRandom::getRandMT_float() { return MTOutputToFloat(State().Next()); }
