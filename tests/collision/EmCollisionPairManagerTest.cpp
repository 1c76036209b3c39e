/*
 * Checks a hashed table of object pairs, keyed by two ids in either order plus a user-data
 * pointer. Pairs sit packed in an array, so removing one moves the last pair into the gap, and
 * slots and pointers to pairs hold only until the table changes. Growth doubles a power-of-two
 * capacity and rebuilds the chains. Small cases fix the exact slots and sizes, and a long random
 * run compares the table with a map to catch broken chains.
 */
#include "collision/world/EmCollisionPairManager.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "../platform/AssertCounter.h"

namespace {

// Only the addresses matter: they serve as distinct object and user-data pointers, and the ints
// are not read.
int g_objects[4];
void* Obj(int i) { return &g_objects[i]; }

TEST(EmCollisionPairManager, AddPairOrdersIdsKeepsObjectOrderAndFindsRepeats)
{
    EmCollisionPairManager pairs;
    // An object cannot pair with itself, so equal ids give null and store nothing.
    EXPECT_EQ(pairs.AddPair(3, 3, Obj(0), Obj(1), nullptr), nullptr);
    EXPECT_EQ(pairs.GetNumPairs(), 0u);

    EmCollisionPair* p = pairs.AddPair(9, 4, Obj(0), Obj(1), nullptr);
    ASSERT_NE(p, nullptr);
    // The ids are sorted but the objects are not: m_pObj1 is still the first argument, here the
    // object passed with id 9, although m_pairId0 is 4. Code must not match objects to ids by
    // position.
    EXPECT_EQ(p->m_pairId0, 4);
    EXPECT_EQ(p->m_pairId1, 9);
    EXPECT_EQ(p->m_pObj1, Obj(0));
    EXPECT_EQ(p->m_pObj2, Obj(1));
    EXPECT_EQ(p->m_userIndex, 0x0FFFFFFFu);
    EXPECT_FALSE(p->m_bDead);

    // The same ids either way round and the same user data: the same pair,
    // alive again, its objects unchanged.
    p->m_bDead = true;
    EmCollisionPair* again = pairs.AddPair(4, 9, Obj(2), Obj(3), nullptr);
    EXPECT_EQ(again, p);
    EXPECT_FALSE(again->m_bDead);
    EXPECT_EQ(again->m_pObj1, Obj(0));

    // Other user data: another pair.
    EmCollisionPair* other = pairs.AddPair(4, 9, Obj(2), Obj(3), Obj(3));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(pairs.GetNumPairs(), 2u);
    EXPECT_EQ(pairs.FindPair(9, 4, Obj(3)), other);
    // Adding the second pair may have grown the array, so the first is looked up afresh and
    // compared with slot 0.
    EXPECT_EQ(pairs.FindPair(9, 4, nullptr), &pairs.GetPair(0));
    EXPECT_EQ(pairs.FindPair(9, 5, nullptr), nullptr);
}

TEST(EmCollisionPairManager, GrowsToTwoFourEightAndEmptyKeepsTheCapacity)
{
    EmCollisionPairManager pairs;
    EXPECT_EQ(pairs.GetCapacity(), 0u);
    std::vector<uint32_t> capacities;
    for (uint16_t i = 1; i <= 5; ++i) {
        pairs.AddPair(0, i, nullptr, nullptr, nullptr);
        capacities.push_back(pairs.GetCapacity());
    }
    // Capacity doubles when an add finds the table full: the third pair takes it from 2 to 4 and
    // the fifth from 4 to 8.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 2, 4, 4, 8}));
    for (uint16_t i = 1; i <= 5; ++i)
        EXPECT_NE(pairs.FindPair(i, 0, nullptr), nullptr) << i;

    // Empty drops the pairs but keeps the storage, and its stale chains must not be found
    // afterwards. DeleteAll below gives up the storage too, and a lookup at capacity 0 must still
    // return null.
    pairs.Empty();
    EXPECT_EQ(pairs.GetNumPairs(), 0u);
    EXPECT_EQ(pairs.GetCapacity(), 8u);
    EXPECT_EQ(pairs.FindPair(0, 1, nullptr), nullptr);
    EXPECT_NE(pairs.AddPair(0, 1, nullptr, nullptr, nullptr), nullptr);

    pairs.DeleteAll();
    EXPECT_EQ(pairs.GetCapacity(), 0u);
    EXPECT_EQ(pairs.GetNumPairs(), 0u);
    EXPECT_EQ(pairs.FindPair(0, 1, nullptr), nullptr);
}

TEST(EmCollisionPairManager, GrowToKeepsPairsAndRefusesWhatIsNotAPowerOfTwo)
{
    EmCollisionPairManager pairs;
    pairs.AddPair(1, 2, Obj(0), Obj(1), nullptr)->m_userIndex = 7;
    EXPECT_TRUE(pairs.GrowTo(1024));
    EXPECT_EQ(pairs.GetCapacity(), 1024u);
    EXPECT_TRUE(pairs.GrowTo(16)); // smaller: nothing changes
    EXPECT_EQ(pairs.GetCapacity(), 1024u);
    ASSERT_NE(pairs.FindPair(2, 1, nullptr), nullptr);
    EXPECT_EQ(pairs.FindPair(2, 1, nullptr)->m_userIndex, 7u);

    AssertCounter asserts;
    // 3000 lies between 2048 and 4096. The refusal is one assert and a false return, with the
    // table left as it was.
    EXPECT_FALSE(pairs.GrowTo(3000));
    EXPECT_EQ(asserts.Failures(), 1);
    EXPECT_EQ(pairs.GetCapacity(), 1024u);
}

TEST(EmCollisionPairManager, RemovalMovesTheLastPairIntoTheFreedSlot)
{
    EmCollisionPairManager pairs;
    for (uint16_t i = 1; i <= 4; ++i)
        pairs.AddPair(i, 100, Obj(i % 4), nullptr, nullptr)->m_userIndex = i;
    // The pairs fill slots 0 to 3 in order, so (2, 100) frees slot 1, and (4, 100) comes from slot
    // 3 with index 4 and object 4 % 4 = 0.
    pairs.RemovePair(100, 2, nullptr);
    EXPECT_EQ(pairs.GetNumPairs(), 3u);
    EXPECT_EQ(pairs.FindPair(2, 100, nullptr), nullptr);
    // The former last pair (4, 100) now sits in slot 1, with all its fields.
    EmCollisionPair* moved = pairs.FindPair(4, 100, nullptr);
    EXPECT_EQ(moved, &pairs.GetPair(1));
    EXPECT_EQ(moved->m_userIndex, 4u);
    EXPECT_EQ(moved->m_pObj1, Obj(0));

    pairs.RemovePair(7, 8, nullptr); // absent: nothing happens
    pairs.RemovePair(1, 100, Obj(1)); // other user data: absent
    EXPECT_EQ(pairs.GetNumPairs(), 3u);
    // The slots now hold (1, 100), (4, 100) and (3, 100). Removing the last one needs no move, so
    // the other two must stay where they are.
    pairs.RemovePair(3, 100, nullptr); // the last slot
    EXPECT_EQ(pairs.GetNumPairs(), 2u);
    EXPECT_EQ(pairs.FindPair(1, 100, nullptr), &pairs.GetPair(0));
    EXPECT_EQ(pairs.FindPair(4, 100, nullptr), &pairs.GetPair(1));
}

// Random adds and removes against a map: every chain stays intact through
// head insertions, growth re-hashes and last-pair moves.
TEST(EmCollisionPairManager, RandomAddsAndRemovesMatchAMap)
{
    EmCollisionPairManager pairs;
    std::map<std::tuple<int, int, void*>, uint32_t> model;
    // A fixed seed makes a failure repeat with the same steps.
    std::mt19937 random(17);
    for (int step = 0; step < 20000; ++step) {
        // Forty ids give 780 unordered pairs, or 1560 keys with the two user values. Over 20000
        // steps, repeated adds and removals of present pairs are therefore common.
        uint16_t a = static_cast<uint16_t>(random() % 40);
        uint16_t b = static_cast<uint16_t>(random() % 40);
        void* user = random() % 3 == 0 ? Obj(1) : nullptr;
        const auto key = std::make_tuple(std::min(a, b), std::max(a, b), user);
        if (random() % 2 == 0) {
            EmCollisionPair* p = pairs.AddPair(a, b, nullptr, nullptr, user);
            if (a == b) {
                EXPECT_EQ(p, nullptr);
                continue;
            }
            ASSERT_NE(p, nullptr);
            // Only a new pair is stamped with its step. A repeated add must return the existing
            // pair with its old stamp, which the final pass compares.
            if (model.count(key) == 0) {
                p->m_userIndex = static_cast<uint32_t>(step);
                model[key] = static_cast<uint32_t>(step);
            }
        } else {
            // Equal ids and absent keys come through here as well; both sides must then leave
            // their contents unchanged.
            pairs.RemovePair(a, b, user);
            model.erase(key);
        }
        ASSERT_EQ(pairs.GetNumPairs(), model.size());
    }
    // Matching sizes alone would not show a pair moved with the wrong fields, so each key is
    // looked up and its stamp compared.
    for (const auto& [key, index] : model) {
        const EmCollisionPair* p = pairs.FindPair(static_cast<uint16_t>(std::get<0>(key)),
                                                  static_cast<uint16_t>(std::get<1>(key)), std::get<2>(key));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_userIndex, index);
    }
}

} // namespace
