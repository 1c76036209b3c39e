#pragma once

#include <cstdint>

#include "foundation/maths/KoMathsImage.h"
#include "foundation/maths/KoVector3.h"

// A plane as the navigation data stores it (32 bytes, inside link records):
// a unit normal and the constant, the plane being { p : normal . p = const }.
struct Plane3 {
    KoVector3Image m_vNormal;
    float m_fConst;
    int32_t m_aiPadding[3];

    // Signed: positive on the side the normal points to.
    float DistanceTo(const KoVector3& p) const { return m_vNormal.Get().DotProduct(p).v - m_fConst; }
};
static_assert(sizeof(Plane3) == 32);
