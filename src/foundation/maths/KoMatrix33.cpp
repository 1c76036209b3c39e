/*
 * Builds, scales, inverts and re-squares 3x3 matrices whose rows are the images of the axes.
 * Whole-matrix setters assemble a temporary and assign it, while scaling, inversion and
 * orthonormalising write into the existing rows. The const getters copy the matrix and run the
 * in-place version on the copy, and products reduce to transforming each left-hand row by the
 * right-hand matrix.
 */
#include "foundation/maths/KoMatrix33.h"

#include "foundation/maths/KoTrigLookup.h"

void KoMatrix33::SetToIdentity() { *this = KoMatrix33Constants::g_IDENTITY; }

void KoMatrix33::SetToScale(const KoVector3& s)
{
    *this = KoMatrix33(KoVector3(s.x, 0.0f, 0.0f), KoVector3(0.0f, s.y, 0.0f), KoVector3(0.0f, 0.0f, s.z));
}

void KoMatrix33::Scale(const KoVector3& s)
{
    m_vRowX *= s.x;
    m_vRowY *= s.y;
    m_vRowZ *= s.z;
}

// A length carries no sign, so a scale of -2 reads back as 2.
KoVector3 KoMatrix33::GetScale() const
{
    return KoVector3(m_vRowX.GetLength().v, m_vRowY.GetLength().v, m_vRowZ.GetLength().v);
}

// With row vectors the sine sits in row Y: a quarter turn takes +Y to +Z.
void KoMatrix33::SetToXRotation(float angle)
{
    const float c = KoCosLookup(angle), s = KoSinLookup(angle);
    *this = KoMatrix33(KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, c, s), KoVector3(0.0f, -s, c));
}

void KoMatrix33::SetToYRotation(float angle)
{
    const float c = KoCosLookup(angle), s = KoSinLookup(angle);
    *this = KoMatrix33(KoVector3(c, 0.0f, -s), KoVector3(0.0f, 1.0f, 0.0f), KoVector3(s, 0.0f, c));
}

void KoMatrix33::SetToZRotation(float angle)
{
    const float c = KoCosLookup(angle), s = KoSinLookup(angle);
    *this = KoMatrix33(KoVector3(c, s, 0.0f), KoVector3(-s, c, 0.0f), KoVector3(0.0f, 0.0f, 1.0f));
}

void KoMatrix33::Transpose()
{
    // The three-row constructor zeroes the pad row, so it is saved here and put back afterwards.
    const KoVector3 pad = m_vPad;
    *this = KoMatrix33(GetColumnX(), GetColumnY(), GetColumnZ());
    m_vPad = pad;
}

KoMatrix33 KoMatrix33::GetTranspose() const
{
    KoMatrix33 m = *this;
    m.Transpose();
    return m;
}

void KoMatrix33::Invert()
{
    // The rows of the cofactor matrix; the inverse is its transpose over the
    // determinant.
    const KoVector3 c0 = m_vRowY.CrossProduct(m_vRowZ);
    const KoVector3 c1 = m_vRowZ.CrossProduct(m_vRowX);
    const KoVector3 c2 = m_vRowX.CrossProduct(m_vRowY);
    // Row X dotted with its own cofactors is the determinant. All the cofactors must be ready
    // before the first row is overwritten. For the diagonal (2, 4, 5), c0 is (20, 0, 0), the
    // determinant 40 and the new row X (0.5, 0, 0).
    const KoFloatInVec recipDet = m_vRowX.DotProduct(c0).GetRecip();
    m_vRowX = KoVector3(c0.x, c1.x, c2.x) * recipDet;
    m_vRowY = KoVector3(c0.y, c1.y, c2.y) * recipDet;
    m_vRowZ = KoVector3(c0.z, c1.z, c2.z) * recipDet;
}

KoMatrix33 KoMatrix33::GetInverse() const
{
    KoMatrix33 m = *this;
    m.Invert();
    return m;
}

void KoMatrix33::Orthonormalise()
{
    // Classical Gram-Schmidt: each column loses its parts along the columns
    // already done, projected from the original column.
    KoVector3 cx = GetColumnX();
    cx.Normalise();
    const KoVector3 cy0 = GetColumnY();
    // Dividing by the squared length makes up for any rounding left by Normalise.
    KoVector3 cy = cy0 - cx * (cx.DotProduct(cy0) / cx.GetLengthSquared());
    cy.Normalise();
    const KoVector3 cz0 = GetColumnZ();
    KoVector3 cz = cz0 - cx * (cx.DotProduct(cz0) / cx.GetLengthSquared()) -
                   cy * (cy.DotProduct(cz0) / cy.GetLengthSquared());
    cz.Normalise();
    m_vRowX.x = cx.x; m_vRowY.x = cx.y; m_vRowZ.x = cx.z;
    m_vRowX.y = cy.x; m_vRowY.y = cy.y; m_vRowZ.y = cy.z;
    m_vRowX.z = cz.x; m_vRowY.z = cz.y; m_vRowZ.z = cz.z;
}

KoMatrix33 KoMatrix33::operator*(const KoMatrix33& m) const
{
    return KoMatrix33(m_vRowX.MatrixMultiply(m), m_vRowY.MatrixMultiply(m), m_vRowZ.MatrixMultiply(m));
}

KoMatrix33& KoMatrix33::operator*=(const KoMatrix33& m)
{
    *this = *this * m;
    return *this;
}
