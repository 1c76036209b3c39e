/*
 * Pins down a 16-bit linear congruential generator: its exact sequence, its seeding, and how the
 * ranged and float queries derive from the raw state. Most checks compare against a twin generator
 * or a formula written out in the test, so one extra or missing step shows up as a mismatch.
 */
#include "foundation/random/SimpleRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

TEST(SimpleRandom, InitialSequence)
{
    SimpleRandom r;
    // Each state is the last one times 1509 plus 41, modulo 65536: 46527 * 1509 + 41 = 70209284,
    // which leaves 20228.
    EXPECT_EQ(r.GetInt(), 46527);
    EXPECT_EQ(r.GetInt(), 20228);
    EXPECT_EQ(r.GetInt(), 49853);
}

TEST(SimpleRandom, SeedKeepsLowSixteenBitsAndCopiesAreIndependent)
{
    SimpleRandom a, b;
    a.SetSeed(0x12345);
    b.SetSeed(0x2345);
    EXPECT_EQ(a.GetInt(), b.GetInt());
    b.SetSeed(-1); // 0xFFFF
    EXPECT_EQ(b.GetInt(), (0xFFFF * 1509 + 41) % 65536);

    SimpleRandom copy = a;
    const int next = a.GetInt();
    EXPECT_EQ(copy.GetInt(), next);
}

// Every query steps once: each form is checked against the state of a twin
// generator that only calls GetInt().
TEST(SimpleRandom, EveryQueryIsOneStepOfTheSameState)
{
    SimpleRandom r, twin;
    r.SetSeed(999);
    twin.SetSeed(999);
    for (int i = 0; i < 1000; ++i) {
        const int s = twin.GetInt();
        switch (i % 6) {
        case 0: ASSERT_EQ(r.GetInt(), s); break;
        case 1: ASSERT_EQ(r.GetInt(7), s % 7); break;
        // The upper bound is excluded: s % 40 is at most 39, so the largest result is 19.
        case 2: ASSERT_EQ(r.GetInt(-20, 20), -20 + s % 40); break;
        case 3: ASSERT_EQ(r.GetFloat(), static_cast<float>(s) / 65535.0f); break;
        case 4: ASSERT_EQ(r.GetFloat(3.0f), static_cast<float>(s) * 3.0f / 65535.0f); break;
        case 5: ASSERT_EQ(r.GetFloat(-2.0f, 6.0f), -2.0f + static_cast<float>(s) * 8.0f / 65535.0f); break;
        }
    }
}

// The generator has full period, so one period shows every value of a range.
TEST(SimpleRandom, FullPeriodStaysInsideRanges)
{
    SimpleRandom r;
    std::set<int> seen;
    // Both start outside 0 to 1, so the first draw replaces them.
    float lowest = 2.0f, highest = -1.0f;
    for (int i = 0; i < 65536; ++i) {
        const int v = r.GetInt(3, 10);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 10);
        seen.insert(v);
    }
    for (int i = 0; i < 65536; ++i) {
        const float f = r.GetFloat();
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(highest, 1.0f); // the state 65535 gives exactly 1
    EXPECT_EQ(r.GetInt(), SimpleRandom().GetInt()) << "two periods return to the start";
}

TEST(SimpleRandom, EmptyRangesGiveTheirStart)
{
    SimpleRandom r;
    // A remainder by zero is undefined in C++, so an empty range cannot go through the usual
    // modulo, yet it must still use up a step.
    EXPECT_EQ(r.GetInt(0), 0);
    EXPECT_EQ(r.GetInt(5, 5), 5);
    EXPECT_EQ(r.GetInt(-1), 0);
    SimpleRandom twin;
    twin.GetInt();
    twin.GetInt();
    twin.GetInt();
    EXPECT_EQ(r.GetInt(), twin.GetInt()) << "each still stepped once";
}

} // namespace
