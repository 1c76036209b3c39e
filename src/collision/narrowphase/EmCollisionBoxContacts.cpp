#include "collision/narrowphase/EmCollisionBoxContacts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionGJK.h"

namespace {

// An edge-edge axis must beat the best face axis by this factor to be
// chosen: two faces in contact give a steady manifold where nearly
// parallel edges give one unsteady point.
constexpr float kEdgeAxisBias = 1.05f;
// Edge pairs closer to parallel than this (squared sine) give no axis.
constexpr float kParallelSquared = 1e-6f;
// Points closer than this (metres, squared) are one point.
constexpr float kSamePointSquared = 1e-6f;
// A corner this close outside a triangle's edge still bears on it, so that
// a corner on an edge shared by two triangles is kept; and a point must be
// this much deeper than a corner to count as deeper (metres).
constexpr float kEdgeTolerance = 1e-4f;

float Dot(const KoVector3& a, const KoVector3& b) { return a.DotProduct(b).v; }

KoVector3 Unit(const KoVector3& v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? v / KoFloatInVec(length) : v;
}

// A box placed in the world: centre, unit axes and half extents along them
// (the transform's row scales included).
struct PlacedBox {
    KoVector3 centre;
    KoVector3 axis[3];
    float half[3];

    PlacedBox(const EmCollShapeBox& box, const KoMatrix44& m)
        : centre(m.GetRowW().AsKoVector3())
    {
        const KoVector3 rows[3] = {m.GetRowX().AsKoVector3(), m.GetRowY().AsKoVector3(), m.GetRowZ().AsKoVector3()};
        const float h[3] = {box.m_vHalfExtents.x, box.m_vHalfExtents.y, box.m_vHalfExtents.z};
        for (int i = 0; i < 3; ++i) {
            const float length = std::sqrt(Dot(rows[i], rows[i]));
            axis[i] = Unit(rows[i]);
            half[i] = h[i] * length;
        }
    }

    // Half the box's width along the unit direction.
    float Radius(const KoVector3& l) const
    {
        return half[0] * std::fabs(Dot(axis[0], l)) + half[1] * std::fabs(Dot(axis[1], l)) +
               half[2] * std::fabs(Dot(axis[2], l));
    }
    // Corner i as the shape numbers its vertices.
    KoVector3 Corner(int i) const
    {
        return centre + axis[0] * ((i & 1) ? -half[0] : half[0]) + axis[1] * ((i & 2) ? -half[1] : half[1]) +
               axis[2] * ((i & 4) ? -half[2] : half[2]);
    }
    // From a point inside the box, the distance along -n to its surface.
    float ExitAgainst(const KoVector3& p, const KoVector3& n) const
    {
        float exit = 0.0f;
        bool found = false;
        for (int i = 0; i < 3; ++i) {
            const float along = -Dot(n, axis[i]);
            if (std::fabs(along) < 1e-6f)
                continue;
            const float at = Dot(p - centre, axis[i]);
            const float t = ((along > 0.0f ? half[i] : -half[i]) - at) / along;
            if (!found || t < exit) {
                exit = t;
                found = true;
            }
        }
        return exit;
    }
};

// The candidate points of one query, all along one normal.
struct Candidates {
    static constexpr int kMax = 16;
    EmCollisionContact c[kMax];
    int n = 0;

    void Add(const KoVector3& normal, const KoVector3& onFirst, float depth)
    {
        for (int i = 0; i < n; ++i)
            if ((c[i].onFirst - onFirst).GetLengthSquared().v < kSamePointSquared)
                return;
        if (n < kMax)
            c[n++] = {normal, onFirst, onFirst + normal * depth, depth};
    }

    // Up to four points: the deepest, the one farthest from it and the two
    // that span the most area on either side of the line between them.
    void KeepInto(EmCollisionContacts& out) const
    {
        out.m_uCount = 0;
        float deepest = 0.0f;
        for (int i = 0; i < n; ++i)
            deepest = std::max(deepest, c[i].depth);
        if (!(deepest > EmCollisionGJK::kMinDepth))
            return; // shallow overlaps make no contact
        if (n <= static_cast<int>(EmCollisionContacts::kMaxContacts)) {
            for (int i = 0; i < n; ++i)
                out.m_contacts[out.m_uCount++] = c[i];
            return;
        }
        int first = 0;
        for (int i = 1; i < n; ++i)
            if (c[i].depth > c[first].depth)
                first = i;
        const KoVector3& p0 = c[first].onFirst;
        int second = first;
        float far = -1.0f;
        for (int i = 0; i < n; ++i) {
            const float d = (c[i].onFirst - p0).GetLengthSquared().v;
            if (d > far) {
                far = d;
                second = i;
            }
        }
        const KoVector3 line = c[second].onFirst - p0;
        int left = -1, right = -1;
        float most = 0.0f, least = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float area = Dot(line.CrossProduct(c[i].onFirst - p0), c[first].normal);
            if (area > most) {
                most = area;
                left = i;
            }
            if (area < least) {
                least = area;
                right = i;
            }
        }
        int kept[EmCollisionContacts::kMaxContacts];
        for (int i : {first, second, left, right}) {
            if (i < 0 || std::find(kept, kept + out.m_uCount, i) != kept + out.m_uCount)
                continue;
            kept[out.m_uCount] = i;
            out.m_contacts[out.m_uCount++] = c[i];
        }
    }
};

// Keeps the part of a convex polygon where Dot(p, dir) <= limit.
int ClipPolygon(const KoVector3* in, int count, const KoVector3& dir, float limit, KoVector3* out)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const KoVector3& a = in[i];
        const KoVector3& b = in[(i + 1) % count];
        const float da = Dot(a, dir) - limit;
        const float db = Dot(b, dir) - limit;
        if (da <= 0.0f)
            out[kept++] = a;
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f))
            out[kept++] = a + (b - a) * (da / (da - db));
    }
    return kept;
}

// Face r of `ref`, facing `inc` along the unit n: the face of `inc` most
// against n clipped to it, each clipped point below the face a contact.
void ClipAgainstFace(const PlacedBox& ref, int r, const PlacedBox& inc, const KoVector3& n, bool refIsFirst,
                     Candidates& out)
{
    const KoVector3 faceCentre = ref.centre + n * ref.half[r];
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(Dot(inc.axis[i], n)) > std::fabs(Dot(inc.axis[k], n)))
            k = i;
    const float side = Dot(inc.axis[k], n) > 0.0f ? -inc.half[k] : inc.half[k];
    const KoVector3 incCentre = inc.centre + inc.axis[k] * side;
    const KoVector3 e1 = inc.axis[(k + 1) % 3] * inc.half[(k + 1) % 3];
    const KoVector3 e2 = inc.axis[(k + 2) % 3] * inc.half[(k + 2) % 3];
    constexpr int kRoom = 12; // a quad clipped by four planes has at most eight corners
    KoVector3 a[kRoom] = {incCentre + e1 + e2, incCentre - e1 + e2, incCentre - e1 - e2, incCentre + e1 - e2};
    KoVector3 b[kRoom];
    int count = 4;
    for (int t = 1; t <= 2 && count > 0; ++t) {
        const KoVector3& u = ref.axis[(r + t) % 3];
        const float h = ref.half[(r + t) % 3];
        const float at = Dot(faceCentre, u);
        count = ClipPolygon(a, count, u, at + h, b);
        count = ClipPolygon(b, count, -u, h - at, a);
    }
    for (int i = 0; i < count; ++i) {
        const float depth = -Dot(a[i] - faceCentre, n);
        if (depth < 0.0f)
            continue;
        if (refIsFirst)
            out.Add(-n, a[i] + n * depth, depth);
        else
            out.Add(n, a[i], depth);
    }
}

// Two boxes. False when an axis separates them.
bool BoxBox(const PlacedBox& a, const PlacedBox& b, Candidates& out)
{
    const KoVector3 d = b.centre - a.centre;
    float best = 0.0f;
    int kind = -1; // 0-2: a face of a; 3-5: a face of b; 6-14: an edge of each
    KoVector3 towardsB;
    auto test = [&](const KoVector3& l, int which, float bias) {
        const float along = Dot(d, l);
        const float overlap = a.Radius(l) + b.Radius(l) - std::fabs(along);
        if (overlap < 0.0f)
            return false;
        if (kind < 0 || overlap * bias < best) {
            best = overlap * bias;
            kind = which;
            towardsB = along < 0.0f ? -l : l;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!test(a.axis[i], i, 1.0f))
            return false;
    for (int i = 0; i < 3; ++i)
        if (!test(b.axis[i], 3 + i, 1.0f))
            return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const KoVector3 l = a.axis[i].CrossProduct(b.axis[j]);
            const float length2 = Dot(l, l);
            if (length2 < kParallelSquared)
                continue;
            if (!test(l / KoFloatInVec(std::sqrt(length2)), 6 + 3 * i + j, kEdgeAxisBias))
                return false;
        }
    }
    if (kind < 3) {
        ClipAgainstFace(a, kind, b, towardsB, true, out);
        return true;
    }
    if (kind < 6) {
        ClipAgainstFace(b, kind - 3, a, -towardsB, false, out);
        return true;
    }
    // Edge against edge: the edge of each box that lies farthest towards
    // the other, and the closest points of the two.
    const int i = (kind - 6) / 3, j = (kind - 6) % 3;
    KoVector3 pa = a.centre, pb = b.centre;
    for (int k = 0; k < 3; ++k) {
        if (k != i)
            pa += a.axis[k] * (Dot(a.axis[k], towardsB) > 0.0f ? a.half[k] : -a.half[k]);
        if (k != j)
            pb += b.axis[k] * (Dot(b.axis[k], towardsB) > 0.0f ? -b.half[k] : b.half[k]);
    }
    const KoVector3& ua = a.axis[i];
    const KoVector3& ub = b.axis[j];
    const KoVector3 w = pa - pb;
    const float cosine = Dot(ua, ub);
    const float denominator = 1.0f - cosine * cosine;
    const float dA = Dot(ua, w), dB = Dot(ub, w);
    float s = (cosine * dB - dA) / denominator;
    float t = (dB - cosine * dA) / denominator;
    s = std::clamp(s, -a.half[i], a.half[i]);
    t = std::clamp(t, -b.half[j], b.half[j]);
    const KoVector3 onA = pa + ua * s;
    const KoVector3 onB = pb + ub * t;
    const float depth = Dot(onA - onB, towardsB);
    if (depth > 0.0f)
        out.Add(-towardsB, onA, depth);
    return true;
}

// A box against the face of a triangle it is pushed out through (corners v,
// that face's unit normal n), the box being pushed along n. False when an
// axis separates them.
bool BoxTriangle(const PlacedBox& box, const KoVector3 (&v)[3], const KoVector3& n, Candidates& out)
{
    const KoVector3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    auto apart = [&](const KoVector3& l) {
        const float c = Dot(box.centre, l), r = box.Radius(l);
        const float t0 = Dot(v[0], l), t1 = Dot(v[1], l), t2 = Dot(v[2], l);
        return std::min({t0, t1, t2}) > c + r || std::max({t0, t1, t2}) < c - r;
    };
    if (apart(n))
        return false;
    for (const KoVector3& axis : box.axis)
        if (apart(axis))
            return false;
    for (const KoVector3& axis : box.axis) {
        for (const KoVector3& edge : edges) {
            const KoVector3 l = axis.CrossProduct(edge);
            if (Dot(l, l) > kParallelSquared * Dot(edge, edge) && apart(Unit(l)))
                return false;
        }
    }
    // The triangle's winding about n, so that inside is the same side of
    // every edge whichever way the image wound it.
    const float winding = Dot(edges[0].CrossProduct(edges[1]), n) < 0.0f ? -1.0f : 1.0f;
    auto inside = [&](const KoVector3& p) {
        for (int k = 0; k < 3; ++k) {
            const float side = winding * Dot(edges[k].CrossProduct(p - v[k]), n);
            if (side < -kEdgeTolerance * std::sqrt(Dot(edges[k], edges[k])))
                return false;
        }
        return true;
    };
    int deepest = 0;
    float deepestDepth = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const KoVector3 corner = box.Corner(i);
        const float depth = Dot(v[0] - corner, n);
        if (depth > deepestDepth) {
            deepestDepth = depth;
            deepest = i;
        }
        if (depth > 0.0f && inside(corner))
            out.Add(n, corner, depth);
    }
    // Where each triangle edge runs through the box, its ends inside: the
    // box may rest on a ridge or a small triangle with no corner over it.
    // Only points deeper than every corner count; the others lie between
    // corners that bear already, and would only crowd them out of the
    // manifold.
    for (int k = 0; k < 3; ++k) {
        float t0 = 0.0f, t1 = 1.0f;
        for (int i = 0; i < 3 && t0 <= t1; ++i) {
            const float start = Dot(v[k] - box.centre, box.axis[i]);
            const float step = Dot(edges[k], box.axis[i]);
            if (std::fabs(step) < 1e-9f) {
                if (std::fabs(start) > box.half[i])
                    t1 = -1.0f;
                continue;
            }
            float ta = (-box.half[i] - start) / step, tb = (box.half[i] - start) / step;
            if (ta > tb)
                std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        if (t0 > t1)
            continue;
        for (float t : {t0, t1}) {
            const KoVector3 p = v[k] + edges[k] * t;
            const float depth = box.ExitAgainst(p, n);
            if (depth > deepestDepth + kEdgeTolerance)
                out.Add(n, p - n * depth, depth);
        }
    }
    // The triangle crosses the box with no corner and no edge inside:
    // the deepest corner still comes out through the front.
    if (out.n == 0 && deepestDepth > 0.0f)
        out.Add(n, box.Corner(deepest), deepestDepth);
    return true;
}

bool BoxWithTriangle(const EmCollShapeBox& box, const KoMatrix44& boxTransform, const EmCollShapeTriangle& triangle,
                     const KoMatrix44& triangleTransform, Candidates& out)
{
    KoVector3 v[3];
    for (uint32_t i = 0; i < 3; ++i) {
        triangle.GetLocalVertex(i, v[i]);
        v[i] = v[i].MatrixMultiply(triangleTransform);
    }
    const KoVector3 n = Unit(triangle.GetLocalPushNormal().MatrixMultiply33(triangleTransform));
    if (!(Dot(n, n) > 0.0f))
        return false;
    return BoxTriangle(PlacedBox(box, boxTransform), v, n, out);
}

} // namespace

bool FindBoxContacts(const EmCollShape& first, const KoMatrix44& firstTransform, const EmCollShape& second,
                     const KoMatrix44& secondTransform, EmCollisionContacts& contacts)
{
    contacts.m_uCount = 0;
    const eEmCollShapeType a = first.GetType();
    const eEmCollShapeType b = second.GetType();
    Candidates found;
    if (a == eBOX_TYPE && b == eBOX_TYPE) {
        if (BoxBox(PlacedBox(static_cast<const EmCollShapeBox&>(first), firstTransform),
                   PlacedBox(static_cast<const EmCollShapeBox&>(second), secondTransform), found))
            found.KeepInto(contacts);
        return true;
    }
    if (a == eBOX_TYPE && b == eTRIANGLE_TYPE) {
        if (BoxWithTriangle(static_cast<const EmCollShapeBox&>(first), firstTransform,
                            static_cast<const EmCollShapeTriangle&>(second), secondTransform, found))
            found.KeepInto(contacts);
        return true;
    }
    if (a == eTRIANGLE_TYPE && b == eBOX_TYPE) {
        if (BoxWithTriangle(static_cast<const EmCollShapeBox&>(second), secondTransform,
                            static_cast<const EmCollShapeTriangle&>(first), firstTransform, found))
            found.KeepInto(contacts);
        // Seen from the triangle: it is pushed the other way.
        for (uint32_t i = 0; i < contacts.m_uCount; ++i) {
            EmCollisionContact& c = contacts.m_contacts[i];
            c = {-c.normal, c.onSecond, c.onFirst, c.depth};
        }
        return true;
    }
    return false;
}
