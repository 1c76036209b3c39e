#include "track/nav/IntersectionLine3Plane3.h"

#include <limits>

IntersectionLine3Plane3::IntersectionLine3Plane3(const KoVector3& lineStart, const KoVector3& lineEnd,
                                                 const KoVector3& corner0, const KoVector3& corner1,
                                                 const KoVector3& corner2)
    : m_vLineStart(lineStart), m_vLineEnd(lineEnd), m_avTri{corner0, corner1, corner2}, m_vResult(0.0f, 0.0f, 0.0f)
{
}

// The segment as a unit direction and a length, then the triangle's
// barycentric test against that direction; det carries the sign so both
// faces count.
bool IntersectionLine3Plane3::Intersect()
{
    constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
    m_bIntersection = false;
    KoVector3 n = m_vLineEnd - m_vLineStart;
    KoFloatInVec length;
    n.Normalise(&length);
    if (!(length.v >= kEpsilon))
        return false;

    const KoVector3 e1 = m_avTri[1] - m_avTri[0];
    const KoVector3 e2 = m_avTri[2] - m_avTri[0];
    const KoVector3 p = n.CrossProduct(e2);
    float det = e1.DotProduct(p).v;
    float sign = 1.0f;
    if (det < -kEpsilon) {
        det = -det;
        sign = -1.0f;
    } else if (!(det > kEpsilon)) {
        return false;
    }

    const KoVector3 s = m_vLineStart - m_avTri[0];
    const float u = sign * s.DotProduct(p).v;
    if (u < 0.0f)
        return false;
    const KoVector3 q = s.CrossProduct(e1);
    const float v = sign * n.DotProduct(q).v;
    if (v < 0.0f || u + v > det)
        return false;
    // Distance along n from the start to the plane; positive ahead.
    const float t = sign * e2.DotProduct(q).v / det;
    if (!(t >= 0.0f && t <= length.v))
        return false;
    m_vResult = m_vLineStart + n * KoFloatInVec(t);
    m_bIntersection = true;
    return true;
}
