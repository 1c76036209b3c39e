// The item's script vocabulary and its part in contacts and targeting,
// without a race: items of the fixture's set-ups, racers made bare.
#include <bit>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "ItemFixture.h"
#include "ItemScriptCall.h"
#include "collision/EmCollisionObject.h"
#include "collision/EmCollisionResult.h"
#include "platform/os/HostArena.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "resources/CollidableBodySetup.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

class ItemScript : public ItemFixture {
protected:
    std::unique_ptr<Racer> MakeRacer(uint32_t id)
    {
        auto racer = std::make_unique<Racer>();
        racer->m_uRacerID = id;
        return racer;
    }
};

// Hashes outside the tables answer integer 0 and do nothing; so does a
// record without its hash.
TEST_F(ItemScript, UnknownHashesAnswerZero)
{
    Item& item = *Make("Plain");
    const VrnScriptVM::VMValue unknown = Info(item, 0x12345678);
    EXPECT_EQ(unknown.m_type, SCVT_INT);
    EXPECT_EQ(unknown.m_data.vali, 0);
    EXPECT_EQ(Act(item, 0x12345678), 0);
    Call bare(item, 0, {});
    bare.args.noArgs = 1;
    EXPECT_EQ(item.GetInfo(&bare.args).m_data.vali, 0);
    EXPECT_EQ(item.PerformAction(&bare.args), 0);
    EXPECT_EQ(Info(item, 0xA41CF9C8).m_data.vali, 1); // a known one, for contrast
    EXPECT_EQ(Act(item, 0x93152E8D), 1);
}

// The activated state asked for by a script arms a sequenced item's spawn
// slot instead of showing it; an item without a sequence shows at once.
TEST_F(ItemScript, TheActivatedStateArmsASequencedItem)
{
    Item& sequenced = *Make("Plain");
    sequenced.Set(Item::kHasSequenceData, true);
    EXPECT_EQ(Act(sequenced, 0xF5CFDD03, {U(Item::kState_Activated)}), 1);
    EXPECT_FALSE(sequenced.GetFlag(CollidableBody::kActive));
    EXPECT_TRUE(sequenced.Get(Item::kInRespawnCountdown));
    EXPECT_EQ(sequenced.m_fCurrentSpawnTime, 0.0f);

    Item& plain = *Make("Plain");
    EXPECT_EQ(Act(plain, 0xF5CFDD03, {U(Item::kState_Activated)}), 1);
    EXPECT_TRUE(plain.GetFlag(CollidableBody::kActive));
    EXPECT_EQ(Act(plain, 0xF5CFDD03, {U(Item::kState_Deactivated)}), 1);
    EXPECT_FALSE(plain.GetFlag(CollidableBody::kActive));
}

// Health changes only where missions and the viewer keep it.
TEST_F(ItemScript, HealthActionsWorkOnlyInMissionsAndTheViewer)
{
    const struct {
        uint32_t gameType;
        bool kept;
    } cases[] = {{kGameType_Race, false}, {kGameType_Mission, true}, {Item::kGameType_Viewer, true}};
    for (const auto& c : cases) {
        SetGameType(c.gameType);
        Item& item = *Make("Plain");
        EXPECT_EQ(Act(item, 0x66D6DECC, {I(1)}), 1);
        EXPECT_EQ(Act(item, 0x5CE47A1A, {U(5)}), 1);
        EXPECT_EQ(Act(item, 0x22C6C51B), 1);
        EXPECT_EQ(item.GetFlag(CollidableBody::kUsesHealth), c.kept) << c.gameType;
        EXPECT_EQ(item.m_uHealth, c.kept ? 4u : 0u) << c.gameType;
        EXPECT_EQ(Info(item, 0xB3249E63).m_data.valu, item.m_uHealth);
    }
}

// A body argument is read only from a body, racer or item handle; any
// other word, null, or a missing argument is no body.
TEST_F(ItemScript, BodyArgumentsAreCheckedForTheirHandleType)
{
    Item& item = *Make("Plain");
    Item& launcher = *Make("Plain");
    item.m_pLaunchItem = &launcher;
    const uint32_t address = ToArenaAddress(&launcher);
    EXPECT_EQ(Info(item, 0x713CA35D, {H(&launcher, VM::gItemPointerType)}).m_data.vali, 1);
    EXPECT_EQ(Info(item, 0x713CA35D, {H(static_cast<CollidableBody*>(&launcher), VM::gCollidableBodyPointerType)})
                  .m_data.vali,
              1);
    for (const Word& w : {U(address), I(static_cast<int32_t>(address)), F(1.0f), kNull})
        EXPECT_EQ(Info(item, 0x713CA35D, {w}).m_data.vali, 0) << w.type;
    EXPECT_EQ(Info(item, 0x713CA35D).m_data.vali, 0);

    // The launch item comes back as a body reference; the item's own
    // reference is the item, never its position.
    const VrnScriptVM::VMValue launch = Info(item, 0x2FF8DD43);
    EXPECT_EQ(launch.m_type, VM::gCollidableBodyPointerType.type);
    EXPECT_EQ(launch.m_data.GetPointer(), static_cast<CollidableBody*>(&launcher));
    const VrnScriptVM::VMValue self = Info(item, 0xC16787E8);
    EXPECT_EQ(self.m_type, VM::gCollidableBodyPointerType.type);
    EXPECT_EQ(self.m_data.GetPointer(), static_cast<CollidableBody*>(&item));
    EXPECT_EQ(Info(item, 0x7EDB72A1).m_type, SCVT_NULL); // no launch racer
}

// An explosion pushes by force over mass; a massless set-up would push by
// infinity, and is not pushed at all.
TEST_F(ItemScript, AnExplosionPushesByForceOverMassAndNeverByInfinity)
{
    ItemSetup* setup = SetupManager::FindItemSetup(Hash("Plain"));
    for (const float mass : {10.0f, 0.0f}) {
        setup->m_fMass = KoFloatInVec(mass);
        Item& item = *Make("Plain");
        Item& bomb = *Make("Plain");
        item.SetPosition(KoVector3(3.0f, 0.0f, 0.0f));
        bomb.SetPosition(KoVector3(0.0f, 0.0f, 0.0f));
        item.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(Act(item, 0x3C7FAEA9, {H(&bomb, VM::gItemPointerType), F(6.0f), F(100.0f)}), 1);
        const float expected = mass > 0.0f ? 0.5f * 100.0f / mass * GameTime::ms_fLogicTime.v : 0.0f;
        EXPECT_FLOAT_EQ(item.m_vLinearVelocity.x, expected) << mass;
        EXPECT_EQ(item.m_vLinearVelocity.y, 0.0f);
        EXPECT_TRUE(std::isfinite(item.m_vLinearVelocity.x));
    }
}

// Marks: an item homing on a racer marks it unless another item already
// does or it homes in stealth; retargeting clears only its own marks.
TEST_F(ItemScript, TargetMarksBelongToTheItemThatMadeThem)
{
    auto a = MakeRacer(0);
    auto b = MakeRacer(1);
    Item& rocket = *Make("Plain");
    Item& other = *Make("Plain");

    EXPECT_EQ(Act(rocket, 0xA6C1EFB1, {H(a.get(), VM::gRacerPointerType)}), 1);
    EXPECT_EQ(rocket.m_pTargetRacer, a.get());
    EXPECT_EQ(a->m_pTargetedByItem, &rocket);

    other.SetTargetRacer(a.get(), false); // already marked: the mark stays
    EXPECT_EQ(other.m_pTargetRacer, a.get());
    EXPECT_EQ(a->m_pTargetedByItem, &rocket);

    EXPECT_EQ(Act(other, 0xC6FE99AD, {H(b.get(), VM::gRacerPointerType)}), 1); // stealth
    EXPECT_EQ(other.m_pTargetRacer, b.get());
    EXPECT_EQ(b->m_pTargetedByItem, nullptr);

    // Following a's racing line does not give `other` a's mark to remove.
    other.SetTargetRacingLine(a.get());
    other.SetTargetRacer(nullptr, false);
    EXPECT_EQ(a->m_pTargetedByItem, &rocket);
    rocket.SetTargetRacingLine(b.get());
    rocket.SetTargetRacer(b.get(), false); // its own old mark goes, b is marked
    EXPECT_EQ(a->m_pTargetedByItem, nullptr);
    EXPECT_EQ(b->m_pTargetedByItem, &rocket);
    // A word that is not a racer handle targets nothing.
    EXPECT_EQ(Act(rocket, 0xA6C1EFB1, {H(&other, VM::gItemPointerType)}), 1);
    EXPECT_EQ(rocket.m_pTargetRacer, nullptr);
    EXPECT_EQ(b->m_pTargetedByItem, nullptr);
}

// Target events: "none" drops the target; an id naming no body keeps it;
// both end the wait for the collision.
TEST_F(ItemScript, TargetEventsClearTheWaitAndKeepTargetsTheyCannotFind)
{
    auto racer = MakeRacer(0);
    Item& rocket = *Make("Plain");
    rocket.SetTargetRacer(racer.get(), false);
    rocket.Set(Item::kHomingWaitForCollision, true);
    CollidableUniqueID vanished;
    vanished.collidableUID = 5;
    rocket.OnReceiveChangeTargetRacerEvent(vanished);
    EXPECT_EQ(rocket.m_pTargetRacer, racer.get());
    EXPECT_FALSE(rocket.Get(Item::kHomingWaitForCollision));

    rocket.Set(Item::kHomingWaitForCollision, true);
    rocket.OnReceiveChangeTargetRacerEvent(CollidableUniqueID{});
    EXPECT_EQ(rocket.m_pTargetRacer, nullptr);
    EXPECT_EQ(racer->m_pTargetedByItem, nullptr);
    EXPECT_FALSE(rocket.Get(Item::kHomingWaitForCollision));
}

// A contact goes to the item's script with the five values; its answer is
// the reaction. A script-less item has no reaction; every touch of a
// racer is counted, as a hit when a launched item touches another racer.
TEST_F(ItemScript, ContactsGoToTheScriptAndTouchesOfRacersAreCounted)
{
    auto racer = MakeRacer(2);
    EmCollisionObjSetup mineSetup(Hash("shell"));
    EmCollisionObjSetup hullSetup(Hash("hull"));
    hullSetup.m_uPhysObjectType = 0x40000002; // the engine's bits are not reported
    EmCollisionObject hull(&hullSetup);
    hull.m_pBody = racer.get();
    EmCollisionObject shell(&mineSetup);
    EmCollisionResult result; // unread by items
    const KoVector3 zero(0.0f, 0.0f, 0.0f);

    Item& plain = *Make("Plain");
    shell.m_pBody = &plain;
    const ItemManager::Counts before = ItemManager::GetCounts();
    EXPECT_EQ(plain.CollisionDetected(&shell, &hull, zero, zero, result), 0u);

    Item& scripted = *Make("Collider");
    scripted.ChangeUpdateState(Item::kState_Activated, false, false, true);
    shell.m_pBody = &scripted;
    EXPECT_EQ(scripted.CollisionDetected(&shell, &hull, zero, zero, result), 0x102u);
    EXPECT_EQ(Global("touches"), 1);
    scripted.SetLaunchRacer(racer.get());
    scripted.CollisionDetected(&shell, &hull, zero, zero, result); // its own launcher: no hit
    auto other = MakeRacer(3);
    hull.m_pBody = other.get();
    scripted.CollisionDetected(&shell, &hull, zero, zero, result);
    EXPECT_EQ(Global("touches"), 3);

    const ItemManager::Counts& after = ItemManager::GetCounts();
    EXPECT_EQ(after.touched, before.touched + 4);
    EXPECT_EQ(after.hits, before.hits + 1);

    VrnScriptVM::VMValue args;
    ASSERT_TRUE(VrnScriptVM::GetGlobalVariable(Hash("touchArgs"), &args));
    const auto word = [&](int i) {
        const VrnScriptVM::VMValue* w = VrnScriptVMArrayTypeHandler::Get(args, i);
        EXPECT_NE(w, nullptr) << i;
        return w != nullptr ? w->m_data : VrnScriptVM::VMStackElement();
    };
    EXPECT_EQ(word(0).GetPointer(), static_cast<CollidableBody*>(&scripted));
    EXPECT_EQ(word(1).GetPointer(), static_cast<CollidableBody*>(other.get()));
    EXPECT_EQ(word(2).valu, 0x2u);
    EXPECT_EQ(word(3).valu, Hash("shell"));
    EXPECT_EQ(word(4).valu, Hash("hull"));
    scripted.SetLaunchRacer(nullptr);
    scripted.SetTargetRacer(nullptr, false);
}

} // namespace
