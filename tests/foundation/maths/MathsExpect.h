#pragma once

#include <gtest/gtest.h>

#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoMatrix44.h"

// Element-wise closeness for the maths tests; each element fails on its own,
// so a report names the row and component that drifted.

inline void ExpectNear(const KoVector3& a, const KoVector3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline void ExpectNear(const KoVector4& a, const KoVector4& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

inline void ExpectNear(const KoMatrix44& a, const KoMatrix44& b, float tolerance)
{
    ExpectNear(a.m_vRowX, b.m_vRowX, tolerance);
    ExpectNear(a.m_vRowY, b.m_vRowY, tolerance);
    ExpectNear(a.m_vRowZ, b.m_vRowZ, tolerance);
    ExpectNear(a.m_vTran, b.m_vTran, tolerance);
}

inline void ExpectNear(const KoMatrix33& a, const KoMatrix33& b, float tolerance)
{
    ExpectNear(a.m_vRowX, b.m_vRowX, tolerance);
    ExpectNear(a.m_vRowY, b.m_vRowY, tolerance);
    ExpectNear(a.m_vRowZ, b.m_vRowZ, tolerance);
}
