/*
 * Connects the item code to the rest of the game through three service objects, one for the race,
 * one for the racers and one for the control states. The services hold no data of their own: they
 * pass calls on to ItemManager, RacerGadgets or the item itself, after narrowing a CollidableBody
 * to an Item where the caller knows just the body. Deterministic events enter through the race
 * services, which turn them into launches, triggers, collisions and target changes.
 * InstallItemGameServices publishes the objects and registers the event classes, and has to run
 * before a caller asks for a service; RemoveItemGameServices takes both back.
 */
#include "items/manager/ItemGameServices.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "control/ControlItemServices.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/GameplayEvents.h"
#include "items/gadgets/GadgetWeighting.h"
#include "items/manager/ItemManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "items/gadgets/RacerTargetManager.h"
#include "race/handler/RaceItemServices.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/services/RacerItemServices.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/TrackItemServices.h"

namespace {

constexpr float kExpireAfterChange = 0.01f; // seconds of life left to an item whose target got away
constexpr float kNewTargetDelay = 0.5f;     // seconds before a homing item that gave its racer up chooses again
// Hashed at compile time, so that ExpireAttachedShields compares two integers for each attached
// item and no strings.
constexpr uint32_t kShieldSetup = Hash("Shield");

// Every body of kind kTypeItem in a race is an Item.
Item* AsItem(CollidableBody& body)
{
    // A static_cast to a derived class checks nothing at run time, so the type tag has to be
    // tested first. Callers rely on the null result to leave racers and other bodies alone.
    return body.m_eCollidableBodyType == kTypeItem ? static_cast<Item*>(&body) : nullptr;
}
const Item* AsItem(const CollidableBody& body)
{
    return body.m_eCollidableBodyType == kTypeItem ? static_cast<const Item*>(&body) : nullptr;
}

// The race's way to the items: life cycle, per-step passes, lookups and the effects of network
// events. The event handlers together keep the flags that decide when ItemManager may hand an item
// out again.
class ItemRaceServices final : public RaceItemServices {
public:
    void InitialiseItems() override { ItemManager::Initialise(); }
    void CleanupItems(bool restart) override { ItemManager::Cleanup(restart); }
    void PrepareForRendering(const KoFloatInVec& interpolation) override
    {
        ItemManager::PrepareForRendering(interpolation);
    }
    void Render() override { ItemManager::Render(); }
    void SetActivationAll(bool on, bool dynamicLists, bool staticLists) override
    {
        ItemManager::SetActivationAll(on, dynamicLists, staticLists);
    }
    void SeedSetupRandom(uint32_t seed) override { ItemManager::SetItemSetupRandom(seed); }
    void SyncLocatorItems(bool resume, bool sequenced) override
    {
        if (resume)
            ItemManager::SyncLocatorItemsEnable(sequenced);
        else
            ItemManager::SyncLocatorItemsDisable(sequenced);
    }
    void SyncLocatorItemsReset() override { ItemManager::SyncLocatorItemsReset(); }
    // Makes a homing item give up the racer it is about to hit. It acts, and returns true, only if
    // the body is an item with a setup, its movement type is kMove_HomingRacer and its target is
    // this very racer; in the other cases nothing is changed.
    bool CallOffHomingHit(CollidableBody& body, const Racer& racer) override
    {
        Item* item = AsItem(body);
        const ItemSetup* setup = item != nullptr ? item->GetItemSetup() : nullptr;
        if (setup == nullptr || setup->m_uMovementTypeHash != Item::kMove_HomingRacer || item->m_pTargetRacer != &racer)
            return false;
        item->Set(Item::kHomingWaitForCollision, false);
        item->SetTargetRacer(nullptr, false);
        // With the target gone the item waits half a second before it chooses again, so it does
        // not pick the same racer in the next step.
        item->SetNewTargetDelay(kNewTargetDelay);
        // The hit no longer takes place, so its event must not stay marked as sent:
        // GetNextInactiveItemOfSetupType passes over an item while this flag is set.
        item->Set(Item::kCollisionEventSent, false);
        return true;
    }
    void BuildGadgetWeightings(uint32_t numRacers) override
    {
        // Each table is filled from the sheet picked for this number of racers.
        // FreeGadgetWeightings walks the same range of tables, so a table built here is also the
        // one released there.
        for (int32_t table = 0; table < GadgetWeighting::kNumTables; ++table)
            GadgetWeighting::SetupGadgetWeightingArray(table,
                                                       GadgetWeighting::PickGadgetWeightingSheet(table, numRacers));
    }
    void FreeGadgetWeightings() override
    {
        for (int32_t table = 0; table < GadgetWeighting::kNumTables; ++table)
            GadgetWeighting::CleanupGadgetWeightingArray(table);
    }
    bool HoldsGadget(const Racer& racer, uint32_t type) override { return racer.m_uGadgetTypeHash == type; }
    // The launcher is the owning racer, else the launching item; an event
    // naming neither launches nothing.
    void ReceiveItemLaunchEvent(const DeterministicEvent& event) override
    {
        // The cast relies on the event having been created as a NetworkItemActivateEvent, which is
        // the class InstallItemGameServices registers for the activate types. A new activate type
        // needs the same registration before it is routed here.
        const auto& e = static_cast<const NetworkItemActivateEvent&>(event);
        const RaceManager* race = RaceManager::s_pInstance;
        CollidableBody* launcher = nullptr;
        if (event.GetType() == Determinism::EVENT_RACEROWNEDITEM_ACTIVATE_ITEM) {
            // The racer number comes from the event, so it is checked against the active racers
            // before it is used as an index: with 8 active racers, 7 is accepted and 8 launches
            // nothing. Outside a race there is no manager to ask.
            if (race != nullptr && e.m_uRacerID < race->GetNumActiveRacers())
                launcher = race->GetRacer(e.m_uRacerID);
        } else {
            // The event carries just the number of the launching item, so an id is rebuilt around
            // it for the lookup. The item may be gone by now, in which case the launcher stays
            // null and the event is dropped below.
            CollidableUniqueID id;
            id.collidableUID = e.m_launchItemID;
            launcher = ItemManager::FindItemFromCollidableUniqueID(id, false);
        }
        if (launcher == nullptr)
            return;
        // The launch can yield no item. One that does appear takes the counter and racer number
        // carried by the event in place of a locally counted id, so later events that name this id
        // can be matched to it.
        if (Item* item = RacerGadgets::LaunchWeaponGeneric(e.GetLaunchData(), launcher, 0.0f, true))
            item->SetCollidableUniqueID(e.GetLaunchData().uItemCounter, e.m_uRacerID);
    }
    void ReceiveGadgetEvent(Racer& racer, const DeterministicEvent& event) override
    {
        // A pickup is singled out by its type; whatever else arrives is read as an activate event,
        // so callers must route no other class here. The last argument of the activate call tells
        // a bad item from a normal one.
        if (event.GetType() == Determinism::EVENT_ITEM_PICKUP) {
            const auto& e = static_cast<const NetworkItemPickupEvent&>(event);
            RacerGadgets::OnReceiveEventItemPickup(racer, e.m_uGadgetTypeHash, e.m_uGadgetAmmoAlreadyUsed);
            return;
        }
        const auto& e = static_cast<const NetworkItemActivateEvent&>(event);
        AmmoLaunchData data = e.GetLaunchData();
        RacerGadgets::OnReceiveEventItemActivate(racer, e.m_uGadgetTypeHash, e.m_bSteerDown, e.m_bSteerUp, data,
                                                 e.GetType() == Determinism::EVENT_RACER_ACTIVATE_BAD_ITEM);
    }
    void UpdateLogic() override { ItemManager::UpdateLogic(); }
    void DoPhysicsUpdate() override { ItemManager::DoPhysicsUpdate(); }
    void PostPhysicsUpdate(uint32_t numViews, const int32_t* volumes) override
    {
        ItemManager::PostPhysicsUpdate(numViews, volumes);
    }
    CollidableBody* FindItem(const CollidableUniqueID& id, bool noOwner) override
    {
        return ItemManager::FindItemFromCollidableUniqueID(id, noOwner);
    }
    CollidableBody* FindRacerItem(const Racer& racer, const CollidableUniqueID& id) override
    {
        return racer.FindItemFromCollidableUniqueID(id);
    }
    bool IsBody(const Item& item, const CollidableBody& body) override { return &item == &body; }
    // An activate-trigger event is in flight from its instant phase to its
    // scheduled one; no second one is announced meanwhile.
    void TriggerInstant(CollidableBody& body, CollidableBody* by) override
    {
        if (Item* item = AsItem(body)) {
            item->Trigger(by);
            item->Set(Item::kReceivedTriggerEvent, true);
        }
    }
    void TriggerScheduled(CollidableBody& body) override
    {
        if (Item* item = AsItem(body))
            item->Set(Item::kReceivedTriggerEvent, false);
    }
    // The event has been applied: the item may be reused once its scheduled
    // phase has run too.
    void CollidedAfterResponse(CollidableBody& body, EmCollisionObject*) override
    {
        // Two flags guard an item with a collision under way, and GetNextInactiveItemOfSetupType
        // reuses it only when both are down. Applying the event moves the item from sent to
        // pending; CollidedScheduled then lowers pending. Pending is raised before sent is
        // lowered, so there is no moment between the two calls at which the item looks free.
        if (Item* item = AsItem(body)) {
            item->Set(Item::kCollisionEventPending, true);
            item->Set(Item::kCollisionEventSent, false);
        }
    }
    void CollidedScheduled(CollidableBody& body, EmCollisionObject*, uint32_t seed) override
    {
        if (Item* item = AsItem(body)) {
            // Seeding from the event ties the item's following draws to the number the event
            // carries: the same seed gives the same sequence wherever the event is handled.
            item->m_randNetEvents.SetSeed(static_cast<int>(seed));
            // If a further collision has been sent since this one was applied, sent is up again
            // and pending is kept, so the item stays reserved until the later event has run its
            // own scheduled phase.
            if (!item->Get(Item::kCollisionEventSent))
                item->Set(Item::kCollisionEventPending, false);
        }
    }
    void ChangeTargetRacer(CollidableBody& body, const CollidableUniqueID& target, bool expire) override
    {
        Item* item = AsItem(body);
        if (item == nullptr)
            return;
        // Expiring does not replace the change of target. The remaining life is first cut to 0.01
        // seconds and forced to count down, then the new target is handed over as usual.
        if (expire) {
            item->Set(Item::kForceLifeSpanCount, true);
            item->m_fLifeSpanRemaining = kExpireAfterChange;
        }
        item->OnReceiveChangeTargetRacerEvent(target);
    }
    void ChangeTargetItem(CollidableBody& body, const CollidableUniqueID& target) override
    {
        if (Item* item = AsItem(body))
            item->OnReceiveChangeTargetItemEvent(target);
    }
};

// Visits the racer's attached items in their order; an item that leaves
// the list during its visit does not make the next one missed.
template <typename Visit>
void ForEachAttachedItem(Racer& racer, Visit visit)
{
    std::vector<Item*>& items = racer.m_AttachedItemList;
    // Walks by index and not by iterator, since a visit may erase from the vector and invalidate
    // iterators. With A, B, C in the list, a visit that removes A leaves B at index 0; B differs
    // from the visited pointer, so the index stays and B comes next. If A is still there, the
    // index moves to 1. The size is read again each time, so a visit that empties the list ends
    // the loop.
    for (size_t i = 0; i < items.size();) {
        Item* item = items[i];
        visit(*item);
        // Just the pointers are compared; the item is not read after its visit, which may have
        // ended its stay on the racer.
        if (i < items.size() && items[i] == item)
            ++i;
    }
}

// The racer's way to its attached items, gadgets and target markers. The attached items get their
// logic, physics and render steps through here, one racer at a time, in the order of the racer's
// own list.
class ItemRacerServices final : public RacerItemServices {
public:
    uint32_t GetAttachedToRacerTypeFlag(const Item& item) const override { return item.GetAttachedToRacerTypeFlag(); }
    uint16_t GetCollidableUniqueID(const Item& item) const override { return item.m_collidableUniqueID.collidableUID; }
    // The items' per-step gate (half-speed items think every other step).
    void ThinkAttachedItems(Racer& racer) override
    {
        ForEachAttachedItem(racer, [](Item& item) { item.Think(); });
    }
    void UpdateAttachedItemsLogic(Racer& racer) override
    {
        ForEachAttachedItem(racer, [](Item& item) { item.UpdateLogicAlways(); });
    }
    void AttachedItemsPhysicsUpdate(Racer& racer) override
    {
        ForEachAttachedItem(racer, [](Item& item) { item.DoPhysicsUpdate(); });
    }
    void AttachedItemsCollisionTransformUpdate(Racer& racer) override
    {
        ForEachAttachedItem(racer, [](Item& item) { item.CollisionTransformUpdate(true); });
    }
    void AttachedItemsPostPhysicsUpdate(Racer& racer, uint32_t numViews, const int32_t* volumes) override
    {
        // The qualified name calls the CollidableBody version directly, without virtual dispatch.
        // ItemManager::PostPhysicsUpdate makes the same call for the items in its lists, so a
        // change to one belongs in the other.
        ForEachAttachedItem(racer, [=](Item& item) { item.CollidableBody::PostPhysicsUpdate(numViews, volumes); });
    }
    // The racer lets go of the list first, so the items' own leaving finds
    // nothing left to unlink.
    void ReleaseAttachedItems(Racer& racer) override
    {
        std::vector<Item*> items;
        items.swap(racer.m_AttachedItemList);
        // The type flags describe the list just emptied and have to be cleared with it, or the
        // racer would still claim attachments it no longer has.
        racer.m_uAttachedItemTypeFlags = 0;
        // The loop runs over the local vector, which detaching cannot reach, so a plain range loop
        // is enough here where the other passes need ForEachAttachedItem.
        for (Item* item : items) {
            item->DetachFromRacer(true);
            item->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
        }
    }
    void ExpireAttachedShields(Racer& racer) override
    {
        // Expiring a shield may take it off the racer during the visit; the helper then stays at
        // the same index, so a second shield right behind it is expired as well.
        ForEachAttachedItem(racer, [](Item& item) {
            if (item.GetSetupObjNameHash() == kShieldSetup)
                item.ChangeUpdateState(Item::kState_Expire, false, false, true);
        });
    }
    void PrepareAttachedItemsForRendering(Racer& racer, const KoFloatInVec& interpolation) override
    {
        ForEachAttachedItem(racer, [&](Item& item) { item.PrepareForRendering(interpolation); });
    }
    void RenderAttachedItems(Racer& racer) override
    {
        ForEachAttachedItem(racer, [](Item& item) { item.Render(); });
    }
    void ClearGadgets(Racer& racer, bool all) override
    {
        if (all)
            RacerGadgets::ClearInfiniteGadget(racer);
        else
            RacerGadgets::ClearGadgets(racer);
    }
    void UpdateGadgets(Racer& racer) override { RacerGadgets::UpdateGadgets(racer); }
    // The caller receives ownership and must give the object back through DeleteTargetManager. The
    // new object is not bound to a racer until InitTargetManager is called, which is why the racer
    // is unused here.
    RacerTargetManager* CreateTargetManager(Racer&) override { return new RacerTargetManager(); }
    void InitTargetManager(RacerTargetManager& markers, Racer& racer) override { markers.Init(&racer); }
    // Cleanup runs before the delete so that the markers are unbound and hidden on the HUD while
    // the object still exists. Null is accepted and does nothing.
    void DeleteTargetManager(RacerTargetManager* markers) override
    {
        if (markers != nullptr)
            markers->Cleanup();
        delete markers;
    }
    void UpdateTargetManager(RacerTargetManager& markers, uint32_t view) override { markers.UpdateView(view); }
    void ShowGadgetHUD(Racer& racer, bool show, bool instant) override
    {
        RacerGadgets::ShowGadgetHUD(racer, show, instant);
    }
    void AddGadgets(Racer& racer, uint32_t kind, uint32_t used, float reuse, bool records) override
    {
        RacerGadgets::AddGadgets(racer, kind, used, reuse, records);
    }
    void UseCurrentGadget(Racer& racer, uint32_t override, bool up, bool down) override
    {
        RacerGadgets::UseCurrentGadget(racer, override, up, down);
    }
    void SetManualRocketItem(Racer& racer, Item* rocket) override { RacerGadgets::SetManualRocketItem(racer, rocket); }
    void ClearRevengeButtonBashHUD(Racer& racer, bool hide) override
    {
        RacerGadgets::ClearRevengeButtonBashHUD(racer, hide);
    }
    void ShowRevengeButtonBashHUD(Racer& racer) override { RacerGadgets::ShowRevengeButtonBashHUD(racer); }
    void CalcGadgetAttachmentBoneTransform(Racer& racer) override
    {
        RacerGadgets::CalcGadgetAttachmentBoneTransform(racer);
    }
    float CalculateGadgetAttachmentPoint(Racer& racer, bool init, KoVector3& wheelPos) override
    {
        return RacerGadgets::CalculateGadgetAttachmentPoint(racer, init, wheelPos);
    }
    void StopTargetingRacer(Racer& racer, Racer& target) override { RacerGadgets::StopTargetingRacer(racer, &target); }
    bool GetIsTargetedByRacer(const Racer& racer, const Racer& targeter) const override
    {
        return RacerGadgets::GetIsTargetedByRacer(racer, &targeter);
    }
    // Works from the racer's own back pointer, so it releases the one item recorded there; a racer
    // with no such item is left as it is.
    void DropItemTargetsOn(Racer& racer) override
    {
        if (Item* item = racer.m_pTargetedByItem)
            item->SetTargetRacer(nullptr, false);
    }
    Item* GetNextInactiveItemOfSetupType(uint32_t type, Item* after) override
    {
        return ItemManager::GetNextInactiveItemOfSetupType(type, after);
    }
    bool HasSetupObject(const Item& item) const override { return item.m_pSetupObject != nullptr; }
    Item* FindItemByLocatorNameHash(uint32_t hash) override { return ItemManager::FindItemByLocatorNameHash(hash); }
    void TriggerItemByHash(uint32_t hash, uint32_t racer) override { ItemManager::TriggerItemByHash(hash, racer); }
    // The credit lives out its life where it lands and does not come back.
    void LaunchDroppedCredit(Item& item, Racer& racer, const KoVector3& position, const KoVector3& stepVelocity,
                             float lifeSpan) override
    {
        item.SetPosition(position);
        // The id keeps the low 16 bits of the item's running number, so 65537 becomes 1. The
        // second argument takes the place that holds the racer number for items launched by an
        // event.
        item.SetCollidableUniqueID(static_cast<uint16_t>(item.m_uUniqueID), 0x1F);
        // The state change comes before the writes below, so the velocity, life span and flags set
        // here are the ones that stand, whatever activation does to those fields.
        item.ChangeUpdateState(Item::kState_Activated, false, false, true);
        // The caller gives the distance covered in one logic step, while the item stores a
        // velocity over time. A step of 0.5 with a logic time of 0.02 becomes 25.
        item.m_vLinearVelocity = stepVelocity * (1.0f / GameTime::ms_fLogicTime.v);
        item.SetLaunchRacer(&racer);
        item.m_fLifeSpanRemaining = lifeSpan;
        item.Set(Item::kNoRespawnUntilActivate, true);
        item.Set(Item::kForceLifeSpanCount, true);
        item.Set(Item::kInRespawnCountdown, false);
        item.SetFlag(CollidableBody::kAutoMove, true);
        item.SetFlag(CollidableBody::kBackupAutoMove, true);
        item.m_fCurrentSpawnTime = 0.0f;
    }
    uint32_t GetItemSetupNameHash(const CollidableBody& body) const override
    {
        const Item* item = AsItem(body);
        return item != nullptr ? item->GetSetupObjNameHash() : 0;
    }
    const CollidableBody* GetLaunchRacer(const CollidableBody& body) const override
    {
        const Item* item = AsItem(body);
        return item != nullptr ? item->GetLaunchRacer() : nullptr;
    }
    bool IsBodyOfItem(const CollidableBody& body, const Item* item) const override
    {
        // The null test is needed: AsItem returns null for a body that is not an item, and
        // comparing that with a null item would report a match.
        return item != nullptr && AsItem(body) == item;
    }
    float RaiseItemOffsetRadius(CollidableBody& body, float amount) override
    {
        Item* item = AsItem(body);
        // The addition happens inside the conditional and its result is returned, so the caller
        // gets the new radius: 1.5 raised by 0.25 gives 1.75. A body that is not an item gives 0
        // and nothing is changed.
        return item != nullptr ? item->m_fOffsetRadius += amount : 0.0f;
    }
    void ChangeItemUpdateState(CollidableBody& body, uint32_t state, bool noRespawn, bool fadeIn, bool full) override
    {
        if (Item* item = AsItem(body))
            item->ChangeUpdateState(state, noRespawn, fadeIn, full);
    }
    // Finds a point on the road two racing-line segments beyond the item. Each link of the chain
    // from tracker to location, line, segment and waypoint link may be absent; the method then
    // returns false and leaves the caller's point untouched.
    bool GetRoadAheadOfItem(const CollidableBody& body, KoVector3& point) const override
    {
        const Item* item = AsItem(body);
        const NavRacingLineTracker* tracker = item != nullptr ? item->m_pNavTracker : nullptr;
        const NavRacingLineLocation* at = tracker != nullptr ? tracker->GetBestValidLocation() : nullptr;
        const Viff::NavData::NavRacingLine* line = at != nullptr ? at->m_pRacingLine : nullptr;
        if (line == nullptr)
            return false;
        // GetNext is applied twice, so from segment 7, where the line runs on through 8 and 9, the
        // link of segment 9 is used. Going through GetNext leaves it to the line to say what
        // follows its last segment, which adding 2 to the index would not.
        const Viff::NavData::NavRacingLineSeg* ahead =
            line->GetSegment(static_cast<unsigned>(line->GetNext(line->GetNext(static_cast<int>(at->m_uiSeg)))));
        const Viff::NavData::NavWaypointLink* road = ahead != nullptr ? ahead->m_pLink.get() : nullptr;
        if (road == nullptr)
            return false;
        point = road->GetPositionOnSurface(0.5f, nullptr, nullptr);
        return true;
    }
    void SendCollisionEvent(CollidableBody* bodyA, uint8_t indexA, CollidableBody* bodyB, uint8_t indexB) override
    {
        ItemManager::SendCollisionEvent(bodyA, indexA, bodyB, indexB);
    }
};

// The control states' way to the items: mostly plain reads of one item, lookups by hash, and a
// snapshot of the active dynamic items for the HUD.
class ItemControlServices final : public ControlItemServices {
public:
    Racer* GetLaunchRacer(const Item& item) const override { return item.GetLaunchRacer(); }
    void AddGadgetsInfinite(Racer& racer, uint32_t kind, float reuse) override
    {
        RacerGadgets::AddGadgetsInfinite(racer, kind, reuse);
    }
    KoVector3 GetPosFromNavTrackerMatrix(const Item& item) const override { return item.GetPosFromNavTrackerMatrix(); }
    NavRacingLineTracker* GetNavTracker(const Item& item) const override { return item.m_pNavTracker; }
    bool IsActive(const Item& item) const override { return item.GetFlag(CollidableBody::kActive); }
    KoVector3 GetPosition(const Item& item) const override { return item.m_vPosition; }
    Item* FindItemByTreeNameHash(uint32_t hash) const override { return ItemManager::FindItemByTreeNameHash(hash); }
    uint32_t PlaceAllActiveItemsInArray(uint32_t hash, Item** items, uint32_t capacity) const override
    {
        return ItemManager::PlaceAllActiveItemsInArray(hash, items, capacity);
    }
    bool CanFireAtThisTime(const Racer& racer) const override { return RacerGadgets::CanFireAtThisTime(racer); }
    // Fills the caller's array and returns how many entries were written. The capacity is tested
    // before each write, so with room for 2 and 3 active items the first two in list order are
    // kept and 2 is returned; a capacity of 0 writes nothing. The entries hold plain pointers to
    // live objects, so they must not be kept beyond the life of the items.
    uint32_t GetActiveDynamicItems(HudItemView* items, uint32_t capacity) const override
    {
        uint32_t count = 0;
        for (int32_t volume = 0; volume < ItemManager::GetItemSingleListCount(); ++volume)
            for (Item* item = ItemManager::GetDynamicList(volume)->GetFirst(); item != nullptr && count < capacity;
                 item = ItemManager::ItemList::GetNext(item)) {
                // Inactive items stay in the lists for reuse, so they are skipped here before they
                // can take up a slot.
                if (!item->GetFlag(CollidableBody::kActive))
                    continue;
                HudItemView& view = items[count++];
                view.pItem = item;
                // Owner, target and tracker can be null, for instance when an item was launched by
                // another item or has no target, so readers of the view must test them.
                view.pOwner = item->GetLaunchRacer();
                view.pTarget = item->m_pTargetRacer;
                view.pTracker = item->m_pNavTracker;
                view.vPosition = item->GetPosFromNavTrackerMatrix();
                view.uSetupNameHash = item->GetSetupObjNameHash();
                view.uStateHash = item->GetCurrentState();
                view.bFiredBackDownTrack = item->Get(Item::kFiredBackDownTrack);
            }
        return count;
    }
    bool IsLaunchedBackwards(const Item& item) const override { return item.Get(Item::kLaunchedBackwards); }
};

// One instance of each service is enough, as they have no state. They have static storage, so the
// addresses handed out by InstallItemGameServices stay valid until RemoveItemGameServices
// withdraws them.
ItemRaceServices g_raceServices;
ItemRacerServices g_racerServices;
ItemControlServices g_controlServices;

} // namespace

// Publishes the services, sets the hook that SetupManager holds for after loading, and ties each
// event type to the class that is created for it. The handlers above cast events by their type, so
// a wrong pairing here would make them read an object as a class it is not.
void InstallItemGameServices()
{
    RaceItemServices::Set(&g_raceServices);
    RacerItemServices::Set(&g_racerServices);
    ControlItemServices::Set(&g_controlServices);
    TrackItemServices::Set(&ItemTrackServicesInstance());
    SetupManager::ms_pfnPostLoad = &ItemManager::FixupAudioPools;
    RegisterDeterministicEvent<NetworkItemPickupEvent>(Determinism::EVENT_ITEM_PICKUP);
    // Four activate types share one class. The handlers tell them apart by GetType: a racer-owned
    // launch looks up a racer, and the bad-item type sets a flag on the activation.
    RegisterDeterministicEvent<NetworkItemActivateEvent>(Determinism::EVENT_RACER_ACTIVATE_ITEM);
    RegisterDeterministicEvent<NetworkItemActivateEvent>(Determinism::EVENT_RACER_ACTIVATE_BAD_ITEM);
    RegisterDeterministicEvent<NetworkItemActivateEvent>(Determinism::EVENT_RACEROWNEDITEM_ACTIVATE_ITEM);
    RegisterDeterministicEvent<NetworkItemActivateEvent>(Determinism::EVENT_ITEM_ACTIVATE_ITEM);
    RegisterDeterministicEvent<NetworkCollidedEvent>(Determinism::EVENT_COLLIDED);
    RegisterDeterministicEvent<NetworkActivateTriggerEvent>(Determinism::EVENT_ACTIVATE_TRIGGER);
    RegisterDeterministicEvent<NetworkItemChangeTargetRacerEvent>(Determinism::EVENT_ITEM_CHANGE_TARGET_RACER);
    RegisterDeterministicEvent<NetworkItemChangeTargetItemEvent>(Determinism::EVENT_ITEM_CHANGE_TARGET_ITEM);
}

// Undoes the installation entry by entry. An event type or service added to
// InstallItemGameServices has to be added here too, or its entry would outlive the removal.
void RemoveItemGameServices()
{
    RaceItemServices::Set(nullptr);
    RacerItemServices::Set(nullptr);
    ControlItemServices::Set(nullptr);
    TrackItemServices::Set(nullptr);
    SetupManager::ms_pfnPostLoad = nullptr;
    // A null creator takes the type's entry back. This loop covers the pickup and the four
    // activate types, and the calls after it cover the collision, trigger and target-change types.
    for (const auto type : {Determinism::EVENT_ITEM_PICKUP, Determinism::EVENT_RACER_ACTIVATE_ITEM,
                            Determinism::EVENT_RACER_ACTIVATE_BAD_ITEM, Determinism::EVENT_RACEROWNEDITEM_ACTIVATE_ITEM,
                            Determinism::EVENT_ITEM_ACTIVATE_ITEM})
        DeterministicEventFactory::SetCreator(type, nullptr);
    DeterministicEventFactory::SetCreator(Determinism::EVENT_COLLIDED, nullptr);
    DeterministicEventFactory::SetCreator(Determinism::EVENT_ACTIVATE_TRIGGER, nullptr);
    DeterministicEventFactory::SetCreator(Determinism::EVENT_ITEM_CHANGE_TARGET_RACER, nullptr);
    DeterministicEventFactory::SetCreator(Determinism::EVENT_ITEM_CHANGE_TARGET_ITEM, nullptr);
}
