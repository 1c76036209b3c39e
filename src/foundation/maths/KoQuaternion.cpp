/*
 * Builds rotation quaternions from matrices or an axis and angle, composes and blends them, and
 * turns them back into matrix rows. All conversions to a matrix go through RotationRows, which
 * takes unit length for granted. SetTo and SafeNormalisedLerp normalise what they store, while
 * CreateRotation, operator*= and Slerp don't, so long chains of products can drift from unit
 * length. The in-place blends pass *this as the output of the three-argument forms, which
 * therefore read their inputs before writing.
 */
#include "foundation/maths/KoQuaternion.h"

#include "foundation/maths/KoPreciseTrig.h"
#include "foundation/maths/KoTrigLookup.h"

namespace {

// The rows of the rotation matrix of the unit quaternion q, for row vectors.
// Forced inline: it is the whole body of its callers, and a call would cost
// as much as the arithmetic.
[[gnu::always_inline]] inline void RotationRows(const KoVector4& q, KoVector4& rowX, KoVector4& rowY, KoVector4& rowZ)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // A quarter turn about z has z = w = 0.7071, so rowX becomes (0, 1, 0): the x axis turns onto
    // y.
    rowX = KoVector4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f);
    rowY = KoVector4(2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f);
    rowZ = KoVector4(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f);
}

} // namespace

void KoQuaternion::SetTo(const KoMatrix33& m)
{
    const float m00 = m.m_vRowX.x, m01 = m.m_vRowX.y, m02 = m.m_vRowX.z;
    const float m10 = m.m_vRowY.x, m11 = m.m_vRowY.y, m12 = m.m_vRowY.z;
    const float m20 = m.m_vRowZ.x, m21 = m.m_vRowZ.y, m22 = m.m_vRowZ.z;
    const float trace = m00 + m11 + m22;
    auto root = [](float v) { return KoFloatInVec(v).GetSqrt().v; };

    // Work from the largest of w, x, y and z so the divisor stays well away
    // from 0.
    float x, y, z, w;
    // For a rotation matrix the trace is 4w² - 1, so s is 2w and k is 1 / (4w); m12 - m21 is 4xw,
    // which k reduces to x.
    if (trace > 0.001f) {
        const float s = root(trace + 1.0f);
        const float k = 0.5f / s;
        w = s * 0.5f;
        x = (m12 - m21) * k;
        y = (m20 - m02) * k;
        z = (m01 - m10) * k;
    } else if (m00 > m11 && m00 > m22) {
        // Here the sum under the root is 4x². A half turn about x has diagonal (1, -1, -1), giving
        // s = 2, x = 1 and the rest 0.
        const float s = root(1.0f + m00 - m11 - m22);
        const float k = 0.5f / s;
        x = s * 0.5f;
        y = (m01 + m10) * k;
        z = (m02 + m20) * k;
        w = (m12 - m21) * k;
    } else if (m11 > m22) {
        const float s = root(1.0f + m11 - m00 - m22);
        const float k = 0.5f / s;
        y = s * 0.5f;
        x = (m01 + m10) * k;
        z = (m12 + m21) * k;
        w = (m20 - m02) * k;
    } else {
        const float s = root(1.0f + m22 - m00 - m11);
        const float k = 0.5f / s;
        z = s * 0.5f;
        x = (m02 + m20) * k;
        y = (m12 + m21) * k;
        w = (m01 - m10) * k;
    }
    m_Quat = KoVector4(x, y, z, w);
    m_Quat.Normalise();
}

void KoQuaternion::CreateRotation(const KoVector3& axis, float angle)
{
    const float half = angle * 0.5f;
    m_Quat = KoVector4(axis * KoSinLookup(half), KoCosLookup(half));
}

KoQuaternion& KoQuaternion::operator*=(const KoQuaternion& q)
{
    // Copies, so that q may be *this.
    const KoVector3 a = m_Quat.AsKoVector3(), b = q.m_Quat.AsKoVector3();
    const float aw = m_Quat.w, bw = q.m_Quat.w;
    // The cross product is the one term that depends on operand order.
    const KoVector3 v = a.CrossProduct(b) + b * aw + a * bw;
    m_Quat = KoVector4(v, aw * bw - a.DotProduct(b).v);
    return *this;
}

KoMatrix44 KoQuaternion::GetAsMatrix() const
{
    KoMatrix44 m;
    RotationRows(m_Quat, m.m_vRowX, m.m_vRowY, m.m_vRowZ);
    m.m_vTran = KoVector4Constants::g_W_AXIS;
    return m;
}

KoMatrix33 KoQuaternion::GetAsMatrix33() const { return GetAsMatrix().AsKoMatrix33(); }

void KoQuaternion::SafeNormalisedLerp(const KoQuaternion& other, const KoFloatInVec& t, KoQuaternion& out) const
{
    const KoVector4& a = m_Quat;
    const KoVector4 b = a.DotProduct(other.m_Quat) < 0.0f ? -other.m_Quat : other.m_Quat;
    // The blend follows the chord, so its angular speed varies: for a and b at right angles, t =
    // 0.25 gives 18.4 degrees, not 22.5.
    KoVector4 r = a + (b - a) * t;
    r.Normalise();
    out.m_Quat = r;
}

void KoQuaternion::SafeNormalisedLerp(const KoQuaternion& other, const KoFloatInVec& t)
{
    SafeNormalisedLerp(other, t, *this);
}

void KoQuaternion::Slerp(const KoQuaternion& other, const KoFloatInVec& t, KoQuaternion& out) const
{
    const KoVector4& a = m_Quat;
    float d = a.DotProduct(other.m_Quat).v;
    // q and -q are the same rotation: take the one on the shorter arc.
    const bool negate = d < 0.0f;
    if (negate)
        d = -d;

    float k0, k1;
    // Also catches d slightly above 1 from rounding.
    if (1.0f - d <= 1e-6f) {
        // Nearly equal rotations: sin(theta) is too small to divide by.
        k0 = 1.0f - t.v;
        k1 = t.v;
    } else {
        // The clamp keeps the lookup at or below entry 4095, whose angle is about 0.031, so
        // sinTheta can't reach 0. All three sines share theta, so table error leaves the ends
        // exact: t = 0 gives weights 1 and 0.
        const float clamped = KoFloatInVec::GetMax(KoFloatInVec::GetMin(d, 0.99999f), -0.99999f).v;
        const float theta = KoAcosLookup(clamped);
        const double sinTheta = KoPreciseSin(theta);
        k0 = static_cast<float>(KoPreciseSin((1.0f - t.v) * theta) / sinTheta);
        k1 = static_cast<float>(KoPreciseSin(t.v * theta) / sinTheta);
    }
    out.m_Quat = negate ? a * k0 - other.m_Quat * k1 : a * k0 + other.m_Quat * k1;
}

void KoQuaternion::Slerp(const KoQuaternion& other, const KoFloatInVec& t) { Slerp(other, t, *this); }

void KoMatrix44::SetToRotation(const KoQuaternion& q) { *this = q.GetAsMatrix(); }

void KoMatrix44::SetToTransform(const KoVector3& t, const KoQuaternion& q, const KoVector3& s)
{
    RotationRows(q.m_Quat, m_vRowX, m_vRowY, m_vRowZ);
    // Scaling whole rows applies s before the rotation, along the unrotated axes.
    m_vRowX *= s.x;
    m_vRowY *= s.y;
    m_vRowZ *= s.z;
    m_vTran = KoVector4(t, 1.0f);
}
