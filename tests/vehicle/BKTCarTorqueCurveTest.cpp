/*
 * Checks a torque curve that keeps its points sorted by engine speed in an array that grows, and
 * reads torque by interpolation. The tests insert points in mixed order, then look both at the
 * stored array and at the values read back. They also cover the empty curve and reuse after a
 * reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vehicle/engine/BKTCarTorqueCurve.h"

namespace {

std::vector<float> Rpms(const BKTCarTorqueCurve& curve)
{
    std::vector<float> rpms;
    // Walks only the used entries; the array's capacity may be larger.
    for (uint32_t i = 0; i < curve.m_numElements; ++i)
        rpms.push_back(curve.m_pPoints[i].m_fRpm.v);
    return rpms;
}

TEST(BKTCarTorqueCurve, KeepsPointsInOrderAndAnEqualEngineSpeedReplacesItsTorque)
{
    BKTCarTorqueCurve curve(nullptr);
    for (float rpm : {5000.0f, 1000.0f, 3000.0f})
        curve.InsertTorque(rpm, rpm / 10.0f);
    // Replacing keeps the count at three. A second point at 3000 would leave a zero-width segment
    // to interpolate across.
    curve.InsertTorque(3000.0f, 999.0f);
    EXPECT_EQ(Rpms(curve), (std::vector<float>{1000.0f, 3000.0f, 5000.0f}));
    EXPECT_EQ(curve.m_pPoints[1].m_fTorque.v, 999.0f);
    EXPECT_EQ(curve.GetMinRpm().v, 1000.0f);
    EXPECT_EQ(curve.GetMaxRpm().v, 5000.0f);
}

// Points past the first sixteen move the array; none is lost or reordered.
TEST(BKTCarTorqueCurve, GrowsPastItsCapacityKeepingEveryPoint)
{
    BKTCarTorqueCurve curve(nullptr);
    std::vector<float> expected;
    for (int i = 0; i < 40; ++i) {
        // 7 and 40 share no factor, so the remainders run through 0 to 39 once each: 0, 7, 14 and
        // so on.
        const float rpm = static_cast<float>((i * 7) % 40) * 100.0f; // every step of 100 once, out of order
        curve.InsertTorque(rpm, rpm + 1.0f);
        expected.push_back(rpm);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Rpms(curve), expected);
    // The capacity stays at least one above the 40 points held.
    EXPECT_GE(curve.m_maxSize, 41u);
    // Each torque was stored as its speed plus 1, so a point whose two halves were parted by a
    // move would show.
    for (uint32_t i = 0; i < curve.m_numElements; ++i)
        EXPECT_EQ(curve.m_pPoints[i].m_fTorque.v, curve.m_pPoints[i].m_fRpm.v + 1.0f);
}

TEST(BKTCarTorqueCurve, ReadsLinearlyBetweenPointsAndFlatBeyondBothEnds)
{
    BKTCarTorqueCurve curve(nullptr);
    curve.InsertTorque(1000.0f, 100.0f);
    curve.InsertTorque(5000.0f, 200.0f);
    curve.InsertTorque(9000.0f, 120.0f);
    const struct {
        // 2000 is a quarter of the way from 1000 to 5000: 100 + 100 / 4 = 125. On the falling side
        // 7000 is halfway: 200 - 80 / 2 = 160.
        float rpm, torque;
    } cases[] = {{0.0f, 100.0f}, {1000.0f, 100.0f}, {2000.0f, 125.0f}, {5000.0f, 200.0f},
                 {7000.0f, 160.0f}, {9000.0f, 120.0f}, {20000.0f, 120.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(curve.GetTorque(c.rpm).v, c.torque) << c.rpm;
}

TEST(BKTCarTorqueCurve, AnEmptyCurveReadsZeroAndResetKeepsTheStorage)
{
    BKTCarTorqueCurve curve(nullptr);
    EXPECT_EQ(curve.GetTorque(3000.0f).v, 0.0f);
    EXPECT_EQ(curve.GetMaxRpm().v, 0.0f);
    curve.InsertTorque(1000.0f, 50.0f);
    // The address is kept to show that the reset and the next insert reuse the same array.
    const BKTCarTorqueRpm* storage = curve.m_pPoints;
    curve.Reset();
    EXPECT_EQ(curve.m_numElements, 0u);
    EXPECT_EQ(curve.GetMinRpm().v, 0.0f);
    curve.InsertTorque(2000.0f, 60.0f);
    EXPECT_EQ(curve.m_pPoints, storage);
    // A single point is flat on both sides, and the old torque of 50 is gone.
    EXPECT_EQ(curve.GetTorque(0.0f).v, 60.0f);
}

} // namespace
