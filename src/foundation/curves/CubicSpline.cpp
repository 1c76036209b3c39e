#include "foundation/curves/CubicSpline.h"

CubicSpline::CubicSpline()
    : v0(KoVector3Constants::g_ALLZERO), v1(KoVector3Constants::g_ALLZERO), v2(KoVector3Constants::g_ALLZERO),
      v3(KoVector3Constants::g_ALLZERO)
{
}

void CubicSpline::Calc(KoVector3* out, float t) const
{
    // Power form a t^3 + b t^2 + c t + v0 of the Bernstein polynomials.
    const KoVector3 a = v3 - v2 * 3.0f + v1 * 3.0f - v0;
    const KoVector3 b = v2 * 3.0f - v1 * 6.0f + v0 * 3.0f;
    const KoVector3 c = v1 * 3.0f - v0 * 3.0f;
    const float tt = t * t;
    *out = a * (tt * t) + b * tt + c * t + v0;
}
