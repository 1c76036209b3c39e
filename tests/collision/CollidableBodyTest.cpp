/*
 * Covers the life of a collidable body outside the impulse maths: its start values, set-up from a
 * record, holding and releasing, reset, clean-up, and its links to collision objects, triggers and
 * door scripts. Much of the state is packed into flag bits, so several tests compare whole flag
 * words to catch a bit that changes by accident. Attached objects enter the broad phase only while
 * the body is active. Door events make a round trip: the send call hands the event to the game
 * services and marks it as under way, and the receive call clears that mark and runs the script
 * function.
 */
#include "collision/body/CollidableBody.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "CollisionTestCache.h"
#include "FakeBody.h"
#include "VrnScriptAssembler.h"
#include "VrnScriptCompiler.h"
#include "VrnScriptPackageWriter.h"
#include "collision/CollisionGameServices.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "foundation/VornHash.h"
#include "resources/setup/CollidableBodySetup.h"
#include "scripthost/core/KoScriptManager.h"

namespace {

using CB = CollidableBody;

// Tests attach objects to the one body and pass m_world where the object should belong to a world,
// or null where only the body's own list matters.
class Body : public CollisionTest {
protected:
    std::unique_ptr<FakeBody> m_body = std::make_unique<FakeBody>();
    EmCollisionObjSetup m_objSetup{0x77};
    EmCollisionWorld m_world;
};

TEST_F(Body, StartsInactiveAsleepAndCountsItself)
{
    // The counters are global and the fixture's own body is already counted, so the test compares
    // differences. Memory grows by the size of the base class, not of FakeBody.
    const uint32_t instances = gCollidableBodyInstances;
    const uint32_t memory = gCollidableBodyMemory;
    auto body = std::make_unique<FakeBody>(kTypeRacer);
    EXPECT_EQ(gCollidableBodyInstances, instances + 1);
    EXPECT_EQ(gCollidableBodyMemory, memory + sizeof(CollidableBody));
    // At rest, auto move, fall under gravity, backup auto move, call update
    // logic script function, has active collisions: bits 28, 23, 22, 21, 19, 16.
    EXPECT_EQ(body->m_uFlags, 0x10E90000u);
    EXPECT_EQ(body->m_eCollidableBodyType, kTypeRacer);
    // 0xFFFF and -1 stand for an id and a visibility volume that have not been set yet.
    EXPECT_EQ(body->m_collidableUniqueID.collidableUID, 0xFFFF);
    EXPECT_EQ(body->m_visVolume, -1);
    EXPECT_VEC3_NEAR(body->m_vMyGravity, 0, -0.00784f, 0, 1e-7f);
    EXPECT_VEC3_NEAR(body->m_vCollisionExtents, 1, 1, 1, 0);
    body.reset();
    EXPECT_EQ(gCollidableBodyInstances, instances);
    EXPECT_EQ(gCollidableBodyMemory, memory);
}

TEST_F(Body, ActivityMovesTheObjectsInAndOutOfTheBroadPhaseOnce)
{
    EmCollisionObject* a = m_body->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetup, &m_world);
    EmCollisionObject* b = m_body->Attach(new EmCollShapeSphere(1), &m_objSetup, &m_world);
    EXPECT_FALSE(a->IsInBroadPhase());
    m_body->SetIsActive(true);
    EXPECT_TRUE(a->IsInBroadPhase());
    EXPECT_TRUE(b->IsInBroadPhase());
    // The handle must survive a second activation. Entering the object again would give it another
    // place in the broad phase and leave two entries for one box.
    const uint32_t handle = a->m_uSAPHandle;
    m_body->SetIsActive(true);
    EXPECT_EQ(a->m_uSAPHandle, handle);
    // Each box once, in the shared axes or apart from them.
    const EmCollisionSweepAndPrune& sap = m_world.GetSweepAndPrune();
    // A box has two end points on an axis, hence the division by 2. Boxes that the broad phase
    // keeps apart have none in the shared axes and are added separately.
    EXPECT_EQ(sap.GetEndPoints(eSAP_XAxis).Size() / 2 + sap.GetNumBoxesApart(), 2u);

    m_body->SetHasActiveCollisions(false); // membership follows activity only
    EXPECT_FALSE(m_body->GetFlag(CB::kHasActiveCollisions));
    EXPECT_TRUE(a->IsInBroadPhase());
    m_body->SetIsActive(false);
    EXPECT_FALSE(a->IsInBroadPhase());
    EXPECT_FALSE(b->IsInBroadPhase());
}

// The record decides whether the body moves by itself: type 0 turns auto move on, type 1 turns it
// off, and type 7 leaves the flag as it was, which for a new body is on. ForceToRest overrides
// that and AllowToMove has to bring back the same answer.
TEST_F(Body, ForceToRestAndAllowToMoveFollowTheRecordsBehaviourType)
{
    for (uint32_t behaviour : {0u, 1u, 7u}) {
        auto setup = std::make_unique<CollidableBodySetup>(Hash("Crate"));
        setup->m_uPhysBehaveType = behaviour;
        auto body = std::make_unique<FakeBody>();
        body->m_vLinearVelocity = KoVector3(3, 0, 0);
        body->m_vPosition = KoVector3(1, 2, 3);
        body->SetupCollidableBody(setup.get(), false);
        EXPECT_EQ(body->m_vLinearVelocity, KoVector3(0, 0, 0));
        // The position was written straight to the field, so set-up itself must build the world
        // transform from it.
        EXPECT_EQ(body->m_mWorldTransform.GetRowW().AsKoVector3(), KoVector3(1, 2, 3));
        const bool moves = behaviour != 1; // 7 keeps the start value
        EXPECT_EQ(body->GetFlag(CB::kAutoMove), moves) << behaviour;

        // Awake, spinning and with reactions pending, the body gives ForceToRest something to
        // clear in each of the fields checked below.
        body->SetFlag(CB::kAtRest, false);
        body->m_vRotationalVelocity = KoVector3(0, 1, 0);
        body->m_uCollisionReactionsThisFrameFlag = 6;
        body->ForceToRest();
        EXPECT_FALSE(body->GetFlag(CB::kAutoMove));
        EXPECT_TRUE(body->GetFlag(CB::kForceToRest));
        EXPECT_TRUE(body->GetFlag(CB::kWasRepositionedThisFrame));
        // Holding a body loads the rest timer with 0.125 and releasing it puts the timer back to
        // 0. Both values are exact in binary, so plain equality works.
        EXPECT_EQ(body->m_fAtRestTime.v, 0.125f);
        EXPECT_EQ(body->m_vRotationalVelocity, KoVector3(0, 0, 0));
        EXPECT_EQ(body->m_uCollisionReactionsThisFrameFlag, 0u);
        body->AllowToMove();
        // For type 7 the record says nothing, so the flag that ForceToRest cleared must return to
        // its value from before the hold.
        EXPECT_EQ(body->GetFlag(CB::kAutoMove), moves) << behaviour;
        EXPECT_FALSE(body->GetFlag(CB::kForceToRest));
        EXPECT_FALSE(body->GetFlag(CB::kAtRest));
        EXPECT_EQ(body->m_fAtRestTime.v, 0.0f);
    }
    m_body->SetupCollidableBody(nullptr, true); // nothing
    EXPECT_TRUE(m_body->GetFlag(CB::kAutoMove));
}

TEST_F(Body, SetPositionMarksOnlyAStaticBodyRepositioned)
{
    m_body->SetPosition(KoVector3(1, 0, 0));
    EXPECT_FALSE(m_body->GetFlag(CB::kWasRepositionedThisFrame));
    // SetPosition only marks the transform as out of date. GetWorldTransform rebuilds it on demand
    // and clears the mark, as the last two checks show.
    EXPECT_TRUE(m_body->m_bWorldTransformDirty);
    m_body->SetFlag(CB::kIsStatic, true);
    m_body->SetPosition(KoVector3(2, 0, 0));
    EXPECT_TRUE(m_body->GetFlag(CB::kWasRepositionedThisFrame));
    EXPECT_EQ(m_body->GetWorldTransform().GetRowW().x, 2.0f);
    EXPECT_FALSE(m_body->m_bWorldTransformDirty);
}

TEST_F(Body, ExtentsComeFromTheFirstObjectsLocalBox)
{
    m_body->CalcCollisionExtents();
    // Without objects the extents drop from their start value of 1 to zero, and the flag still
    // records that they were calculated.
    EXPECT_EQ(m_body->m_vCollisionExtents, KoVector3(0, 0, 0));
    EXPECT_TRUE(m_body->GetFlag(CB::kExtentsSet));
    // The body is moved far off so that extents taken from a world-space box would show the 50.
    // The second, larger box must not count either.
    m_body->m_vPosition = KoVector3(50, 0, 0);
    m_body->BuildWorldTransform();
    m_body->Attach(new EmCollShapeBox(KoVector3(1, 2, 3)), &m_objSetup, nullptr);
    m_body->Attach(new EmCollShapeBox(KoVector3(9, 9, 9)), &m_objSetup, nullptr);
    m_body->CalcCollisionExtents();
    EXPECT_VEC3_NEAR(m_body->m_vCollisionExtents, 1, 2, 3, 0.002f);
}

// For event type 10 the bit 0x8 is set when disable and forwards are equal and cleared when they
// differ. Driving back through a trigger thus undoes what driving forwards did. Other types leave
// the flags alone.
TEST_F(Body, AirSteeringTriggerFollowsDirection)
{
    struct Case {
        uint32_t type;
        bool disable, forwards, bitSet;
    };
    const Case cases[] = {
        {10, true, true, true},   {10, false, true, false}, {10, true, false, false},
        {10, false, false, true}, {9, true, true, false},
    };
    for (const Case& c : cases) {
        m_body->m_uTriggerFlags = c.bitSet ? 0x1 : 0x9; // the opposite of what is expected
        m_body->OnTriggerEvent(c.type, c.disable, c.forwards);
        // The first case starts at 0x1 and must end at 0x9, the second goes from 0x9 to 0x1, and
        // the type 9 case stays at 0x9. Bit 0x1 is set throughout to show that neighbouring bits
        // survive.
        const uint32_t unchanged = c.bitSet ? 0x1u : 0x9u;
        const uint32_t expected = c.type != 10 ? unchanged : c.bitSet ? 0x9u : 0x1u;
        EXPECT_EQ(m_body->m_uTriggerFlags, expected) << c.type << c.disable << c.forwards;
    }
}

// The index takes the low 11 bits and the owner the 5 above: 3 << 11 is 0x1800, plus 5 gives
// 0x1805. Values too large are cut to their field and never spill over, so index 0x800 becomes 0
// and index 0xFFFF with owner 1 becomes 0x7FF + 0x800 = 0x0FFF.
TEST_F(Body, UniqueIdPacksOwnerAboveIndex)
{
    const struct {
        uint16_t index, owner, id;
    } cases[] = {{5, 3, 0x1805}, {0x7FF, 0x1F, 0xFFFF}, {0x800, 0x20, 0x0000}, {0xFFFF, 1, 0x0FFF}};
    for (const auto& c : cases) {
        m_body->SetCollidableUniqueID(c.index, c.owner);
        EXPECT_EQ(m_body->m_collidableUniqueID.collidableUID, c.id);
        EXPECT_EQ(m_body->m_collidableUniqueID.GetCollidableIdx(), c.index & 0x7FF);
        EXPECT_EQ(m_body->m_collidableUniqueID.GetRacerOwner(), c.owner & 0x1F);
    }
}

TEST_F(Body, ReInitialiseKeepsSettingsAndObjectsAndResetsTheRest)
{
    EmCollisionObject* o = m_body->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetup, &m_world);
    m_body->m_uMaxHealth = 40;
    m_body->m_uHealth = 3;
    // Starting with the flags on makes each cleared bit visible. The bits that a reset sets are on
    // already and simply stay, which leaves 0x14FD7800.
    m_body->m_uFlags = 0xFFFFF800u; // every flag
    m_body->m_vPosition = KoVector3(1, 2, 3);
    m_body->m_vLinearVelocity = KoVector3(4, 5, 6);
    m_body->m_vReverseGravityDirection = KoVector3(0, -1, 0);
    m_body->m_vMyGravity = KoVector3(0, 1, 0);
    m_body->m_uTriggerFlags = 0x80;
    m_body->m_visVolume = 4;
    m_body->SetCollidableUniqueID(5, 3);
    m_body->ReInitialiseBody();
    // Health is refilled from the maximum, which is a setting and survives the reset, as do the
    // unique id and the attached object.
    EXPECT_EQ(m_body->m_uHealth, 40u);
    // Cleared: bits 31, 30, 29, 27, 25, 24, 17, 15; set: 28, 16, 19.
    EXPECT_EQ(m_body->m_uFlags, 0xFFFFF800u & ~0xEB028000u);
    EXPECT_EQ(m_body->m_vPosition, KoVector3(0, 0, 0));
    EXPECT_EQ(m_body->m_vLinearVelocity, KoVector3(0, 0, 0));
    EXPECT_VEC3_NEAR(m_body->m_vMyGravity, 0, -0.00784f, 0, 1e-7f);
    EXPECT_EQ(m_body->m_uTriggerFlags, 0u);
    EXPECT_EQ(m_body->m_visVolume, -1);
    EXPECT_EQ(m_body->m_collidableUniqueID.collidableUID, 0x1805);
    EXPECT_EQ(m_body->m_EmCollisionObjectList.GetFirst(), o);
    EXPECT_EQ(m_body->m_uEmCollisionObjectNum, 1u);
}

TEST_F(Body, CleanUpReleasesTheObjectsUnlessKept)
{
    EmCollisionObject* o = m_body->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetup, &m_world);
    m_body->SetIsActive(true);
    const uint32_t slots = SlotsInUse();
    m_body->CleanUpCollidableBody(true);
    EXPECT_EQ(m_body->m_EmCollisionObjectList.GetFirst(), o);
    // The global world pointer is set just for the call that releases the objects, and cleared
    // again because this world dies with the fixture.
    g_pCollisionWorld = &m_world;
    m_body->CleanUpCollidableBody(false);
    g_pCollisionWorld = nullptr;
    EXPECT_EQ(m_body->m_EmCollisionObjectList.GetFirst(), nullptr);
    EXPECT_EQ(m_body->m_uEmCollisionObjectNum, 0u);
    // The object must leave the world's list, the broad phase and its cache slot together; a
    // leftover in one of them would refer to a released object.
    EXPECT_EQ(m_world.GetNumObjects(), 0u);
    EXPECT_EQ(m_world.GetSweepAndPrune().GetEndPoints(eSAP_ZAxis).Size(), 0u);
    EXPECT_EQ(SlotsInUse(), slots - 1);
}

TEST_F(Body, CollisionObjectPositions)
{
    EmCollisionObject* a = m_body->Attach(nullptr, &m_objSetup, nullptr);
    EmCollisionObject* b = m_body->Attach(nullptr, &m_objSetup, nullptr);
    EmCollisionObject stranger(&m_objSetup);
    // Positions count from zero in the order of attachment. An object that is not on the list
    // gives -1, and an index outside the list gives null.
    EXPECT_EQ(m_body->GetCollisionObjectIndex(a), 0);
    EXPECT_EQ(m_body->GetCollisionObjectIndex(b), 1);
    EXPECT_EQ(m_body->GetCollisionObjectIndex(&stranger), -1);
    EXPECT_EQ(m_body->GetCollisionObjectFromIndex(1), b);
    for (int32_t outside : {-1, 2, 1000})
        EXPECT_EQ(m_body->GetCollisionObjectFromIndex(outside), nullptr) << outside;
}

// Door events go out through the race's event system, once per round trip;
// their arrival calls the body's script.
class DoorServices : public CollisionGameServices {
public:
    bool SendDoorEvent(bool open, uint16_t doorId) override
    {
        // The request is recorded before the answer is given, so a refused event still adds to the
        // list.
        sent.push_back({open, doorId});
        return accept;
    }
    struct Sent {
        bool open;
        uint16_t id;
    };
    std::vector<Sent> sent;
    bool accept = true;
};

std::vector<uint8_t> DoorPackage()
{
    // OpenDoor counts only when it receives a body, so a count of 1 also proves that the body was
    // passed as the argument. The counters are set to zero when the script first runs.
    const char* source = R"(
global opened;
global closed;
function OpenDoor(body) { if (body != null) { opened = opened + 1; } }
function CloseDoor(body) { closed = closed + 1; }
opened = 0;
closed = 0;
yield;
)";
    const VrnScriptCompilation compiled = VrnScriptCompile(source, "Door.vsc");
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a vector cannot do.
    EXPECT_TRUE(compiled.ok) << compiled.error;
    const VrnScriptAssembly assembled = VrnScriptAssemble(compiled.assembly);
    EXPECT_TRUE(assembled.ok) << assembled.error;
    VrnScriptPackageWriter writer;
    writer.packageName = "Doors";
    writer.scripts.push_back({"Door", assembled.image});
    return writer.Write();
}

int Global(const char* name)
{
    VrnScriptVM::VMValue v;
    EXPECT_TRUE(VrnScriptVM::GetGlobalVariable(Hash(name), &v)) << name;
    return v.get<int>();
}

TEST_F(Body, DoorEventsGoOutOncePerRoundTrip)
{
    // Declared before the manager, so the package bytes outlive it.
    std::vector<uint8_t> package = DoorPackage();
    KoScriptManager scripts;
    ASSERT_EQ(scripts.RegisterScriptFile(package.data(), static_cast<uint32_t>(package.size()), "bodies.sbn"), 1);
    // The manager has to be in place before SpawnScript, which is not given one.
    ScriptObject::SetScriptManager(&scripts);
    m_body->SpawnScript(Hash("Door"), false);
    m_body->SetCollidableUniqueID(5, 3);

    DoorServices services;
    CollisionGameServices::Set(&services);
    TTYCapture tty(CB::kEventChannel);
    // The second open request is dropped because the first has not arrived yet. Opening and
    // closing are tracked separately, so the close request still goes out and two events are sent.
    m_body->SendOpenDoorEvent();
    m_body->SendOpenDoorEvent();
    m_body->SendCloseDoorEvent();
    ASSERT_EQ(services.sent.size(), 2u);
    EXPECT_TRUE(services.sent[0].open);
    EXPECT_EQ(services.sent[0].id, 0x1805);
    EXPECT_FALSE(services.sent[1].open);

    m_body->OnReceiveOpenDoorEvent();
    EXPECT_EQ(Global("opened"), 1);
    EXPECT_EQ(Global("closed"), 0);
    // The arrival ends only its own round trip. The open mark is cleared, which lets the next open
    // request through, while the close event remains under way.
    EXPECT_FALSE(m_body->m_bSendingOpenDoorEvent);
    EXPECT_TRUE(m_body->m_bSendingCloseDoorEvent);
    m_body->SendOpenDoorEvent();
    EXPECT_EQ(services.sent.size(), 3u);

    // An event the race could not send leaves nothing under way.
    m_body->OnReceiveOpenDoorEvent();
    services.accept = false;
    m_body->SendOpenDoorEvent();
    EXPECT_FALSE(m_body->m_bSendingOpenDoorEvent);
    const std::string text = tty.Take();
    // The line is printed for the two accepted open requests, not for the repeated one or the
    // refused one.
    EXPECT_EQ(CountOf(text, "Sending open door event...\n"), 2);
    EXPECT_EQ(CountOf(text, "Sending close door event...\n"), 1);

    // Without the race's services no event goes out and none is awaited.
    CollisionGameServices::Set(nullptr);
    m_body->SendOpenDoorEvent();
    EXPECT_FALSE(m_body->m_bSendingOpenDoorEvent);
    // Still four: two at first, one after the arrival and the refused one. The last call had no
    // services to reach.
    EXPECT_EQ(services.sent.size(), 4u);
    // The body has a script running under the local manager, while the fixture would keep the body
    // until after this function. It is therefore destroyed here, before the manager is withdrawn
    // and goes out of scope.
    m_body.reset();
    ScriptObject::SetScriptManager(nullptr);
}

} // namespace
