#pragma once

#include "foundation/maths/KoVector3.h"

// The plain min/max box of mesh queries (collision, projected shadows).
// Corners are copied as given, not ordered.
struct Aabb {
    Aabb() = default;
    Aabb(const KoVector3& mins, const KoVector3& maxs) : m_vMins(mins), m_vMaxs(maxs) {}

    KoVector3 m_vMins;
    KoVector3 m_vMaxs;
};
