#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

class KoQuaternion;

// A 4x4 row-major matrix for row vectors (v' = v * M). Rows X, Y and Z are the
// images of the axes (the local frame in the parent frame), the fourth row is
// the translation; an affine matrix has fourth column (0, 0, 0, 1). A * B
// applies A first. Positive angles turn counterclockwise about their axis
// (right-handed); angles are radians and read the lookup tables.
class alignas(16) KoMatrix44
{
public:
    KoMatrix44() = default;
    constexpr KoMatrix44(const KoVector4& rowX, const KoVector4& rowY, const KoVector4& rowZ, const KoVector4& rowW)
        : m_vRowX(rowX), m_vRowY(rowY), m_vRowZ(rowZ), m_vTran(rowW)
    {
    }

    constexpr KoVector4& GetRowX() { return m_vRowX; }
    constexpr KoVector4& GetRowY() { return m_vRowY; }
    constexpr KoVector4& GetRowZ() { return m_vRowZ; }
    constexpr KoVector4& GetRowW() { return m_vTran; }
    constexpr const KoVector4& GetRowX() const { return m_vRowX; }
    constexpr const KoVector4& GetRowY() const { return m_vRowY; }
    constexpr const KoVector4& GetRowZ() const { return m_vRowZ; }
    constexpr const KoVector4& GetRowW() const { return m_vTran; }
    constexpr void SetRowX(const KoVector4& v) { m_vRowX = v; }
    constexpr void SetRowY(const KoVector4& v) { m_vRowY = v; }
    constexpr void SetRowZ(const KoVector4& v) { m_vRowZ = v; }
    constexpr void SetRowW(const KoVector4& v) { m_vTran = v; }
    constexpr KoVector4 GetColumnX() const { return KoVector4(m_vRowX.x, m_vRowY.x, m_vRowZ.x, m_vTran.x); }
    constexpr KoVector4 GetColumnY() const { return KoVector4(m_vRowX.y, m_vRowY.y, m_vRowZ.y, m_vTran.y); }
    constexpr KoVector4 GetColumnZ() const { return KoVector4(m_vRowX.z, m_vRowY.z, m_vRowZ.z, m_vTran.z); }
    constexpr KoVector4 GetColumnW() const { return KoVector4(m_vRowX.w, m_vRowY.w, m_vRowZ.w, m_vTran.w); }

    // The upper 3x3 as a KoMatrix33: the w column becomes the pads, the
    // translation row the pad row. A copy: the host keeps the types apart.
    constexpr KoMatrix33 AsKoMatrix33() const
    {
        KoMatrix33 m;
        m.m_vRowX = m_vRowX.AsKoVector3();
        m.m_vRowY = m_vRowY.AsKoVector3();
        m.m_vRowZ = m_vRowZ.AsKoVector3();
        m.m_vPad = m_vTran.AsKoVector3();
        return m;
    }

    void SetToIdentity();
    void SetToScale(const KoVector3& s);
    // Rows X, Y and Z (all four floats of each) times sx, sy and sz; the
    // translation is unchanged, so the scale applies before the transform.
    void Scale(const KoVector3& s);
    // The lengths of rows X, Y and Z over their first three components.
    KoVector3 GetScale() const;
    // Identity with translation (tx, ty, tz, 1).
    void SetToTranslation(const KoVector3& t);
    // Translation row (tx, ty, tz, 1); the other rows unchanged.
    void SetTranslation(const KoVector3& t);

    // The whole matrix set to an elementary rotation, translation (0, 0, 0, 1).
    void SetToXRotation(float angle);
    void SetToYRotation(float angle);
    void SetToZRotation(float angle);
    // Writes only m11, m12, m21 and m22; everything else stays.
    void SetXRotation(float angle);
    // Rotation about `axis`, which must be of unit length (it is not
    // normalised here); translation (0, 0, 0, 1).
    void SetToRotation(const KoVector3& axis, float angle);
    // The same rotation written into rows X, Y and Z (their w set to 0); the
    // translation row stays.
    void SetRotation(const KoVector3& axis, float angle);
    // The rotation of a unit quaternion; translation (0, 0, 0, 1).
    void SetToRotation(const KoQuaternion& q);
    // Scale s, then rotation q, then translation t.
    void SetToTransform(const KoVector3& t, const KoQuaternion& q, const KoVector3& s);

    void Transpose();
    KoMatrix44 GetTranspose() const;
    // Affine inverse: the upper 3x3 inverted by cofactors, the translation
    // carried through it, the fourth column copied from the source. There is
    // no test of the determinant: a singular matrix gives non-finite elements.
    void Invert();
    KoMatrix44 GetInverse() const;
    // Gram-Schmidt on the columns of the upper 3x3; the fourth column and the
    // translation stay. A zero column is not guarded.
    void Orthonormalise();

    // this = A * B over the full 4x4; this may be A or B.
    void SetMul(const KoMatrix44& a, const KoMatrix44& b);
    // this = this * m.
    void Mul(const KoMatrix44& m);
    KoMatrix44 operator*(const KoMatrix44& m) const;
    KoMatrix44& operator*=(const KoMatrix44& m);
    // The product of two affine matrices, A's fourth column taken as
    // (0, 0, 0, 1); this may be A or B.
    void SetMul3x4(const KoMatrix44& a, const KoMatrix44& b);
    // The upper 3x3 of this = upper 3x3 of A times that of B; this's fourth
    // column and translation stay.
    void Multiply33(const KoMatrix44& a, const KoMatrix44& b);

    // Camera matrices. View space looks down -z; after the division by w the
    // near plane maps to depth -1 and the far plane to 0. fov is the full
    // vertical angle in radians.
    void SetPerspective(float fov, float aspect, float nearPlane, float farPlane);
    void SetOrthographic(float top, float bottom, float left, float right, float nearPlane, float farPlane);
    // The view matrix of a camera at `eye` looking at `target`.
    void SetLookAt(const KoVector3& eye, const KoVector3& target, const KoVector3& up);

    // The rotation of the upper 3x3 as a rotation vector: unit axis times the
    // angle in radians, pad 0.
    KoVector3 GetEulerRotation() const;

    KoVector4 m_vRowX;
    KoVector4 m_vRowY;
    KoVector4 m_vRowZ;
    KoVector4 m_vTran;
};

static_assert(sizeof(KoMatrix44) == 64);

struct KoMatrix44Constants
{
    static constexpr KoMatrix44 g_IDENTITY{KoVector4Constants::g_X_AXIS, KoVector4Constants::g_Y_AXIS,
                                           KoVector4Constants::g_Z_AXIS, KoVector4Constants::g_W_AXIS};
    static constexpr KoMatrix44 g_ALLZERO{KoVector4Constants::g_ALLZERO, KoVector4Constants::g_ALLZERO,
                                          KoVector4Constants::g_ALLZERO, KoVector4Constants::g_ALLZERO};
    static constexpr const KoMatrix44& IDENTITY() { return g_IDENTITY; }
    static constexpr const KoMatrix44& ALLZERO() { return g_ALLZERO; }
};

inline KoVector3 KoVector3::MatrixMultiply(const KoMatrix44& m) const
{
    return (m.m_vRowX * x + m.m_vRowY * y + m.m_vRowZ * z + m.m_vTran).AsKoVector3();
}

inline KoVector3 KoVector3::MatrixMultiply33(const KoMatrix44& m) const
{
    return (m.m_vRowX * x + m.m_vRowY * y + m.m_vRowZ * z).AsKoVector3();
}

inline KoVector3 KoVector3::MatrixTransposeMultiply(const KoMatrix44& m) const
{
    return KoVector3(DotProduct(m.m_vRowX.AsKoVector3()).v + m.m_vRowX.w,
                     DotProduct(m.m_vRowY.AsKoVector3()).v + m.m_vRowY.w,
                     DotProduct(m.m_vRowZ.AsKoVector3()).v + m.m_vRowZ.w);
}

inline KoVector4 KoVector4::MatrixMultiply(const KoMatrix44& m) const
{
    return m.m_vRowX * x + m.m_vRowY * y + m.m_vRowZ * z + m.m_vTran * w;
}

inline KoVector4 KoVector4::MatrixTransposeMultiply(const KoMatrix44& m) const
{
    return KoVector4(DotProduct(m.m_vRowX), DotProduct(m.m_vRowY), DotProduct(m.m_vRowZ), DotProduct(m.m_vTran));
}
