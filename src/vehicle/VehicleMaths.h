#pragma once

#include <cmath>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoTrigLookup.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

// Small vector helpers the vehicle's steps share. Angles go through the
// shared lookup tables, as every rotation of the game does.
namespace vehicle_maths {

// Speeds per second to miles per hour.
inline constexpr float kMpsToMph = 2.23694f;
inline constexpr float kPi = 3.14159265f;
// The vehicle's small quantity (pedals pressed, speeds moving).
inline constexpr float kEpsilon = 0.001f;
// Arc-cosine arguments are kept inside the table.
inline constexpr float kAcosLimit = 0.99999f;

inline bool IsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// `v`, or the zero vector when any component is not finite.
inline KoVector3 FiniteOrZero(const KoVector3& v) { return IsFinite(v) ? v : KoVector3(0.0f, 0.0f, 0.0f); }

inline KoFloatInVec Clamp(const KoFloatInVec& v, const KoFloatInVec& lo, const KoFloatInVec& hi)
{
    return KoFloatInVec::GetMin(KoFloatInVec::GetMax(v, lo), hi);
}

inline KoVector3 Row(const KoMatrix44& m, int i)
{
    return (i == 0 ? m.GetRowX() : i == 1 ? m.GetRowY() : i == 2 ? m.GetRowZ() : m.GetRowW()).AsKoVector3();
}

// A point of the matrix's frame in the world (row vector times matrix).
inline KoVector3 TransformPoint(const KoVector3& p, const KoMatrix44& m)
{
    return Row(m, 0) * p.x + Row(m, 1) * p.y + Row(m, 2) * p.z + Row(m, 3);
}

// A direction of the matrix's frame in the world.
inline KoVector3 TransformDirection(const KoVector3& d, const KoMatrix44& m)
{
    return Row(m, 0) * d.x + Row(m, 1) * d.y + Row(m, 2) * d.z;
}

// `v` turned about `axis` by `angle`.
inline KoVector3 RotateAbout(const KoVector3& v, const KoVector3& axis, float angle)
{
    KoQuaternion q;
    q.CreateRotation(axis.SafeGetNormalised(), angle);
    return TransformDirection(v, q.GetAsMatrix());
}

inline float Acos(const KoFloatInVec& c) { return KoAcosLookup(Clamp(c, -kAcosLimit, kAcosLimit).v); }

// The angle wrapped into -pi .. pi.
inline float WrapPi(float a) { return std::remainder(a, 2.0f * kPi); }

// The elevation of `v` above the horizontal plane.
inline float Elevation(const KoVector3& v) { return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)); }

inline float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

} // namespace vehicle_maths
