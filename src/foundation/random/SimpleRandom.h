#pragma once

#include <cstdint>

// A 16-bit linear congruential generator carried inside objects that must
// draw the same numbers on every console (items, the deterministic object
// manager). The state is the whole generator: copies are independent.
// Every query advances the state by exactly one step.
class SimpleRandom {
public:
    // The state keeps the low 16 bits of `seed`.
    void SetSeed(const int seed) { m_uSeed = static_cast<uint16_t>(seed); }

    // The new state, 0..65535.
    int GetInt() { return Step(); }
    // state mod n, by signed division; a divisor of 0 gives 0.
    int GetInt(const int n) { return Remainder(Step(), n); }
    // a + state mod (b - a): a up to b - 1. An empty range (b == a) gives a.
    int GetInt(const int a, const int b)
    {
        const int r = Remainder(Step(), static_cast<int>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)));
        return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(r));
    }

    // state / 65535, in [0, 1].
    float GetFloat() { return static_cast<float>(Step()) / 65535.0f; }
    // x * state / 65535, in single precision in that order.
    float GetFloat(const float x) { return static_cast<float>(Step()) * x / 65535.0f; }
    // a + (b - a) * state / 65535.
    float GetFloat(const float a, const float b) { return a + static_cast<float>(Step()) * (b - a) / 65535.0f; }

private:
    static constexpr uint16_t kInitialSeed = 0xA5DE;

    // state * 1509 + 41, modulo 65536.
    int Step()
    {
        m_uSeed = static_cast<uint16_t>(uint32_t{m_uSeed} * 0x5E5u + 0x29u);
        return m_uSeed;
    }

    // The state is never negative, so a negative divisor gives 0..|n| - 1, as
    // the console's signed division did, and nothing can trap but n == 0.
    static int Remainder(int state, int n) { return n == 0 ? 0 : state % n; }

    uint16_t m_uSeed = kInitialSeed;
};
