#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

// A rotation quaternion (x, y, z, w): vector part xyz, scalar part w. The
// rotation by angle a about the unit axis n is (n sin(a/2), cos(a/2)).
// Default construction leaves the value unset.
class alignas(16) KoQuaternion
{
public:
    KoQuaternion() = default;
    constexpr explicit KoQuaternion(const KoVector4& q) : m_Quat(q) {}

    // (v.x, v.y, v.z, w) as given; no normalisation.
    constexpr void Ctor(const KoVector3& v, const float w) { m_Quat = KoVector4(v, w); }
    // The quaternion of a rotation matrix, normalised.
    void Ctor(const KoMatrix33& m) { SetTo(m); }
    void SetTo(const KoMatrix33& m);
    // (axis sin(angle/2), cos(angle/2)) from the lookup tables; the axis is
    // taken as unit length.
    void CreateRotation(const KoVector3& axis, float angle);

    constexpr const KoVector4& GetAsVector4() const { return m_Quat; }

    // this = this (x) q, the Hamilton product with this on the left; not
    // renormalised. As a rotation it applies q first, then the old this:
    // (a (x) b).GetAsMatrix() is b.GetAsMatrix() * a.GetAsMatrix().
    KoQuaternion& operator*=(const KoQuaternion& q);

    // The rotation matrix of a unit quaternion, translation (0, 0, 0, 1).
    KoMatrix44 GetAsMatrix() const;
    KoMatrix33 GetAsMatrix33() const;

    // Normalised linear interpolation towards `other` along the shorter arc.
    // An interpolated value of zero length is not guarded.
    void SafeNormalisedLerp(const KoQuaternion& other, const KoFloatInVec& t, KoQuaternion& out) const;
    void SafeNormalisedLerp(const KoQuaternion& other, const KoFloatInVec& t);
    // Spherical linear interpolation towards `other` along the shorter arc;
    // the result is not renormalised.
    void Slerp(const KoQuaternion& other, const KoFloatInVec& t, KoQuaternion& out) const;
    void Slerp(const KoQuaternion& other, const KoFloatInVec& t);

    KoVector4 m_Quat;
};

static_assert(sizeof(KoQuaternion) == 16);

struct KoQuaternionConstants
{
    static constexpr KoQuaternion g_IDENTITY{KoVector4Constants::g_W_AXIS};
    static constexpr KoQuaternion g_ALLZERO{KoVector4Constants::g_ALLZERO};
    static constexpr const KoQuaternion& IDENTITY() { return g_IDENTITY; }
    static constexpr const KoQuaternion& ALLZERO() { return g_ALLZERO; }
};
