#pragma once

#include <cstdint>

#include "foundation/maths/KoVector4.h"

// One particle in the shared ring: in world space, or in the particle
// branch's frame for a local-space emitter.
struct KoParticle {
    static constexpr int16_t kDead = -32768;
    static constexpr int32_t kAgeEnd = 32768; // the age at which a particle dies

    KoVector4 Position; // w = 1
    KoVector4 Velocity; // per second, w = 0
    float Life;         // 1 / lifetime in seconds
    float Width, Height;
    float Rotation; // radians, within (-2 pi, 2 pi)
    float Scale;    // size factor drawn at birth
    float AlphaScale;
    uint32_t LightColour; // RGBA8
    uint32_t Colour;      // RGBA8
    int16_t ForwardsX, ForwardsY; // screen-space direction of motion, +-32767 = +-1
    int16_t Age;                  // 0 at birth, 32767 at the end; negative: dead
};

// The particle system's own generator: a 32-bit linear congruential
// sequence from 42. Every use takes the next number, in the order the
// emission, fields and set-up draw them.
class KoParticleRandom {
public:
    // The next state itself.
    static uint32_t NextValue()
    {
        ms_state = ms_state * 1664525u + 1013904223u;
        return ms_state;
    }
    // The next state as a number in [0, 1): its top 24 bits, so that no
    // state rounds up to 1.
    static float Next() { return static_cast<float>(NextValue() >> 8) * (1.0f / 16777216.0f); }
    static void Seed(uint32_t state) { ms_state = state; }

    static constexpr uint32_t kInitialState = 42;

private:
    static uint32_t ms_state;
};
