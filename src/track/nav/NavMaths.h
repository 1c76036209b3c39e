#pragma once

#include <cmath>
#include <limits>

namespace NavMaths {

// The time at which two points moving along one axis (positions pa, pb,
// velocities va, vb) are nearest; negative when they are moving apart, the
// largest float when they keep their distance for ever.
inline float LinearClosestApproach(float pa, float va, float pb, float vb)
{
    const float dv = vb - va;
    const float dp = pb - pa;
    if (std::fabs(dv) >= 0.00001f)
        return -dp / dv;
    return dp == 0.0f ? 0.0f : std::numeric_limits<float>::max();
}

// `v` limited to [lo, hi]; NaN passes through.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace NavMaths
