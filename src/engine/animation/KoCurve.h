#pragma once

#include <cstdint>

#include "foundation/maths/KoMathsImage.h"
#include "foundation/maths/KoVector4.h"

class KoRenderInstance;

// A B-spline curve attached to a branch (data image, used in place): the
// header, then m_NumControlPoints KoVector4 points in the branch's space,
// then m_NumKnots non-decreasing floats. Holds no offsets. Evaluation reads
// knots up to index n + m_Degree + 1, so m_NumKnots >= n + m_Degree + 2.
struct KoCurve {
    uint32_t m_BranchId;
    uint32_t m_Degree;
    uint32_t m_NumControlPoints;
    uint32_t m_NumKnots;

    const KoVector4Image* ControlPoints() const { return reinterpret_cast<const KoVector4Image*>(this + 1); }
    const float* Knots() const { return reinterpret_cast<const float*>(ControlPoints() + m_NumControlPoints); }

    static uint32_t Bytes(uint32_t points, uint32_t knots) { return 16 + 16 * points + 4 * knots; }

    // The basis function of control point `controlPointIndex` at recursion
    // level `order` (Cox-de Boor), at parameter `t` over `knots`.
    float CoxDeBoor(float t, int controlPointIndex, int order, const float* knots) const;
    // The point at `t` (at most just below 1), in the world space of
    // `instance`'s branch m_BranchId when an instance is given.
    KoVector4 GetPointOnCurve(float t, const KoRenderInstance* instance) const;
};
static_assert(sizeof(KoCurve) == 16);

// A curve evaluated in the world space of an instance.
struct KoCurveInstance {
    KoCurve* m_pCurve;
    KoRenderInstance* m_pRenderInstance;
};
