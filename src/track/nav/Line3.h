#pragma once

#include "foundation/maths/KoVector3.h"

// A line through two points. Parameters run from 0 at the start to 1 at the
// end; the Limited forms clamp them to the segment. A line whose start equals
// its end has no direction: its parameters and distances are not numbers.
class Line3 {
public:
    Line3(const KoVector3& start, const KoVector3& end);

    KoVector3 GetPointOnLine(float t) const { return GetPointOnLine(m_vStart, m_vEnd, t); }
    KoVector3 GetPointOnLineLimited(float t) const { return GetPointOnLineLimited(m_vStart, m_vEnd, t); }

    // Squared distance from p to the infinite line.
    float GetSqDistanceTo(const KoVector3& p) const;

    // The parameter on this line of the closest approach to `other`, whose
    // own parameter goes to *otherT when given. Parallel lines give 0 for
    // both.
    float GetClosestPointOnLine(const Line3& other, float* otherT) const;

    // start * (1 - t) + end * t.
    static KoVector3 GetPointOnLine(const KoVector3& a, const KoVector3& b, float t);
    static KoVector3 GetPointOnLineLimited(const KoVector3& a, const KoVector3& b, float t);
    static float GetClosestPointOnLine(const KoVector3& a, const KoVector3& b, const KoVector3& p);
    static float GetClosestPointOnLineLimited(const KoVector3& a, const KoVector3& b, const KoVector3& p);
    static float GetSqDistanceToLimited(const KoVector3& a, const KoVector3& b, const KoVector3& p);
    static float GetDistanceToLimited(const KoVector3& a, const KoVector3& b, const KoVector3& p);

    // First to at most 1, then to at least 0 (NaN passes through).
    static float Limit(float t)
    {
        if (t > 1.0f)
            t = 1.0f;
        if (t < 0.0f)
            t = 0.0f;
        return t;
    }

    KoVector3 m_vStart;
    KoVector3 m_vEnd;
    KoVector3 m_vDir; // unit, start to end
    float m_fLength;
};
