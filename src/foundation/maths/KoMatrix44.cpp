/*
 * Builds and combines 4x4 transforms for row vectors, with the translation in the last row, and
 * makes camera matrices and rotation vectors from them. Inversion, orthonormalising and the 3x3
 * product work on KoMatrix33 copies, whose results have to be written back through SetUpper3x3.
 * The product operators all go through SetMul, which completes its result before assigning it.
 * Elementary rotations read the lookup tables, while the perspective matrix uses the precise
 * tangent.
 */
#include "foundation/maths/KoMatrix44.h"

#include <cmath>

#include "foundation/maths/KoPreciseTrig.h"
#include "foundation/maths/KoTrigLookup.h"

namespace {

// Writes the xyz of `m`'s rows into the upper 3x3 of `out`; the fourth column
// and the translation row stay.
void SetUpper3x3(KoMatrix44& out, const KoMatrix33& m)
{
    out.m_vRowX.SetXYZ(m.m_vRowX);
    out.m_vRowY.SetXYZ(m.m_vRowY);
    out.m_vRowZ.SetXYZ(m.m_vRowZ);
}

// Forced inline: left to itself the compiler calls it four times per product,
// which then costs more than the arithmetic.
[[gnu::always_inline]] inline KoVector4 RowTimes(const KoVector4& r, const KoMatrix44& m)
{
    // The w of the row weights the translation: 0 leaves a direction unmoved, 1 moves a point.
    return m.m_vRowX * r.x + m.m_vRowY * r.y + m.m_vRowZ * r.z + m.m_vTran * r.w;
}

// Limits the arguments of the arc-cosine table, which has no entry for 1.
float ClampForAcos(float x)
{
    // An input of 1.2 gives 0.99999. One that is not a number also gives 0.99999, because GetMin
    // then picks its second argument.
    return KoFloatInVec::GetMax(KoFloatInVec::GetMin(x, 0.99999f), -0.99999f).v;
}

} // namespace

void KoMatrix44::SetToIdentity() { *this = KoMatrix44Constants::g_IDENTITY; }

void KoMatrix44::SetToScale(const KoVector3& s)
{
    *this = KoMatrix44(KoVector4(s.x, 0.0f, 0.0f, 0.0f), KoVector4(0.0f, s.y, 0.0f, 0.0f),
                       KoVector4(0.0f, 0.0f, s.z, 0.0f), KoVector4Constants::g_W_AXIS);
}

void KoMatrix44::Scale(const KoVector3& s)
{
    m_vRowX *= s.x;
    m_vRowY *= s.y;
    m_vRowZ *= s.z;
}

KoVector3 KoMatrix44::GetScale() const
{
    return KoVector3(m_vRowX.AsKoVector3().GetLength().v, m_vRowY.AsKoVector3().GetLength().v,
                     m_vRowZ.AsKoVector3().GetLength().v);
}

void KoMatrix44::SetToTranslation(const KoVector3& t)
{
    SetToIdentity();
    SetTranslation(t);
}

void KoMatrix44::SetTranslation(const KoVector3& t) { m_vTran = KoVector4(t, 1.0f); }

void KoMatrix44::SetToXRotation(float angle)
{
    // SetXRotation writes just four elements, so the rest must be identity first.
    SetToIdentity();
    SetXRotation(angle);
}

void KoMatrix44::SetToYRotation(float angle)
{
    const float c = KoCosLookup(angle), s = KoSinLookup(angle);
    *this = KoMatrix44(KoVector4(c, 0.0f, -s, 0.0f), KoVector4Constants::g_Y_AXIS, KoVector4(s, 0.0f, c, 0.0f),
                       KoVector4Constants::g_W_AXIS);
}

void KoMatrix44::SetToZRotation(float angle)
{
    const float c = KoCosLookup(angle), s = KoSinLookup(angle);
    *this = KoMatrix44(KoVector4(c, s, 0.0f, 0.0f), KoVector4(-s, c, 0.0f, 0.0f), KoVector4Constants::g_Z_AXIS,
                       KoVector4Constants::g_W_AXIS);
}

void KoMatrix44::SetXRotation(float angle)
{
    const float c = KoCosLookup(angle), s = KoSinLookup(angle);
    m_vRowY.y = c;
    m_vRowY.z = s;
    m_vRowZ.y = -s;
    m_vRowZ.z = c;
}

void KoMatrix44::SetToRotation(const KoVector3& axis, float angle)
{
    m_vTran = KoVector4Constants::g_W_AXIS;
    SetRotation(axis, angle);
}

// The axis-angle formula, with t = 1 - cos weighting the products of axis components. For the axis
// (0, 0, 1) it reduces to rows (c, s, 0), (-s, c, 0) and (0, 0, 1), the same as SetToZRotation. An
// axis that is not of unit length gives a matrix that is not a rotation.
void KoMatrix44::SetRotation(const KoVector3& axis, float angle)
{
    const float c = KoCosLookup(angle), s = KoSinLookup(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    const float xx = x * x, yy = y * y, zz = z * z;
    // The diagonal as x^2 + (1 - x^2) c rather than c + x^2 t.
    m_vRowX = KoVector4(xx + (1.0f - xx) * c, x * y * t + z * s, x * z * t - y * s, 0.0f);
    m_vRowY = KoVector4(x * y * t - z * s, yy + (1.0f - yy) * c, y * z * t + x * s, 0.0f);
    m_vRowZ = KoVector4(x * z * t + y * s, y * z * t - x * s, zz + (1.0f - zz) * c, 0.0f);
}

void KoMatrix44::Transpose()
{
    *this = KoMatrix44(GetColumnX(), GetColumnY(), GetColumnZ(), GetColumnW());
}

KoMatrix44 KoMatrix44::GetTranspose() const
{
    return KoMatrix44(GetColumnX(), GetColumnY(), GetColumnZ(), GetColumnW());
}

void KoMatrix44::Invert()
{
    KoMatrix33 r = AsKoMatrix33();
    r.Invert();
    // From v' = v * R + t follows v = v' * R^-1 - t * R^-1, so the old translation goes through
    // the inverted 3x3 and is negated. A scale of 2 with translation (6, 0, 0) inverts to a scale
    // of 0.5 with translation (-3, 0, 0).
    const KoVector3 t = -m_vTran.AsKoVector3().MatrixMultiply(r);
    SetUpper3x3(*this, r);
    m_vTran.SetXYZ(t);
}

KoMatrix44 KoMatrix44::GetInverse() const
{
    KoMatrix44 m = *this;
    m.Invert();
    return m;
}

void KoMatrix44::Orthonormalise()
{
    KoMatrix33 r = AsKoMatrix33();
    r.Orthonormalise();
    SetUpper3x3(*this, r);
}

void KoMatrix44::SetMul(const KoMatrix44& a, const KoMatrix44& b)
{
    *this = KoMatrix44(RowTimes(a.m_vRowX, b), RowTimes(a.m_vRowY, b), RowTimes(a.m_vRowZ, b), RowTimes(a.m_vTran, b));
}

void KoMatrix44::Mul(const KoMatrix44& m) { SetMul(*this, m); }

KoMatrix44 KoMatrix44::operator*(const KoMatrix44& m) const
{
    KoMatrix44 r;
    r.SetMul(*this, m);
    return r;
}

KoMatrix44& KoMatrix44::operator*=(const KoMatrix44& m)
{
    SetMul(*this, m);
    return *this;
}

void KoMatrix44::SetMul3x4(const KoMatrix44& a, const KoMatrix44& b)
{
    // Leaves out the r.w term of RowTimes; b's translation is added once, to the last row, as if
    // a's fourth column were (0, 0, 0, 1).
    auto rowTimes = [&b](const KoVector4& r) { return b.m_vRowX * r.x + b.m_vRowY * r.y + b.m_vRowZ * r.z; };
    *this = KoMatrix44(rowTimes(a.m_vRowX), rowTimes(a.m_vRowY), rowTimes(a.m_vRowZ), rowTimes(a.m_vTran) + b.m_vTran);
}

void KoMatrix44::Multiply33(const KoMatrix44& a, const KoMatrix44& b)
{
    SetUpper3x3(*this, a.AsKoMatrix33() * b.AsKoMatrix33());
}

// The -1 in row Z makes w equal to -z, the distance in front of the camera. With near 1 and far
// 101, z = -1 gives depth 0.01 - 1.01 = -1 over w = 1, and z = -101 gives 1.01 - 1.01 = 0. The
// planes must differ and the aspect must not be 0, since both end up in divisors.
void KoMatrix44::SetPerspective(float fov, float aspect, float nearPlane, float farPlane)
{
    const float t = static_cast<float>(KoPreciseTan(fov * 0.5f));
    const float n = nearPlane, f = farPlane;
    *this = KoMatrix44(KoVector4(1.0f / (t * aspect), 0.0f, 0.0f, 0.0f), KoVector4(0.0f, 1.0f / t, 0.0f, 0.0f),
                       KoVector4(0.0f, 0.0f, -n / (f - n), -1.0f), KoVector4(0.0f, 0.0f, f * n / (n - f), 0.0f));
}

// Here w stays 1, so depth is linear in z: z = -near gives -1 and z = -far gives 0. With left 0
// and right 640, x = 320 lands on 320 * 2 / 640 - 1 = 0.
void KoMatrix44::SetOrthographic(float top, float bottom, float left, float right, float nearPlane, float farPlane)
{
    const float n = nearPlane, f = farPlane;
    *this = KoMatrix44(KoVector4(2.0f / (right - left), 0.0f, 0.0f, 0.0f),
                       KoVector4(0.0f, 2.0f / (top - bottom), 0.0f, 0.0f),
                       KoVector4(0.0f, 0.0f, -1.0f / (f - n), 0.0f),
                       KoVector4(-(right + left) / (right - left), -(top + bottom) / (top - bottom), -f / (f - n), 1.0f));
}

void KoMatrix44::SetLookAt(const KoVector3& eye, const KoVector3& target, const KoVector3& up)
{
    // The z axis points from the target back to the eye, because view space looks down -z. The eye
    // must differ from the target, and up must not be parallel to the line between them, or there
    // is no direction to normalise.
    KoVector3 z = eye - target;
    z.Normalise();
    KoVector3 x = up.CrossProduct(z);
    x.Normalise();
    // Already of unit length, as z and x are perpendicular unit vectors. The axes then go into the
    // columns, which inverts the camera's rotation.
    const KoVector3 y = z.CrossProduct(x);
    *this = KoMatrix44(KoVector4(x.x, y.x, z.x, 0.0f), KoVector4(x.y, y.y, z.y, 0.0f), KoVector4(x.z, y.z, z.z, 0.0f),
                       KoVector4(-eye.DotProduct(x), -eye.DotProduct(y), -eye.DotProduct(z), 1.0f));
}

// Expects a pure rotation, since the angle comes from the trace, 1 + 2 cos. A quarter turn about Z
// has trace 1, so c = 0 and s = 1; m01 - m10 = 2 times (pi/2) / 2 gives (0, 0, pi/2).
KoVector3 KoMatrix44::GetEulerRotation() const
{
    const float pi = KoFloatInVecConstants::g_PI.v;
    const float m00 = m_vRowX.x, m01 = m_vRowX.y, m02 = m_vRowX.z;
    const float m10 = m_vRowY.x, m11 = m_vRowY.y, m12 = m_vRowY.z;
    const float m20 = m_vRowZ.x, m21 = m_vRowZ.y, m22 = m_vRowZ.z;
    const float c = (m00 + m11 + m22 - 1.0f) * 0.5f; // cosine of the angle

    // No rotation, so no axis either; the general formula would divide by a zero sine.
    if (c >= 1.0f)
        return KoVector3Constants::g_ALLZERO;

    // Near a half turn the sine and the off-diagonal differences both vanish, so the general
    // formula loses the axis. The matrix is then close to 2 * a * a^T - 1 for a unit axis a, and
    // the angle is taken as pi.
    if (c < -0.9999f) {
        // A half turn: the axis comes from the diagonal, its sign from the
        // off-diagonal sums.
        if (m00 > 0.9999f)
            return KoVector3(pi, 0.0f, 0.0f);
        if (m11 > 0.9999f)
            return KoVector3(0.0f, pi, 0.0f);
        if (m22 > 0.9999f)
            return KoVector3(0.0f, 0.0f, pi);
        auto signOf = [](float s, float v) { return s < 0.0f ? -v : v; };
        if (m00 < -0.9999f) { // axis in the yz plane
            // With x near 0, m11 = 2y^2 - 1 is the cosine of twice the angle from Y to the axis.
            // For the axis (0, 0.6, 0.8), m11 is -0.28, and the cosine and sine of half its arc
            // cosine give back 0.6 and 0.8. The next two cases do the same in their planes.
            const float half = KoAcosLookup(ClampForAcos(m11)) * 0.5f;
            return KoVector3(0.0f, KoCosLookup(half), signOf(m12, KoSinLookup(half))) * pi;
        }
        if (m11 < -0.9999f) { // axis in the xz plane
            const float half = KoAcosLookup(ClampForAcos(m22)) * 0.5f;
            return KoVector3(signOf(m20, KoSinLookup(half)), 0.0f, KoCosLookup(half)) * pi;
        }
        if (m22 < -0.9999f) { // axis in the xy plane
            const float half = KoAcosLookup(ClampForAcos(m00)) * 0.5f;
            return KoVector3(KoCosLookup(half), signOf(m01, KoSinLookup(half)), 0.0f) * pi;
        }
        // Rounding can push 1 + m below 0, which would make the square root not a number.
        auto root = [](float v) { return v > 0.0f ? std::sqrt(v) : 0.0f; };
        KoVector3 a(root((1.0f + m00) * 0.5f), root((1.0f + m11) * 0.5f), root((1.0f + m22) * 0.5f));
        // x is taken as positive, and m01 + m10 = 4xy gives y its sign relative to it, as m20 +
        // m02 does for z. Negating the whole axis would describe the same half turn.
        if (m01 + m10 <= 0.0f)
            a.y = -a.y;
        if (m20 + m02 <= 0.0f)
            a.z = -a.z;
        return a * pi;
    }

    const float theta = KoAcosLookup(ClampForAcos(c));
    const float s = std::sqrt(1.0f - c * c);
    // Each off-diagonal difference is 2 sin(theta) times an axis component, so dividing by 2s
    // leaves the unit axis, scaled by theta.
    return KoVector3(m12 - m21, m20 - m02, m01 - m10) * (theta / (2.0f * s));
}
