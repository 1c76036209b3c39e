/*
 * Stores four floats as a 16-byte aligned row vector and does plain scalar arithmetic on them lane
 * by lane. Scalar operands are first spread into a full vector, so the scalar operators go through
 * the vector ones, and the binary operators go through the compound ones. Lengths and normalising
 * start from the four-component dot product and a reciprocal square root estimate, so w counts in
 * both. The constants follow the class because they need it complete, and the safe normalising
 * forms and the KoVector3 conversions are defined last, after the constants.
 */
#pragma once

#include <cmath>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

// A declaration is enough here, since matrices appear only as reference parameters below.
class KoMatrix44;

// A 4-component row vector; all four components take part in every
// operation except those named xyz. Data images hold KoVector4Image instead.
class alignas(16) KoVector4
{
public:
    // Leaves the four floats unset in a plain `KoVector4 v;`, whereas `KoVector4 v{}` zeroes them.
    KoVector4() = default;
    constexpr KoVector4(const KoFloatInVec& fx, const KoFloatInVec& fy, const KoFloatInVec& fz, const KoFloatInVec& fw)
        : x(fx.v), y(fy.v), z(fz.v), w(fw.v)
    {
    }
    // Explicit, so that a lone number can't silently turn into a vector where a scalar overload
    // was meant.
    constexpr explicit KoVector4(float s) : x(s), y(s), z(s), w(s) {}
    constexpr explicit KoVector4(const KoFloatInVec& s) : KoVector4(s.v) {}
    // The pad of `v` is dropped; w comes from `fw` alone.
    constexpr KoVector4(const KoVector3& v, const KoFloatInVec& fw) : x(v.x), y(v.y), z(v.z), w(fw.v) {}

    // A direction: w = 0.
    constexpr KoVector4& operator=(const KoVector3& v)
    {
        // Unlike SetXYZ(v), this overwrites the old w, so assigning a KoVector3 to a vector whose
        // w is 1 loses that 1.
        x = v.x;
        y = v.y;
        z = v.z;
        w = 0.0f;
        return *this;
    }

    constexpr KoFloatInVec GetX() const { return x; }
    constexpr KoFloatInVec GetY() const { return y; }
    constexpr KoFloatInVec GetZ() const { return z; }
    constexpr KoFloatInVec GetW() const { return w; }
    constexpr float GetXAsFloat() const { return x; }
    constexpr float GetYAsFloat() const { return y; }
    constexpr float GetZAsFloat() const { return z; }
    constexpr float GetWAsFloat() const { return w; }

    constexpr void SetX(const KoFloatInVec& s) { x = s.v; }
    constexpr void SetY(const KoFloatInVec& s) { y = s.v; }
    constexpr void SetZ(const KoFloatInVec& s) { z = s.v; }
    constexpr void SetW(const KoFloatInVec& s) { w = s.v; }
    // The forms taking a vector copy the lane of the same name from `b` and leave the other three
    // as they were.
    constexpr void SetX(const KoVector4& b) { x = b.x; }
    constexpr void SetY(const KoVector4& b) { y = b.y; }
    constexpr void SetZ(const KoVector4& b) { z = b.z; }
    constexpr void SetW(const KoVector4& b) { w = b.w; }
    // The SetXYZ forms keep w.
    constexpr void SetXYZ(const KoFloatInVec& s) { x = s.v; y = s.v; z = s.v; }
    constexpr void SetXYZ(const KoFloatInVec& fx, const KoFloatInVec& fy, const KoFloatInVec& fz)
    {
        x = fx.v;
        y = fy.v;
        z = fz.v;
    }
    constexpr void SetXYZ(const KoVector3& v) { x = v.x; y = v.y; z = v.z; }
    constexpr void SetXYZW(const KoFloatInVec& s) { x = s.v; y = s.v; z = s.v; w = s.v; }
    constexpr void SetXYZW(const KoFloatInVec& fx, const KoFloatInVec& fy, const KoFloatInVec& fz, const KoFloatInVec& fw)
    {
        x = fx.v;
        y = fy.v;
        z = fz.v;
        w = fw.v;
    }
    // Leaves w as it is and ignores the pad of `v`, so a point with w = 1 keeps it when moved.
    constexpr void InPlaceAddXYZ(const KoVector3& v) { x += v.x; y += v.y; z += v.z; }

    // The four floats as a KoVector3, w as its pad. A copy: the host keeps
    // the two types apart in memory.
    constexpr KoVector3 AsKoVector3() const
    {
        // The pad is set after construction because the three-component constructor has no
        // argument for it.
        KoVector3 r(x, y, z);
        r.pad = w;
        return r;
    }

    constexpr KoVector4& operator+=(const KoVector4& b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
    constexpr KoVector4& operator-=(const KoVector4& b) { x -= b.x; y -= b.y; z -= b.z; w -= b.w; return *this; }
    constexpr KoVector4& operator*=(const KoVector4& b) { x *= b.x; y *= b.y; z *= b.z; w *= b.w; return *this; }
    // No test for zero: a lane divided by zero becomes an infinity, or not a number for 0 / 0.
    constexpr KoVector4& operator/=(const KoVector4& b) { x /= b.x; y /= b.y; z /= b.z; w /= b.w; return *this; }
    // The scalar reaches w too: adding 2 to (1, 2, 3, 1) gives (3, 4, 5, 3). The spread copy is
    // made before any lane changes, so a scalar read from this same vector is fine.
    constexpr KoVector4& operator+=(const KoFloatInVec& s) { return *this += KoVector4(s); }
    constexpr KoVector4& operator-=(const KoFloatInVec& s) { return *this -= KoVector4(s); }
    constexpr KoVector4& operator*=(const KoFloatInVec& s) { return *this *= KoVector4(s); }
    constexpr KoVector4& operator/=(const KoFloatInVec& s) { return *this /= KoVector4(s); }

    // `a` is taken by value, so the compound operator changes a copy and the caller's operand
    // stays intact.
    friend constexpr KoVector4 operator+(KoVector4 a, const KoVector4& b) { return a += b; }
    friend constexpr KoVector4 operator-(KoVector4 a, const KoVector4& b) { return a -= b; }
    friend constexpr KoVector4 operator*(KoVector4 a, const KoVector4& b) { return a *= b; }
    friend constexpr KoVector4 operator/(KoVector4 a, const KoVector4& b) { return a /= b; }
    friend constexpr KoVector4 operator+(KoVector4 a, const KoFloatInVec& s) { return a += s; }
    friend constexpr KoVector4 operator-(KoVector4 a, const KoFloatInVec& s) { return a -= s; }
    friend constexpr KoVector4 operator*(KoVector4 a, const KoFloatInVec& s) { return a *= s; }
    friend constexpr KoVector4 operator/(KoVector4 a, const KoFloatInVec& s) { return a /= s; }
    constexpr KoVector4 operator-() const { return KoVector4(-x, -y, -z, -w); }

    KoVector4 GetAbs() const { return KoVector4(std::fabs(x), std::fabs(y), std::fabs(z), std::fabs(w)); }
    // A zero lane gives an infinity of the same sign.
    constexpr KoVector4 GetRecip() const { return KoVector4(1.0f / x, 1.0f / y, 1.0f / z, 1.0f / w); }
    KoVector4 GetSqrt() const
    {
        return KoVector4(KoFloatInVec(x).GetSqrt(), KoFloatInVec(y).GetSqrt(), KoFloatInVec(z).GetSqrt(),
                         KoFloatInVec(w).GetSqrt());
    }
    KoVector4 GetRecipSqrt() const
    {
        return KoVector4(KoRecipSqrtEstimate(x), KoRecipSqrtEstimate(y), KoRecipSqrtEstimate(z), KoRecipSqrtEstimate(w));
    }

    // Lane by lane, so the result can mix components of both inputs: (1, 5, 0, 0) and (3, 2, 0, 0)
    // give (1, 2, 0, 0).
    static constexpr KoVector4 GetMin(const KoVector4& a, const KoVector4& b)
    {
        return KoVector4(KoFloatInVec::GetMin(a.x, b.x), KoFloatInVec::GetMin(a.y, b.y), KoFloatInVec::GetMin(a.z, b.z),
                         KoFloatInVec::GetMin(a.w, b.w));
    }
    static constexpr KoVector4 GetMax(const KoVector4& a, const KoVector4& b)
    {
        return KoVector4(KoFloatInVec::GetMax(a.x, b.x), KoFloatInVec::GetMax(a.y, b.y), KoFloatInVec::GetMax(a.z, b.z),
                         KoFloatInVec::GetMax(a.w, b.w));
    }

    // Summed left to right from x to w; regrouping the terms could change the last bits of the
    // result.
    constexpr KoFloatInVec DotProduct(const KoVector4& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }
    // Cross product of the xyz parts; w = 0.
    constexpr KoVector4 CrossProduct3(const KoVector4& b) const
    {
        // Right-handed order: X_AXIS by Y_AXIS gives z = 1 * 1 - 0 * 0 = 1, which is Z_AXIS.
        // Swapping the operands flips the sign.
        return KoVector4(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x, 0.0f);
    }

    // Includes w: (3, 4, 0, 1) gives 26, not 25.
    constexpr KoFloatInVec GetLengthSquared() const { return DotProduct(*this); }
    // Inverts the reciprocal square root estimate instead of taking a square root, so its
    // precision is that of the estimate, and it matches the length Normalise reports.
    KoFloatInVec GetLength() const { return 1.0f / KoRecipSqrtEstimate(GetLengthSquared().v); }
    KoFloatInVec SafeGetLength() const { return GetLength(); }
    // Squared distance over x, y and z only.
    constexpr KoFloatInVec GetLengthSquaredTo(const KoVector4& b) const
    {
        // Leaving w out lets a point be compared with a direction: (1, 2, 3, 1) to (1, 5, 7, 0)
        // gives 0 + 9 + 16 = 25.
        const float dx = x - b.x, dy = y - b.y, dz = z - b.z;
        return dx * dx + dy * dy + dz * dz;
    }
    constexpr KoFloatInVec GetLengthSquaredTo(const KoVector3& b) const
    {
        const float dx = x - b.x, dy = y - b.y, dz = z - b.z;
        return dx * dx + dy * dy + dz * dz;
    }

    // Scales w along with the rest and makes no check for a tiny length; use SafeNormalise where
    // the vector may be zero.
    void Normalise() { *this *= KoRecipSqrtEstimate(GetLengthSquared().v); }
    void Normalise(KoFloatInVec* pLength)
    {
        // Computed once, before the scaling, so `*pLength` receives the length the vector had on
        // entry.
        const float recip = KoRecipSqrtEstimate(GetLengthSquared().v);
        *pLength = 1.0f / recip;
        *this *= recip;
    }
    KoVector4 GetNormalised() const
    {
        KoVector4 r = *this;
        r.Normalise();
        return r;
    }
    // The safe forms use 2^-23 on the four-component length squared (not the
    // 1e-7 of KoVector3::SafeNormalise).
    void SafeNormalise();
    // Writes `*pLength` on both paths, so the pointer must be valid even when the vector is too
    // short to scale.
    void SafeNormalise(KoFloatInVec* pLength);
    // Differs from SafeNormalise for a short vector: this returns all zeros, while SafeNormalise
    // leaves the vector as it was.
    KoVector4 SafeGetNormalised() const;

    // Exact comparison without tolerance. A lane that is not a number equals nothing, itself
    // included, while 0 and -0 are equal.
    constexpr bool AllEqual(const KoVector4& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
    constexpr bool AnyEqual(const KoVector4& b) const { return x == b.x || y == b.y || z == b.z || w == b.w; }
    // True when no lane matches, whereas AnyNotEqual, like operator!=, needs just one lane to
    // differ.
    constexpr bool AllNotEqual(const KoVector4& b) const { return !(x == b.x) && !(y == b.y) && !(z == b.z) && !(w == b.w); }
    constexpr bool AnyNotEqual(const KoVector4& b) const { return !AllEqual(b); }
    constexpr bool AllLessThan(const KoVector4& b) const { return x < b.x && y < b.y && z < b.z && w < b.w; }
    constexpr bool AnyLessThan(const KoVector4& b) const { return x < b.x || y < b.y || z < b.z || w < b.w; }
    // The "or equal" forms negate the opposite strict test, so a lane that is not a number passes
    // them. With such an x and the other lanes equal, AllLessThan is false but AllLessThanEqual is
    // true; writing them with <= would change that.
    constexpr bool AllLessThanEqual(const KoVector4& b) const { return !AnyGreaterThan(b); }
    constexpr bool AnyLessThanEqual(const KoVector4& b) const { return !AllGreaterThan(b); }
    constexpr bool AllGreaterThan(const KoVector4& b) const { return x > b.x && y > b.y && z > b.z && w > b.w; }
    constexpr bool AnyGreaterThan(const KoVector4& b) const { return x > b.x || y > b.y || z > b.z || w > b.w; }
    constexpr bool AllGreaterThanEqual(const KoVector4& b) const { return !AnyLessThan(b); }
    constexpr bool AnyGreaterThanEqual(const KoVector4& b) const { return !AllLessThan(b); }
    friend constexpr bool operator==(const KoVector4& a, const KoVector4& b) { return a.AllEqual(b); }
    friend constexpr bool operator!=(const KoVector4& a, const KoVector4& b) { return !a.AllEqual(b); }

    // Row vector times matrix. Defined in KoMatrix44.h.
    [[nodiscard]] KoVector4 MatrixMultiply(const KoMatrix44& m) const;
    [[nodiscard]] KoVector4 MatrixTransposeMultiply(const KoMatrix44& m) const;

    float x;
    float y;
    float z;
    float w;
};

static_assert(sizeof(KoVector4) == 16);

struct KoVector4Constants
{
// Makes a constant and its accessor from one name: X_AXIS becomes the object `g_X_AXIS` and the
// function `X_AXIS()`, which returns a reference to that object.
#define KO_VECTOR4_CONSTANT(name, fx, fy, fz, fw)         \
    static constexpr KoVector4 g_##name{fx, fy, fz, fw};  \
    static constexpr const KoVector4& name() { return g_##name; }
#define KO_VECTOR4_SPLAT(name, s) KO_VECTOR4_CONSTANT(name, s, s, s, s)

    KO_VECTOR4_SPLAT(ALLZERO, 0.0f)
    KO_VECTOR4_SPLAT(ALLQUARTER, 0.25f)
    KO_VECTOR4_SPLAT(ALLHALF, 0.5f)
    KO_VECTOR4_SPLAT(ALLONE, 1.0f)
    KO_VECTOR4_SPLAT(ALLTWO, 2.0f)
    KO_VECTOR4_SPLAT(ALLPI, KoFloatInVecConstants::g_PI.v)
    KO_VECTOR4_SPLAT(ALLFLOATMIN, KoFloatInVecConstants::g_FLOATMIN.v)
    KO_VECTOR4_SPLAT(ALLFLOATMAX, KoFloatInVecConstants::g_FLOATMAX.v)
    KO_VECTOR4_CONSTANT(X_AXIS, 1.0f, 0.0f, 0.0f, 0.0f)
    KO_VECTOR4_CONSTANT(Y_AXIS, 0.0f, 1.0f, 0.0f, 0.0f)
    KO_VECTOR4_CONSTANT(Z_AXIS, 0.0f, 0.0f, 1.0f, 0.0f)
    KO_VECTOR4_CONSTANT(W_AXIS, 0.0f, 0.0f, 0.0f, 1.0f)

#undef KO_VECTOR4_SPLAT
#undef KO_VECTOR4_CONSTANT

    // Kept as globals only, without accessors.
    static constexpr KoVector4 g_ALLMINUSONE{-1.0f};
    // Braces around one value call the explicit spreading constructor, so all four lanes are set,
    // not x alone.
    static constexpr KoVector4 g_ALLEPSILON{KoFloatInVecConstants::g_EPSILON};
};

inline void KoVector4::SafeNormalise()
{
    const KoFloatInVec lengthSquared = GetLengthSquared();
    // The limit applies to the squared length, so it cuts off at a length of about 0.000345.
    // (0.0003, 0, 0, 0) squares to 9e-8 and is left alone; (0.0004, 0, 0, 0) squares to 1.6e-7 and
    // is scaled.
    if (lengthSquared <= KoFloatInVecConstants::g_FLTEPSILON)
        return;
    *this *= KoRecipSqrtEstimate(lengthSquared.v);
}

inline void KoVector4::SafeNormalise(KoFloatInVec* pLength)
{
    const KoFloatInVec lengthSquared = GetLengthSquared();
    // A short vector keeps its components but is reported as length 0, which lets the caller tell
    // it was not scaled.
    if (lengthSquared <= KoFloatInVecConstants::g_FLTEPSILON) {
        *pLength = 0.0f;
        return;
    }
    const float recip = KoRecipSqrtEstimate(lengthSquared.v);
    *pLength = 1.0f / recip;
    *this *= recip;
}

inline KoVector4 KoVector4::SafeGetNormalised() const
{
    const KoFloatInVec lengthSquared = GetLengthSquared();
    if (lengthSquared <= KoFloatInVecConstants::g_FLTEPSILON)
        return KoVector4Constants::g_ALLZERO;
    return *this * KoRecipSqrtEstimate(lengthSquared.v);
}

// Defined here because KoVector4 must be complete. In a row vector times matrix product, w = 0
// leaves out the fourth row, and the w = 1 of the next function adds it in full.
constexpr KoVector4 KoVector3::AsKoVector4V() const { return KoVector4(*this, 0.0f); }
constexpr KoVector4 KoVector3::AsKoVector4P() const { return KoVector4(*this, 1.0f); }
