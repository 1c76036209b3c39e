#pragma once

#include "foundation/maths/KoVector3.h"

// Where a line segment meets a triangle (either face). Construct with the
// segment and the corners, call Intersect; m_vResult holds the point when it
// returns true.
class IntersectionLine3Plane3 {
public:
    IntersectionLine3Plane3(const KoVector3& lineStart, const KoVector3& lineEnd, const KoVector3& corner0,
                            const KoVector3& corner1, const KoVector3& corner2);

    bool Intersect();

    KoVector3 m_vLineStart;
    KoVector3 m_vLineEnd;
    KoVector3 m_avTri[3];
    KoVector3 m_vResult;
    bool m_bIntersection = false;
};
