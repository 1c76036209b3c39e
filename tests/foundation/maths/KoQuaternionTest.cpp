#include "foundation/maths/KoQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MathsExpect.h"

namespace {

constexpr float kPiF = KoFloatInVecConstants::g_PI.v;
constexpr float kPio2F = KoFloatInVecConstants::g_PIO2.v;

KoQuaternion Rotation(const KoVector3& axis, float angle)
{
    KoQuaternion q;
    q.CreateRotation(axis.GetNormalised(), angle);
    return q;
}

// Table rotations are unit length only to the table's step (the sine and
// cosine come from neighbouring angles); tests that need exact unit length
// normalise them.
KoQuaternion UnitRotation(const KoVector3& axis, float angle)
{
    return KoQuaternion(Rotation(axis, angle).GetAsVector4().GetNormalised());
}

KoQuaternion Raw(float x, float y, float z, float w)
{
    KoQuaternion q;
    q.Ctor(KoVector3(x, y, z), w);
    return q;
}

// The same rotation as the matrix builders, though not bit for bit: the half
// angle reads different table entries.
TEST(KoQuaternion, AxisAngleMatchesTheMatrixBuilders)
{
    struct { KoVector3 axis; void (KoMatrix44::*build)(float); } cases[] = {
        {KoVector3Constants::X_AXIS(), &KoMatrix44::SetToXRotation},
        {KoVector3Constants::Y_AXIS(), &KoMatrix44::SetToYRotation},
        {KoVector3Constants::Z_AXIS(), &KoMatrix44::SetToZRotation},
    };
    for (const auto& c : cases) {
        for (float angle : {kPio2F, -0.8f, 2.9f}) {
            SCOPED_TRACE(testing::Message() << "axis " << (&c - cases) << " angle " << angle);
            KoMatrix44 expected;
            (expected.*c.build)(angle);
            const KoQuaternion q = Rotation(c.axis, angle);
            ExpectNear(q.GetAsMatrix(), expected, 0.001f);
            KoMatrix44 viaMatrix = KoMatrix44Constants::ALLZERO();
            viaMatrix.SetToRotation(q);
            ExpectNear(viaMatrix, q.GetAsMatrix(), 0.0f);
            const KoMatrix33 m33 = q.GetAsMatrix33();
            ExpectNear(KoVector4(m33.m_vRowY, 0.0f), expected.m_vRowY, 0.001f);
        }
    }
    const KoMatrix44 m = Rotation(KoVector3(1.0f, 2.0f, 3.0f), 1.0f).GetAsMatrix();
    EXPECT_EQ(m.GetRowW(), KoVector4Constants::W_AXIS());
    EXPECT_EQ(m.GetColumnW(), KoVector4Constants::W_AXIS());
}

// Which branch the matrix-to-quaternion conversion takes shows on matrices
// that are not rotations, where the branches disagree.
TEST(KoQuaternion, MatrixToQuaternionBranches)
{
    auto diagonal = [](float a, float b, float c) {
        return KoMatrix33(KoVector3(a, 0.0f, 0.0f), KoVector3(0.0f, b, 0.0f), KoVector3(0.0f, 0.0f, c));
    };
    struct { const char* name; KoMatrix33 m; KoVector4 expected; } cases[] = {
        {"identity (trace 3)", KoMatrix33Constants::IDENTITY(), KoVector4(0, 0, 0, 1)},
        {"half turn about x", diagonal(1, -1, -1), KoVector4(1, 0, 0, 0)},
        {"half turn about y", diagonal(-1, 1, -1), KoVector4(0, 1, 0, 0)},
        {"half turn about z", diagonal(-1, -1, 1), KoVector4(0, 0, 1, 0)},
        {"trace just over 0.001", diagonal(0.0011f, 0, 0), KoVector4(0, 0, 0, 1)},
        {"trace exactly 0.001, x largest", diagonal(0.001f, 0, 0), KoVector4(1, 0, 0, 0)},
        {"trace 0.001, y largest", diagonal(0, 0.001f, 0), KoVector4(0, 1, 0, 0)},
        {"trace 0.001, z largest", diagonal(0, 0, 0.001f), KoVector4(0, 0, 1, 0)},
        {"x ties y: not x", diagonal(0.0005f, 0.0005f, 0), KoVector4(0, 1, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KoQuaternion q;
        q.SetTo(c.m);
        ExpectNear(q.GetAsVector4(), c.expected, 1e-6f);
        KoQuaternion viaCtor;
        viaCtor.Ctor(c.m);
        EXPECT_EQ(viaCtor.GetAsVector4(), q.GetAsVector4());
    }
}

// Rotation to matrix and back gives the same rotation (q or -q) in every
// branch, normalised.
TEST(KoQuaternion, MatrixRoundTrip)
{
    const KoVector3 axes[] = {KoVector3(1, 0, 0), KoVector3(0, 1, 0), KoVector3(0, 0, 1), KoVector3(1, 2, 3),
                              KoVector3(-3, 1, 0.5f)};
    for (const KoVector3& axis : axes) {
        for (float angle : {0.2f, 1.5f, 2.8f, 3.1f}) {
            SCOPED_TRACE(testing::Message() << axis.x << "," << axis.y << "," << axis.z << " by " << angle);
            const KoQuaternion q = UnitRotation(axis, angle);
            KoQuaternion back;
            back.SetTo(q.GetAsMatrix33());
            const float sign = back.GetAsVector4().DotProduct(q.GetAsVector4()) < 0.0f ? -1.0f : 1.0f;
            ExpectNear(back.GetAsVector4() * sign, q.GetAsVector4(), 1e-5f);
            EXPECT_NEAR(back.GetAsVector4().GetLength().GetAsFloat(), 1.0f, 1e-6f);
        }
    }
}

// this *= q is the Hamilton product with this on the left; as row-vector
// matrices it applies q first, then the old this.
TEST(KoQuaternion, ProductComposesRotations)
{
    const KoQuaternion a = UnitRotation(KoVector3(1, 0, 0), 0.6f), b = UnitRotation(KoVector3(0, 1, 1), -1.1f);
    KoQuaternion ab = a;
    ab *= b;
    ExpectNear(ab.GetAsMatrix(), b.GetAsMatrix() * a.GetAsMatrix(), 1e-5f);

    // i j = k, j i = -k.
    KoQuaternion ij = Raw(1, 0, 0, 0);
    ij *= Raw(0, 1, 0, 0);
    EXPECT_EQ(ij.GetAsVector4(), KoVector4(0, 0, 1, 0));
    KoQuaternion ji = Raw(0, 1, 0, 0);
    ji *= Raw(1, 0, 0, 0);
    EXPECT_EQ(ji.GetAsVector4(), KoVector4(0, 0, -1, 0));
    // Not renormalised.
    KoQuaternion twice = Raw(0, 0, 0, 2);
    twice *= Raw(0, 0, 0, 3);
    EXPECT_EQ(twice.GetAsVector4(), KoVector4(0, 0, 0, 6));

    KoQuaternion unit = a;
    unit *= KoQuaternionConstants::IDENTITY();
    EXPECT_EQ(unit.GetAsVector4(), a.GetAsVector4());
}

TEST(KoQuaternion, ScaleRotateTranslate)
{
    const KoQuaternion q = Rotation(KoVector3(1, -1, 2), 0.9f);
    const KoVector3 t(3, -4, 5), s(2, 0.5f, 4);
    KoMatrix44 m;
    m.SetToTransform(t, q, s);
    KoMatrix44 scale, translation;
    scale.SetToScale(s);
    translation.SetToTranslation(t);
    ExpectNear(m, scale * q.GetAsMatrix() * translation, 1e-5f);
}

TEST(KoQuaternion, SlerpEndsAndMiddle)
{
    const KoQuaternion a = Rotation(KoVector3(0, 0, 1), 0.4f), b = Rotation(KoVector3(1, 1, 0), 1.3f);
    KoQuaternion out;
    a.Slerp(b, 0.0f, out);
    ExpectNear(out.GetAsVector4(), a.GetAsVector4(), 1e-6f);
    a.Slerp(b, 1.0f, out);
    ExpectNear(out.GetAsVector4(), b.GetAsVector4(), 1e-3f);

    // Halfway between no turn and a quarter turn is an eighth turn.
    KoQuaternionConstants::IDENTITY().Slerp(Rotation(KoVector3(0, 0, 1), kPio2F), KoFloatInVec(0.5f), out);
    ExpectNear(out.GetAsVector4(), Rotation(KoVector3(0, 0, 1), kPio2F * 0.5f).GetAsVector4(), 1e-3f);

    // All four forms give the same bits.
    for (float t : {0.1f, 0.5f, 0.77f}) {
        SCOPED_TRACE(t);
        KoQuaternion viaFloat, viaScalar;
        a.Slerp(b, t, viaFloat);
        a.Slerp(b, KoFloatInVec(t), viaScalar);
        KoQuaternion inPlaceFloat = a, inPlaceScalar = a;
        inPlaceFloat.Slerp(b, t);
        inPlaceScalar.Slerp(b, KoFloatInVec(t));
        EXPECT_EQ(viaFloat.GetAsVector4(), viaScalar.GetAsVector4());
        EXPECT_EQ(inPlaceFloat.GetAsVector4(), viaFloat.GetAsVector4());
        EXPECT_EQ(inPlaceScalar.GetAsVector4(), viaFloat.GetAsVector4());
        EXPECT_NEAR(viaFloat.GetAsVector4().GetLength().GetAsFloat(), 1.0f, 2e-3f);
    }
}

// q and -q are one rotation: both interpolations fold the second onto the
// side of the first.
TEST(KoQuaternion, InterpolationTakesTheShorterArc)
{
    const KoQuaternion q(KoVector4(2.0f, -1.0f, 1.0f, 3.0f).GetNormalised());
    const KoQuaternion minusQ(-q.GetAsVector4());
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        KoQuaternion s, n;
        q.Slerp(minusQ, t, s);
        q.SafeNormalisedLerp(minusQ, t, n);
        ExpectNear(s.GetAsVector4(), q.GetAsVector4(), 1e-6f);
        ExpectNear(n.GetAsVector4(), q.GetAsVector4(), 1e-6f);
    }

    // From no turn towards the negated form of a quarter turn: the path is
    // the eighth turn, not the long way round.
    const KoQuaternion quarter = Rotation(KoVector3(0, 0, 1), kPio2F);
    const KoQuaternion farSide(-quarter.GetAsVector4());
    const KoVector4 eighth = Rotation(KoVector3(0, 0, 1), kPio2F * 0.5f).GetAsVector4();
    KoQuaternion s;
    KoQuaternionConstants::IDENTITY().Slerp(farSide, 0.5f, s);
    ExpectNear(s.GetAsVector4(), eighth, 1e-3f);
    KoQuaternion n = KoQuaternionConstants::IDENTITY();
    n.SafeNormalisedLerp(farSide, 0.5f);
    ExpectNear(n.GetAsVector4(), eighth, 1e-3f);
    // At t = 1 the nearer of b and -b comes out.
    KoQuaternionConstants::IDENTITY().Slerp(farSide, 1.0f, s);
    ExpectNear(s.GetAsVector4(), quarter.GetAsVector4(), 1e-3f);
}

TEST(KoQuaternion, NearlyEqualRotationsBlendLinearly)
{
    // 1 - d <= 1e-6: the weights are 1 - t and t, with no division by sin.
    const KoQuaternion a = KoQuaternionConstants::IDENTITY();
    const KoQuaternion b = Raw(0.001f, 0.0f, 0.0f, 0.9999995f);
    KoQuaternion out;
    a.Slerp(b, 0.25f, out);
    const KoVector4 linear = a.GetAsVector4() * KoFloatInVec(0.75f) + b.GetAsVector4() * KoFloatInVec(0.25f);
    EXPECT_EQ(out.GetAsVector4(), linear);
}

TEST(KoQuaternion, NormalisedLerp)
{
    const KoQuaternion a = UnitRotation(KoVector3(0, 1, 0), 0.3f), b = UnitRotation(KoVector3(0, 1, 0), 1.9f);
    KoQuaternion out;
    a.SafeNormalisedLerp(b, 0.0f, out);
    ExpectNear(out.GetAsVector4(), a.GetAsVector4(), 1e-6f);
    a.SafeNormalisedLerp(b, KoFloatInVec(1.0f), out);
    ExpectNear(out.GetAsVector4(), b.GetAsVector4(), 1e-6f);
    a.SafeNormalisedLerp(b, 0.5f, out);
    EXPECT_NEAR(out.GetAsVector4().GetLength().GetAsFloat(), 1.0f, 1e-6f);
    // Halfway between two turns about one axis is their mean turn.
    ExpectNear(out.GetAsVector4(), Rotation(KoVector3(0, 1, 0), 1.1f).GetAsVector4(), 1e-3f);
    KoQuaternion inPlace = a;
    inPlace.SafeNormalisedLerp(b, 0.5f);
    EXPECT_EQ(inPlace.GetAsVector4(), out.GetAsVector4());
}

TEST(KoQuaternion, RawSetAndConstants)
{
    const KoQuaternion q = Raw(1.0f, 2.0f, 3.0f, 4.0f); // no normalisation
    EXPECT_EQ(q.GetAsVector4(), KoVector4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(KoQuaternionConstants::IDENTITY().GetAsVector4(), KoVector4(0, 0, 0, 1));
    EXPECT_EQ(KoQuaternionConstants::ALLZERO().GetAsVector4(), KoVector4Constants::ALLZERO());
    const KoVector4 half = Rotation(KoVector3(0, 0, 1), kPiF).GetAsVector4();
    EXPECT_EQ(half, KoVector4(0, 0, 1, 0)); // exact: the tables hold exact 0 and 1
}

} // namespace
