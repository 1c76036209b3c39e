#include <gtest/gtest.h>

#include <cmath>

#include "foundation/maths/KoQuaternion.h"
#include "racer/net/InterpolateFloat.h"
#include "racer/net/InterpolateOrientation.h"
#include "racer/net/InterpolatePosition.h"
#include "racer/net/NetInterpolate.h"
#include "racer/Racer.h"

namespace {

// The line through the two newest samples, forwards and back; two newest
// samples of one time answer the newest value rather than dividing by 0.
TEST(NetInterpolate, PredictsOnTheLineThroughTheTwoNewestSamples)
{
    NetInterpolate channel;
    channel.PushBack(-40, 100.0f); // pushed out of the two newest
    channel.PushBack(10, 1.0f);
    channel.PushBack(13, 4.0f);
    EXPECT_FLOAT_EQ(channel.PredictLine(16), 7.0f);
    EXPECT_FLOAT_EQ(channel.PredictLine(10), 1.0f);
    EXPECT_FLOAT_EQ(channel.PredictLine(13), 4.0f);

    channel.PushBack(13, 5.0f);
    const float same = channel.PredictLine(20);
    EXPECT_TRUE(std::isfinite(same));
    EXPECT_EQ(same, 5.0f);

    channel.Reset();
    EXPECT_EQ(channel.PredictLine(1000), 0.0f);
}

// A float whose line moved by `jump` at the last evaluated time: the next
// evaluation adds a share of that correction, all of it from the snap
// threshold up (signed: a large negative one is only blended), and none
// without smoothing.
TEST(InterpolateFloat, FeedsTheCorrectionInByBlendOrSnap)
{
    struct Case {
        float jump;
        bool smooth;
        float result;
        float left;
    };
    const Case cases[] = {
        {0.5f, true, 0.55f, 0.45f},  // 0.05 of 0.5 applied
        {-5.0f, true, -5.5f, -4.5f}, // blended, never snapped
        {2.0f, true, 4.0f, 0.0f},    // at or over 1.0: all at once
        {1.0f, true, 2.0f, 0.0f},
        {0.5f, false, 0.5f, 0.5f},   // untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jump);
        InterpolateFloat value;
        value.Initialise(1.0f, 0.1f);
        value.PushBackFloat(0, 0.0f);
        value.PushBackFloat(10, 0.0f);
        EXPECT_EQ(value.EvaluateFloat(20, true), 0.0f);
        // The line now runs through (10, 0) and (20, jump): at 20 it moved by jump.
        value.PushBackFloat(20, c.jump);
        EXPECT_FLOAT_EQ(value.GetError(), c.jump);
        EXPECT_FLOAT_EQ(value.EvaluateFloat(20, c.smooth), c.result);
        EXPECT_FLOAT_EQ(value.GetError(), c.left);
    }
}

// A blend factor outside 0..1 is clamped when used.
TEST(InterpolateFloat, ClampsTheBlendFactor)
{
    for (float blend : {-3.0f, 7.0f}) {
        InterpolateFloat value;
        value.Initialise(100.0f, blend);
        value.PushBackFloat(0, 0.0f);
        value.PushBackFloat(10, 0.0f);
        value.EvaluateFloat(20, true);
        value.PushBackFloat(20, 0.5f);
        EXPECT_FLOAT_EQ(value.EvaluateFloat(20, true), blend < 0.0f ? 0.5f : 1.0f);
    }
}

// The position's correction snaps from a length of 20 (its squared length
// against the racer's 400) and is blended by 10 % below it.
TEST(InterpolatePosition, SnapsFromTwentyAndBlendsBelow)
{
    ASSERT_EQ(Racer::s_fErrorSnapThresh, 400.0f);
    ASSERT_EQ(Racer::s_fErrorBlendFactor, 0.1f);
    struct Case {
        float gap;
        float result;
        float left;
    };
    for (const Case& c : {Case{20.0f, 40.0f, 0.0f}, Case{19.9f, 21.89f, 17.91f}}) {
        SCOPED_TRACE(c.gap);
        InterpolatePosition position;
        position.PushBackPosition(0, KoVector3(0.0f, 0.0f, 0.0f));
        position.PushBackPosition(10, KoVector3(0.0f, 0.0f, 0.0f));
        position.EvaluatePosition(20, true);
        position.PushBackPosition(20, KoVector3(c.gap, 0.0f, 0.0f));
        const KoVector3 at = position.EvaluatePosition(20, true);
        EXPECT_NEAR(at.x, c.result, 1e-4f);
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_NEAR(position.GetError().x, c.left, 1e-4f);

        position.Reset();
        EXPECT_EQ(position.EvaluatePosition(30, false), KoVector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(position.GetError(), KoVector3(0.0f, 0.0f, 0.0f));
    }
}

KoQuaternion AboutY(float degrees)
{
    KoQuaternion q;
    q.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), degrees * 3.14159265f / 180.0f);
    return q;
}

// Of the rotations, whatever the quaternions' lengths.
float AngleBetween(const KoQuaternion& a, const KoQuaternion& b)
{
    const float d = std::fabs(a.m_Quat.DotProduct(b.m_Quat).v) /
                    std::sqrt(a.m_Quat.DotProduct(a.m_Quat).v * b.m_Quat.DotProduct(b.m_Quat).v);
    return 2.0f * std::acos(std::fmin(d, 1.0f)) * 180.0f / 3.14159265f;
}

// The orientation answers its newest sample until it has two; then it
// turns on from the older through the newest, never before the older and
// at most four intervals past the newest.
TEST(InterpolateOrientation, TurnsOnFromTheOlderThroughTheNewestWithinFourIntervals)
{
    InterpolateOrientation orientation;
    EXPECT_EQ(orientation.EvaluateOrientation(50).m_Quat, KoQuaternionConstants::g_IDENTITY.m_Quat);
    orientation.PushBack(10, AboutY(0.0f));
    EXPECT_EQ(orientation.EvaluateOrientation(50).m_Quat, AboutY(0.0f).m_Quat);
    orientation.PushBack(20, AboutY(30.0f));
    EXPECT_EQ(orientation.GetNumSamples(), 2u);

    // The arc is measured through the arc-cosine table: extended turns are
    // good to a fraction of a degree.
    EXPECT_EQ(orientation.EvaluateOrientation(10).m_Quat, AboutY(0.0f).m_Quat);
    EXPECT_EQ(orientation.EvaluateOrientation(0).m_Quat, AboutY(0.0f).m_Quat) << "never before the older";
    EXPECT_LT(AngleBetween(orientation.EvaluateOrientation(25), AboutY(45.0f)), 0.5f);
    EXPECT_LT(AngleBetween(orientation.EvaluateOrientation(60), AboutY(150.0f)), 0.5f) << "four intervals past";
    EXPECT_EQ(orientation.EvaluateOrientation(120).m_Quat, orientation.EvaluateOrientation(60).m_Quat);

    // A second sample of the same time gives no rate of turn: the newest stands.
    orientation.PushBack(20, AboutY(30.0f));
    EXPECT_EQ(orientation.EvaluateOrientation(40).m_Quat, AboutY(30.0f).m_Quat);

    orientation.Reset();
    EXPECT_EQ(orientation.GetNumSamples(), 0u);
    EXPECT_EQ(orientation.EvaluateOrientation(40).m_Quat, AboutY(30.0f).m_Quat) << "the newest sample stays";
}

} // namespace
