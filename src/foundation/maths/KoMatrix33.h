#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

// A 3x3 row-major matrix for row vectors (v' = v * M), laid out like a
// KoMatrix44: three KoVector3 rows and a pad row, sixteen floats. The pad row
// and the rows' pad floats carry no meaning. Angles are radians; rotations
// read the lookup tables, so their values follow those tables.
class alignas(16) KoMatrix33
{
public:
    KoMatrix33() = default;
    // The pad row is zero.
    constexpr KoMatrix33(const KoVector3& rowX, const KoVector3& rowY, const KoVector3& rowZ)
        : m_vRowX(rowX), m_vRowY(rowY), m_vRowZ(rowZ), m_vPad(0.0f)
    {
    }

    constexpr KoVector3& GetRowX() { return m_vRowX; }
    constexpr KoVector3& GetRowY() { return m_vRowY; }
    constexpr KoVector3& GetRowZ() { return m_vRowZ; }
    constexpr const KoVector3& GetRowX() const { return m_vRowX; }
    constexpr const KoVector3& GetRowY() const { return m_vRowY; }
    constexpr const KoVector3& GetRowZ() const { return m_vRowZ; }
    constexpr void SetRowX(const KoVector3& v) { m_vRowX = v; }
    constexpr void SetRowY(const KoVector3& v) { m_vRowY = v; }
    constexpr void SetRowZ(const KoVector3& v) { m_vRowZ = v; }
    constexpr KoVector3 GetColumnX() const { return KoVector3(m_vRowX.x, m_vRowY.x, m_vRowZ.x); }
    constexpr KoVector3 GetColumnY() const { return KoVector3(m_vRowX.y, m_vRowY.y, m_vRowZ.y); }
    constexpr KoVector3 GetColumnZ() const { return KoVector3(m_vRowX.z, m_vRowY.z, m_vRowZ.z); }

    void SetToIdentity();
    // Diagonal (sx, sy, sz).
    void SetToScale(const KoVector3& s);
    // Rows X, Y and Z (all four floats of each) times sx, sy and sz: the scale
    // applies before the existing transform.
    void Scale(const KoVector3& s);
    // The lengths of rows X, Y and Z.
    KoVector3 GetScale() const;

    void SetToXRotation(float angle);
    void SetToYRotation(float angle);
    void SetToZRotation(float angle);

    // The 3x3 transpose; the pad floats become 0.
    void Transpose();
    KoMatrix33 GetTranspose() const;
    // No test of the determinant: a singular matrix gives non-finite elements.
    void Invert();
    KoMatrix33 GetInverse() const;
    // Gram-Schmidt on the columns; a zero column is not guarded.
    void Orthonormalise();

    // The 3x3 product with this on the left (this applies first).
    KoMatrix33 operator*(const KoMatrix33& m) const;
    KoMatrix33& operator*=(const KoMatrix33& m);

    KoVector3 m_vRowX;
    KoVector3 m_vRowY;
    KoVector3 m_vRowZ;
    KoVector3 m_vPad;
};

static_assert(sizeof(KoMatrix33) == 64);

struct KoMatrix33Constants
{
    static constexpr KoMatrix33 g_IDENTITY{KoVector3Constants::g_X_AXIS, KoVector3Constants::g_Y_AXIS,
                                           KoVector3Constants::g_Z_AXIS};
    static constexpr KoMatrix33 g_ALLZERO{KoVector3Constants::g_ALLZERO, KoVector3Constants::g_ALLZERO,
                                          KoVector3Constants::g_ALLZERO};
    static constexpr const KoMatrix33& IDENTITY() { return g_IDENTITY; }
    static constexpr const KoMatrix33& ALLZERO() { return g_ALLZERO; }
};

inline KoVector3 KoVector3::MatrixMultiply(const KoMatrix33& m) const
{
    return m.m_vRowX * x + m.m_vRowY * y + m.m_vRowZ * z;
}

inline KoVector3 KoVector3::MatrixTransposeMultiply(const KoMatrix33& m) const
{
    return KoVector3(DotProduct(m.m_vRowX).v, DotProduct(m.m_vRowY).v, DotProduct(m.m_vRowZ).v);
}
