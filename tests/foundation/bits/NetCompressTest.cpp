/*
 * Pins down how floats, unit vectors and unit quaternions are squeezed into integer codes of a
 * given width. Fixed examples nail the bit layout, seeded random round trips bound the error for
 * each width, and arbitrary codes are decoded to show that the result is still finite and of unit
 * length. The helpers draw random unit values and measure the largest difference between
 * components. The vector and quaternion codes both begin by ranking components by magnitude, so
 * much of the checking concerns that order, its ties and its unused values.
 */
#include "foundation/bits/NetCompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/random/MTRandom.h"

namespace {

// With 8 bits over 0..1 the code is value * 255 + 0.5, truncated, after clamping to the range. For
// 0.00195 that is 0.997, so 0; for 0.00197 it is 1.002, so 1. A NaN has to give the lowest code.
TEST(NetFloatCompress, ExamplesOverZeroToOne)
{
    struct { float value; uint32_t code; } cases[] = {
        {0.5f, 128},  // 127.5 + 0.5, truncated
        {1.0f, 255},
        {-3.0f, 0},
        {0.0f, 0},
        {0.00195f, 0}, // just under half a step above min
        {0.00197f, 1},
        {7.0f, 255},
        {std::numeric_limits<float>::infinity(), 255},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (auto c : cases)
        EXPECT_EQ(NetFloatCompress(8, c.value, 0.0f, 1.0f), c.code) << c.value;
    EXPECT_EQ(NetFloatDecompress(8, 255, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(NetFloatDecompress(8, 0, 0.0f, 1.0f), 0.0f);
}

TEST(NetFloatCompress, DecodingIsFusedAsOnTheConsole)
{
    // (2 / 63) * 63 - 1 in one rounding; two roundings would give exactly 1.
    EXPECT_EQ(NetFloatDecompress(6, 63, -1.0f, 1.0f), 1.0000001f);
    EXPECT_EQ(NetFloatDecompress(6, 0, -1.0f, 1.0f), -1.0f);
}

// A float cannot hold 0xFFFFFFFF; the nearest one is 2^32, which no longer fits a uint32_t. The
// top of the range is therefore the delicate case at this width.
TEST(NetFloatCompress, ThirtyTwoBitCodesUseEveryBit)
{
    EXPECT_EQ(NetFloatCompress(32, 1.0f, 0.0f, 1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(NetFloatCompress(32, 0.5f, 0.0f, 1.0f), 0x80000000u);
    EXPECT_EQ(NetFloatDecompress(32, 0xFFFFFFFFu, 0.0f, 1.0f), 1.0f);
}


// Draws points in a cube and keeps those inside the unit sphere, because scaling the corners as
// well would crowd directions towards them. Points with a squared length of 0.01 or less are
// redrawn, which keeps the division well away from zero.
KoVector3 RandomUnitVector(KoRand& random)
{
    for (;;) {
        const KoVector3 v(MTOutputToFloat(random.Next()) * 2.0f - 1.0f, MTOutputToFloat(random.Next()) * 2.0f - 1.0f,
                          MTOutputToFloat(random.Next()) * 2.0f - 1.0f);
        const float l2 = v.GetLengthSquared().v;
        if (l2 > 0.01f && l2 <= 1.0f)
            return v * (1.0f / std::sqrt(l2));
    }
}

// The same rejection method as for vectors, in four dimensions.
KoQuaternion RandomUnitQuaternion(KoRand& random)
{
    for (;;) {
        KoVector4 v(MTOutputToFloat(random.Next()) * 2.0f - 1.0f, MTOutputToFloat(random.Next()) * 2.0f - 1.0f,
                    MTOutputToFloat(random.Next()) * 2.0f - 1.0f, MTOutputToFloat(random.Next()) * 2.0f - 1.0f);
        const float l2 = v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
        if (l2 > 0.01f && l2 <= 1.0f)
            return KoQuaternion(v * (1.0f / std::sqrt(l2)));
    }
}

// Gives the largest absolute difference of x, y and z; pad takes no part.
float MaxComponentError(const KoVector3& a, const KoVector3& b)
{
    return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

TEST(Net3DVectorCompress2, FieldLayoutExamples)
{
    // The order sits in the lowest three bits, then the sign of the largest component, then the
    // middle and the smallest. The magnitude of the largest has no field, since unit length
    // determines it from the other two.
    struct { uint32_t bits; uint32_t code; } cases[] = {
        // order 5, negative largest, middle and smallest at their centre codes
        {32, 5u | 1u << 3 | 8192u << 4 | 8192u << 18}, // 3 + 1 + 14 + 14 bits
        {25, 5u | 1u << 3 | 1024u << 4 | 512u << 15},  // 3 + 1 + 11 + 10 bits
    };
    for (auto c : cases) {
        uint32_t code = 0;
        Net3DVectorCompress2(c.bits, KoVector3(0.0f, 0.0f, -1.0f), &code);
        EXPECT_EQ(code, c.code) << c.bits << " bits";
        KoVector3 back;
        Net3DVectorDecompress2(c.bits, code, &back);
        // A 14-bit field has the codes 0 to 16383 and so no exact middle. A zero component returns
        // slightly off zero, hence a tolerance instead of equality.
        EXPECT_LT(MaxComponentError(back, KoVector3(0.0f, 0.0f, -1.0f)), 2e-3f) << c.bits << " bits";
        EXPECT_EQ(back.pad, 0.0f);
    }
}

TEST(Net3DVectorCompress2, OrderAndSignOfTheLargest)
{
    // Ranking is by absolute value, so from 0 to 5 the orders are xyz, xzy, zxy, yxz, yzx and zyx,
    // largest first. For example (-0.8, 0.36, 0.48) ranks x, z, y and gives order 1 with the sign
    // bit set.
    struct { KoVector3 v; uint32_t order; bool negative; } cases[] = {
        {{0.8f, 0.48f, 0.36f}, 0, false},  {{-0.8f, 0.36f, 0.48f}, 1, true}, {{0.48f, -0.36f, 0.8f}, 2, false},
        {{0.48f, -0.8f, 0.36f}, 3, true},  {{0.36f, 0.8f, -0.48f}, 4, false}, {{-0.36f, 0.48f, -0.8f}, 5, true},
        {{0.6f, 0.6f, 0.52915026f}, 3, false}, // |x| = |y| falls to the second branch
        {{0.0f, 0.6f, 0.8f}, 5, false},
    };
    for (auto c : cases) {
        uint32_t code = 0;
        Net3DVectorCompress2(32, c.v, &code);
        EXPECT_EQ(code & 7u, c.order) << c.v.x << ", " << c.v.y << ", " << c.v.z;
        EXPECT_EQ((code & 8u) != 0, c.negative);
        KoVector3 back;
        Net3DVectorDecompress2(32, code, &back);
        EXPECT_LT(MaxComponentError(back, c.v), 2e-4f);
    }
}

TEST(Net3DVectorCompress2, RoundTripsUnitVectors)
{
    KoRand random;
    // The fixed seed makes the generator give the same sequence in each run, so a failure can be
    // repeated.
    random.Seed(3);
    struct { uint32_t bits; float tolerance; } sizes[] = {{32, 2e-4f}, {25, 1.5e-3f}, {24, 3e-3f}};
    for (auto size : sizes) {
        float worst = 0.0f;
        for (int i = 0; i < 20000; ++i) {
            const KoVector3 v = RandomUnitVector(random);
            uint32_t code = 0;
            Net3DVectorCompress2(size.bits, v, &code);
            // Shifting a 32-bit value by 32 is undefined in C++, so the shift is split: 1 and then
            // 31 for 32 bits, 1 and then 23 for 24 bits.
            ASSERT_EQ(code >> 1 >> (size.bits - 1), 0u) << "code wider than " << size.bits << " bits";
            KoVector3 back;
            Net3DVectorDecompress2(size.bits, code, &back);
            worst = std::max(worst, MaxComponentError(back, v));
        }
        EXPECT_LT(worst, size.tolerance) << size.bits << " bits";
    }
}

// Codes come from the network: whatever arrives decodes to a finite vector
// of unit length, including the unused orders 6 and 7 (read as 5).
TEST(Net3DVectorCompress2, AnyCodeDecodesToAUnitVector)
{
    KoRand random;
    random.Seed(11);
    for (int i = 0; i < 20000; ++i) {
        // The first two rounds force the extremes, all bits clear and all bits set. The narrower
        // widths get the same 32-bit value, so bits above their width may be set as well.
        const uint32_t code = i < 2 ? (i == 0 ? 0u : ~0u) : random.Next();
        for (uint32_t bits : {32u, 25u, 24u}) {
            KoVector3 v;
            Net3DVectorDecompress2(bits, code, &v);
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << std::hex << code;
            ASSERT_NEAR(v.GetLengthSquared().v, 1.0f, 1e-5f) << std::hex << code;
        }
    }
    KoVector3 six, five;
    // The two codes differ only in the low three bits, 6 against 5, so equal results mean that
    // order 6 is read as order 5.
    Net3DVectorDecompress2(32, 0x12345676u, &six);
    Net3DVectorDecompress2(32, 0x12345675u, &five);
    EXPECT_EQ(six, five);
}

// The order table as written down for the wire format: largest, second,
// third, smallest.
constexpr const char* kQuaternionOrders[24] = {
    "wxyz", "wxzy", "wzxy", "wyxz", "wyzx", "wzyx", "zxyw", "zxwy", "zwxy", "zyxw", "zywx", "zwyx",
    "yxwz", "yxzw", "yzxw", "ywxz", "ywzx", "yzwx", "xywz", "xyzw", "xzyw", "xwyz", "xwzy", "xzwy",
};

// Returns a reference into v, so the caller can assign through it. Names other than x, y and z
// select w.
float& Component(KoVector4& v, char name)
{
    switch (name) {
    case 'x': return v.x;
    case 'y': return v.y;
    case 'z': return v.z;
    default: return v.w;
    }
}

TEST(NetQuaternionCompress4, EveryOrderIsFoundAndPutBack)
{
    // The magnitudes fall strictly while the signs alternate, so a ranking that looked at signed
    // values would fail. Order 0, "wxyz", gives w = 0.8, x = -0.5, y = 0.3 and z = -0.1.
    const float magnitudes[4] = {0.8f, -0.5f, 0.3f, -0.1f};
    for (uint32_t order = 0; order < 24; ++order) {
        KoVector4 v(0.0f);
        for (int rank = 0; rank < 4; ++rank)
            Component(v, kQuaternionOrders[order][rank]) = magnitudes[rank];
        float values[4];
        EXPECT_EQ(Get4DVectorOrder(v, &values[0], &values[1], &values[2], &values[3]), order);
        for (int rank = 0; rank < 4; ++rank)
            EXPECT_EQ(values[rank], magnitudes[rank]) << "order " << order;

        // The 9s would show up in the comparison if Set4DVectorOrder left a component unwritten.
        KoVector4 back(9.0f);
        Set4DVectorOrder(order, values[0], values[1], values[2], values[3], &back);
        EXPECT_EQ(back, v) << "order " << order;
    }

    float a, b, c, d;
    EXPECT_EQ(Get4DVectorOrder(KoVector4(0.5f), &a, &b, &c, &d), 0u); // ties go to the lower order
    // z is largest and x ties with y, so both "zxyw" (6) and "zyxw" (9) would fit; the lower one
    // wins.
    EXPECT_EQ(Get4DVectorOrder(KoVector4(0.5f, 0.5f, 0.7f, 0.1f), &a, &b, &c, &d), 6u);
}

// There is no sign bit for the largest component. The whole quaternion is negated when that
// component is negative, which leaves the rotation unchanged, so w = -1 arrives as +1. The order
// is 0 because w leads and the rest tie.
TEST(NetQuaternionCompress4, LargestIsSentPositive)
{
    uint32_t code = 0;
    NetQuaternionCompress4(32, KoQuaternion(KoVector4(0.0f, 0.0f, 0.0f, -1.0f)), &code);
    EXPECT_EQ(code >> 27, 0u);
    KoQuaternion q;
    NetQuaternionDecompress4(32, code, &q);
    EXPECT_NEAR(q.m_Quat.w, 1.0f, 1e-5f);
    EXPECT_NEAR(q.m_Quat.x, 0.0f, 2e-3f);
    EXPECT_NEAR(q.m_Quat.y, 0.0f, 2e-3f);
    EXPECT_NEAR(q.m_Quat.z, 0.0f, 2e-3f);
}

TEST(NetQuaternionCompress4, OrderInTheTopFiveBits)
{
    // The shift is the width less the five order bits: 32 - 5 = 27 and 29 - 5 = 24.
    struct { uint32_t bits; uint32_t shift; } sizes[] = {{32, 27}, {29, 24}};
    for (auto size : sizes) {
        uint32_t code = 0;
        NetQuaternionCompress4(size.bits, KoQuaternion(KoVector4(0.8f, 0.6f, 0.0f, 0.0f)), &code);
        // z and w are both 0, so orders 18 and 19 both fit and the tie goes to 18.
        EXPECT_EQ(code >> size.shift, 18u) << size.bits << " bits"; // x, y, w, z
        KoQuaternion q;
        NetQuaternionDecompress4(size.bits, code, &q);
        EXPECT_NEAR(q.m_Quat.x, 0.8f, 2e-3f);
        EXPECT_NEAR(q.m_Quat.y, 0.6f, 2e-3f);
    }
}

TEST(NetQuaternionCompress4, RoundTripsTheRotation)
{
    KoRand random;
    random.Seed(5);
    struct { uint32_t bits; float tolerance; } sizes[] = {{32, 6e-3f}, {29, 4e-2f}};
    for (auto size : sizes) {
        float worst = 0.0f;
        for (int i = 0; i < 20000; ++i) {
            const KoQuaternion q = RandomUnitQuaternion(random);
            uint32_t code = 0;
            NetQuaternionCompress4(size.bits, q, &code);
            ASSERT_EQ(code >> 1 >> (size.bits - 1), 0u) << "code wider than " << size.bits << " bits";
            KoQuaternion back;
            NetQuaternionDecompress4(size.bits, code, &back);
            // q and -q are one rotation: compare with the sign that matches.
            const KoVector4& a = q.m_Quat;
            // A negative dot product means the decoded quaternion came back as -q. Without
            // flipping it, a correct result would show errors of up to 2.
            const float sign = a.x * back.m_Quat.x + a.y * back.m_Quat.y + a.z * back.m_Quat.z + a.w * back.m_Quat.w < 0.0f ? -1.0f : 1.0f;
            const KoVector4 b = back.m_Quat * sign;
            worst = std::max({worst, std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z), std::fabs(a.w - b.w)});
        }
        EXPECT_LT(worst, size.tolerance) << size.bits << " bits";
    }
}

TEST(NetQuaternionCompress4, AnyCodeDecodesToAUnitQuaternion)
{
    KoRand random;
    random.Seed(13);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t code = i < 2 ? (i == 0 ? 0u : ~0u) : random.Next();
        for (uint32_t bits : {32u, 29u}) {
            KoQuaternion q;
            NetQuaternionDecompress4(bits, code, &q);
            const KoVector4& v = q.m_Quat;
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w));
            ASSERT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w, 1.0f, 1e-5f) << std::hex << code;
        }
    }
    // Orders above 23 read as 23.
    KoQuaternion high, last;
    // Five bits can hold 0 to 31 but only 24 orders exist. Both codes share the remaining 27 bits,
    // so only the order could make them differ.
    NetQuaternionDecompress4(32, 31u << 27 | 0x1234567u, &high);
    NetQuaternionDecompress4(32, 23u << 27 | 0x1234567u, &last);
    EXPECT_EQ(high.m_Quat, last.m_Quat);
}

} // namespace
