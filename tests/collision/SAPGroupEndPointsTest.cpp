#include "collision/world/SAPGroupEndPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {

// A group's array filled with `keys` in the order given (one box a key, as
// its minimum), sorted, must hold them in key order with each box's
// position pointing at its own entry.
void ExpectSortsInKeyOrder(const std::vector<SAPKey>& keys)
{
    SAPGroupEndPoints points;
    std::vector<SAPBox> boxes(keys.size());
    for (uint32_t i = 0; i < keys.size(); ++i)
        boxes[i].Position(false, eSAP_XAxis) = points.Append(i, false, SAPKey{0.0f, static_cast<int64_t>(i)});
    for (uint32_t i = 0; i < keys.size(); ++i)
        points.Set(boxes[i].Position(false, eSAP_XAxis), keys[i]);
    points.Sort(boxes.data(), eSAP_XAxis);
    std::vector<SAPKey> expected = keys;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(points.Size(), keys.size());
    for (uint32_t position = 0; position < points.Size(); ++position) {
        const SAPKey key = points[position].Key();
        EXPECT_EQ(key.m_fValue, expected[position].m_fValue) << position;
        EXPECT_EQ(key.m_iStamp, expected[position].m_iStamp) << position;
        EXPECT_EQ(boxes[points[position].m_point.GetIndex()].Min(eSAP_XAxis), position);
    }
}

// Signs, zeros of both signs, infinity and runs of equal values told apart
// by their stamps; in a short array, and shuffled among thousands, which
// the insertion sort gives up on.
TEST(SAPGroupEndPoints, SortsByValueThenStamp)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<SAPKey> few = {{2.5f, 7},   {-1.0f, 3}, {0.0f, 9},  {-0.0f, 2}, {inf, 11}, {2.5f, -4},
                                     {-1.0f, 1}, {1e-30f, 5}, {-3e8f, 8}, {0.0f, -6}, {2.5f, 12}};
    ExpectSortsInKeyOrder(few);

    std::mt19937 random(206);
    std::uniform_int_distribution<int> cell(-400, 400);
    std::vector<SAPKey> many;
    for (int64_t i = 0; i < 4000; ++i)
        many.push_back(SAPKey{0.25f * static_cast<float>(cell(random)), i % 2 == 0 ? i : -i});
    many.insert(many.end(), few.begin(), few.end());
    ExpectSortsInKeyOrder(many);
}

// After a sort that gave up on insertion, the next (of boxes that hardly
// moved) still comes out in order.
TEST(SAPGroupEndPoints, SortsAgainAfterAFullSort)
{
    std::mt19937 random(1206);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    SAPGroupEndPoints points;
    std::vector<SAPBox> boxes(3000);
    for (uint32_t i = 0; i < boxes.size(); ++i)
        boxes[i].Position(false, eSAP_ZAxis) = points.Append(i, false, SAPKey{0.0f, i});
    auto moveAll = [&](float scale, int64_t stamps) {
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            const uint32_t position = boxes[i].Position(false, eSAP_ZAxis);
            const float moved = scale * points[position].Key().m_fValue + value(random);
            points.Set(position, SAPKey{moved, stamps + i});
        }
        points.Sort(boxes.data(), eSAP_ZAxis);
        for (uint32_t position = 1; position < points.Size(); ++position)
            EXPECT_TRUE(points[position - 1].Key() < points[position].Key()) << stamps << " " << position;
        for (uint32_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(points[boxes[i].Position(false, eSAP_ZAxis)].m_point.GetIndex(), i);
    };
    moveAll(0.0f, 10000);
    value = std::uniform_real_distribution<float>(-0.001f, 0.001f);
    moveAll(1.0f, 20000);
    moveAll(1.0f, 30000);
}

} // namespace
