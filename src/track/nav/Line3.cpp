/*
 * Measures points and lines against a line given by two ends, with a position along it as a
 * fraction: 0 at the start, 1 at the end. The static methods work from bare points and build on
 * each other, the Limited ones passing the fraction through Limit. The member distance and
 * closest-point methods treat the line as endless.
 */
#include "track/nav/Line3.h"

#include <cmath>

Line3::Line3(const KoVector3& start, const KoVector3& end) : m_vStart(start), m_vEnd(end)
{
    m_vDir = end - start;
    KoFloatInVec length;
    m_vDir.Normalise(&length);
    m_fLength = length.v;
}

KoVector3 Line3::GetPointOnLine(const KoVector3& a, const KoVector3& b, float t)
{
    return a * KoFloatInVec(1.0f - t) + b * KoFloatInVec(t);
}

KoVector3 Line3::GetPointOnLineLimited(const KoVector3& a, const KoVector3& b, float t)
{
    return GetPointOnLine(a, b, Limit(t));
}

// Projects p - a onto ab; a and b must differ, as the squared length divides. From (0,0,0) to
// (4,0,0), p = (6,3,0) gives 24 / 16 = 1.5, past b.
float Line3::GetClosestPointOnLine(const KoVector3& a, const KoVector3& b, const KoVector3& p)
{
    const KoVector3 ab = b - a;
    return ab.DotProduct(p - a).v / ab.GetLengthSquared().v;
}

float Line3::GetClosestPointOnLineLimited(const KoVector3& a, const KoVector3& b, const KoVector3& p)
{
    return Limit(GetClosestPointOnLine(a, b, p));
}

float Line3::GetSqDistanceToLimited(const KoVector3& a, const KoVector3& b, const KoVector3& p)
{
    return (p - GetPointOnLine(a, b, GetClosestPointOnLineLimited(a, b, p))).GetLengthSquared().v;
}

float Line3::GetDistanceToLimited(const KoVector3& a, const KoVector3& b, const KoVector3& p)
{
    return std::sqrt(GetSqDistanceToLimited(a, b, p));
}

float Line3::GetSqDistanceTo(const KoVector3& p) const
{
    const KoVector3 w = p - m_vStart;
    // Taking away the part of w along m_vDir leaves the perpendicular offset; this needs the unit
    // length set in the constructor.
    const KoVector3 across = w - m_vDir * w.DotProduct(m_vDir);
    return across.GetLengthSquared().v;
}

float Line3::GetClosestPointOnLine(const Line3& other, float* otherT) const
{
    const KoVector3 u = m_vStart - m_vEnd;
    const KoVector3 v = other.m_vStart - other.m_vEnd;
    const KoVector3 w = other.m_vStart - m_vStart;
    const float a = v.DotProduct(v).v;
    const float c = v.DotProduct(u).v;
    const float g = u.DotProduct(u).v;
    const float e = w.DotProduct(v).v;
    const float m = w.DotProduct(u).v;
    const float l = g * a - c * c;
    // Zero for parallel lines and for a line whose ends coincide; returning here keeps a zero l or
    // a out of the divisions below.
    if (l == 0.0f) {
        if (otherT != nullptr)
            *otherT = 0.0f;
        return 0.0f;
    }
    // With this line (0,0,0) to (2,0,0) and the other (1,-1,0) to (1,3,0), a = 16, c = 0, e = 4, m
    // = -2 and l = 64, so s = 0.5 and otherT = 0.25: both name (1,0,0).
    const float s = (c * e - a * m) / l;
    if (otherT != nullptr)
        *otherT = (e + c * s) / a;
    return s;
}
