/*
 * Runs the object manager over small objects that write their updates, removal and deletion into
 * the fixture's journal. Objects can be added after Init and are refused once Reset has run.
 * Update walks the table in order: a living object is updated, a dying one is removed without an
 * update and deleted if SetDying(true) marked it, and objects that need synchronised events are
 * passed over while events are paused. Further tests cover Reset, ids, the full table and the
 * seeded random numbers.
 */
#include "framework/determinism/DeterministicObjectManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../TTYCapture.h"
#include "framework/determinism/DeterministicObject.h"

namespace {

using namespace Determinism;
using Journal = std::vector<std::string>;
using DO = DeterministicObject;

// Journals its updates, its removal and its deletion under its name.
class TestObject final : public DeterministicObject {
public:
    TestObject(Journal& journal, std::string name, UpdateType updateType, Type type = DETERMINISTIC)
        : DeterministicObject(type, updateType, OBJECT_ITEM, NetId(0x0104)), m_journal(journal), m_name(std::move(name))
    {
    }
    ~TestObject() override { m_journal.push_back("deleted " + m_name); }

    void Update() override { m_journal.push_back("update " + m_name); }
    void OnRemoved() override { m_journal.push_back("removed " + m_name); }
    using DeterministicObject::SetDying;

private:
    // A reference, so the journal must outlive the object, whose destructor still writes to it.
    Journal& m_journal;
    std::string m_name;
};

class ObjectManagerTest : public ::testing::Test {
protected:
    ObjectManagerTest() { m_manager.Init(1234); }

    // The manager deletes the new object only if SetDying(true) marks it; until then adding it
    // hands over no ownership.
    TestObject* Add(const std::string& name, DO::UpdateType updateType = DO::UPDATE_ALWAYS)
    {
        auto* object = new TestObject(m_journal, name, updateType);
        EXPECT_TRUE(m_manager.AddObject(object));
        return object;
    }
    Journal Take() { return std::exchange(m_journal, {}); }
    // Copies the pointers in table order; comparing them reads no object.
    std::vector<DO*> Table() const
    {
        std::vector<DO*> table;
        for (uint16_t i = 0; i < m_manager.GetObjectNum(); ++i)
            table.push_back(m_manager.GetObject(i));
        return table;
    }

    Journal m_journal;
    DeterministicObjectManager m_manager;
};

// A pause holds back removal as well: in the first Update dyingWaits stays, which leaves three of
// the four objects, and it goes in the second.
TEST_F(ObjectManagerTest, PausedEventsHoldStillOnlyTheObjectsThatNeedThem)
{
    TestObject* waits = Add("waits", DO::UPDATE_EVENTS_OK);
    TestObject* runs = Add("runs");
    TestObject* dyingWaits = Add("dyingWaits", DO::UPDATE_EVENTS_OK);
    Add("dyingRuns")->SetDying(true);
    dyingWaits->SetDying(true);
    EXPECT_EQ(waits->GetUpdateType(), DO::UPDATE_EVENTS_OK);
    EXPECT_EQ(waits->GetObjectType(), DO::OBJECT_ITEM);
    EXPECT_EQ(uint16_t{waits->GetCreatorNetId()}, 0x0104);

    m_manager.Update(EVENTS_PAUSED);
    EXPECT_EQ(Take(), (Journal{"update runs", "removed dyingRuns", "deleted dyingRuns"}));
    EXPECT_EQ(m_manager.GetObjectNum(), 3);
    m_manager.Update(EVENTS_SYNCHRONISED);
    EXPECT_EQ(Take(), (Journal{"update waits", "update runs", "removed dyingWaits", "deleted dyingWaits"}));
    EXPECT_EQ(Table(), (std::vector<DO*>{waits, runs}));
}

// The survivors close up: object 3 moves to place 2, 4 to 3 and 6 to 4. The journal also shows
// that the object after a removed one still gets its update in the same pass.
TEST_F(ObjectManagerTest, RemovedObjectsLeaveTheOthersInOrder)
{
    std::vector<TestObject*> objects;
    for (int i = 0; i < 7; ++i)
        objects.push_back(Add(std::to_string(i)));
    objects[2]->SetDying(true);
    objects[5]->SetDying(true);
    m_manager.Update(EVENTS_SYNCHRONISED);
    EXPECT_EQ(Table(), (std::vector<DO*>{objects[0], objects[1], objects[3], objects[4], objects[6]}));
    EXPECT_EQ(Take(), (Journal{"update 0", "update 1", "removed 2", "deleted 2", "update 3", "update 4", "removed 5",
                               "deleted 5", "update 6"}));
}

TEST_F(ObjectManagerTest, ADyingObjectNotToBeDeletedIsOnlyRemoved)
{
    // On the stack, so the manager must not delete it; its own deleted line comes at the end of
    // the scope, after the check.
    TestObject kept(m_journal, "kept", DO::UPDATE_ALWAYS);
    ASSERT_TRUE(m_manager.AddObject(&kept));
    kept.SetDying(false);
    EXPECT_TRUE(kept.IsDying());
    EXPECT_FALSE(kept.IsDeleteWhenDead());
    m_manager.Update(EVENTS_SYNCHRONISED);
    EXPECT_EQ(Take(), Journal{"removed kept"});
    EXPECT_EQ(m_manager.GetObjectNum(), 0);
}

TEST_F(ObjectManagerTest, ResetRemovesEveryObjectAndEmptiesTheTable)
{
    Add("a");
    TestObject kept(m_journal, "kept", DO::UPDATE_EVENTS_OK);
    ASSERT_TRUE(m_manager.AddObject(&kept));
    auto* b = Add("b");
    b->SetDying(true);
    m_manager.Reset();
    // Reset removes in table order whether or not an object is dying, and deletes just b, marked
    // above.
    EXPECT_EQ(Take(), (Journal{"removed a", "removed kept", "removed b", "deleted b"}))
        << "objects not flagged for deletion stay their owners'";
    EXPECT_EQ(m_manager.GetObjectNum(), 0);
    m_manager.Update(EVENTS_SYNCHRONISED); // reaches no deleted object
    m_manager.Reset();
    EXPECT_EQ(Take(), Journal{});
    // Not initialised: nothing is taken in until Init.
    TTYCapture tty(tty::kGame);
    EXPECT_FALSE(m_manager.AddObject(&kept));
    EXPECT_NE(tty.Take().find("not initialised"), std::string::npos);
}

TEST_F(ObjectManagerTest, AddingGivesIdsByKindAndStopsAtTheTablesEnd)
{
    std::vector<std::unique_ptr<TestObject>> objects;
    for (int i = 0; i < DeterministicObjectManager::kMaxObjects; ++i) {
        // The two kinds count their ids apart. Indices 2 and 5 are the first non-deterministic
        // ones, with ids 0 and 1; before index 1023 come 341 of them and 682 deterministic ones,
        // so that object gets 682.
        const auto type = i % 3 == 2 ? DO::NON_DETERMINISTIC : DO::DETERMINISTIC;
        objects.push_back(std::make_unique<TestObject>(m_journal, "", DO::UPDATE_ALWAYS, type));
        ASSERT_TRUE(m_manager.AddObject(objects.back().get()));
    }
    EXPECT_EQ(objects[0]->GetId(), 0u);
    EXPECT_EQ(objects[1]->GetId(), 1u);
    EXPECT_EQ(objects[2]->GetId(), 0u);
    EXPECT_EQ(objects[5]->GetId(), 1u);
    EXPECT_EQ(objects[1023]->GetId(), 682u);

    TestObject extra(m_journal, "extra", DO::UPDATE_ALWAYS);
    TTYCapture tty(tty::kGame);
    EXPECT_FALSE(m_manager.AddObject(&extra));
    EXPECT_NE(tty.Take().find("full"), std::string::npos);
    EXPECT_EQ(m_manager.GetObjectNum(), DeterministicObjectManager::kMaxObjects);
    EXPECT_EQ(m_manager.GetObject(1023), objects[1023].get());

    m_manager.Init(1); // ids restart; the table is emptied without touching the objects
    EXPECT_TRUE(m_manager.AddObject(&extra));
    EXPECT_EQ(extra.GetId(), 0u);
    // The local extra dies before the fixture's manager does, so it has to leave the table first.
    m_manager.Reset();
}

TEST(DeterministicObjectManager, EqualSeedsDrawEqualNumbers)
{
    DeterministicObjectManager a, b, c;
    a.Init(77);
    b.GetRandom().GetInt(); // drawn before Init: the seed decides
    b.Init(77);
    c.Init(78);
    std::vector<int> drawsA, drawsB, drawsC;
    // The draws are interleaved, so equal rows also show that a and b don't share one generator.
    for (int i = 0; i < 8; ++i) {
        drawsA.push_back(a.GetRandom().GetInt());
        drawsB.push_back(b.GetRandom().GetInt());
        drawsC.push_back(c.GetRandom().GetInt());
    }
    EXPECT_EQ(drawsA, drawsB);
    EXPECT_NE(drawsA, drawsC);
}

} // namespace
