/*
 * Finds the point nearest the origin on a simplex of up to four vertices, as the GJK distance
 * algorithm needs. AddVertex appends a vertex; UpdateClosest then solves for a point, segment,
 * triangle or tetrahedron, blends the support points of A and B with the resulting weights, and
 * drops vertices that took no part. The blend must come before the drop, since the weights go by
 * the old slots.
 */
#include "collision/narrowphase/EmSimplex.h"

#include <cmath>

#include "foundation/Assert.h"

namespace {

// A face of a tetrahedron: its vertices (indices into a, b, c, d), the
// opposite vertex, and where the triangle's coordinates go.
struct Face {
    int x, y, z, opposite;
};
// Weights come back in a face's own order: face 3 is b, d, c, so its triangle weights 0, 1, 2 go
// to slots 1, 3, 2. Winding does not matter, as the side test compares signs.
constexpr Face kFaces[4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};

// A face normal this short (squared distance of the opposite vertex from
// the face's plane, scaled) marks a flat tetrahedron.
constexpr float kFlatFace = 1e-8f;

void SetAnswer(EmBaryCentrics& bc, const KoVector3& point, float ca, float cb, float cc)
{
    bc.m_vClosestPontOnSimplex = point;
    bc.m_fCoords[0] = ca;
    bc.m_fCoords[1] = cb;
    bc.m_fCoords[2] = cc;
    bc.m_fCoords[3] = 0.0f;
    bc.m_bVertexUsed[0] = ca != 0.0f;
    bc.m_bVertexUsed[1] = cb != 0.0f;
    bc.m_bVertexUsed[2] = cc != 0.0f;
}

// The point of segment xy nearest p as the parameter along it; a segment of
// no length gives its start.
float SegmentParameter(const KoVector3& p, const KoVector3& x, const KoVector3& y)
{
    const KoVector3 e = y - x;
    const float ee = e.GetLengthSquared().v;
    if (!(ee > 0.0f))
        return 0.0f;
    const float t = (p - x).DotProduct(e).v / ee;
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

// A triangle of no area: the nearest point on any of its edges.
void ClosestOnDegenerateTriangle(const KoVector3& p, const KoVector3& a, const KoVector3& b, const KoVector3& c,
                                 EmBaryCentrics& bc)
{
    const KoVector3* corner[3] = {&a, &b, &c};
    float best = -1.0f;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const float t = SegmentParameter(p, *corner[i], *corner[j]);
        const KoVector3 q = *corner[i] + (*corner[j] - *corner[i]) * t;
        const float distance = (q - p).GetLengthSquared().v;
        if (best >= 0.0f && !(distance < best))
            continue;
        best = distance;
        // The third edge wraps round to a: i = 2 with t = 0.25 gives weights 0.25, 0 and 0.75.
        float coords[3] = {0.0f, 0.0f, 0.0f};
        coords[i] = 1.0f - t;
        coords[j] += t;
        SetAnswer(bc, q, coords[0], coords[1], coords[2]);
    }
}

} // namespace

void EmSimplex::AddVertex(const KoVector3& w, const KoVector3& pointOnA, const KoVector3& pointOnB)
{
    KART_ASSERT(m_uNumVerts < 4);
    if (m_uNumVerts >= 4)
        return;
    // w must equal pointOnA - pointOnB: the weights are solved on w, but m_vCurrentV is rebuilt
    // from the two support points.
    m_simplexVertW[m_uNumVerts] = w;
    m_simplexSupportA[m_uNumVerts] = pointOnA;
    m_simplexSupportB[m_uNumVerts] = pointOnB;
    ++m_uNumVerts;
}

bool EmSimplex::ClosestPointTriangle(const KoVector3& p, const KoVector3& a, const KoVector3& b, const KoVector3& c,
                                     EmBaryCentrics& bc)
{
    for (bool& used : bc.m_bVertexUsed)
        used = false;
    bc.m_bDegenerate = false;
    const KoVector3 ab = b - a, ac = c - a, ap = p - a, bp = p - b, cp = p - c;
    // Projections of p, seen from a, b and c, onto the two edges at a. va, vb and vc are the
    // corner weights before division; one at or below zero puts p on or beyond the edge facing
    // that corner. Corners and edges are tested first, so the division by the sum is left for
    // points over the face.
    const float d1 = ab.DotProduct(ap).v, d2 = ac.DotProduct(ap).v;
    const float d3 = ab.DotProduct(bp).v, d4 = ac.DotProduct(bp).v;
    const float d5 = ab.DotProduct(cp).v, d6 = ac.DotProduct(cp).v;
    const float vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
    // Each edge region divides by its edge's length along itself; an edge of
    // no length answers with its first vertex.
    auto edge = [](float num, float den) { return den != 0.0f ? num / den : 0.0f; };
    if (d1 <= 0.0f && d2 <= 0.0f) {
        SetAnswer(bc, a, 1.0f, 0.0f, 0.0f);
    } else if (d3 >= 0.0f && d4 <= d3) {
        SetAnswer(bc, b, 0.0f, 1.0f, 0.0f);
    } else if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        // With a = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-1,0): d1 = 4, d3 = -12 and vc =
        // -64, so v = 4/16 and the answer is (1,0,0).
        const float v = edge(d1, d1 - d3);
        SetAnswer(bc, a + ab * v, 1.0f - v, v, 0.0f);
        // SetAnswer marks an end of zero weight as unused; an edge answer keeps both ends.
        bc.m_bVertexUsed[0] = bc.m_bVertexUsed[1] = true;
    } else if (d6 >= 0.0f && d5 <= d6) {
        SetAnswer(bc, c, 0.0f, 0.0f, 1.0f);
    } else if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float w = edge(d2, d2 - d6);
        SetAnswer(bc, a + ac * w, 1.0f - w, 0.0f, w);
        bc.m_bVertexUsed[0] = bc.m_bVertexUsed[2] = true;
    } else if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        const float w = edge(d4 - d3, (d4 - d3) + (d5 - d6));
        SetAnswer(bc, b + (c - b) * w, 0.0f, 1.0f - w, w);
        bc.m_bVertexUsed[1] = bc.m_bVertexUsed[2] = true;
    } else if (const float sum = va + vb + vc; sum != 0.0f && std::isfinite(1.0f / sum)) {
        // For p = (1,1,2) over the same triangle va, vb, vc are 128, 64, 64, so v = w = 0.25 and
        // the answer is (1,1,0).
        const float den = 1.0f / sum;
        const float v = vb * den, w = vc * den;
        SetAnswer(bc, a + ab * v + ac * w, 1.0f - v - w, v, w);
        bc.m_bVertexUsed[0] = bc.m_bVertexUsed[1] = bc.m_bVertexUsed[2] = true;
    } else {
        // Reached when the sum is zero, too small to invert, or not a number.
        ClosestOnDegenerateTriangle(p, a, b, c, bc);
    }
    return true;
}

bool EmSimplex::ClosestPointTetrahedron(const KoVector3& p, const KoVector3& a, const KoVector3& b, const KoVector3& c,
                                        const KoVector3& d, EmBaryCentrics& bc)
{
    const KoVector3* v[4] = {&a, &b, &c, &d};
    bc.m_vClosestPontOnSimplex = p;
    for (bool& used : bc.m_bVertexUsed)
        used = true;
    bool outside[4];
    bool anyOutside = false;
    for (int f = 0; f < 4; ++f) {
        const Face& face = kFaces[f];
        const KoVector3& x = *v[face.x];
        const KoVector3 n = (*v[face.y] - x).CrossProduct(*v[face.z] - x);
        const float sp = (p - x).DotProduct(n).v;
        const float so = (*v[face.opposite] - x).DotProduct(n).v;
        // so is six times the signed volume. Perpendicular edges of 0.1, 0.1 and 0.1 give 0.001,
        // squared 1e-6, which passes; with the last cut to 0.005 the square is 2.5e-9, which
        // counts as flat.
        if (so * so < kFlatFace) {
            bc.m_bDegenerate = true;
            return false;
        }
        // p is outside when it and the opposite vertex lie on different sides; on the plane itself
        // the product is 0 and counts as inside.
        outside[f] = sp * so < 0.0f;
        anyOutside = anyOutside || outside[f];
    }
    // False has two meanings, told apart by m_bDegenerate: flat, or p enclosed. The enclosed path
    // does not write that flag, so the caller must pass a fresh bc.
    if (!anyOutside)
        return false;
    float best = KoFloatInVecConstants::g_FLOATMAX.v;
    for (int f = 0; f < 4; ++f) {
        if (!outside[f])
            continue;
        const Face& face = kFaces[f];
        EmBaryCentrics tri;
        ClosestPointTriangle(p, *v[face.x], *v[face.y], *v[face.z], tri);
        const float distance = (tri.m_vClosestPontOnSimplex - p).GetLengthSquared().v;
        if (!(distance < best))
            continue;
        best = distance;
        bc.m_vClosestPontOnSimplex = tri.m_vClosestPontOnSimplex;
        bc.m_bDegenerate = false;
        const int corner[3] = {face.x, face.y, face.z};
        for (int i = 0; i < 4; ++i) {
            bc.m_bVertexUsed[i] = false;
            bc.m_fCoords[i] = 0.0f;
        }
        for (int i = 0; i < 3; ++i) {
            bc.m_bVertexUsed[corner[i]] = tri.m_bVertexUsed[i];
            bc.m_fCoords[corner[i]] = tri.m_fCoords[i];
        }
    }
    return true;
}

void EmSimplex::TakeCombination(const EmBaryCentrics& bc, uint32_t count)
{
    m_vCurrSupportA = KoVector3(0.0f, 0.0f, 0.0f);
    m_vCurrSupportB = KoVector3(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < count; ++i) {
        m_vCurrSupportA += m_simplexSupportA[i] * bc.m_fCoords[i];
        m_vCurrSupportB += m_simplexSupportB[i] * bc.m_fCoords[i];
    }
    m_vCurrentV = m_vCurrSupportA - m_vCurrSupportB;
}

void EmSimplex::Reduce(const EmBaryCentrics& bc)
{
    // Going down, a vertex moved into a gap has already been judged, so the flags still match the
    // slots left to visit. With only b and d used, slot 2 takes d, then slot 0 takes it from slot
    // 2, leaving d, b.
    for (int i = 3; i >= 0; --i) {
        const auto slot = static_cast<uint32_t>(i);
        if (slot >= m_uNumVerts || bc.m_bVertexUsed[i])
            continue;
        --m_uNumVerts;
        m_simplexVertW[slot] = m_simplexVertW[m_uNumVerts];
        m_simplexSupportA[slot] = m_simplexSupportA[m_uNumVerts];
        m_simplexSupportB[slot] = m_simplexSupportB[m_uNumVerts];
    }
}

bool EmSimplex::UpdateClosest()
{
    const KoVector3 origin(0.0f, 0.0f, 0.0f);
    EmBaryCentrics bc;
    switch (m_uNumVerts) {
    case 0:
        return false;
    case 1:
        m_vCurrSupportA = m_simplexSupportA[0];
        m_vCurrSupportB = m_simplexSupportB[0];
        m_vCurrentV = m_vCurrSupportA - m_vCurrSupportB;
        return true;
    case 2: {
        const KoVector3 v = m_simplexVertW[1] - m_simplexVertW[0];
        float t = v.DotProduct(origin - m_simplexVertW[0]).v;
        // Two coincident vertices give t = 0 and keep vertex 0, which avoids a division by zero.
        // For vertices (-1,1,0) and (3,1,0), t is 4/16 = 0.25 and the nearest point is (0,1,0).
        if (t > 0.0f) {
            const float vv = v.GetLengthSquared().v;
            if (t < vv) {
                t /= vv;
                bc.m_bVertexUsed[0] = bc.m_bVertexUsed[1] = true;
            } else {
                t = 1.0f;
                bc.m_bVertexUsed[1] = true;
            }
        } else {
            t = 0.0f;
            bc.m_bVertexUsed[0] = true;
        }
        bc.m_fCoords[0] = 1.0f - t;
        bc.m_fCoords[1] = t;
        m_vCurrSupportA = m_simplexSupportA[0] + (m_simplexSupportA[1] - m_simplexSupportA[0]) * t;
        m_vCurrSupportB = m_simplexSupportB[0] + (m_simplexSupportB[1] - m_simplexSupportB[0]) * t;
        m_vCurrentV = m_vCurrSupportA - m_vCurrSupportB;
        break;
    }
    case 3:
        ClosestPointTriangle(origin, m_simplexVertW[0], m_simplexVertW[1], m_simplexVertW[2], bc);
        TakeCombination(bc, 3);
        break;
    default:
        if (!ClosestPointTetrahedron(origin, m_simplexVertW[0], m_simplexVertW[1], m_simplexVertW[2],
                                     m_simplexVertW[3], bc)) {
            if (bc.m_bDegenerate)
                return false;
            // All four vertices stay and the current support points are not updated; the zero
            // m_vCurrentV signals overlap.
            m_vCurrentV = origin; // the origin is inside
            return true;
        }
        TakeCombination(bc, 4);
        break;
    }
    Reduce(bc);
    // The negated test fails NaN as well as a negative weight. By now the simplex is already
    // reduced and m_vCurrentV rewritten.
    for (const KoFloatInVec& coord : bc.m_fCoords)
        if (!(coord.v >= 0.0f))
            return false;
    return true;
}
