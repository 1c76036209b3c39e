/*
 * Exercises two containers of item pointers, one with a capacity fixed by Create and one that
 * grows by Add. Both keep their walk position inside the list, so a walk is a rewind
 * (reset_iterate or GetFirst) followed by next calls until null. The tests pin what callers rely
 * on: a failed add changes nothing, and removing the item a walk stands on does not make the walk
 * skip its neighbour. The static list reports failures as 1 and through a logged message, which
 * the fixture's hooks hand back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioHeapFixture.h"
#include "audio/al0/XoAL0_SimpleList.h"
#include "audio/al0/XoAL0_StaticList.h"

namespace {

using XoAL0_ListTest = AudioHeapFixture;

std::vector<int> Walk(XoAL0_StaticList<int>& list)
{
    std::vector<int> seen;
    // The cursor belongs to the list, so calling this in the middle of another walk over the same
    // list would move that walk too.
    list.reset_iterate();
    for (int* item = list.next(); item != nullptr; item = list.next())
        seen.push_back(*item);
    return seen;
}

TEST_F(XoAL0_ListTest, AFullStaticListSaysSoAndKeepsWhatItHas)
{
    int values[4] = {10, 20, 30, 40};
    XoAL0_StaticList<int> list;
    ASSERT_EQ(list.Create(3), 0u);
    EXPECT_EQ(list.add_bottom(&values[0]), 0u);
    EXPECT_EQ(list.add_bottom(&values[2]), 0u);
    // Inserting at 1 pushes 30 from slot 1 to slot 2, which gives 10, 20, 30 and fills the list.
    EXPECT_EQ(list.insert_at(1, &values[1]), 0u);
    // The message counts the refused item: three held plus this one is 4, while GetNumItems stays
    // at 3.
    EXPECT_EQ(list.add_bottom(&values[3]), 1u);
    EXPECT_EQ(m_hooks.Take(),
              "XoAL0_List::add_bottom - Failed to add item - list is full (num_items:4 max_items:3)\n");
    EXPECT_EQ(list.insert_at(0, &values[3]), 1u);
    EXPECT_EQ(m_hooks.Take(),
              "XoAL0_List::insert_at - Failed to add item - list is full (num_items:4 max_items:3)\n");
    EXPECT_EQ(Walk(list), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(list.GetNumItems(), 3);
}

TEST_F(XoAL0_ListTest, RemovingWhileWalkingVisitsEveryRemainingItemOnce)
{
    int values[6] = {0, 1, 2, 3, 4, 5};
    XoAL0_StaticList<int> list;
    list.Create(8);
    for (int& v : values)
        list.add_bottom(&v);

    std::vector<int> visited;
    list.reset_iterate();
    for (int* item = list.next(); item != nullptr; item = list.next()) {
        visited.push_back(*item);
        // Removal closes the gap: taking 0 out of slot 0 moves 1 into slot 0, so the following
        // next must return slot 0 again or 1 would be skipped.
        if (*item % 2 == 0)
            list.remove_current();
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Walk(list), (std::vector<int>{1, 3, 5}));
    // Three of six items are left in slots 0 to 2, so slot 3 is the first one freed.
    EXPECT_EQ(list.get(3), nullptr) << "freed slots are cleared";

    EXPECT_TRUE(list.remove(&values[3]));
    EXPECT_FALSE(list.remove(&values[3]));
    EXPECT_EQ(Walk(list), (std::vector<int>{1, 5}));
    EXPECT_EQ(list.add_bottom(&values[0]), 0u);
    EXPECT_EQ(Walk(list), (std::vector<int>{1, 5, 0}));
}

TEST_F(XoAL0_ListTest, ASearchFromAPlaceFindsTheFirstPickedItemThereOrAfterOrTheCount)
{
    int values[5] = {1, 2, 4, 5, 8};
    XoAL0_StaticList<int> list;
    list.Create(8); // slots past the count stay empty and unread
    for (int& v : values)
        list.add_bottom(&v);
    const auto odd = [](const int* item) { return *item % 2 != 0; };
    // From 1 the search passes 2 and 4 and stops at 5, in slot 3. From 4 it sees just 8, so it
    // returns the count, 5. Starting at the count itself is allowed.
    const struct {
        int32_t from, expected;
    } cases[] = {{0, 0}, {1, 3}, {3, 3}, {4, 5}, {5, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(list.find_from(c.from, odd), c.expected) << c.from;
    EXPECT_EQ(list.find_from(0, [](const int*) { return false; }), 5);
}

TEST_F(XoAL0_ListTest, AListOfNoCapacityHoldsNothingAndSaysSo)
{
    int value = 7;
    XoAL0_StaticList<int> list;
    EXPECT_EQ(list.Create(0), 1u);
    EXPECT_EQ(list.add_bottom(&value), 1u);
    EXPECT_EQ(list.insert_at(0, &value), 1u);
    // A walk must end at once even though Create failed.
    EXPECT_EQ(Walk(list), std::vector<int>{});
    EXPECT_EQ(list.get(-1), nullptr);
    EXPECT_EQ(list.get(0), nullptr);
}

TEST_F(XoAL0_ListTest, ASimpleListWalksInTheOrderAdded)
{
    int values[3] = {3, 1, 2};
    XoAL0_SimpleList<int> list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetNext(), nullptr);
    for (int& v : values)
        ASSERT_TRUE(list.Add(&v));
    std::vector<int> seen;
    for (int* v = list.GetFirst(); v != nullptr; v = list.GetNext())
        seen.push_back(*v);
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list.GetNext(), nullptr) << "a finished walk stays finished";

    // Removing the one a walk stands on lets the walk go on to the next.
    EXPECT_EQ(*list.GetFirst(), 3);
    EXPECT_TRUE(list.Remove(&values[0]));
    EXPECT_EQ(*list.GetNext(), 1);
    int other = 7;
    EXPECT_FALSE(list.Remove(&other));
    // This removes the tail, so the next Add has to link behind values[1] instead.
    EXPECT_TRUE(list.Remove(&values[2]));
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.Get(0), &values[1]);
    ASSERT_TRUE(list.Add(&other)) << "the tail is right after removing the last";
    EXPECT_EQ(list.Get(1), &other);
}

} // namespace
