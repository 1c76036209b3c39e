/*
 * Drives steps through trigger planes and checks which events come out, in what order and with
 * which direction flag. Planes reach the manager's list in two ways: built by hand, added and then
 * activated, or made from a LOGC chunk that is written, linked, found by name and handed to
 * SetupLogicTriggers. CheckTriggers then reports each event of a hit trigger to a callback,
 * usually one that appends to a global list the tests read back. That list and the manager's debug
 * switches outlive a single test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "../collision/CollisionTestCache.h"
#include "../collision/FakeBody.h"
#include "CircuitFixture.h"
#include "ViffFileWriter.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/VornHash.h"
#include "resources/formats/DataRegistries.h"
#include "track/triggers/TriggerAttributeKeys.h"
#include "track/triggers/TriggerManager.h"
#include "track/triggers/TriggerPlane.h"

using Viff::LogicData::LogicHeader;

namespace {

// What a mover's callback was handed, in order.
struct Fired {
    TriggerEvent* event;
    void* context;
    TriggerBase* trigger;
};
// Shared by all tests here and only ever appended to, so counts in a test accumulate over its
// steps: a second drive that fires nothing leaves the size as it was.
std::vector<Fired> g_fired;

void Record(TriggerEvent* event, void* context, TriggerBase* trigger) { g_fired.push_back({event, context, trigger}); }

// A gate in the plane z = `z`, 20 wide and 10 high about x = 0, facing +z.
TriggerPlane* Gate(const char* name, float z)
{
    // The caller gets a bare pointer and hands it to AddTrigger; no test deletes a gate itself.
    // The plane has no events yet, and m_Position is left as constructed because only the corners
    // and the normal are set.
    auto* plane = new TriggerPlane;
    plane->m_NameHash = Hash(name);
    plane->m_Vertices[0] = KoVector3(-10, 0, z);
    plane->m_Vertices[1] = KoVector3(10, 0, z);
    plane->m_Vertices[2] = KoVector3(10, 10, z);
    plane->m_Vertices[3] = KoVector3(-10, 10, z);
    plane->m_Normal = KoVector3(0, 0, 1);
    return plane;
}

// The same rectangle as Gate, but as source data for a LOGC chunk. Each attribute is a pair of key
// hash and raw 32-bit value, so signed numbers and floats have to be passed as their bits.
LogicTriggerSource LogicGate(const char* name, float z, std::vector<std::pair<uint32_t, uint32_t>> attributes)
{
    return {name, 0, {0, 5, z}, {0, 0, 1}, {{{-10, 0, z}, {10, 0, z}, {10, 10, z}, {-10, 10, z}}},
            std::move(attributes)};
}

// The logic data of `logic` linked through the game's LOGC handler.
std::unique_ptr<LinkedFile> LinkLogic(const ViffPayload& logic)
{
    // Linking is what makes the logic data findable through g_LogicDataManager, so this has to run
    // before Find. Callers keep the returned file for as long as they use the header.
    ViffFileWriter file;
    file.AddChunk(ChunkId("LOGC"), logic);
    return std::make_unique<LinkedFile>(file.Bytes());
}

// Each test gets its own manager with an empty list, while the recorded events and the debug
// switches are global and are put back by the constructor and destructor.
class TriggerManagerTest : public CollisionTest {
protected:
    TriggerManagerTest() { g_fired.clear(); }
    ~TriggerManagerTest() override
    {
        // Static switches would otherwise stay on for whichever test runs next in the same
        // process.
        TriggerManager::s_bDebugRender = TriggerManager::s_bEditorDebugRender = false;
    }

    // A step through every gate between z = -1 and z = 100, forwards.
    void DriveThrough(void* context = nullptr)
    {
        // Starting at -1 rather than 0 puts a gate at z = 0 strictly inside the step. The height
        // of 5 is the middle of a gate that reaches from 0 to 10.
        m_manager.CheckTriggers(KoVector3(0, 5, -1), KoVector3(0, 5, 100), Record, context);
    }

    TriggerManager m_manager;
};

// Covers the manual route: adding does not arm a trigger, and ActivateTrigger turns it on and off
// again. Null is accepted by both calls and changes nothing.
TEST_F(TriggerManagerTest, AddedTriggersStaySilentUntilActivated)
{
    TriggerPlane* gate = Gate("door", 0);
    // Set beforehand to show that AddTrigger drops both bits: afterwards the flags equal the plane
    // kind alone, so activation has to come after adding.
    gate->m_Flags |= TriggerBase::kActive | TriggerBase::kHit;
    gate->AddEvent(TriggerManager::CreateTriggerEvent(TriggerEventRespawn::kType));
    m_manager.AddTrigger(gate);
    m_manager.AddTrigger(nullptr);
    EXPECT_EQ(gate->m_Flags, TriggerBase::kKindPlane);
    DriveThrough();
    EXPECT_TRUE(g_fired.empty());

    TriggerManager::ActivateTrigger(gate, true);
    TriggerManager::ActivateTrigger(nullptr, true);
    // The fixture's own address serves as a recognisable context, to prove that the pointer given
    // to CheckTriggers reaches the callback unchanged.
    DriveThrough(this);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].event, gate->m_pEvents);
    EXPECT_EQ(g_fired[0].context, this);
    EXPECT_EQ(g_fired[0].trigger, gate);
    EXPECT_TRUE(gate->m_bForwards);

    TriggerManager::ActivateTrigger(gate, false);
    DriveThrough();
    // Still the one event from the active drive; the deactivated gate added none.
    EXPECT_EQ(g_fired.size(), 1u);
}

// Every active trigger hit in one step fires, in list order, each handing
// its events in their order; the step runs from its first point to its
// second.
TEST_F(TriggerManagerTest, AStepFiresEveryTriggerItHitsInListOrder)
{
    TriggerPlane* near = Gate("near", 10);
    TriggerPlane* missed = Gate("missed", 200);
    TriggerPlane* far = Gate("far", 20);
    near->AddEvent(TriggerManager::CreateTriggerEvent(TriggerEventTrackStart::kType));
    near->AddEvent(TriggerManager::CreateTriggerEvent(TriggerEventTrackStop::kType));
    // A null event is ignored: near ends with two events, so the step below yields one from far
    // and two from near, three in all.
    near->AddEvent(nullptr);
    far->AddEvent(TriggerManager::CreateTriggerEvent(TriggerEventRespawn::kType));
    missed->AddEvent(TriggerManager::CreateTriggerEvent(TriggerEventRespawn::kType));
    // The list order is far, missed, near, which differs from the order of creation. The gate at
    // 200 lies outside the step from 100 to 0, so it is active yet silent.
    for (TriggerPlane* t : {far, missed, near}) {
        m_manager.AddTrigger(t);
        TriggerManager::ActivateTrigger(t, true);
    }
    m_manager.CheckTriggers(KoVector3(0, 5, 100), KoVector3(0, 5, 0), Record, nullptr); // backwards
    ASSERT_EQ(g_fired.size(), 3u);
    EXPECT_EQ(g_fired[0].trigger, far);
    EXPECT_EQ(g_fired[1].event->m_Type, TriggerEventTrackStart::kType);
    EXPECT_EQ(g_fired[2].event->m_Type, TriggerEventTrackStop::kType);
    // The step ran toward -z, against the gate's +z normal, which counts as backwards.
    EXPECT_FALSE(near->m_bForwards);
}

// Names need not be unique. The lookup returns the earliest match in list order and null when
// there is none, which includes an emptied list.
TEST_F(TriggerManagerTest, FindingANameGivesTheFirstTriggerAddedWithIt)
{
    TriggerPlane* first = Gate("door", 0);
    TriggerPlane* second = Gate("door", 5);
    m_manager.AddTrigger(Gate("other", 0));
    m_manager.AddTrigger(first);
    m_manager.AddTrigger(second);
    EXPECT_EQ(m_manager.FindTrigger(Hash("door")), first);
    EXPECT_EQ(m_manager.FindTrigger(Hash("nothing")), nullptr);
    // The pointers to the gates are not followed after this call; only the manager is asked.
    m_manager.RemoveAllTriggers();
    EXPECT_EQ(m_manager.GetFirstTrigger(), nullptr);
    EXPECT_EQ(m_manager.FindTrigger(Hash("door")), nullptr);
}

// The names the tools write are those whose hashes the game reads, and each
// key makes its event with the value in its field.
TEST_F(TriggerManagerTest, EveryAttributeKeyMakesItsEventFromItsValue)
{
    std::vector<std::pair<uint32_t, uint32_t>> attributes;
    for (const TriggerAttributeKey& key : kTriggerAttributeKeys) {
        // Some keys have a hash that is not that of their name, so the hash comparison applies
        // only to those marked; the lookup by name must work for all of them.
        if (key.m_bHashOfName) {
            EXPECT_EQ(Hash(key.m_name), key.m_hash) << key.m_name;
        }
        // Comparing addresses also shows that no earlier entry in the table has the same name.
        EXPECT_EQ(FindTriggerAttributeKeyByName(key.m_name), &key);
        attributes.emplace_back(key.m_hash, 7u);
    }
    // After the run of table keys come an unknown key and three known ones with telling values.
    // The event list should therefore hold one event per table key, then checkpoint, scale and
    // respawn, with no gap for the unknown one.
    attributes.emplace_back(Hash("Nonsense"), 1u);
    attributes.emplace_back(Hash("Checkpoint"), static_cast<uint32_t>(-3));
    attributes.emplace_back(Hash("AtmosphereEffectScale"), std::bit_cast<uint32_t>(0.5f));
    attributes.emplace_back(Hash("Respawn"), 0u);
    LogicDataSource logic("track.LogicData");
    logic.triggers.push_back(LogicGate("all", 0, attributes));
    auto file = LinkLogic(LogicPayload(logic));
    m_manager.SetupLogicTriggers(g_LogicDataManager.Find("track.LogicData"));

    TriggerBase* t = m_manager.FindTrigger(Hash("all"));
    ASSERT_NE(t, nullptr);
    const TriggerEvent* e = t->m_pEvents;
    // Walks the events in step with the table, so on leaving the loop e stands on the first event
    // made from the extra attributes.
    for (const TriggerAttributeKey& key : kTriggerAttributeKeys) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_Type, key.m_eventType) << key.m_name;
        e = e->m_pNext;
    }
    // The attribute of no known name made nothing.
    const auto* checkpoint = static_cast<const TriggerEventCheckpoint*>(e);
    ASSERT_EQ(checkpoint->m_Type, TriggerEventCheckpoint::kType);
    EXPECT_EQ(checkpoint->m_Score, -3);
    // The attribute supplies only the score; the time keeps its default.
    EXPECT_EQ(checkpoint->m_Time, 0u);
    const auto* scale = static_cast<const TriggerEventAtmosphereEffectScale*>(e->m_pNext);
    EXPECT_EQ(scale->m_Scale, 0.5f);
    const auto* respawn = static_cast<const TriggerEventRespawn*>(scale->m_pNext);
    EXPECT_FALSE(respawn->m_bRespot);
    EXPECT_EQ(respawn->m_pNext, nullptr);
    // With 7 a flag is set, a word takes 7, and the unused values stay.
    e = t->m_pEvents;
    EXPECT_TRUE(static_cast<const TriggerEventRespawn*>(e)->m_bRespot);
    EXPECT_FALSE(static_cast<const TriggerEventMissionEnd*>(e->m_pNext)->m_bRespot);
    // Five steps from the first event lead to the sixth, which must be the checkpoint, with the
    // atmosphere effect after it. This relies on the order of kTriggerAttributeKeys, so reordering
    // that table means changing these positions.
    for (int i = 0; i < 5; ++i)
        e = e->m_pNext;
    EXPECT_EQ(static_cast<const TriggerEventCheckpoint*>(e)->m_Score, 7);
    EXPECT_EQ(static_cast<const TriggerEventAtmosphereEffect*>(e->m_pNext)->m_Effect, 7u);
}

// The logic data's planes are active and fire from the first step; one
// whose attributes make no event (or whose count is not positive) is still
// there and hands nothing on.
TEST_F(TriggerManagerTest, LogicDataPlanesAreActiveAtOnceWithTheirEvents)
{
    LogicDataSource logic("track.LogicData");
    logic.triggers.push_back(LogicGate("water", 10, {{Hash("Respawn"), 1}, {Hash("TriggerItem"), Hash("crate")}}));
    logic.triggers.push_back(LogicGate("quiet", 20, {{Hash("Unheard"), 1}}));
    logic.triggers.push_back(LogicGate("negative", 30, {}));
    logic.triggers.push_back(LogicGate("last", 40, {{Hash("StickyTrack"), 1}}));
    ViffPayload payload = LogicPayload(logic);
    // The third record, index 2, starts at 28 + 2 * 112 = 252, so its attribute count is the word
    // at 256 and the word after it is at 260. Both must be patched before the payload is linked.
    payload.PatchU32(28 + 2 * 112 + 4, static_cast<uint32_t>(-2));
    payload.PatchU32(28 + 2 * 112 + 8, 1000); // not looked at with no attributes
    auto file = LinkLogic(payload);
    const LogicHeader* header = g_LogicDataManager.Find("track.LogicData");
    ASSERT_NE(header, nullptr);
    m_manager.SetupLogicTriggers(header);
    EXPECT_TRUE(m_manager.AreLogicTriggersDone());

    uint32_t count = 0;
    for (TriggerBase* t = m_manager.GetFirstTrigger(); t != nullptr; t = t->m_pNext, ++count) {
        // An exact comparison: unlike planes added by hand, these carry the logic data mark and
        // are already active, with no other bit set.
        EXPECT_EQ(t->m_Flags, TriggerBase::kKindPlane | TriggerBase::kLogicData | TriggerBase::kActive);
        EXPECT_EQ(t->m_NameHash, header->m_pTriggers.get()[count].m_nameHash);
    }
    ASSERT_EQ(count, 4u);
    auto* water = static_cast<TriggerPlane*>(m_manager.GetFirstTrigger());
    EXPECT_EQ(water->m_Position, KoVector3(0, 5, 10));
    EXPECT_EQ(water->m_Vertices[2], KoVector3(10, 10, 10));
    EXPECT_EQ(water->m_Normal, KoVector3(0, 0, 1));
    EXPECT_EQ(m_manager.FindTrigger(Hash("quiet"))->m_pEvents, nullptr);
    EXPECT_EQ(m_manager.FindTrigger(Hash("negative"))->m_pEvents, nullptr);

    DriveThrough();
    // Water gives two events and last gives one; the two gates between them are crossed as well
    // but have nothing to hand on.
    ASSERT_EQ(g_fired.size(), 3u);
    EXPECT_TRUE(static_cast<TriggerEventRespawn*>(g_fired[0].event)->m_bRespot);
    EXPECT_EQ(static_cast<TriggerEventTriggerItem*>(g_fired[1].event)->m_ItemHash, Hash("crate"));
    EXPECT_EQ(g_fired[2].trigger->m_NameHash, Hash("last"));
}

// Built once between two clearings; nothing without a header or without
// an attribute table, and then not marked built.
TEST_F(TriggerManagerTest, LogicDataIsBuiltOnceUntilTheListIsEmptied)
{
    LogicDataSource logic("track.LogicData");
    logic.triggers.push_back(LogicGate("gate", 10, {}));
    LogicDataSource bare("bare.LogicData");
    bare.triggers.push_back(LogicGate("gate", 10, {}));
    bare.attributeTable = false;
    ViffFileWriter w;
    w.AddChunk(ChunkId("LOGC"), LogicPayload(logic));
    w.AddChunk(ChunkId("LOGC"), LogicPayload(bare));
    LinkedFile file(w.Bytes());
    const LogicHeader* header = g_LogicDataManager.Find("track.LogicData");
    ASSERT_NE(g_LogicDataManager.Find("bare.LogicData"), nullptr);

    // Neither call may mark the logic data as built, or the real header further down would be
    // turned away.
    m_manager.SetupLogicTriggers(nullptr);
    m_manager.SetupLogicTriggers(g_LogicDataManager.Find("bare.LogicData"));
    EXPECT_EQ(m_manager.GetFirstTrigger(), nullptr);
    EXPECT_FALSE(m_manager.AreLogicTriggersDone());

    m_manager.AddTrigger(Gate("editor", 0));
    m_manager.SetupLogicTriggers(header);
    // The repeat must do nothing, so the list is the editor gate, the logic gate and then the end.
    // A second build would have left a third entry.
    m_manager.SetupLogicTriggers(header);
    ASSERT_NE(m_manager.GetFirstTrigger()->m_pNext, nullptr);
    EXPECT_EQ(m_manager.GetFirstTrigger()->m_pNext->m_pNext, nullptr) << "after the trigger already there, once";
    // Emptying the list also clears the built mark, which is what lets the same header be used
    // again.
    m_manager.RemoveAllTriggers();
    EXPECT_FALSE(m_manager.AreLogicTriggersDone());
    m_manager.SetupLogicTriggers(header);
    EXPECT_NE(m_manager.FindTrigger(Hash("gate")), nullptr);
}

// Tells the two switches apart by counting line vertices, with one trigger from logic data and two
// added by hand.
TEST_F(TriggerManagerTest, TheDebugSwitchesDrawEveryTriggerOrTheEditorsOnce)
{
    LogicDataSource logic("track.LogicData");
    logic.triggers.push_back(LogicGate("gate", 10, {}));
    auto file = LinkLogic(LogicPayload(logic));
    m_manager.SetupLogicTriggers(g_LogicDataManager.Find("track.LogicData"));
    m_manager.AddTrigger(Gate("editor", 0));
    m_manager.AddTrigger(Gate("editor", 5));
    Debug_InitDebugPrims(false);
    Debug_SetBatch(0);
    struct Case {
        bool all, editor;
        uint32_t drawn;
    };
    // With both switches on the count is 3, not 3 + 2 = 5: the editor's triggers are not drawn a
    // second time.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 3}, Case{false, true, 2}, Case{true, true, 3}}) {
        TriggerManager::s_bDebugRender = c.all;
        TriggerManager::s_bEditorDebugRender = c.editor;
        // Reset before each case so that the count covers this one render. At 14 vertices a
        // trigger, the cases expect 0, 42, 28 and 42.
        s3dLines[0].vertsUsed = 0;
        m_manager.DebugRender();
        EXPECT_EQ(s3dLines[0].vertsUsed, c.drawn * 7 * 2) << c.all << c.editor;
    }
    Debug_DeleteDebugPrims();
}

// A body passing a plane with the air-steering event: disabled when passed
// forwards, enabled again when passed backwards; other events are not its.
TEST_F(TriggerManagerTest, ABodysCallbackSwitchesAirSteeringByTheDirectionPassed)
{
    TriggerPlane* gate = Gate("air", 10);
    auto* steering = static_cast<TriggerEventDisableAirSteering*>(
        TriggerManager::CreateTriggerEvent(TriggerEventDisableAirSteering::kType));
    steering->m_bDisable = true;
    // Placed ahead of the steering event to show that the body's callback passes over other types
    // and still acts on the one that follows.
    gate->AddEvent(TriggerManager::CreateTriggerEvent(TriggerEventRespawn::kType));
    gate->AddEvent(steering);
    m_manager.AddTrigger(gate);
    TriggerManager::ActivateTrigger(gate, true);
    auto* body = new FakeBody;
    // An unrelated bit that has to survive both the setting and the clearing of the steering flag.
    body->m_uTriggerFlags = 0x1;
    // The body travels as the context pointer, which is how the callback knows whose flags to
    // change. Going from z = 0 to 20 crosses the gate at 10 along its normal, so this pass is
    // forwards.
    m_manager.CheckTriggers(KoVector3(0, 5, 0), KoVector3(0, 5, 20), CollidableBody::TriggerCallBack, body);
    EXPECT_EQ(body->m_uTriggerFlags, 0x1u | CollidableBody::kTriggerAirSteeringDisabled);
    m_manager.CheckTriggers(KoVector3(0, 5, 20), KoVector3(0, 5, 0), CollidableBody::TriggerCallBack, body);
    EXPECT_EQ(body->m_uTriggerFlags, 0x1u);
    delete body;
}

} // namespace
