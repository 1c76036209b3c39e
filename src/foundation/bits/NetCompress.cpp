/*
 * Packs floats, unit vectors and unit quaternions into codes of a chosen bit width and turns them
 * back. Vectors and quaternions are sorted by magnitude; the largest component is not sent but
 * recovered from the unit length, so inputs must be normalized. The others are coded in falling
 * order, each within a bound derived from those already decoded. Both ends must therefore use the
 * same width, bounds and order tables, and a change to one direction needs its match in the other.
 */
#include "foundation/bits/NetCompress.h"

#include <cmath>

#include "foundation/Assert.h"
#include "platform/ConsoleArithmetic.h"

namespace {

// The most a unit vector's second-largest component can reach: with two equal ones, 2 m^2 = 1.
constexpr float kOneOverRoot2 = 0.70710677f;
constexpr float kOneOverRoot3 = 0.57735f;

// 2^bits - 1, for 1..32 bits.
uint32_t MaxCode(uint32_t bits)
{
    KART_ASSERT(bits >= 1 && bits <= 32);
    // A plain shift by 32 is undefined in C++, hence the helper; at 32 bits the result must be
    // 0xFFFFFFFF.
    return ShiftLeft32(1u, bits) - 1u;
}

// Keeps a bit count that a caller got wrong (asserted) inside the layout's range.
uint32_t CheckedBits(uint32_t bits, uint32_t lowest)
{
    KART_ASSERT(bits >= lowest && bits <= 32);
    return bits < lowest ? lowest : (bits > 32 ? 32 : bits);
}

// Negative input, which rounding can produce in the callers, gives 0 instead of a NaN.
float SqrtOrZero(float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }

// Companded code of `bits` bits for v in [-bound, bound]: codes are denser
// near the bounds than near 0.
uint32_t BoundedEncode(uint32_t bits, float v, float bound)
{
    const uint32_t m = MaxCode(bits);
    // These two tests also keep a bound of 0 away from the division below.
    if (v <= -bound)
        return 0;
    if (v >= bound)
        return m;
    const float t = v / bound;
    // The square root spreads the codes, and BoundedDecode squares to undo it. Zero has no code of
    // its own: at 4 bits v = 0 gives q = 8, which decodes to about 0.129 * bound.
    const float s = t < 0.0f ? std::sqrt(1.0f + t) - 1.0f : 1.0f - std::sqrt(1.0f - t);
    const float q = (1.0f + s) * 0.5f * static_cast<float>(m) + 0.5f;
    if (q >= static_cast<float>(m))
        return m;
    return FloatToU32(q);
}

float BoundedDecode(uint32_t bits, uint32_t code, float bound)
{
    const float s = 2.0f * static_cast<float>(code) / static_cast<float>(MaxCode(bits)) - 1.0f;
    const float t = s < 0.0f ? (s + 1.0f) * (s + 1.0f) - 1.0f : 1.0f - (1.0f - s) * (1.0f - s);
    return t * bound;
}

uint32_t Field(uint32_t code, uint32_t shift, uint32_t bits) { return code >> shift & MaxCode(bits); }

// Components x, y, z (and w) by index.
constexpr float KoVector3::* kVector3Component[3] = {&KoVector3::x, &KoVector3::y, &KoVector3::z};
constexpr float KoVector4::* kVector4Component[4] = {&KoVector4::x, &KoVector4::y, &KoVector4::z, &KoVector4::w};
// Indices into the component tables above, so the two must keep the same order.
enum : uint8_t { X, Y, Z, W };

// Largest, middle, smallest.
constexpr uint8_t kVectorOrders[6][3] = {
    {X, Y, Z}, {X, Z, Y}, {Z, X, Y}, {Y, X, Z}, {Y, Z, X}, {Z, Y, X},
};

// Largest, second, third, smallest; tested in this order, so ties go to the
// lower order.
constexpr uint8_t kQuaternionOrders[24][4] = {
    {W, X, Y, Z}, {W, X, Z, Y}, {W, Z, X, Y}, {W, Y, X, Z}, {W, Y, Z, X}, {W, Z, Y, X},
    {Z, X, Y, W}, {Z, X, W, Y}, {Z, W, X, Y}, {Z, Y, X, W}, {Z, Y, W, X}, {Z, W, Y, X},
    {Y, X, W, Z}, {Y, X, Z, W}, {Y, Z, X, W}, {Y, W, X, Z}, {Y, W, Z, X}, {Y, Z, W, X},
    {X, Y, W, Z}, {X, Y, Z, W}, {X, Z, Y, W}, {X, W, Y, Z}, {X, W, Z, Y}, {X, Z, W, Y},
};

// Ties fall to the second branch of each comparison.
uint32_t Get3DVectorOrder(float ax, float ay, float az)
{
    // The number returned is a row of kVectorOrders and goes into the code, so the branches and
    // the table must change together. Three equal magnitudes give 5, with z as the largest.
    if (ax > ay) {
        if (ay > az)
            return 0;
        return ax > az ? 1 : 2;
    }
    if (ay > az)
        return ax > az ? 3 : 4;
    return 5;
}

// Widths of the two coded components; the order (3 bits) and the sign of the largest (1 bit) take
// the other four.
struct VectorLayout {
    uint32_t middleBits, smallestBits;
};

VectorLayout GetVectorLayout(uint32_t bits)
{
    // An odd width gives its spare bit to the middle: 9 bits split into 3 + 2, 10 into 3 + 3.
    if (bits % 2 == 1)
        return {(bits - 3) / 2, (bits - 5) / 2};
    return {(bits - 4) / 2, (bits - 4) / 2};
}

// The smallest is at most the middle, and at most sqrt(1 - 2 m^2) once the
// largest is at least the middle too.
float VectorSmallestBound(float middle)
{
    const float m = std::fabs(middle);
    // The two limits meet at 1/sqrt(3). A middle of 0.5 allows 0.5, one of 0.6 only sqrt(0.28),
    // about 0.529.
    return m <= kOneOverRoot3 ? m : SqrtOrZero(1.0f - 2.0f * middle * middle);
}

// As for the vector, with a little slack: 1.001 in place of 1.
float QuaternionThirdBound(float second)
{
    const float s = std::fabs(second);
    // The slack matters near the top: a second of 0.7071 still leaves the third a range of about
    // 0.032.
    return s <= kOneOverRoot3 ? s : SqrtOrZero(1.001f - 2.0f * second * second);
}

float QuaternionSmallestBound(float second, float third)
{
    // The largest is at least the second, so the smallest squared is at most 1 - 2 second^2 -
    // third^2; it cannot exceed the third either.
    const float bound = SqrtOrZero(1.001f - 2.0f * second * second - third * third);
    const float t = std::fabs(third);
    return bound < t ? bound : t;
}

} // namespace

uint32_t NetFloatCompress(uint32_t bits, float value, float min, float max)
{
    const uint32_t m = MaxCode(bits);
    if (value <= min)
        return 0;
    const float q = (value - min) / (max - min) * static_cast<float>(m) + 0.5f;
    // Catches values at or above max, and also float rounding: at 32 bits m becomes 4294967296.0,
    // which no uint32_t holds.
    if (q >= static_cast<float>(m))
        return m;
    return FloatToU32(q);
}

float NetFloatDecompress(uint32_t bits, uint32_t code, float min, float max)
{
    const float step = (max - min) / static_cast<float>(MaxCode(bits));
    // Fused, as the console computed it: the top code of 6 bits over -1..1
    // gives 1.0000001, not 1, and every console must agree on that.
    return std::fma(static_cast<float>(code), step, min);
}

// From bit 0 up: order, sign, middle, smallest. At 16 bits (0, 0, -1) has order 5, the sign bit
// set and 32 for both codes, which makes 33293; it decodes to about (0.0007, 0.022, -0.9998).
void Net3DVectorCompress2(uint32_t bits, const KoVector3& in, uint32_t* out)
{
    const VectorLayout layout = GetVectorLayout(CheckedBits(bits, 6));
    const uint32_t order = Get3DVectorOrder(std::fabs(in.x), std::fabs(in.y), std::fabs(in.z));
    const uint8_t* const slots = kVectorOrders[order];
    const float largest = in.*kVector3Component[slots[0]];
    const float middle = in.*kVector3Component[slots[1]];
    const float smallest = in.*kVector3Component[slots[2]];

    const uint32_t middleCode = BoundedEncode(layout.middleBits, middle, kOneOverRoot2);
    // The bound the receiver will derive, from the middle as it will decode it.
    const float bound = VectorSmallestBound(BoundedDecode(layout.middleBits, middleCode, kOneOverRoot2));
    const uint32_t smallestCode = BoundedEncode(layout.smallestBits, smallest, bound);

    *out = order | (largest < 0.0f ? 1u : 0u) << 3 | middleCode << 4 | smallestCode << (4 + layout.middleBits);
}

void Net3DVectorDecompress2(uint32_t bits, uint32_t code, KoVector3* out)
{
    const VectorLayout layout = GetVectorLayout(CheckedBits(bits, 6));
    uint32_t order = code & 7u;
    // The compressor writes only 0 to 5, but three bits can hold 6 and 7, which would index past
    // the table.
    if (order > 5)
        order = 5;
    // The middle comes first because it sets the scale of the smallest.
    const float middle = BoundedDecode(layout.middleBits, Field(code, 4, layout.middleBits), kOneOverRoot2);
    const float smallest = BoundedDecode(layout.smallestBits, Field(code, 4 + layout.middleBits, layout.smallestBits),
                                         VectorSmallestBound(middle));
    // Rounding can push the sum of squares a hair over 1; the largest is then 0.
    const float magnitude = SqrtOrZero(1.0f - middle * middle - smallest * smallest);
    const float largest = (code & 8u) ? -magnitude : magnitude;

    KoVector3 v(0.0f, 0.0f, 0.0f);
    const uint8_t* const slots = kVectorOrders[order];
    v.*kVector3Component[slots[0]] = largest;
    v.*kVector3Component[slots[1]] = middle;
    v.*kVector3Component[slots[2]] = smallest;
    *out = v;
}

uint32_t Get4DVectorOrder(const KoVector4& v, float* largest, float* second, float* third, float* smallest)
{
    uint32_t order = 0;
    for (uint32_t i = 0; i < 24; ++i) {
        const uint8_t* const slots = kQuaternionOrders[i];
        const float a = std::fabs(v.*kVector4Component[slots[0]]);
        const float b = std::fabs(v.*kVector4Component[slots[1]]);
        const float c = std::fabs(v.*kVector4Component[slots[2]]);
        const float d = std::fabs(v.*kVector4Component[slots[3]]);
        // With >= the 24 permutations cover every set of four numbers, and ties take the first
        // matching row: four equal magnitudes give order 0.
        if (a >= b && b >= c && c >= d) {
            order = i;
            break;
        }
    }
    // Only components that are not numbers match no order; order 0 stands for them.
    const uint8_t* const slots = kQuaternionOrders[order];
    *largest = v.*kVector4Component[slots[0]];
    *second = v.*kVector4Component[slots[1]];
    *third = v.*kVector4Component[slots[2]];
    *smallest = v.*kVector4Component[slots[3]];
    return order;
}

void Set4DVectorOrder(uint32_t order, float largest, float second, float third, float smallest, KoVector4* out)
{
    // A five-bit order can reach 31; 24 and up use the last row.
    const uint8_t* const slots = kQuaternionOrders[order > 23 ? 23 : order];
    out->*kVector4Component[slots[0]] = largest;
    out->*kVector4Component[slots[1]] = second;
    out->*kVector4Component[slots[2]] = third;
    out->*kVector4Component[slots[3]] = smallest;
}

void NetQuaternionCompress4(uint32_t bits, const KoQuaternion& in, uint32_t* out)
{
    bits = CheckedBits(bits, 11);
    // The order takes 5 bits and the components n + 1, n and n - 1: 32 bits split into 10 + 9 + 8
    // + 5. Eleven is the least width that leaves the smallest a bit.
    const uint32_t n = (bits - 5) / 3;
    float largest, second, third, smallest;
    const uint32_t order = Get4DVectorOrder(in.m_Quat, &largest, &second, &third, &smallest);
    // q and -q are the same rotation, so the sign is moved into the other three and the largest
    // needs no sign bit.
    if (largest < 0.0f) {
        second = -second;
        third = -third;
        smallest = -smallest;
    }

    const uint32_t secondCode = BoundedEncode(n + 1, second, kOneOverRoot2);
    // Bounds come from the decoded values, the only ones the receiver has; bounds from the exact
    // input would scale the later codes differently.
    const float secondSent = BoundedDecode(n + 1, secondCode, kOneOverRoot2);
    const float thirdBound = QuaternionThirdBound(secondSent);
    const uint32_t thirdCode = BoundedEncode(n, third, thirdBound);
    const float thirdSent = BoundedDecode(n, thirdCode, thirdBound);
    const uint32_t smallestCode = BoundedEncode(n - 1, smallest, QuaternionSmallestBound(secondSent, thirdSent));

    *out = secondCode | thirdCode << (n + 1) | smallestCode << (2 * n + 1) | order << (bits - 5);
}

void NetQuaternionDecompress4(uint32_t bits, uint32_t code, KoQuaternion* out)
{
    bits = CheckedBits(bits, 11);
    const uint32_t n = (bits - 5) / 3;
    const float second = BoundedDecode(n + 1, Field(code, 0, n + 1), kOneOverRoot2);
    const float thirdBound = QuaternionThirdBound(second);
    const float third = BoundedDecode(n, Field(code, n + 1, n), thirdBound);
    const float smallest = BoundedDecode(n - 1, Field(code, 2 * n + 1, n - 1), QuaternionSmallestBound(second, third));
    // The positive root matches the sign flip in the compressor, so the result may be the negated
    // input quaternion, though the same rotation.
    const float largest = SqrtOrZero(1.0f - second * second - third * third - smallest * smallest);
    // The order sits in the top five bits of the width; when bits - 5 is not a multiple of 3, the
    // one or two bits below it stay unused.
    Set4DVectorOrder(Field(code, bits - 5, 5), largest, second, third, smallest, &out->m_Quat);
}
