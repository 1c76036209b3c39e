/*
 * Runs a self-check of the maths types that reports through return values alone. Each RunTests
 * function builds small cases with known answers, passes the results to the Check functions and
 * folds the outcomes into one flag. RunMathsTests combines the six groups in the same way. The
 * folding uses &=, which does not short-circuit, so later statements still run after a failure.
 */
#include "KoMathsTests.h"

#include <cmath>
#include <limits>

#include "foundation/maths/KoQuaternion.h"

namespace {

// Taken from the library's constant, so the checks follow it if it changes.
constexpr float kTolerance = KoFloatInVecConstants::g_EPSILON.v;

// The tolerance is absolute, not relative. A NaN on either side makes the comparison false, and so
// do two equal infinities, whose difference is NaN.
bool Near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

} // namespace

bool CheckTrue(bool b) { return b; }

bool CheckFalse(bool b) { return !b; }

// Plain float equality: 0 matches -0, and NaN matches nothing, itself included.
bool CheckEqual(float a, float b) { return a == b; }

bool CheckFloatInVec(const KoFloatInVec& a, const KoFloatInVec& b) { return Near(a.v, b.v); }

bool CheckVector3(const KoVector3& a, const KoVector3& b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }

bool CheckVector4(const KoVector4& a, const KoVector4& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z) && Near(a.w, b.w);
}

bool CheckMatrix33(const KoMatrix33& a, const KoMatrix33& b)
{
    return CheckVector3(a.m_vRowX, b.m_vRowX) && CheckVector3(a.m_vRowY, b.m_vRowY) && CheckVector3(a.m_vRowZ, b.m_vRowZ);
}

bool CheckMatrix44(const KoMatrix44& a, const KoMatrix44& b)
{
    return CheckVector4(a.m_vRowX, b.m_vRowX) && CheckVector4(a.m_vRowY, b.m_vRowY) &&
           CheckVector4(a.m_vRowZ, b.m_vRowZ) && CheckVector4(a.m_vTran, b.m_vTran);
}

bool RunTestsFloatInVec()
{
    const KoFloatInVec two = KoFloatInVecConstants::TWO(), nan = std::numeric_limits<float>::quiet_NaN();
    bool ok = CheckFloatInVec(two * KoFloatInVecConstants::HALF(), KoFloatInVecConstants::ONE());
    ok &= CheckFloatInVec(KoFloatInVec(16.0f).GetSqrt(), 4.0f);
    ok &= CheckFloatInVec(KoFloatInVec(4.0f).GetRecipSqrt(), 0.5f);
    // Compared exactly: a root formed as x times its reciprocal root would be 0 * infinity, which
    // is NaN, unless zero is handled.
    ok &= CheckEqual(KoFloatInVec(0.0f).GetSqrt().v, 0.0f);
    // The first operand wins only where a - b >= 0. With NaN that test fails, so the second is
    // returned.
    ok &= CheckEqual(KoFloatInVec::GetMax(nan, 1.0f).v, 1.0f);
    // <= is the negation of >, so it holds for NaN although < does not.
    ok &= CheckFalse(nan < two) && CheckFalse(nan == nan) && CheckTrue(nan <= two) && CheckTrue(nan != nan);
    return ok;
}

bool RunTestsVector3()
{
    const KoVector3 a(1.0f, 2.0f, 3.0f), b(2.0f, 3.0f, 4.0f);
    bool ok = CheckEqual(a.pad, 0.0f);
    ok &= CheckFloatInVec(a.DotProduct(b), 20.0f);
    ok &= CheckVector3(KoVector3Constants::X_AXIS().CrossProduct(KoVector3Constants::Y_AXIS()), KoVector3Constants::Z_AXIS());
    ok &= CheckEqual(KoVector3Constants::ALLZERO().GetLength().v, 0.0f);
    ok &= CheckFloatInVec(KoVector3(3.0f, 0.0f, 4.0f).GetNormalised().GetLength(), 1.0f);
    // This length is too short to normalise. SafeNormalise leaves the vector as it was, whereas
    // SafeGetNormalised returns zero.
    KoVector3 tiny(0.0002f, 0.0f, 0.0f);
    tiny.SafeNormalise();
    ok &= CheckEqual(tiny.x, 0.0002f) && CheckTrue(tiny.SafeGetNormalised() == KoVector3Constants::ALLZERO());
    ok &= CheckTrue(a.AllLessThan(b)) && CheckFalse(a.AnyGreaterThan(b));
    return ok;
}

bool RunTestsVector4()
{
    KoVector4 v(1.0f, 2.0f, 3.0f, 4.0f);
    bool ok = CheckFloatInVec(v.DotProduct(v), 30.0f);
    // The w components differ, 4 against 9, yet the result is 0: the distance covers x, y and z
    // only.
    ok &= CheckFloatInVec(v.GetLengthSquaredTo(KoVector4(1.0f, 2.0f, 3.0f, 9.0f)), 0.0f);
    v.SetXYZ(KoVector3(5.0f, 6.0f, 7.0f));
    ok &= CheckVector4(v, KoVector4(5.0f, 6.0f, 7.0f, 4.0f));
    // SetXYZ above kept w at 4; assigning a KoVector3 replaces it with 0.
    v = KoVector3(5.0f, 6.0f, 7.0f);
    ok &= CheckEqual(v.w, 0.0f);
    KoVector4 small(0.00033f, 0.0f, 0.0f, 0.0f);
    small.SafeNormalise();
    ok &= CheckEqual(small.x, 0.00033f);
    return ok;
}

bool RunTestsMatrix33()
{
    KoMatrix33 r;
    r.SetToZRotation(KoFloatInVecConstants::PIO2().v);
    bool ok = CheckVector3(KoVector3Constants::X_AXIS().MatrixMultiply(r), KoVector3Constants::Y_AXIS());
    KoMatrix33 s;
    s.SetToScale(KoVector3(2.0f, 3.0f, 4.0f));
    // Turn first, then scale. The rows become (0, 3, 0), (-2, 0, 0) and (0, 0, 4), and GetScale
    // returns their lengths: 3, 2, 4.
    const KoMatrix33 m = r * s;
    ok &= CheckMatrix33(m * m.GetInverse(), KoMatrix33Constants::IDENTITY());
    ok &= CheckVector3(m.GetScale(), KoVector3(3.0f, 2.0f, 4.0f));
    ok &= CheckMatrix33(r.GetTranspose() * r, KoMatrix33Constants::IDENTITY());
    return ok;
}

bool RunTestsMatrix44()
{
    KoMatrix44 m;
    m.SetToRotation(KoVector3Constants::Y_AXIS(), 0.5f);
    // Scale multiplies the rotation already there, so it has to follow SetToRotation, which
    // overwrites the matrix.
    m.Scale(KoVector3(1.0f, 2.0f, 3.0f));
    m.SetTranslation(KoVector3(4.0f, 5.0f, 6.0f));
    const KoVector3 p(1.0f, -2.0f, 0.5f);
    bool ok = CheckVector3(p.MatrixMultiply(m).MatrixMultiply(m.GetInverse()), p);
    KoMatrix44 y;
    y.SetToYRotation(0.5f);
    ok &= CheckVector3(y.GetEulerRotation(), KoVector3(0.0f, 0.5f, 0.0f));
    KoMatrix44 view;
    view.SetLookAt(KoVector3(0.0f, 0.0f, 5.0f), KoVector3Constants::ALLZERO(), KoVector3Constants::Y_AXIS());
    ok &= CheckVector4(view.GetRowW(), KoVector4(0.0f, 0.0f, -5.0f, 1.0f));
    KoMatrix44 ortho;
    ortho.SetOrthographic(1.0f, -1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    // With the near plane at 0 and the far plane at 1, a point at z = -1 lies on the far plane,
    // which maps to depth 0.
    ok &= CheckFloatInVec(KoVector3(0.0f, 0.0f, -1.0f).MatrixMultiply(ortho).GetZ(), 0.0f);
    return ok;
}

bool RunTestsQuaternion()
{
    KoQuaternion q;
    q.CreateRotation(KoVector3Constants::Z_AXIS(), KoFloatInVecConstants::PIO2().v);
    KoMatrix44 z;
    z.SetToZRotation(KoFloatInVecConstants::PIO2().v);
    bool ok = CheckMatrix44(q.GetAsMatrix(), z);
    KoQuaternion back;
    back.SetTo(z.AsKoMatrix33());
    // q and -q describe the same rotation but would fail this check, so the conversion must also
    // return the matching sign.
    ok &= CheckVector4(back.GetAsVector4(), q.GetAsVector4());
    KoQuaternion mid;
    // Halfway from no rotation to a quarter turn is an eighth turn, PIO2 * 0.5.
    KoQuaternionConstants::IDENTITY().Slerp(q, 0.5f, mid);
    KoQuaternion eighth;
    eighth.CreateRotation(KoVector3Constants::Z_AXIS(), KoFloatInVecConstants::PIO2().v * 0.5f);
    ok &= CheckVector4(mid.GetAsVector4(), eighth.GetAsVector4());
    return ok;
}

bool RunMathsTests()
{
    bool ok = RunTestsFloatInVec();
    ok &= RunTestsVector3();
    ok &= RunTestsVector4();
    ok &= RunTestsMatrix33();
    ok &= RunTestsMatrix44();
    ok &= RunTestsQuaternion();
    return ok;
}
