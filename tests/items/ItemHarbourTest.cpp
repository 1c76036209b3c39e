#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "ItemHarbour.h"
#include "ItemProfileWorkbook.h"
#include "ItemScriptCall.h"
#include "TTYCapture.h"
#include "collision/CollisionGameServices.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "control/ControlItemServices.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "items/Item.h"
#include "items/manager/ItemGameServices.h"
#include "items/manager/ItemManager.h"
#include "items/manager/ItemProfileManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "platform/os/HostArena.h"
#include "objects/BKTDynamicObject.h"
#include "racer/services/RacerItemServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "scripthost/world/VMCollidableBody.h"
#include "scripthost/core/KoScriptManager.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "race/handler/RaceNetServices.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "resources/setup/ItemSetup.h"
#include "resources/formats/LogicDataImage.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// A rocket leaves racer 0 along its nose with its model and body, lives
// with the race's phases, and once switched off is the one the next launch
// takes, under a new number.
TEST_F(ItemHarbour, RocketsAreLaunchedSwitchedOffAndReused)
{
    const ItemSetup* setup = SetupManager::FindItemSetup(Hash("Rocket_Standard"));
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(setup->m_pModelForest, nullptr); // loaded with the race

    Racer& racer = *manager->GetRacer(0);
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    EXPECT_TRUE(rocket->GetFlag(CollidableBody::kActive));
    EXPECT_EQ(rocket->GetLaunchRacer(), &racer);
    EXPECT_NE(rocket->m_pDynObjectModel, nullptr);
    EXPECT_GT(rocket->m_uEmCollisionObjectNum, 0u);
    EXPECT_EQ(rocket->m_fLifeSpanRemaining, setup->m_fLifespanTime);

    // Sent along the nose; its movement kind flies it, its life runs with
    // the race's steps.
    const KoVector3 nose = racer.GetWorldTransform().GetRowZ().AsKoVector3().GetNormalised();
    EXPECT_NEAR(rocket->m_vLinearVelocity.DotProduct(nose).v, kLaunchSpeed / 0.02f, 1e-3f);
    EXPECT_EQ(rocket->m_vPosition, racer.m_vPosition);
    RaceSteps(10);
    EXPECT_NEAR(rocket->m_fLifeSpanRemaining, setup->m_fLifespanTime - 10 * 0.02f, 1e-4f);

    const uint32_t number = rocket->m_uUniqueID;
    rocket->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
    EXPECT_FALSE(rocket->GetFlag(CollidableBody::kActive));
    EXPECT_EQ(rocket->GetLaunchRacer(), nullptr);
    EXPECT_FALSE(rocket->Get(Item::kInRespawnCountdown));
    Item* again = Fire();
    EXPECT_EQ(again, rocket);
    EXPECT_EQ(again->m_uUniqueID, number + 2);
    EXPECT_NE(Fire(), rocket); // the first is in flight again: a second rocket
    EXPECT_EQ(ItemManager::GetDynamicPoolSize(), 2u);
}

// In the race, a rocket its script puts on racer 0's exhaust rides there
// through the race's own steps: the racer moves, glues and updates it once
// a step (its life falls by one step each), and the manager does not.
TEST_F(ItemHarbour, AnAttachedRocketRidesItsRacerThroughTheRace)
{
    manager->ActivateRacers();
    manager->ChangeControlState(RacerBody::kControls_Race, 0xFFFFFFFFu);
    Racer& racer = *manager->GetRacer(0);
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    ASSERT_EQ(Act(*rocket, 0x929CCE1C, {U(Hash("Vehicle")), U(Hash("exhaust_1"))}), 1);
    const KoMatrix44* exhaust = racer.m_pRenderComponent->GetVehicleModel()->GetWorldMatrixPtrByName(Hash("exhaust_1"));
    ASSERT_NE(exhaust, nullptr);
    // Out of the manager's lists, the race still finds it by its network
    // name, among its racer's items.
    rocket->SetCollidableUniqueID(40, 0);
    EXPECT_EQ(manager->FindCollidableBodyFromUniqueID(rocket->m_collidableUniqueID), rocket);
    const float life = rocket->m_fLifeSpanRemaining;
    constexpr int kSteps = 100;
    RaceSteps(kSteps / 2);
    // Put elsewhere, the racer takes its rocket along (unglued, the rocket
    // would have flown 25 m a second along the nose).
    racer.SetPosition(racer.m_vPosition + KoVector3(6.0f, 0.0f, 0.0f));
    RaceSteps(kSteps / 2);
    EXPECT_LT((rocket->m_vPosition - exhaust->GetRowW().AsKoVector3()).GetLength().v, 1e-4f);
    EXPECT_LT((rocket->m_vPosition - racer.m_vPosition).GetLength().v, 1.5f);
    EXPECT_NEAR(rocket->m_fLifeSpanRemaining, life - kSteps * 0.02f, 1e-3f);

    // Released with the racer's reset for the race's end: out of play and
    // back with the manager.
    racer.ResetForRaceEnd();
    EXPECT_FALSE(rocket->GetFlag(CollidableBody::kActive));
    EXPECT_EQ(rocket->GetAttachedToRacer(), nullptr);
    EXPECT_EQ(Fire(), rocket) << "reused by the next launch";
}

// A rocket touching a racer's hull is a collision the consoles must agree
// on: the collision world sends it once through the race's event manager,
// and the rocket is held from reuse until the event has run its course.
TEST_F(ItemHarbour, ATouchSendsOneCollisionEventThroughTheEventManager)
{
    // The sample's rocket and hulls do not meet; here the rocket is a weapon
    // the hull of racer 1 meets.
    constexpr uint32_t kWeaponType = 0x8;
    ItemSetup* setup = SetupManager::FindItemSetup(Hash("Rocket_Standard"));
    EmCollisionObjSetup* body = setup->GetNextEmCollisionObjSetup(nullptr);
    ASSERT_NE(body, nullptr);
    body->m_uPhysObjectType = kWeaponType;
    Racer& target = *manager->GetRacer(1);
    for (EmCollisionObject* o = target.m_EmCollisionObjectList.GetFirst(); o != nullptr;
         o = target.m_EmCollisionObjectList.GetNext(o))
        o->m_pSetupObj->m_uPhysCollideTypesFlag |= kWeaponType;

    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    rocket->SetCollidableUniqueID(static_cast<uint16_t>(rocket->m_uUniqueID), 31);
    rocket->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    rocket->SetPosition(target.m_vPosition);

    TTYCapture tty(CollidableBody::kEventChannel);
    RaceSteps(3);
    const std::string sent = tty.Take();
    size_t count = 0;
    for (size_t at = sent.find("Sending collision event"); at != std::string::npos;
         at = sent.find("Sending collision event", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << sent;
    // Applied here at once: the sender's mark gave way to the pending one.
    EXPECT_FALSE(rocket->Get(Item::kCollisionEventSent));
    EXPECT_TRUE(rocket->Get(Item::kCollisionEventPending));

    rocket->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
    Item* other = Fire();
    EXPECT_NE(other, rocket);
    other->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
    RaceSteps(40); // the event's scheduled phase
    EXPECT_FALSE(rocket->Get(Item::kCollisionEventPending));
    EXPECT_EQ(Fire(), rocket);
}

// Bodies without a unique id cannot be named to the other consoles: no
// event is made.
// Online, a homing item's hit on the racer it homes on, sent while that
// racer was protected after a respot, is called off: the item gives the
// racer up and chooses again after half a second. Unprotected, or outside a
// match, the hit goes ahead.
TEST_F(ItemHarbour, AnOnlineHomingHitOnAProtectedRacerIsCalledOff)
{
    struct Online : RaceNetServices {
        bool IsMatchInitialised() const override { return true; }
    } online;
    ItemSetup& setup = *SetupManager::FindItemSetup(Hash("Rocket_Standard"));
    const uint32_t movement = setup.m_uMovementTypeHash;
    setup.m_uMovementTypeHash = Item::kMove_HomingRacer; // the rocket homes
    Racer& target = *manager->GetRacer(1);
    const auto collide = [&](Item& rocket, bool protectedRacer) {
        rocket.SetTargetRacer(&target, false);
        rocket.Set(Item::kHomingWaitForCollision, true);
        rocket.Set(Item::kCollisionEventSent, true);
        rocket.Set(Item::kCollisionEventPending, false);
        rocket.SetNewTargetDelay(0.0f);
        manager->OnReceiveEventCollidedInstant(rocket.m_collidableUniqueID, 0, target.m_collidableUniqueID, 0,
                                               protectedRacer, false, false);
    };

    RaceNetServices::Set(&online);
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    collide(*rocket, true);
    EXPECT_EQ(rocket->m_pTargetRacer, nullptr);
    EXPECT_FALSE(rocket->Get(Item::kHomingWaitForCollision));
    EXPECT_FALSE(rocket->Get(Item::kCollisionEventSent));
    EXPECT_FALSE(rocket->Get(Item::kCollisionEventPending)) << "no response ran";
    EXPECT_EQ(rocket->m_fNewTargetDelay, 0.5f);
    RaceNetServices::Set(nullptr);
    collide(*rocket, true);
    EXPECT_TRUE(rocket->Get(Item::kCollisionEventPending)) << "outside a match the hit goes ahead";
    RaceNetServices::Set(&online);
    collide(*rocket, false);
    EXPECT_TRUE(rocket->Get(Item::kCollisionEventPending)) << "unprotected: the hit goes ahead";
    EXPECT_FALSE(target.m_bPerformingNetCollision) << "the stand-in ends with the response";
    RaceNetServices::Set(nullptr);
    setup.m_uMovementTypeHash = movement;
}

TEST_F(ItemHarbour, ACollisionOfAnUnnamedItemSendsNothing)
{
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    CollisionGameServices::Get().SendCollisionEvent(rocket, 0, manager->GetRacer(1), 0);
    EXPECT_FALSE(rocket->Get(Item::kCollisionEventSent));
    EXPECT_FALSE(rocket->Get(Item::kCollisionEventPending));
}

// A racer driven here that sets an item off announces it once: the item
// is triggered by that racer when the event comes back, and no second
// announcement goes out until the event has run its course.
TEST_F(ItemHarbour, ATriggerIsAnnouncedOnceUntilItsEventHasRun)
{
    Viff::LogicData::Locator locator{};
    locator.m_uLocatorNameHash = Hash("gate_box");
    locator.m_uSetupObjectNameHash = Hash("Rocket_Standard");
    locator.m_fRotationAsFloats[3] = 1.0f;
    Item* box = ItemManager::InstanceLocatorAsItem(&locator);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetFlag(CollidableBody::kActive));

    TTYCapture tty(CollidableBody::kEventChannel);
    ItemManager::TriggerItemByHash(Hash("gate_box"), 2);
    EXPECT_TRUE(box->Get(Item::kTriggered));
    EXPECT_TRUE(box->Get(Item::kReceivedTriggerEvent));
    EXPECT_TRUE(box->GetFlag(CollidableBody::kActive)); // a trigger wakes an inactive item
    box->Set(Item::kTriggered, false);
    ItemManager::TriggerItemByHash(Hash("gate_box"), 2);
    EXPECT_FALSE(box->Get(Item::kTriggered));
    const std::string sent = tty.Take();
    EXPECT_EQ(sent.find("Sending activate trigger event...\n"), sent.rfind("Sending activate trigger event...\n"))
        << sent;
    EXPECT_NE(sent.find("Sending activate trigger event...\n"), std::string::npos);

    RaceSteps(40); // the scheduled phase
    EXPECT_FALSE(box->Get(Item::kReceivedTriggerEvent));
    ItemManager::TriggerItemByHash(Hash("gate_box"), 2);
    EXPECT_TRUE(box->Get(Item::kTriggered));
    ItemManager::RemoveItem(box); // before its locator goes
}

} // namespace

// The harbour's logic data holds its item boxes: the gadget group placed as
// the mission places it gives eight, four across each quay, each served by
// the box's set-up; and the counts go out once for each lap the leader
// completes, a finisher's last lap included.
TEST_F(ItemHarbour, TheHarbourPlacesEightItemBoxesAndReportsThemEachLeaderLap)
{
    ItemManager::AddAllLocatorItems(Hash("l_Gadgets"), false);
    ASSERT_EQ(ItemManager::GetGroupItemCount(Hash("l_Gadgets")), 8u);
    Item* boxes[8] = {};
    ASSERT_EQ(ItemManager::GetGroupItems(Hash("l_Gadgets"), boxes, 8), 8u);
    int south = 0, north = 0;
    for (const Item* box : boxes) {
        EXPECT_EQ(box->GetSetupObjNameHash(), Hash("ItemBox"));
        EXPECT_TRUE(box->GetFlag(CollidableBody::kActive));
        south += box->m_vPosition.x == 30.0f && box->m_vPosition.z < 0.0f;
        north += box->m_vPosition.x == 70.0f && box->m_vPosition.z > 0.0f;
    }
    EXPECT_EQ(south, 4);
    EXPECT_EQ(north, 4);
    EXPECT_EQ(ItemManager::GetCounts().placed, 8u);

    const auto report = [] {
        TTYCapture tty(tty::kGame);
        ItemManager::ReportLeaderLaps();
        return tty.Take();
    };
    RacerInfo& leader = *RaceHandler::GetRacerInfo(3);
    leader.m_uCurrentLap = 1; // on lap 1: none completed
    EXPECT_EQ(report(), "");
    leader.m_uCurrentLap = 2;
    EXPECT_EQ(report(), "Items: lap 1: 8 placed, 0 touched, 0 awarded, 0 fired, 0 hits\n");
    EXPECT_EQ(report(), "") << "each lap once";
    leader.m_uCurrentLap = 4; // finished: laps 2 and 3 both done
    EXPECT_EQ(report(), "Items: lap 2: 8 placed, 0 touched, 0 awarded, 0 fired, 0 hits\n"
                        "Items: lap 3: 8 placed, 0 touched, 0 awarded, 0 fired, 0 hits\n");
}

// The harbour's sled carries its box across the north quay in three
// seconds, the box's collision with it; the box goes at the far side and
// comes back at the near side when it respawns, to ride again.
TEST_F(ItemHarbour, TheSledCarriesItsBoxAcrossTheQuayAndBringsItBack)
{
    ItemManager::AddAllLocatorItems(Hash("l_Sled"), false);
    Item* box = ItemManager::GetItemsFromLocatorGroupByIndex(Hash("l_Sled"), 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSetupObjNameHash(), Hash("ItemBox"));
    const EmCollisionObject* body = box->m_EmCollisionObjectList.GetFirst();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(box->Get(Item::kFollowingValidParentLocatorInstance));
    EXPECT_FLOAT_EQ(box->m_vPosition.x, 85.0f);
    EXPECT_FLOAT_EQ(box->m_vPosition.y, 1.0f);
    EXPECT_FLOAT_EQ(box->m_vPosition.z, 65.0f);
    // Steps of the race until the box is (or is no longer) in play.
    const auto stepsUntil = [&](bool active) {
        int steps = 0;
        for (; box->GetFlag(CollidableBody::kActive) != active && steps < 400; ++steps)
            RaceSteps(1);
        return steps;
    };

    RaceSteps(75); // half the ride
    EXPECT_NEAR(box->m_vPosition.z, 60.0f, 1.0f);
    EXPECT_FLOAT_EQ(box->m_vPosition.x, 85.0f);
    EXPECT_FLOAT_EQ(body->m_mWorldTransform.GetRowW().z, box->m_vPosition.z) << "the collision goes along";
    EXPECT_EQ(75 + stepsUntil(false), 150) << "179 frames at 1.2 a step";
    EXPECT_NEAR(box->m_vPosition.z, 55.0f, 1e-3f);
    EXPECT_TRUE(box->Get(Item::kInRespawnCountdown));

    EXPECT_NEAR(stepsUntil(true), 250, 1) << "the box's five seconds";
    EXPECT_TRUE(box->Get(Item::kFollowingValidParentLocatorInstance));
    EXPECT_NEAR(box->m_vPosition.z, 65.0f, 0.1f) << "back at the near side, a step under way";
    stepsUntil(false);
    EXPECT_NEAR(box->m_vPosition.z, 55.0f, 1e-3f) << "and across again";
}

namespace {

// What the item scripts ask of racers' gadgets: who was given which.
class GadgetLedger : public RacerItemServices {
public:
    void AddGadgets(Racer& racer, uint32_t gadget, uint32_t, float, bool) override
    {
        given.push_back({&racer, gadget});
    }
    std::vector<std::pair<Racer*, uint32_t>> given;
};

} // namespace

// The sample disc's item box: a racer that touches it is given the
// randomiser, and the box goes until its respawn time has passed.
TEST_F(ItemHarbour, AnItemBoxGivesATouchingRacerTheRandomiserAndRespawns)
{
    DiscItemScripts scripts;
    ItemManager::AddAllLocatorItems(Hash("l_Gadgets"), false);
    Item* boxes[8] = {};
    ASSERT_EQ(ItemManager::GetGroupItems(Hash("l_Gadgets"), boxes, 8), 8u);
    Item& box = *boxes[0];
    ASSERT_NE(box.m_EmCollisionObjectList.GetFirst(), nullptr);
    Racer& racer = *manager->GetRacer(2);
    GadgetLedger ledger;
    RacerItemServices::Set(&ledger);
    const uint32_t touched = ItemManager::GetCounts().touched;
    EXPECT_EQ(Touch(box, racer), 0u);
    RacerItemServices::Set(nullptr);
    InstallItemGameServices();

    ASSERT_EQ(ledger.given.size(), 1u);
    EXPECT_EQ(ledger.given[0].first, &racer);
    EXPECT_EQ(ledger.given[0].second, Hash("Gadget_Randomiser"));
    EXPECT_FALSE(box.GetFlag(CollidableBody::kActive));
    EXPECT_TRUE(box.Get(Item::kInRespawnCountdown));
    EXPECT_EQ(box.m_fCurrentSpawnTime, 5.0f);
    EXPECT_EQ(ItemManager::GetCounts().touched, touched + 1);
    RaceSteps(260); // 5.2 s
    EXPECT_TRUE(box.GetFlag(CollidableBody::kActive));
}

// The sample disc's rocket leaves its launcher alone and goes when it
// touches another racer: that touch is a hit.
TEST_F(ItemHarbour, ARocketPassesItsLauncherAndGoesOnHittingAnother)
{
    DiscItemScripts scripts;
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    const ItemManager::Counts before = ItemManager::GetCounts();
    Touch(*rocket, *manager->GetRacer(0));
    EXPECT_TRUE(rocket->GetFlag(CollidableBody::kActive));
    EXPECT_EQ(ItemManager::GetCounts().hits, before.hits);
    Touch(*rocket, *manager->GetRacer(1));
    EXPECT_FALSE(rocket->GetFlag(CollidableBody::kActive));
    EXPECT_EQ(ItemManager::GetCounts().touched, before.touched + 2);
    EXPECT_EQ(ItemManager::GetCounts().hits, before.hits + 1);
}

// What the HUD's item pass sees of the race's flying items: a rocket fired
// ahead and one fired back, each with its launcher, set-up and tracker, the
// one fired back known as launched backwards; a rocket switched off drops
// out of the list.
TEST_F(ItemHarbour, TheHudsItemPassListsTheLiveRocketsAndWhichFliesBackwards)
{
    DiscItemScripts scripts;
    Racer& racer = *manager->GetRacer(0);
    Item* fired[2] = {};
    for (const AmmoFireDirection_t direction : {kAmmoFireForwardRacer, kAmmoFireBackwardRacer}) {
        AmmoLaunchData data;
        RacerGadgets::GetAmmoLaunchData(racer, Hash("Rocket_Standard"), AmmoLaunchData::kNoTarget, kAmmoAttachFront,
                                        direction, data);
        fired[direction == kAmmoFireBackwardRacer] = RacerGadgets::LaunchWeapon(racer, data, 0.0f, false, true);
    }
    ASSERT_NE(fired[0], nullptr);
    ASSERT_NE(fired[1], nullptr);
    RaceSteps(2);

    const ControlItemServices& items = ControlItemServices::Get();
    HudItemView views[8];
    const auto listed = [&] {
        const uint32_t count = items.GetActiveDynamicItems(views, 8);
        return std::vector<HudItemView>(views, views + count);
    };
    const std::vector<HudItemView> both = listed();
    ASSERT_EQ(both.size(), 2u);
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "fired back" : "fired ahead");
        const Item* rocket = fired[backwards];
        const auto view = std::find_if(both.begin(), both.end(), [&](const HudItemView& v) { return v.pItem == rocket; });
        ASSERT_NE(view, both.end());
        EXPECT_EQ(view->pOwner, &racer);
        EXPECT_EQ(view->uSetupNameHash, Hash("Rocket_Standard"));
        EXPECT_EQ(view->pTracker, rocket->m_pNavTracker);
        EXPECT_NE(view->uStateHash, Item::kState_Deactivated);
        EXPECT_EQ(items.IsLaunchedBackwards(*rocket), backwards);
    }

    // The list holds no more than it is given room for.
    EXPECT_EQ(items.GetActiveDynamicItems(views, 1), 1u);
    fired[0]->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
    const std::vector<HudItemView> one = listed();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].pItem, fired[1]);
}

// An item's script launches another item from the item: with only the
// launcher and set-up given, from the item's own place at speed 0, under
// the next number after the item's and its owner.
TEST_F(ItemHarbour, AScriptLaunchWithoutBranchOrSpeedStartsStill)
{
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    rocket->SetCollidableUniqueID(static_cast<uint16_t>(rocket->m_uUniqueID), 3);
    VrnScriptVM::VMStackElement words[4];
    uint8_t types[4] = {static_cast<uint8_t>(VM::gItemPointerType.type), SCVT_UINT, SCVT_NULL, SCVT_UINT};
    words[0].valu = ToArenaAddress(rocket);
    words[1].valu = 0xA599C8FE;
    words[3].valu = Hash("Rocket_Standard");
    VrnScriptVM_IndexFunctionArgs args;
    args.pArgTypes = types;
    args.pArgValues = words;
    args.noArgs = 4;
    ASSERT_EQ(rocket->PerformAction(&args), 1);
    const Item* launched = ItemManager::FindItemFromCollidableUniqueID(
        CollidableUniqueID{static_cast<uint16_t>((3u << 11) | ItemManager::GetItemCountWhenIncreasedBy(rocket->m_uUniqueID, 1))},
        false);
    ASSERT_NE(launched, nullptr);
    EXPECT_NE(launched, rocket);
    EXPECT_EQ(launched->m_vPosition, rocket->m_vPosition);
    EXPECT_EQ(launched->m_vLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(launched->GetLaunchRacer(), manager->GetRacer(0)); // the rocket's launcher, as none was given
}

// Scripts ask for the racer nearest an item along the track, either way
// round the lap from the item's nearest waypoint (a rocket without a
// profile has no tracker): the flag leaves out the item's own racer, and a
// range short of every racer finds none.
TEST_F(ItemHarbour, ScriptsFindTheRacerNearestAnItemAlongTheTrack)
{
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    ASSERT_EQ(rocket->m_pNavTracker, nullptr);
    const Viff::NavData::Navigation& nav = *Viff::NavData::Navigation::s_pNavigation;
    const float from = nav.FindClosestWaypoint(rocket->m_vPosition)->m_fTrackDist;
    const float lap = nav.m_fTotalTrackDist;
    // The answer by brute force: the racer and its distance within `range`.
    const auto nearest = [&](bool notOwn, float range) {
        std::pair<Racer*, float> best{nullptr, range};
        for (uint32_t id = notOwn ? 1 : 0; id < kRacers; ++id) {
            Racer* racer = manager->GetRacer(id);
            float d = std::fabs(racer->m_pControl->m_RacingLineTracker.GetTrackDist() - from);
            d = std::min(d, lap - d);
            if (d < best.second)
                best = {racer, d};
        }
        return best;
    };
    const float otherAt = nearest(true, 1e30f).second;
    const struct {
        bool notOwn;
        float range;
    } cases[] = {{false, 1e30f}, {true, 1e30f}, {true, otherAt + 1.0f}, {true, 0.5f * otherAt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "not own " << c.notOwn << " range " << c.range);
        const auto [racer, distance] = nearest(c.notOwn, c.range);
        const VrnScriptVM::VMValue found = Info(*rocket, 0xA36270A8, {F(c.range), I(c.notOwn ? 1 : 0)});
        EXPECT_EQ(found.m_type, racer != nullptr ? VM::gCollidableBodyPointerType.type : SCVT_NULL);
        if (racer != nullptr) {
            EXPECT_EQ(found.m_data.GetPointer(), static_cast<CollidableBody*>(racer));
        }
        if (c.range > 1e29f) {
            EXPECT_NEAR(Info(*rocket, 0x436E65FB, {I(c.notOwn ? 1 : 0)}).m_data.valf, distance, 1e-3f);
        }
    }
    EXPECT_EQ(nearest(false, 1e30f).first, manager->GetRacer(0)); // the rocket sits on its launcher
}

// A rocket moved by its script's movement step follows the racing line
// from racer 0 onward: over eight seconds it stays on the road's racing
// line, covers the track ahead and keeps close above the road.
TEST_F(ItemHarbour, ARocketFollowsTheRacingLineAlongTheRoad)
{
    RocketProfile profile;
    DiscItemScripts scripts;
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    ASSERT_NE(rocket->m_pNavTracker, nullptr);
    constexpr float kSpeed = 25.0f; // metres a second; an item's speed is a distance a step
    rocket->m_fSpeed = KoFloatInVec(kSpeed * GameTime::ms_fLogicTime.v);
    rocket->m_fMaxSpeed = rocket->m_fSpeed;
    rocket->m_fLifeSpanRemaining = 10.0f;
    RaceSteps(1);
    ASSERT_TRUE(rocket->m_pNavTracker->IsOnTrack());
    const float start = rocket->m_pNavTracker->GetTrackDist();
    KoVector3 heading = rocket->m_vLinearVelocity.GetNormalised();
    float turned = 0.0f; // the most the heading has turned from the first
    for (int step = 0; step < 400; ++step) {
        RaceSteps(1);
        ASSERT_TRUE(rocket->GetFlag(CollidableBody::kActive)) << step;
        ASSERT_TRUE(rocket->m_pNavTracker->IsOnTrack()) << step;
        // Close above the road: the ground straight under it is near.
        ASSERT_LT(std::fabs(rocket->m_pNavTracker->GetWorldPos().y - rocket->m_vPosition.y), 3.0f) << step;
        turned = std::max(turned, std::acos(std::clamp(rocket->m_vLinearVelocity.GetNormalised().DotProduct(heading).v,
                                                       -1.0f, 1.0f)));
    }
    const float covered = rocket->m_pNavTracker->GetTrackDistTo(start);
    EXPECT_LT(std::fabs(covered), 8.0f * kSpeed * 1.05f);
    EXPECT_GT(std::fabs(covered), 8.0f * kSpeed * 0.8f); // along the line, not across country
    EXPECT_GT(turned, 0.2f) << "the line bends; the rocket must bend with it";
}

// The road ahead of a rocket on the racing line lies before it, on the
// road; a racer is no item and has none.
TEST_F(ItemHarbour, TheRoadAheadOfARocketLiesBeforeIt)
{
    RocketProfile profile;
    DiscItemScripts scripts;
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    rocket->m_fSpeed = KoFloatInVec(25.0f * GameTime::ms_fLogicTime.v);
    rocket->m_fMaxSpeed = rocket->m_fSpeed;
    RaceSteps(5);
    ASSERT_TRUE(rocket->m_pNavTracker->IsOnTrack());
    KoVector3 road;
    ASSERT_TRUE(RacerItemServices::Get().GetRoadAheadOfItem(*rocket, road));
    const KoVector3 ahead = road - rocket->m_vPosition;
    EXPECT_GT(ahead.GetLength().v, 1.0f);
    EXPECT_GT(ahead.GetNormalised().DotProduct(rocket->m_vLinearVelocity.GetNormalised()).v, 0.5f);
    EXPECT_LT(std::fabs(road.y - rocket->m_pNavTracker->GetWorldPos().y), 3.0f);
    EXPECT_FALSE(RacerItemServices::Get().GetRoadAheadOfItem(*manager->GetRacer(1), road));
}

// A mine dropped above the road settles onto it and stays there.
TEST_F(ItemHarbour, ADroppedMineComesToRestOnTheRoad)
{
    DiscItemScripts scripts;
    Racer& racer = *manager->GetRacer(0);
    KoMatrix44 at = racer.GetWorldTransform();
    const KoVector3 drop = racer.m_vPosition + KoVector3(0.0f, 2.0f, 0.0f);
    at.GetRowW() = KoVector4(drop, 1.0f);
    Item* mine = ItemManager::LaunchNewDynamicItem(Hash("Mine_Standard"), &at, &racer, 0.0f);
    ASSERT_NE(mine, nullptr);
    // It sinks a logic step's share of the height left each step.
    RaceSteps(300);
    const KoVector3 rest = mine->m_vPosition;
    RaceSteps(10);
    EXPECT_TRUE(mine->GetFlag(CollidableBody::kActive));
    EXPECT_LT((mine->m_vPosition - rest).GetLength().v, 1e-2f);
    EXPECT_TRUE(mine->ForceToGround(false, false, false, false)); // the road under it
    EXPECT_NEAR(rest.y, mine->m_vPosition.y, 2e-2f);
    EXPECT_LT(mine->m_vPosition.y, drop.y - 1.0f);
}

// Hovering over the road: an item allowed to fall snaps down at once, or
// closes a logic step's share of the gap with smoothing; one not allowed
// to fall stays.
TEST_F(ItemHarbour, AnItemAboveItsFollowHeightFallsOnlyWhenAllowed)
{
    ItemSetup* setup = SetupManager::FindItemSetup(Hash("Rocket_Standard"));
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    rocket->Set(Item::kForceToGroundNoDirectionRay, true);
    setup->m_bAllowFallUnderGravity = true;
    ASSERT_TRUE(rocket->ForceToGround(false, false, false, false));
    const KoVector3 ground = rocket->m_vPosition; // the follow height over the road
    struct Case {
        bool fall;
        bool smooth;
        float dropped; // share of the 2 m gap closed
    };
    const float dt = GameTime::ms_fLogicTime.v;
    for (const Case c : {Case{true, false, 1.0f}, Case{true, true, dt}, Case{false, false, 0.0f}}) {
        setup->m_bAllowFallUnderGravity = c.fall;
        rocket->SetPosition(ground + KoVector3(0.0f, 2.0f, 0.0f));
        rocket->m_vOldPosition = rocket->m_vPosition;
        EXPECT_TRUE(rocket->ForceToGround(c.smooth, false, false, false));
        EXPECT_NEAR(rocket->m_vPosition.y, ground.y + 2.0f * (1.0f - c.dropped), 2e-3f)
            << "fall " << c.fall << " smooth " << c.smooth;
    }
}

// Passing down through the road is stopped on it, with or without a
// rebound, and the ground normal is left as it was; a rebound sends the
// item back up off the road.
TEST_F(ItemHarbour, KeepingAboveGroundStopsOnTheRoadAndKeepsTheGroundNormal)
{
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    rocket->Set(Item::kForceToGroundNoDirectionRay, true);
    ASSERT_TRUE(rocket->ForceToGround(false, false, false, false));
    const KoVector3 ground = rocket->m_vPosition; // the follow height over the road
    const KoVector3 normal(0.3f, 0.9f, 0.0f);     // any remembered normal
    for (bool rebound : {false, true}) {
        rocket->m_vGroundContactNormal = normal;
        rocket->m_vOldPosition = ground + KoVector3(0.0f, 1.0f, 0.0f);
        rocket->SetPosition(ground - KoVector3(0.0f, 3.0f, 0.0f));
        rocket->m_vLinearVelocity = KoVector3(0.0f, -10.0f, 0.0f);
        rocket->m_fSpeed = KoFloatInVec(10.0f);
        EXPECT_TRUE(rocket->KeepAboveGround(rebound));
        EXPECT_NEAR(rocket->m_vPosition.y, ground.y, 1e-3f) << rebound;
        EXPECT_EQ(rocket->m_vGroundContactNormal, normal) << rebound;
        EXPECT_EQ(rocket->m_vLinearVelocity.y > 0.0f, rebound);
    }
    // Not moving: nothing to stop.
    rocket->m_vOldPosition = rocket->m_vPosition;
    EXPECT_FALSE(rocket->KeepAboveGround(true));
}
