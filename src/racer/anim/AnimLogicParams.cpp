/*
 * Packs the animation inputs into bit fields of three 16-bit words; setters scale and limit where
 * needed, and Put replaces one field without touching its neighbours.
 */
#include "racer/anim/AnimLogicParams.h"

namespace {

// value x scale, limited to [low, high], truncated toward zero.
int32_t Scaled(float value, float scale, int32_t low, int32_t high)
{
    const float v = value * scale;
    // Both limits are tested before the cast, because converting a float outside the integer's
    // range is undefined.
    if (!(v > static_cast<float>(low))) // NaN too
        return low;
    if (v > static_cast<float>(high))
        return high;
    return static_cast<int32_t>(v);
}

} // namespace

void sAnimLogicParams::Put(uint32_t word, uint32_t shift, uint32_t width, uint32_t value)
{
    // The mask also cuts value to the field's width. So -31 in six bits is stored as 100001, which
    // Signed6 reads back as -31.
    const uint32_t mask = ((1u << width) - 1u) << shift;
    m_aWords[word] = static_cast<uint16_t>((m_aWords[word] & ~mask) | ((value << shift) & mask));
}

void sAnimLogicParams::SetSteering(float steering)
{
    Put(0, 10, 6, static_cast<uint32_t>(Scaled(steering, 31.0f, -31, 31)));
}

void sAnimLogicParams::SetDrifting(float drift, uint32_t driftState)
{
    Put(0, 4, 6, static_cast<uint32_t>(Scaled(drift, 31.0f, -31, 31)));
    Put(0, 2, 2, driftState);
}

// A speed of 1.5 scales to 15.5 and is stored as 15, so GetSpeed returns about 1.45.
void sAnimLogicParams::SetSpeed(float speed) { Put(1, 6, 5, static_cast<uint32_t>(Scaled(speed, 31.0f / 3.0f, 0, 31))); }
void sAnimLogicParams::SetShuntSeverity(uint32_t severity) { Put(0, 0, 2, severity); }
void sAnimLogicParams::SetShuntDirection(uint32_t direction) { Put(1, 0, 2, direction); }
void sAnimLogicParams::SetIdealStateId(uint32_t state) { Put(1, 11, 5, state); }
void sAnimLogicParams::SetAnimationId(uint32_t id) { Put(1, 2, 4, id); }
void sAnimLogicParams::SetIsReversing(bool reversing) { Put(2, 13, 1, reversing ? 1u : 0u); }
void sAnimLogicParams::SetWheelyStuntCount(uint32_t count) { Put(2, 14, 2, count < 3 ? count : 3); }
