/*
 * Checks the 3x3 and 4x4 matrices together with the vector transforms that use them. The
 * convention throughout is that vectors are rows multiplied from the left, so the first three rows
 * are the images of the axes and the fourth is the translation. Counting supplies distinct
 * elements that expose a swapped or overwritten entry, and Affine supplies a realistic transform
 * for products and inverses. Results are compared exactly where the arithmetic allows it and
 * within a tolerance where rounding or the sine tables intrude.
 */
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoMatrix44.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MathsExpect.h"

namespace {

constexpr float kPi = KoFloatInVecConstants::g_PI.v;
constexpr float kPio2 = KoFloatInVecConstants::g_PIO2.v;

// A general (non-affine) matrix with distinct elements m[i][j] = 4i + j + 1.
KoMatrix44 Counting()
{
    return KoMatrix44(KoVector4(1, 2, 3, 4), KoVector4(5, 6, 7, 8), KoVector4(9, 10, 11, 12), KoVector4(13, 14, 15, 16));
}

// Rotation about a skew axis, then a non-uniform scale and a translation.
KoMatrix44 Affine()
{
    // The order matters: SetToRotation overwrites the matrix, Scale then multiplies its rows, and
    // SetTranslation fills in the last row. The axis is a unit vector, since 4 + 1 + 4 = 9 and
    // each component is divided by 3.
    KoMatrix44 m;
    m.SetToRotation(KoVector3(2.0f, -1.0f, 2.0f) * KoFloatInVec(1.0f / 3.0f), 0.7f);
    m.Scale(KoVector3(2.0f, 0.5f, 3.0f));
    m.SetTranslation(KoVector3(10.0f, -20.0f, 5.0f));
    return m;
}

// Stricter than ==: it covers all 16 floats and tells 0 from -0.
bool BitEqual(const KoMatrix44& a, const KoMatrix44& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Quarter turns are exact, because the tables hold exact zeros there; the
// turns are counterclockwise (right-handed) for row vectors.
TEST(KoMatrix, QuarterTurnsAreExactAndRightHanded)
{
    using Builder44 = void (KoMatrix44::*)(float);
    using Builder33 = void (KoMatrix33::*)(float);
    // Each case runs the 4x4 and the 3x3 builder for one axis and names a vector with the place a
    // positive quarter turn must take it.
    struct {
        Builder44 build44;
        Builder33 build33;
        KoVector3 from, to;
    } cases[] = {
        {&KoMatrix44::SetToXRotation, &KoMatrix33::SetToXRotation, KoVector3(0, 1, 0), KoVector3(0, 0, 1)},
        {&KoMatrix44::SetToYRotation, &KoMatrix33::SetToYRotation, KoVector3(0, 0, 1), KoVector3(1, 0, 0)},
        {&KoMatrix44::SetToZRotation, &KoMatrix33::SetToZRotation, KoVector3(1, 0, 0), KoVector3(0, 1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << (&c - cases));
        // Starting from non-zero elements shows up any entry the builder fails to write, in the
        // fourth row and column above all.
        KoMatrix44 m = Counting();
        (m.*c.build44)(kPio2);
        EXPECT_EQ(c.from.MatrixMultiply(m), c.to);
        EXPECT_EQ(c.from.MatrixMultiply33(m), c.to);
        EXPECT_EQ(m.GetRowW(), KoVector4Constants::W_AXIS());
        EXPECT_EQ(m.GetColumnW(), KoVector4Constants::W_AXIS());
        (m.*c.build44)(-kPio2);
        EXPECT_EQ(c.to.MatrixMultiply(m), c.from);

        KoMatrix33 r;
        (r.*c.build33)(kPio2);
        EXPECT_EQ(c.from.MatrixMultiply(r), c.to);
        // The pad row takes no part in the rotation, but the builder must still clear it.
        EXPECT_EQ(r.m_vPad, KoVector3Constants::ALLZERO());
    }
}

TEST(KoMatrix, AxisAngleRotation)
{
    // About a coordinate axis it is the elementary rotation, bit for bit.
    for (float angle : {0.0f, 0.3f, -1.2f, kPio2, 2.5f, 7.0f}) {
        SCOPED_TRACE(angle);
        // The angles include zero, a negative one and 7.0, which is past a full turn of about
        // 6.283, so wrapping is exercised too.
        KoMatrix44 axis, elementary;
        axis.SetToRotation(KoVector3Constants::Z_AXIS(), angle);
        elementary.SetToZRotation(angle);
        EXPECT_EQ(axis.GetRowX(), elementary.GetRowX());
        EXPECT_EQ(axis.GetRowY(), elementary.GetRowY());
        EXPECT_EQ(axis.GetRowZ(), elementary.GetRowZ());
        EXPECT_EQ(axis.GetRowW(), elementary.GetRowW());
        axis.SetToRotation(KoVector3Constants::X_AXIS(), angle);
        elementary.SetToXRotation(angle);
        ExpectNear(axis, elementary, 0.0f);
        axis.SetToRotation(KoVector3Constants::Y_AXIS(), angle);
        elementary.SetToYRotation(angle);
        ExpectNear(axis, elementary, 0.0f);
    }

    // About a skew axis: the axis stays, a perpendicular turns by the angle
    // counterclockwise.
    const KoVector3 n = KoVector3(1.0f, 2.0f, 2.0f) * KoFloatInVec(1.0f / 3.0f);
    // Perpendicular to n, since 1 * 2 - 2 * 2 + 2 * 1 = 0, and of unit length. The dot product
    // below is therefore the cosine of the turn, and the cross product measured along n is the
    // sine, whose sign gives the direction.
    const KoVector3 u = KoVector3(2.0f, -2.0f, 1.0f) * KoFloatInVec(1.0f / 3.0f);
    KoMatrix44 m;
    m.SetToRotation(n, 1.0f);
    ExpectNear(n.MatrixMultiply(m), n, 1e-6f);
    const KoVector3 turned = u.MatrixMultiply33(m);
    EXPECT_NEAR(turned.DotProduct(u).GetAsFloat(), std::cos(1.0f), 0.001f);
    EXPECT_NEAR(u.CrossProduct(turned).DotProduct(n).GetAsFloat(), std::sin(1.0f), 0.001f);

    // SetRotation keeps the translation and clears the rows' w.
    KoMatrix44 kept = Counting();
    // Counting has non-zero w values in its rows, so matching m's rows shows that they were
    // cleared.
    kept.SetRotation(n, 1.0f);
    EXPECT_EQ(kept.GetRowW(), Counting().GetRowW());
    EXPECT_EQ(kept.GetRowX(), m.GetRowX());
    EXPECT_EQ(kept.GetRowZ(), m.GetRowZ());
}

TEST(KoMatrix, SetXRotationWritesOnlyItsFourElements)
{
    KoMatrix44 m = Counting();
    m.SetXRotation(kPio2);
    // The middle block changes from 6, 7, 10, 11 to cos, sin, -sin, cos = 0, 1, -1, 0, and the
    // other twelve elements keep their counting values.
    const KoMatrix44 expected(KoVector4(1, 2, 3, 4), KoVector4(5, 0, 1, 8), KoVector4(9, -1, 0, 12),
                              KoVector4(13, 14, 15, 16));
    ExpectNear(m, expected, 0.0f);
}

// The product applies the left matrix first; the destination may be either
// operand.
TEST(KoMatrix, ProductsAndAliasing)
{
    const KoMatrix44 a = Affine(), b = Counting();
    KoMatrix44 c;
    c.SetMul(a, b);
    // Row i of A*B is row i of A transformed by B.
    EXPECT_EQ(c.GetRowY(), a.GetRowY().MatrixMultiply(b));
    EXPECT_EQ(c.GetRowW(), a.GetRowW().MatrixMultiply(b));

    // Each operand in turn doubles as the destination. A product that stored a row before it had
    // finished reading that operand would differ from c.
    KoMatrix44 left = a, right = b;
    left.SetMul(left, b);
    right.SetMul(a, right);
    EXPECT_TRUE(BitEqual(left, c));
    EXPECT_TRUE(BitEqual(right, c));
    // Here the destination and both operands are one matrix.
    KoMatrix44 self = b;
    self.SetMul(self, self);
    EXPECT_TRUE(BitEqual(self, b * b));
    KoMatrix44 viaMul = a, viaOperator = a;
    viaMul.Mul(b);
    viaOperator *= b;
    EXPECT_TRUE(BitEqual(viaMul, c));
    EXPECT_TRUE(BitEqual(viaOperator, c));
    EXPECT_TRUE(BitEqual(a * b, c));

    // Translate, then turn: the translation turns too.
    KoMatrix44 t, r;
    t.SetToTranslation(KoVector3(1.0f, 0.0f, 0.0f));
    r.SetToZRotation(kPio2);
    // With t * r the origin moves to (1, 0, 0) and the quarter turn carries it to (0, 1, 0). With
    // r * t the turn leaves the origin in place and only the move shows.
    EXPECT_EQ(KoVector3Constants::ALLZERO().MatrixMultiply(t * r), KoVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(KoVector3Constants::ALLZERO().MatrixMultiply(r * t), KoVector3(1.0f, 0.0f, 0.0f));
}

TEST(KoMatrix, AffineProducts)
{
    KoMatrix44 b;
    // SetMul3x4 agrees with the full product only for affine operands, so b is a rotation and a
    // translation here instead of Counting.
    b.SetToXRotation(0.4f);
    b.SetTranslation(KoVector3(1.0f, 2.0f, 3.0f));
    const KoMatrix44 a = Affine();

    // For affine operands SetMul3x4 is the full product.
    KoMatrix44 full, affine;
    full.SetMul(a, b);
    affine.SetMul3x4(a, b);
    ExpectNear(affine, full, 1e-5f);

    // A's fourth column is taken as (0, 0, 0, 1) whatever it holds.
    KoMatrix44 skewed = a;
    // 5 and 9 would spread through a full product; here the result must match the earlier one bit
    // for bit.
    skewed.m_vRowX.w = 5.0f;
    skewed.m_vTran.w = 9.0f;
    KoMatrix44 ignored;
    ignored.SetMul3x4(skewed, b);
    EXPECT_TRUE(BitEqual(ignored, affine));
    KoMatrix44 aliased = a;
    aliased.SetMul3x4(aliased, b);
    EXPECT_TRUE(BitEqual(aliased, affine));

    // Multiply33 writes only the upper 3x3.
    KoMatrix44 upper = Counting();
    // The destination starts as Counting, so its w column and translation row show whether
    // anything outside the 3x3 block was written.
    upper.Multiply33(a, b);
    const KoMatrix33 expected = a.AsKoMatrix33() * b.AsKoMatrix33();
    ExpectNear(upper.AsKoMatrix33(), expected, 1e-5f);
    EXPECT_EQ(upper.GetColumnW(), Counting().GetColumnW());
    EXPECT_EQ(upper.GetRowW(), Counting().GetRowW());
}

TEST(KoMatrix, AffineInverseRoundTrip)
{
    const KoMatrix44 m = Affine();
    const KoMatrix44 inverse = m.GetInverse();
    // The origin isolates the translation part of the inverse, and the other points bring in
    // rotation and scale. Both orders are tried, because the inverse must undo the matrix from
    // either side.
    for (const KoVector3& p : {KoVector3(0, 0, 0), KoVector3(1, -2, 3), KoVector3(-40, 15, 100)}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        ExpectNear(p.MatrixMultiply(m).MatrixMultiply(inverse), p, 2e-4f);
        ExpectNear(p.MatrixMultiply(inverse).MatrixMultiply(m), p, 2e-4f);
    }
    ExpectNear(m * inverse, KoMatrix44Constants::IDENTITY(), 1e-5f);

    // The fourth column is copied from the source, not inverted.
    KoMatrix44 odd = m;
    odd.m_vRowY.w = 0.25f;
    odd.m_vTran.w = 2.0f;
    odd.Invert();
    EXPECT_EQ(odd.GetColumnW(), KoVector4(0.0f, 0.25f, 0.0f, 2.0f));
    // The altered w values must not affect the inverted 3x3 block.
    ExpectNear(odd.AsKoMatrix33(), inverse.AsKoMatrix33(), 0.0f);

    KoMatrix33 r = m.AsKoMatrix33();
    ExpectNear(r * r.GetInverse(), KoMatrix33Constants::IDENTITY(), 1e-5f);
    r.Invert();
    ExpectNear(r, inverse.AsKoMatrix33(), 0.0f);

    // No determinant test: singular input gives non-finite elements.
    KoMatrix44 singular;
    // The zero scale makes the determinant 0, and dividing by it yields an infinity or NaN. Code
    // that may hold a singular matrix has to test for that before calling Invert.
    singular.SetToScale(KoVector3(1.0f, 0.0f, 1.0f));
    singular.Invert();
    EXPECT_FALSE(std::isfinite(singular.m_vRowY.y));
}

TEST(KoMatrix, TransposeAndOrthonormalise)
{
    const KoMatrix44 c = Counting();
    const KoMatrix44 t = c.GetTranspose();
    EXPECT_EQ(t.GetRowX(), c.GetColumnX());
    EXPECT_EQ(t.GetRowW(), c.GetColumnW());
    KoMatrix44 inPlace = c;
    inPlace.Transpose();
    EXPECT_TRUE(BitEqual(inPlace, t));

    KoMatrix33 c33 = c.AsKoMatrix33();
    const KoMatrix33 t33 = c33.GetTranspose();
    EXPECT_EQ(t33.GetRowY(), KoVector3(2, 6, 10));
    // The source pads held 4, 8 and 12 from the w column. The transpose sets its pads to zero
    // instead of carrying them over.
    EXPECT_EQ(t33.m_vRowX.pad, 0.0f);
    EXPECT_EQ(t33.m_vRowZ.pad, 0.0f);
    c33.Transpose();
    EXPECT_EQ(c33.GetRowZ(), KoVector3(3, 7, 11));

    // A sheared, scaled frame becomes orthonormal; the first column keeps its
    // direction; the fourth column and the translation stay.
    KoMatrix44 m(KoVector4(2.0f, 0.5f, 0.0f, 0.1f), KoVector4(0.3f, 3.0f, 0.2f, 0.2f), KoVector4(0.1f, -0.4f, 0.5f, 0.3f),
                 KoVector4(7.0f, 8.0f, 9.0f, 1.0f));
    // Saved before the call, because Orthonormalise overwrites the matrix.
    const KoVector4 firstColumn = m.GetColumnX();
    m.Orthonormalise();
    // The columns are made orthonormal, not the rows. Each 4x4 column ends in a translation
    // component, 7 for x, which the conversion keeps out of the lengths and dot products.
    const KoVector3 cx = m.GetColumnX().AsKoVector3(), cy = m.GetColumnY().AsKoVector3(), cz = m.GetColumnZ().AsKoVector3();
    for (const KoVector3& col : {cx, cy, cz})
        EXPECT_NEAR(col.GetLength().GetAsFloat(), 1.0f, 1e-6f);
    EXPECT_NEAR(cx.DotProduct(cy).GetAsFloat(), 0.0f, 1e-6f);
    EXPECT_NEAR(cx.DotProduct(cz).GetAsFloat(), 0.0f, 1e-6f);
    EXPECT_NEAR(cy.DotProduct(cz).GetAsFloat(), 0.0f, 1e-6f);
    // Normalising divides both components by the same length, so the ratio 0.3 / 2 = 0.15 survives
    // if the direction does.
    EXPECT_NEAR(cx.y / cx.x, firstColumn.y / firstColumn.x, 1e-6f);
    EXPECT_EQ(m.GetColumnW(), KoVector4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(m.GetRowW(), KoVector4(7.0f, 8.0f, 9.0f, 1.0f));

    // The same nine elements as the 4x4 case, so both versions must arrive at the same frame.
    KoMatrix33 m33(KoVector3(2.0f, 0.5f, 0.0f), KoVector3(0.3f, 3.0f, 0.2f), KoVector3(0.1f, -0.4f, 0.5f));
    m33.Orthonormalise();
    ExpectNear(m33.GetColumnX(), cx, 0.0f);
    ExpectNear(m33.GetColumnZ(), cz, 0.0f);
}

TEST(KoMatrix, ScaleAndTranslation)
{
    KoMatrix44 m;
    m.SetToScale(KoVector3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(KoVector3(1.0f, 1.0f, 1.0f).MatrixMultiply(m), KoVector3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(m.GetRowW(), KoVector4Constants::W_AXIS());

    // Scale applies before the existing transform: the translation stays.
    KoMatrix44 r;
    r.SetToZRotation(kPio2);
    r.SetTranslation(KoVector3(5.0f, 0.0f, 0.0f));
    KoMatrix44 scaled = r;
    scaled.Scale(KoVector3(2.0f, 3.0f, 4.0f));
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (5, 2, 0).
    EXPECT_EQ(KoVector3(1.0f, 0.0f, 0.0f).MatrixMultiply(scaled), KoVector3(5.0f, 2.0f, 0.0f));
    EXPECT_EQ(scaled.GetRowW(), r.GetRowW());
    ExpectNear(scaled.GetScale(), KoVector3(2.0f, 3.0f, 4.0f), 1e-6f);
    // Table rotations are orthonormal only to the table's step (the sine and
    // cosine come from neighbouring angles).
    ExpectNear(Affine().GetScale(), KoVector3(2.0f, 0.5f, 3.0f), 2e-3f);

    KoMatrix44 t = Counting();
    t.SetToTranslation(KoVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(KoVector3(1.0f, 1.0f, 1.0f).MatrixMultiply(t), KoVector3(2.0f, 3.0f, 4.0f));
    // MatrixMultiply33 leaves out the translation, as a direction needs.
    EXPECT_EQ(KoVector3(1.0f, 1.0f, 1.0f).MatrixMultiply33(t), KoVector3(1.0f, 1.0f, 1.0f));
    KoMatrix44 c = Counting();
    c.SetTranslation(KoVector3(-1.0f, -2.0f, -3.0f));
    // The whole row is replaced: w becomes 1, although Counting had 16 there.
    EXPECT_EQ(c.GetRowW(), KoVector4(-1.0f, -2.0f, -3.0f, 1.0f));
    EXPECT_EQ(c.GetRowZ(), Counting().GetRowZ());

    KoMatrix33 m33;
    m33.SetToScale(KoVector3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(m33.m_vPad, KoVector3Constants::ALLZERO());
    m33.Scale(KoVector3(0.5f, 2.0f, -1.0f));
    // The y scales multiply, 3 * 2 = 6, and z becomes 4 * -1 = -4. GetScale returns row lengths
    // and so loses the sign, which only the transformed vector below reveals.
    EXPECT_EQ(m33.GetScale(), KoVector3(1.0f, 6.0f, 4.0f));
    EXPECT_EQ(KoVector3(1.0f, 1.0f, 1.0f).MatrixMultiply(m33), KoVector3(1.0f, 6.0f, -4.0f));
}

// Near plane to depth -1, far plane to 0, after the division by w.
TEST(KoMatrix, ProjectionDepthRange)
{
    // The plane pairs run from a far-to-near ratio of 10000 down to 1.5.
    struct { float n, f; } planes[] = {{0.1f, 1000.0f}, {1.0f, 10.0f}, {0.5f, 0.75f}};
    for (const auto& p : planes) {
        SCOPED_TRACE(testing::Message() << p.n << " .. " << p.f);
        KoMatrix44 m;
        m.SetPerspective(1.0f, 16.0f / 9.0f, p.n, p.f);
        // The fourth column is (0, 0, -1, 0), so h.w equals -z, the distance in front of the
        // camera. Dividing by it gives the perspective.
        auto project = [&m](const KoVector3& v) {
            const KoVector4 h = v.AsKoVector4P().MatrixMultiply(m);
            return KoVector3(h.x / h.w, h.y / h.w, h.z / h.w);
        };
        // Half the height of the view at the near plane: the field of view is 1 radian, so half of
        // it is 0.5. Multiplying by the aspect ratio gives half the width, and the camera looks
        // down -z, hence z = -p.n.
        const float top = p.n * std::tan(0.5f);
        const KoVector3 nearCorner = project(KoVector3(top * 16.0f / 9.0f, top, -p.n));
        EXPECT_NEAR(nearCorner.x, 1.0f, 1e-5f);
        EXPECT_NEAR(nearCorner.y, 1.0f, 1e-5f);
        EXPECT_NEAR(nearCorner.z, -1.0f, 1e-5f);
        EXPECT_NEAR(project(KoVector3(0.0f, 0.0f, -p.f)).z, 0.0f, 1e-5f);
        EXPECT_EQ(m.GetColumnW(), KoVector4(0.0f, 0.0f, -1.0f, 0.0f));
    }

    KoMatrix44 o;
    // This box already spans -1 to 1 in x and y, so those pass through unchanged and only the
    // depth is remapped.
    o.SetOrthographic(1.0f, -1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(KoVector3(0.3f, -0.7f, 0.0f).MatrixMultiply(o), KoVector3(0.3f, -0.7f, -1.0f));
    EXPECT_EQ(KoVector3(0.3f, -0.7f, -1.0f).MatrixMultiply(o), KoVector3(0.3f, -0.7f, 0.0f));
    // An off-centre box: top, bottom, left, right in that order.
    o.SetOrthographic(10.0f, 2.0f, -4.0f, 12.0f, 1.0f, 5.0f);
    // The left, bottom, near corner must land on (-1, -1, -1), and the right, top, far corner on
    // (1, 1, 0).
    EXPECT_EQ(KoVector3(-4.0f, 2.0f, -1.0f).MatrixMultiply(o), KoVector3(-1.0f, -1.0f, -1.0f));
    EXPECT_EQ(KoVector3(12.0f, 10.0f, -5.0f).MatrixMultiply(o), KoVector3(1.0f, 1.0f, 0.0f));
}

TEST(KoMatrix, LookAt)
{
    KoMatrix44 view;
    // An eye on +z facing the origin already has the world's axes, so the rotation is the identity
    // and only the move by -5 remains.
    view.SetLookAt(KoVector3(0.0f, 0.0f, 5.0f), KoVector3Constants::ALLZERO(), KoVector3Constants::Y_AXIS());
    ExpectNear(view.AsKoMatrix33(), KoMatrix33Constants::IDENTITY(), 1e-6f);
    EXPECT_EQ(view.GetRowW(), KoVector4(0.0f, 0.0f, -5.0f, 1.0f));

    // The eye goes to the origin, the target straight ahead down -z, and up
    // stays up.
    const KoVector3 eye(3.0f, 4.0f, -2.0f), target(-1.0f, 4.5f, 6.0f);
    view.SetLookAt(eye, target, KoVector3Constants::Y_AXIS());
    ExpectNear(eye.MatrixMultiply(view), KoVector3Constants::ALLZERO(), 1e-5f);
    const KoVector3 ahead = target.MatrixMultiply(view);
    // The target keeps its distance from the eye, about 8.96, and lies on the -z axis of the view.
    ExpectNear(ahead, KoVector3(0.0f, 0.0f, -(target - eye).GetLength().GetAsFloat()), 1e-4f);
    // The camera tilts slightly upwards, so a unit step up measures about 0.998 in view space and
    // not exactly 1.
    EXPECT_GT((eye + KoVector3Constants::Y_AXIS()).MatrixMultiply(view).y, 0.9f);
}

// Each branch of the rotation-vector extraction.
TEST(KoMatrix, EulerRotationBranches)
{
    // The axis is normalised here, so the cases can be written with whole numbers.
    auto rotation = [](const KoVector3& axis, float angle) {
        KoMatrix44 m;
        m.SetToRotation(axis.GetNormalised(), angle);
        return m;
    };
    struct {
        const char* name;
        KoMatrix44 m;
        // The rotation axis times the angle in radians. Half turns about n and -n are the same
        // rotation, so for those cases the expected sign also fixes which of the two the
        // extraction returns.
        KoVector3 expected;
        float tolerance;
    } cases[] = {
        {"identity", KoMatrix44Constants::IDENTITY(), KoVector3(0, 0, 0), 0.0f},
        {"half turn about x", rotation(KoVector3(1, 0, 0), kPi), KoVector3(kPi, 0, 0), 0.0f},
        {"half turn about y", rotation(KoVector3(0, 1, 0), kPi), KoVector3(0, kPi, 0), 0.0f},
        {"half turn about z", rotation(KoVector3(0, 0, 1), kPi), KoVector3(0, 0, kPi), 0.0f},
        {"half turn in yz", rotation(KoVector3(0, 1, 2), kPi), KoVector3(0, 1, 2).GetNormalised() * kPi, 0.01f},
        {"half turn in yz, negative", rotation(KoVector3(0, 1, -2), kPi), KoVector3(0, 1, -2).GetNormalised() * kPi, 0.01f},
        {"half turn in xz", rotation(KoVector3(3, 0, 1), kPi), KoVector3(3, 0, 1).GetNormalised() * kPi, 0.01f},
        {"half turn in xy", rotation(KoVector3(1, -1, 0), kPi), KoVector3(1, -1, 0).GetNormalised() * kPi, 0.01f},
        {"general half turn", rotation(KoVector3(1, 2, 3), kPi), KoVector3(1, 2, 3).GetNormalised() * kPi, 0.01f},
        {"general half turn, mixed signs", rotation(KoVector3(1, -2, 3), kPi), KoVector3(1, -2, 3).GetNormalised() * kPi, 0.01f},
        {"y by 0.5", rotation(KoVector3(0, 1, 0), 0.5f), KoVector3(0, 0.5f, 0), 0.002f},
        {"skew by 1", rotation(KoVector3(1, 2, 2), 1.0f), KoVector3(1, 2, 2).GetNormalised(), 0.002f},
        {"skew by -2", rotation(KoVector3(-3, 1, 1), -2.0f), KoVector3(-3, 1, 1).GetNormalised() * -2.0f, 0.002f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.m.GetEulerRotation(), c.expected, c.tolerance);
    }
    KoMatrix44 x;
    // Uses the elementary builder instead of an axis and angle; the result must again be +pi, not
    // -pi.
    x.SetToXRotation(kPi);
    EXPECT_EQ(x.GetEulerRotation(), KoVector3(kPi, 0.0f, 0.0f));
}

TEST(KoMatrix, VectorTransforms)
{
    const KoMatrix44 c = Counting();
    // A point: x rowX + y rowY + z rowZ + translation, its fourth float the w.
    const KoVector3 p(1.0f, 2.0f, 3.0f);
    // For x: 1 * 1 + 2 * 5 + 3 * 9 + 13 = 51; for the pad: 4 + 16 + 36 + 16 = 72.
    const KoVector3 point = p.MatrixMultiply(c);
    EXPECT_EQ(point, KoVector3(51.0f, 58.0f, 65.0f));
    EXPECT_EQ(point.pad, 72.0f);
    EXPECT_EQ(p.MatrixMultiply33(c), KoVector3(38.0f, 44.0f, 50.0f));
    // The 3x3 view holds the translation in its pad row, which must not be added in.
    EXPECT_EQ(p.MatrixMultiply(c.AsKoMatrix33()), KoVector3(38.0f, 44.0f, 50.0f));
    // (v.row + m[i][3]) for each of the first three rows.
    EXPECT_EQ(p.MatrixTransposeMultiply(c), KoVector3(18.0f, 46.0f, 74.0f));
    // The 3x3 form has no w column to add: 1 + 4 + 9 = 14, against 14 + 4 = 18 above.
    EXPECT_EQ(p.MatrixTransposeMultiply(c.AsKoMatrix33()), KoVector3(14.0f, 38.0f, 62.0f));

    const KoVector4 v(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(v.MatrixMultiply(c), KoVector4(90.0f, 100.0f, 110.0f, 120.0f));
    EXPECT_EQ(v.MatrixTransposeMultiply(c), KoVector4(30.0f, 70.0f, 110.0f, 150.0f));

    // With orthonormal rows the transpose multiply undoes the rotation.
    KoMatrix44 r;
    r.SetToRotation(KoVector3(0.0f, 0.6f, 0.8f), 2.0f);
    // The translation must not matter here: MatrixMultiply33 skips it, and the transpose multiply
    // adds only the w column, which is zero for a rotation.
    r.SetTranslation(KoVector3(4.0f, 5.0f, 6.0f));
    const KoVector3 d(0.3f, -1.0f, 2.0f);
    ExpectNear(d.MatrixMultiply33(r).MatrixTransposeMultiply(r), d, 2e-3f);
    ExpectNear(d.MatrixMultiply(r.AsKoMatrix33()).MatrixTransposeMultiply(r.AsKoMatrix33()), d, 2e-3f);
}

TEST(KoMatrix, AccessorsAndConstants)
{
    // Starting from zero, a setter that wrote the wrong row would leave a mismatch with Counting.
    KoMatrix44 m = KoMatrix44Constants::ALLZERO();
    m.SetRowX(KoVector4(1, 2, 3, 4));
    m.SetRowY(KoVector4(5, 6, 7, 8));
    m.SetRowZ(KoVector4(9, 10, 11, 12));
    m.SetRowW(KoVector4(13, 14, 15, 16));
    EXPECT_TRUE(BitEqual(m, Counting()));
    EXPECT_EQ(m.GetColumnX(), KoVector4(1, 5, 9, 13));
    EXPECT_EQ(m.GetColumnY(), KoVector4(2, 6, 10, 14));
    EXPECT_EQ(m.GetColumnZ(), KoVector4(3, 7, 11, 15));
    EXPECT_EQ(m.GetColumnW(), KoVector4(4, 8, 12, 16));
    m.GetRowY().w = 0.0f; // rows are returned by reference
    EXPECT_EQ(m.m_vRowY.w, 0.0f);

    // The 3x3 view: the w column becomes the pads, the translation the pad row.
    const KoMatrix33 view = Counting().AsKoMatrix33();
    EXPECT_EQ(view.m_vRowY.pad, 8.0f);
    EXPECT_EQ(view.m_vPad, KoVector3(13, 14, 15));
    EXPECT_EQ(view.m_vPad.pad, 16.0f);

    KoMatrix33 m33 = KoMatrix33Constants::ALLZERO();
    m33.SetRowX(KoVector3(1, 2, 3));
    m33.SetRowY(KoVector3(4, 5, 6));
    m33.SetRowZ(KoVector3(7, 8, 9));
    EXPECT_EQ(m33.GetRowY(), KoVector3(4, 5, 6));
    EXPECT_EQ(m33.GetColumnX(), KoVector3(1, 4, 7));
    EXPECT_EQ(m33.GetColumnY(), KoVector3(2, 5, 8));
    EXPECT_EQ(m33.GetColumnZ(), KoVector3(3, 6, 9));
    m33.SetToIdentity();
    EXPECT_EQ(m33.GetRowX(), KoVector3Constants::X_AXIS());
    EXPECT_EQ(m33.GetRowZ(), KoVector3Constants::Z_AXIS());
    EXPECT_EQ(KoMatrix33Constants::IDENTITY().m_vPad, KoVector3Constants::ALLZERO());
    EXPECT_EQ(KoMatrix33Constants::IDENTITY().m_vPad.pad, 0.0f);
    const KoMatrix33 built(KoVector3(1, 2, 3), KoVector3(4, 5, 6), KoVector3(7, 8, 9));
    // The constructor takes three rows and has to clear the fourth itself.
    EXPECT_EQ(built.m_vPad, KoVector3Constants::ALLZERO());
    KoMatrix33 product = built;
    product *= KoMatrix33Constants::IDENTITY();
    EXPECT_EQ(product.GetRowZ(), KoVector3(7, 8, 9));

    m.SetToIdentity();
    // Compared by bytes, so a -0 left in either matrix would fail.
    EXPECT_TRUE(BitEqual(m, KoMatrix44Constants::IDENTITY()));
    EXPECT_EQ(KoMatrix44Constants::IDENTITY().GetRowW(), KoVector4Constants::W_AXIS());
}

} // namespace
