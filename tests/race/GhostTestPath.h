#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"

// The drive the ghost tests record: round a circle of 80 m, turning with it.
namespace ghost_test {

inline KoVector3 Path(uint32_t tick)
{
    const float angle = static_cast<float>(tick) * 0.003f;
    return KoVector3(80.0f * std::cos(angle) + 300.0f, 4.0f, 80.0f * std::sin(angle) - 150.0f);
}

inline KoQuaternion Turn(uint32_t tick)
{
    KoQuaternion q;
    q.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), static_cast<float>(tick) * 0.003f);
    return q;
}

inline float Distance(const KoVector3& a, const KoVector3& b) { return (a - b).GetLength().v; }

} // namespace ghost_test
