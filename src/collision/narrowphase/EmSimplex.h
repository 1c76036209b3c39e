#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

// The answer of one closest-point query on a simplex.
struct EmBaryCentrics {
    KoVector3 m_vClosestPontOnSimplex{0.0f, 0.0f, 0.0f};
    KoFloatInVec m_fCoords[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // over the query's vertices, in query order
    bool m_bVertexUsed[4] = {false, false, false, false};
    bool m_bDegenerate = false;
};

// A simplex of up to four vertices of a Minkowski difference A - B, each
// kept with the points of A and B that made it. UpdateClosest finds the
// simplex's point nearest the origin, the matching points on A and B, and
// keeps only the vertices that support it.
class EmSimplex {
public:
    // Adds a vertex: w = pointOnA - pointOnB. At most four.
    void AddVertex(const KoVector3& w, const KoVector3& pointOnA, const KoVector3& pointOnB);

    // True when the nearest point is valid (no negative coordinate). A
    // degenerate tetrahedron gives false and changes nothing; one holding
    // the origin gives true with a zero separation and keeps every vertex.
    bool UpdateClosest();
    // The point of triangle abc nearest to p (Voronoi regions). Always true.
    static bool ClosestPointTriangle(const KoVector3& p, const KoVector3& a, const KoVector3& b, const KoVector3& c,
                                     EmBaryCentrics& baryCentrics);
    // The point of tetrahedron abcd nearest to p; false when p is inside or
    // the tetrahedron is flat (then m_bDegenerate is set).
    static bool ClosestPointTetrahedron(const KoVector3& p, const KoVector3& a, const KoVector3& b, const KoVector3& c,
                                        const KoVector3& d, EmBaryCentrics& baryCentrics);

    KoVector3 m_simplexVertW[4];
    KoVector3 m_simplexSupportA[4];
    KoVector3 m_simplexSupportB[4];
    KoVector3 m_vCurrentV{0.0f, 0.0f, 0.0f};
    KoVector3 m_vCurrSupportA{0.0f, 0.0f, 0.0f};
    KoVector3 m_vCurrSupportB{0.0f, 0.0f, 0.0f};
    uint32_t m_uNumVerts = 0;

private:
    // The support points as the coordinates' combination.
    void TakeCombination(const EmBaryCentrics& bc, uint32_t count);
    // Drops the vertices that do not support the closest point.
    void Reduce(const EmBaryCentrics& bc);
};
