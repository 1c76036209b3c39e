#pragma once

#include <emmintrin.h>

#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoVector3.h"

// KoVector3 arithmetic held in one vector register, for inner loops that
// chain many operations. Each function does lane by lane, with the same
// operands in the same order, what the KoVector3 operation it names does,
// so the results are the same bits (the pad included); component-wise
// sums, differences and products are the register's own.
namespace KoVector3Lanes {

using Lanes = __m128;

inline Lanes Load(const KoVector3& v) { return _mm_load_ps(&v.x); }
inline void Store(KoVector3& v, Lanes lanes) { _mm_store_ps(&v.x, lanes); }
inline Lanes Splat(float s) { return _mm_set1_ps(s); }
inline Lanes Zero() { return _mm_setzero_ps(); }

// The pad lane cleared, as the KoVector3 built from x, y and z has it.
inline Lanes ZeroPad(Lanes v)
{
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return _mm_and_ps(v, xyz);
}

// -v over all four floats.
inline Lanes Negate(Lanes v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }

// KoVector3::CrossProduct: a x b, the pad 0.
inline Lanes Cross(Lanes a, Lanes b)
{
    const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return ZeroPad(_mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX)));
}

// KoVector3::DotProduct: the products of x, y and z summed in that order.
inline float Dot(Lanes a, Lanes b)
{
    const __m128 p = _mm_mul_ps(a, b);
    const float x = _mm_cvtss_f32(p);
    const float y = _mm_cvtss_f32(_mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
    const float z = _mm_cvtss_f32(_mm_movehl_ps(p, p));
    return x + y + z;
}

// KoVector3::MatrixMultiply(const KoMatrix33&) by the matrix of rows
// `rowX`, `rowY` and `rowZ`: the rows times x, y and z, summed in that
// order.
inline Lanes MatrixMultiply(Lanes v, Lanes rowX, Lanes rowY, Lanes rowZ)
{
    const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(rowX, x), _mm_mul_ps(rowY, y)), _mm_mul_ps(rowZ, z));
}

inline Lanes MatrixMultiply(Lanes v, const KoMatrix33& m)
{
    return MatrixMultiply(v, Load(m.m_vRowX), Load(m.m_vRowY), Load(m.m_vRowZ));
}

// x, y and z each as `c < -limit ? -limit : c > limit ? limit : c` (a value
// that is not a number stays), the pad 0. The vector maximum and minimum
// return their second operand unless the first is greater or less.
inline Lanes Clamp(Lanes v, float limit)
{
    const __m128 above = _mm_max_ps(Splat(-limit), v);
    return ZeroPad(_mm_min_ps(Splat(limit), above));
}

} // namespace KoVector3Lanes
