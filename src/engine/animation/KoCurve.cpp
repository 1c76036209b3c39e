/*
 * Evaluates a B-spline point as the sum of the control points, each weighted by its recursive
 * basis function, and, given an instance, carries the sum into world space through the branch's
 * matrix.
 */
#include "engine/animation/KoCurve.h"

#include <bit>

#include "engine/tree/KoRenderInstance.h"

namespace {

// The largest parameter evaluated: a curve's last knot span is half-open.
constexpr float kLastT = std::bit_cast<float>(0x3F7FFFEFu);

} // namespace

float KoCurve::CoxDeBoor(float t, int i, int k, const float* u) const
{
    // The span is half-open, so a t exactly on a knot counts in one span, not two.
    if (k == 0)
        return u[i] <= t && t < u[i + 1] ? 1.0f : 0.0f;
    // A span of length 0 contributes nothing and is not divided by.
    const float den1 = u[i + k] - u[i];
    const float den2 = u[i + k + 1] - u[i + 1];
    const float eq1 = den1 > 0.0f ? (t - u[i]) * CoxDeBoor(t, i, k - 1, u) / den1 : 0.0f;
    const float eq2 = den2 > 0.0f ? (u[i + k + 1] - t) * CoxDeBoor(t, i + 1, k - 1, u) / den2 : 0.0f;
    return eq1 + eq2;
}

KoVector4 KoCurve::GetPointOnCurve(float t, const KoRenderInstance* instance) const
{
    KoVector4 result(0.0f);
    if (t >= 1.0f)
        t = kLastT;
    const float* knots = Knots();
    for (uint32_t i = 0; i < m_NumControlPoints; ++i) {
        const float weight = CoxDeBoor(t, static_cast<int>(i), static_cast<int>(m_Degree) + 1, knots);
        result += ControlPoints()[i].Get() * weight;
    }
    if (instance == nullptr)
        return result;
    // Set to 1 so that the sum transforms as a point, whatever w the control points carry.
    result.w = 1.0f;
    return result.MatrixMultiply(instance->m_pWorldMatrices[m_BranchId]);
}
