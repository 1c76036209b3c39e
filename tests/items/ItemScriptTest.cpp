// The item's script vocabulary and its part in contacts and targeting,
// without a race: items of the fixture's set-ups, racers made bare.
#include <bit>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "../engine/ForestFixtures.h"
#include "ItemFixture.h"
#include "ItemScriptCall.h"
#include "ModelText.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoImmediateDraw.h"
#include "foundation/ByteOrder.h"
#include "objects/BKTDynamicObject.h"
#include "platform/os/HostArena.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "resources/setup/CollidableBodySetup.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/vis/Flagwaver.h"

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

// Gives the body a collision object named `setup`'s name, a ball of
// `radius` (the body owns it).
EmCollisionObject* AttachBall(CollidableBody& body, EmCollisionObjSetup& setup, float radius)
{
    if (EmCollisionCache::ms_pInstance == nullptr) { // shapes take their box slots there, as start-up makes it
        EmCollisionCache::CreateCache();
        EmCollisionCache::Preallocate();
    }
    auto* o = new EmCollisionObject(&setup);
    o->SetShape(new EmCollShapeSphere(radius));
    o->m_pBody = &body;
    body.m_EmCollisionObjectList.AddTail(o);
    ++body.m_uEmCollisionObjectNum;
    return o;
}

// An item spawns an item of the spawned set-up where it stands: still,
// launched by its own racer, shown at once unless a sequence slot holds it,
// its first collision ball shrunk to half a metre.
TEST_F(ItemScript, AnItemSpawnsAStillItemWhereItStands)
{
    constexpr uint32_t kSpawn = 0x0C50271F;
    SetupManager::RegisterItemSetup("#47F38655", nullptr)->m_bAllowDynamicPoolAutoDeletion = false;
    static EmCollisionObjSetup ballSetup(Hash("ball")); // outlives the items
    auto racer = MakeRacer(1);
    const struct {
        bool launched;
        bool sequenced;
    } cases[] = {{true, false}, {false, false}, {true, true}};
    // Each case's item stays in play, so the next case makes its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "launched " << c.launched << " sequenced " << c.sequenced);
        Item* made = ItemManager::AddItem(0x47F38655, false, false, false, 0, 0);
        ASSERT_NE(made, nullptr);
        Item& spawned = *made;
        spawned.Set(Item::kHasSequenceData, c.sequenced);
        EmCollisionObject* ball = AttachBall(spawned, ballSetup, 2.0f);
        spawned.m_vLinearVelocity = KoVector3(1.0f, 2.0f, 3.0f);
        spawned.m_fSpeed = KoFloatInVec(4.0f);
        spawned.SetLaunchRacer(c.launched ? nullptr : racer.get()); // to be replaced

        Item& spawner = *Make("Plain");
        spawner.SetPosition(KoVector3(4.0f, 1.0f, -2.0f));
        spawner.SetLaunchRacer(c.launched ? racer.get() : nullptr);
        EXPECT_EQ(Act(spawner, kSpawn), 1);

        EXPECT_EQ(spawned.m_vPosition, KoVector3(4.0f, 1.0f, -2.0f));
        EXPECT_EQ(spawned.GetFlag(CollidableBody::kActive), !c.sequenced);
        EXPECT_EQ(spawned.Get(Item::kInRespawnCountdown), c.sequenced);
        EXPECT_EQ(spawned.m_vLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(spawned.m_fSpeed.v, 0.0f);
        EXPECT_EQ(spawned.GetLaunchRacer(), c.launched ? racer.get() : nullptr);
        EXPECT_EQ(static_cast<const EmCollShapeSphere*>(ball->m_pShape)->m_fRadius, 0.5f);
        spawned.SetLaunchRacer(nullptr); // the racer goes first
        spawner.SetLaunchRacer(nullptr);
    }
}

// Rows that report to the subsystems above the item: a hit by another item
// goes to whoever listens (only for an item argument), and the finish-line
// flag waver takes off.
TEST_F(ItemScript, HitsByItemsAndTheWaversFlightLeaveTheItem)
{
    static Item* s_hit = nullptr;
    static Item* s_by = nullptr;
    static int s_reports = 0;
    Item& gimmick = *Make("Plain");
    Item& rocket = *Make("Plain");
    auto racer = MakeRacer(0);
    EXPECT_EQ(Act(gimmick, 0xDAC5F363, {H(&rocket, VM::gItemPointerType)}), 1); // nobody listens yet
    Item::SetItemHitHook([](Item& item, Item& by) {
        s_hit = &item;
        s_by = &by;
        ++s_reports;
    });
    for (const Word& notAnItem : {H(racer.get(), VM::gRacerPointerType), kNull, U(ToArenaAddress(&rocket))})
        EXPECT_EQ(Act(gimmick, 0xDAC5F363, {notAnItem}), 1);
    EXPECT_EQ(Act(gimmick, 0xDAC5F363), 1);
    EXPECT_EQ(s_reports, 0);
    EXPECT_EQ(Act(gimmick, 0xDAC5F363, {H(&rocket, VM::gItemPointerType)}), 1);
    EXPECT_EQ(s_reports, 1);
    EXPECT_EQ(s_hit, &gimmick);
    EXPECT_EQ(s_by, &rocket);
    Item::SetItemHitHook(nullptr);

    Flagwaver::m_bFinishLineWaverInFlightMode = false;
    EXPECT_EQ(Act(gimmick, 0xA23E226B), 1);
    EXPECT_TRUE(Flagwaver::m_bFinishLineWaverInFlightMode);
    Flagwaver::m_bFinishLineWaverInFlightMode = false;
}

// Away from any race the item has no place on the track: no racer is
// nearest to it.
TEST_F(ItemScript, WithoutATrackNoRacerIsNearest)
{
    Item& item = *Make("Plain");
    const VrnScriptVM::VMValue distance = Info(item, 0x436E65FB, {I(1)});
    EXPECT_EQ(distance.m_type, SCVT_FLOAT);
    EXPECT_EQ(distance.m_data.valf, -1.0f);
    EXPECT_EQ(Info(item, 0xA36270A8, {F(100.0f), I(0)}).m_type, SCVT_NULL);
}

// Items with a crate model whose "lid" branch stands a metre above its root.
class ItemBranchScript : public ItemScript {
protected:
    ItemBranchScript()
    {
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        EXPECT_TRUE(model::ParseModelText("forest crates\ntree crate\nbranch lid crate at 0 1 0\n", forests, error))
            << error;
        m_forest = std::make_unique<LoadedForest>(model::BuildForest(forests.at(0).second));
        Debug_InitDebugPrims(false);
        Debug_SetBatch(0);
    }
    ~ItemBranchScript() override
    {
        Debug_DeleteDebugPrims();
        ItemManager::Cleanup(false); // the models go before their forest
    }
    // An item whose crate stands at `at`, turned a quarter about y.
    Item* WithModel(const KoVector3& at)
    {
        Item* item = Make("Plain");
        item->m_pDynObjectModel = BKTDynamicObject::CreateObject(m_forest->forest, Hash("crate"), "crate");
        item->m_pDynObjectModel->UpdatePosition(at, kQuarterTurn, true);
        item->m_pDynObjectModel->ApplyTransforms(KoFloatInVec(1.0f));
        return item;
    }
    struct Line {
        KoVector3 from;
        KoVector3 to;
        uint32_t colour;
    };
    // The debug lines queued since the last call.
    static std::vector<Line> Lines()
    {
        sPrimage& set = s3dLines[0];
        std::vector<Line> out;
        const uint8_t* p = set.pBuffer + kRawListHeaderBytes;
        for (uint32_t i = 0; i + 1 < set.vertsUsed; i += 2, p += 32)
            out.push_back({KoVector3(LoadBEFloat(p), LoadBEFloat(p + 4), LoadBEFloat(p + 8)),
                           KoVector3(LoadBEFloat(p + 16), LoadBEFloat(p + 20), LoadBEFloat(p + 24)), LoadBE32(p + 12)});
        set.vertsUsed = 0;
        return out;
    }
    static void ExpectNear(const KoVector3& a, const KoVector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }

    static inline const KoQuaternion kQuarterTurn{KoVector4(0.0f, 0.70710678f, 0.0f, 0.70710678f)};
    std::unique_ptr<LoadedForest> m_forest;
};

// The branch rows act on a branch of the item's own model: drawing its
// axes, moving a collision object onto it, moving the item (and model)
// there. A branch the model lacks, or no model, leaves everything as it was.
TEST_F(ItemBranchScript, BranchRowsActOnlyOnABranchOfTheModel)
{
    static EmCollisionObjSetup ballSetup(Hash("ball")); // outlives the items
    const KoVector3 crateAt(3.0f, 0.0f, 1.0f);
    const KoVector3 lidAt(3.0f, 1.0f, 1.0f);
    const KoVector3 start(-5.0f, 2.0f, 0.0f);
    const struct {
        const char* what;
        bool model;
        uint32_t branch;
        bool found;
    } cases[] = {{"the lid", true, Hash("lid"), true},
                 {"a branch the crate lacks", true, Hash("hinge"), false},
                 {"no model", false, Hash("lid"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Item& item = c.model ? *WithModel(crateAt) : *Make("Plain");
        item.SetPosition(start);
        item.SetFlag(CollidableBody::kWasRepositionedThisFrame, false);
        EmCollisionObject* ball = AttachBall(item, ballSetup, 1.0f);

        EXPECT_EQ(Act(item, 0x3E0DA009, {U(c.branch)}), 1);
        const std::vector<Line> lines = Lines();
        ASSERT_EQ(lines.size(), c.found ? 3u : 0u);
        // The quarter turn about y takes x to -z and z to x.
        const KoVector3 axes[3] = {KoVector3(0.0f, 0.0f, -1.0f), KoVector3(0.0f, 1.0f, 0.0f), KoVector3(1.0f, 0.0f, 0.0f)};
        const uint32_t colours[3] = {0xFF00FFFFu, 0xFFFF0000u, 0xFF00FF00u};
        for (size_t axis = 0; axis < lines.size(); ++axis) {
            ExpectNear(lines[axis].from, lidAt);
            ExpectNear(lines[axis].to, lidAt + axes[axis]);
            EXPECT_EQ(lines[axis].colour, colours[axis]) << axis;
        }

        EXPECT_EQ(Act(item, 0xF1D6C548, {U(c.branch), U(Hash("ball"))}), 1);
        EXPECT_EQ(ball->m_bOverrideCollisionWorldTransform, c.found);
        EXPECT_EQ(item.GetFlag(CollidableBody::kWasRepositionedThisFrame), c.found);
        if (c.found)
            ExpectNear(ball->m_mCollisionWorldTransformOverride.GetRowW().AsKoVector3(), lidAt);

        EXPECT_EQ(Act(item, 0x4F10A115, {U(c.branch)}), 1);
        ExpectNear(item.m_vPosition, c.found ? lidAt : start);
        if (c.found)
            ExpectNear(item.m_pDynObjectModel->m_vPosition, lidAt);
    }
}

} // namespace
