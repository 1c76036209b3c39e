#pragma once

#include <cmath>

#include "foundation/maths/KoFloatInVec.h"

class KoVector4;
class KoMatrix33;
class KoMatrix44;

// A 3-component row vector stored in four floats: x, y, z and a pad. The pad
// is copied and carried through component-wise arithmetic but is not part of
// the vector: lengths, dot products, comparisons and equality use x, y and z.
// Data images hold KoVector3Image instead (16 bytes, 4-byte aligned).
class alignas(16) KoVector3
{
public:
    KoVector3() = default;
    constexpr KoVector3(float fx, float fy, float fz) : x(fx), y(fy), z(fz), pad(0.0f) {}
    // All four floats, the pad too, take the value.
    constexpr explicit KoVector3(float s) : x(s), y(s), z(s), pad(s) {}
    constexpr explicit KoVector3(const KoFloatInVec& s) : KoVector3(s.v) {}

    constexpr KoFloatInVec GetX() const { return x; }
    constexpr KoFloatInVec GetY() const { return y; }
    constexpr KoFloatInVec GetZ() const { return z; }
    constexpr float GetXAsFloat() const { return x; }
    constexpr float GetYAsFloat() const { return y; }
    constexpr float GetZAsFloat() const { return z; }

    constexpr void SetX(const KoFloatInVec& s) { x = s.v; }
    constexpr void SetY(const KoFloatInVec& s) { y = s.v; }
    // z and the pad share a lane pair: a scalar store sets both, a store from
    // another vector copies both.
    constexpr void SetZ(const KoFloatInVec& s) { z = s.v; pad = s.v; }
    constexpr void SetX(const KoVector3& b) { x = b.x; }
    constexpr void SetY(const KoVector3& b) { y = b.y; }
    constexpr void SetZ(const KoVector3& b) { z = b.z; pad = b.pad; }
    constexpr void SetXYZ(const KoFloatInVec& s) { x = s.v; y = s.v; z = s.v; pad = s.v; }
    constexpr void SetXYZ(const KoFloatInVec& fx, const KoFloatInVec& fy, const KoFloatInVec& fz)
    {
        x = fx.v;
        y = fy.v;
        z = fz.v;
        pad = fz.v;
    }

    // Component-wise over all four floats.
    constexpr KoVector3& operator+=(const KoVector3& b) { x += b.x; y += b.y; z += b.z; pad += b.pad; return *this; }
    constexpr KoVector3& operator-=(const KoVector3& b) { x -= b.x; y -= b.y; z -= b.z; pad -= b.pad; return *this; }
    constexpr KoVector3& operator*=(const KoVector3& b) { x *= b.x; y *= b.y; z *= b.z; pad *= b.pad; return *this; }
    constexpr KoVector3& operator/=(const KoVector3& b) { x /= b.x; y /= b.y; z /= b.z; pad /= b.pad; return *this; }
    constexpr KoVector3& operator+=(const KoFloatInVec& s) { return *this += KoVector3(s); }
    constexpr KoVector3& operator-=(const KoFloatInVec& s) { return *this -= KoVector3(s); }
    constexpr KoVector3& operator*=(const KoFloatInVec& s) { return *this *= KoVector3(s); }
    constexpr KoVector3& operator/=(const KoFloatInVec& s) { return *this /= KoVector3(s); }

    friend constexpr KoVector3 operator+(KoVector3 a, const KoVector3& b) { return a += b; }
    friend constexpr KoVector3 operator-(KoVector3 a, const KoVector3& b) { return a -= b; }
    friend constexpr KoVector3 operator*(KoVector3 a, const KoVector3& b) { return a *= b; }
    friend constexpr KoVector3 operator/(KoVector3 a, const KoVector3& b) { return a /= b; }
    friend constexpr KoVector3 operator+(KoVector3 a, const KoFloatInVec& s) { return a += s; }
    friend constexpr KoVector3 operator-(KoVector3 a, const KoFloatInVec& s) { return a -= s; }
    friend constexpr KoVector3 operator*(KoVector3 a, const KoFloatInVec& s) { return a *= s; }
    friend constexpr KoVector3 operator/(KoVector3 a, const KoFloatInVec& s) { return a /= s; }
    constexpr KoVector3 operator-() const { return Make(-x, -y, -z, -pad); }

    KoVector3 GetAbs() const { return Make(std::fabs(x), std::fabs(y), std::fabs(z), std::fabs(pad)); }
    constexpr KoVector3 GetRecip() const { return Make(1.0f / x, 1.0f / y, 1.0f / z, 1.0f / pad); }
    KoVector3 GetSqrt() const
    {
        return Make(KoFloatInVec(x).GetSqrt().v, KoFloatInVec(y).GetSqrt().v, KoFloatInVec(z).GetSqrt().v,
                    KoFloatInVec(pad).GetSqrt().v);
    }
    KoVector3 GetRecipSqrt() const
    {
        return Make(KoRecipSqrtEstimate(x), KoRecipSqrtEstimate(y), KoRecipSqrtEstimate(z), KoRecipSqrtEstimate(pad));
    }

    // Per component, with the selection rule of KoFloatInVec::GetMin/GetMax.
    static constexpr KoVector3 GetMin(const KoVector3& a, const KoVector3& b)
    {
        return Make(KoFloatInVec::GetMin(a.x, b.x).v, KoFloatInVec::GetMin(a.y, b.y).v,
                    KoFloatInVec::GetMin(a.z, b.z).v, KoFloatInVec::GetMin(a.pad, b.pad).v);
    }
    static constexpr KoVector3 GetMax(const KoVector3& a, const KoVector3& b)
    {
        return Make(KoFloatInVec::GetMax(a.x, b.x).v, KoFloatInVec::GetMax(a.y, b.y).v,
                    KoFloatInVec::GetMax(a.z, b.z).v, KoFloatInVec::GetMax(a.pad, b.pad).v);
    }

    constexpr KoFloatInVec DotProduct(const KoVector3& b) const { return x * b.x + y * b.y + z * b.z; }
    // Right-handed a x b; the pad of the result is 0.
    constexpr KoVector3 CrossProduct(const KoVector3& b) const
    {
        return KoVector3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }

    constexpr KoFloatInVec GetLengthSquared() const { return DotProduct(*this); }
    // 1 / estimate(length squared): 0 for the zero vector.
    KoFloatInVec GetLength() const { return 1.0f / KoRecipSqrtEstimate(GetLengthSquared().v); }
    KoFloatInVec SafeGetLength() const { return GetLength(); }

    // Scale all four floats by estimate(length squared). No zero check: the
    // zero vector becomes non-finite.
    void Normalise() { *this *= KoRecipSqrtEstimate(GetLengthSquared().v); }
    // As Normalise; *pLength receives the length it had.
    void Normalise(KoFloatInVec* pLength)
    {
        const float recip = KoRecipSqrtEstimate(GetLengthSquared().v);
        *pLength = 1.0f / recip;
        *this *= recip;
    }
    KoVector3 GetNormalised() const
    {
        KoVector3 r = *this;
        r.Normalise();
        return r;
    }
    // Leaves vectors of length squared <= 1e-7 unchanged (and gives length 0).
    void SafeNormalise();
    void SafeNormalise(KoFloatInVec* pLength);
    // ALLZERO for length squared <= 2^-23, a stricter threshold than SafeNormalise.
    KoVector3 SafeGetNormalised() const;

    // Component-wise tests on x, y and z; the pad never takes part. Less-or-
    // equal, greater-or-equal and not-equal are the negations of greater,
    // less and equal, so they hold where a component is not a number.
    constexpr bool AllEqual(const KoVector3& b) const { return x == b.x && y == b.y && z == b.z; }
    constexpr bool AnyEqual(const KoVector3& b) const { return x == b.x || y == b.y || z == b.z; }
    constexpr bool AllNotEqual(const KoVector3& b) const { return !(x == b.x) && !(y == b.y) && !(z == b.z); }
    constexpr bool AnyNotEqual(const KoVector3& b) const { return !AllEqual(b); }
    constexpr bool AllLessThan(const KoVector3& b) const { return x < b.x && y < b.y && z < b.z; }
    constexpr bool AnyLessThan(const KoVector3& b) const { return x < b.x || y < b.y || z < b.z; }
    constexpr bool AllLessThanEqual(const KoVector3& b) const { return !AnyGreaterThan(b); }
    constexpr bool AnyLessThanEqual(const KoVector3& b) const { return !AllGreaterThan(b); }
    constexpr bool AllGreaterThan(const KoVector3& b) const { return x > b.x && y > b.y && z > b.z; }
    constexpr bool AnyGreaterThan(const KoVector3& b) const { return x > b.x || y > b.y || z > b.z; }
    constexpr bool AllGreaterThanEqual(const KoVector3& b) const { return !AnyLessThan(b); }
    constexpr bool AnyGreaterThanEqual(const KoVector3& b) const { return !AllLessThan(b); }
    friend constexpr bool operator==(const KoVector3& a, const KoVector3& b) { return a.AllEqual(b); }
    friend constexpr bool operator!=(const KoVector3& a, const KoVector3& b) { return !a.AllEqual(b); }

    // (x, y, z, 0), a direction, and (x, y, z, 1), a point. Defined in KoVector4.h.
    constexpr KoVector4 AsKoVector4V() const;
    constexpr KoVector4 AsKoVector4P() const;

    // Row vector times matrix. Defined in KoMatrix44.h and KoMatrix33.h.
    // MatrixMultiply by a KoMatrix44 transforms a point: its fourth float is
    // the affine w. The 33 and 3x3 forms transform a direction.
    [[nodiscard]] KoVector3 MatrixMultiply(const KoMatrix44& m) const;
    [[nodiscard]] KoVector3 MatrixMultiply33(const KoMatrix44& m) const;
    [[nodiscard]] KoVector3 MatrixMultiply(const KoMatrix33& m) const;
    // (v.rowX + m03, v.rowY + m13, v.rowZ + m23): the inverse rotation of a
    // direction when the rows are orthonormal and the matrix affine.
    [[nodiscard]] KoVector3 MatrixTransposeMultiply(const KoMatrix44& m) const;
    [[nodiscard]] KoVector3 MatrixTransposeMultiply(const KoMatrix33& m) const;

    float x;
    float y;
    float z;
    float pad;

private:
    static constexpr KoVector3 Make(float fx, float fy, float fz, float fpad)
    {
        KoVector3 r(fx, fy, fz);
        r.pad = fpad;
        return r;
    }
};

static_assert(sizeof(KoVector3) == 16);

// Named vectors; the pad is 0 in every one.
struct KoVector3Constants
{
#define KO_VECTOR3_CONSTANT(name, fx, fy, fz)            \
    static constexpr KoVector3 g_##name{fx, fy, fz};     \
    static constexpr const KoVector3& name() { return g_##name; }
#define KO_VECTOR3_SPLAT(name, s) KO_VECTOR3_CONSTANT(name, s, s, s)

    KO_VECTOR3_SPLAT(ALLZERO, 0.0f)
    KO_VECTOR3_SPLAT(ALLQUARTER, 0.25f)
    KO_VECTOR3_SPLAT(ALLHALF, 0.5f)
    KO_VECTOR3_SPLAT(ALLONE, 1.0f)
    KO_VECTOR3_SPLAT(ALLTWO, 2.0f)
    KO_VECTOR3_SPLAT(ALLPI, KoFloatInVecConstants::g_PI.v)
    KO_VECTOR3_SPLAT(ALLFLOATMIN, KoFloatInVecConstants::g_FLOATMIN.v)
    KO_VECTOR3_SPLAT(ALLFLOATMAX, KoFloatInVecConstants::g_FLOATMAX.v)
    KO_VECTOR3_SPLAT(ALLEPSILON, KoFloatInVecConstants::g_EPSILON.v)
    KO_VECTOR3_CONSTANT(X_AXIS, 1.0f, 0.0f, 0.0f)
    KO_VECTOR3_CONSTANT(Y_AXIS, 0.0f, 1.0f, 0.0f)
    KO_VECTOR3_CONSTANT(Z_AXIS, 0.0f, 0.0f, 1.0f)

#undef KO_VECTOR3_SPLAT
#undef KO_VECTOR3_CONSTANT
};

inline void KoVector3::SafeNormalise()
{
    const KoFloatInVec lengthSquared = GetLengthSquared();
    if (lengthSquared <= KoFloatInVecConstants::g_NORMALISEEPSILON)
        return;
    *this *= KoRecipSqrtEstimate(lengthSquared.v);
}

inline void KoVector3::SafeNormalise(KoFloatInVec* pLength)
{
    const KoFloatInVec lengthSquared = GetLengthSquared();
    if (lengthSquared <= KoFloatInVecConstants::g_NORMALISEEPSILON) {
        *pLength = 0.0f;
        return;
    }
    const float recip = KoRecipSqrtEstimate(lengthSquared.v);
    *pLength = 1.0f / recip;
    *this *= recip;
}

inline KoVector3 KoVector3::SafeGetNormalised() const
{
    const KoFloatInVec lengthSquared = GetLengthSquared();
    if (lengthSquared <= KoFloatInVecConstants::g_FLTEPSILON)
        return KoVector3Constants::g_ALLZERO;
    return *this * KoRecipSqrtEstimate(lengthSquared.v);
}

// out = a + (b - a) * t over all four floats; out may be a or b.
inline void KoVector3Lerp(KoVector3& out, const KoVector3& a, const KoVector3& b, const KoFloatInVec& t)
{
    out = a + (b - a) * t;
}

#include "foundation/maths/KoVector4.h"
