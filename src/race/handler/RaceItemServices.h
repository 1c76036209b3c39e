#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"

class CollidableBody;
class DeterministicEvent;
class EmCollisionObject;
class Item;
class Racer;
struct CollidableUniqueID;

// What the race manager asks of the items above it: the item manager's
// life with the race manager, its clean-up with each race, the gadget
// weighting arrays the awards read, and switching every item off at the
// race's end. The item layer installs one implementation at start-up;
// until then these do nothing (a race without items).
class RaceItemServices {
public:
    virtual ~RaceItemServices() = default;

    // The services in force: the installed ones, else these defaults.
    static RaceItemServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(RaceItemServices* services);

    // With the race manager's construction.
    virtual void InitialiseItems() {}
    // At a race's clean-up (restart kept) and with the manager's end.
    virtual void CleanupItems(bool) {}
    // Every item's activation (active, immediately, keep pickups).
    virtual void SetActivationAll(bool, bool, bool) {}
    // Gadget weighting arrays 0 and 1 from the sheets for `numRacers`
    // racers, at set-up; freed at a full clean-up.
    virtual void BuildGadgetWeightings(uint32_t) {}
    virtual void FreeGadgetWeightings() {}

    // Seeds the items' set-up random generator.
    virtual void SeedSetupRandom(uint32_t) {}
    // The items on the track's locators stop (false) or resume (true)
    // keeping in step between consoles: those with sequence data when
    // `sequenced`, the others otherwise. Reset forgets which were stopped.
    virtual void SyncLocatorItems(bool, bool) {}
    virtual void SyncLocatorItemsReset() {}
    // An online collision between a homing item and the racer it homes on,
    // sent while that racer was protected after a respot: the item gives the
    // racer up (and chooses again after a moment) instead of hitting it.
    // False, changing nothing, for any other body.
    virtual bool CallOffHomingHit(CollidableBody&, const Racer&) { return false; }

    // --- the race's steps -----------------------------------------------------------
    virtual void UpdateLogic() {}
    virtual void DoPhysicsUpdate() {}
    virtual void PostPhysicsUpdate(uint32_t, const int32_t*) {}
    virtual void PrepareForRendering(const KoFloatInVec&) {}
    virtual void Render() {}

    // --- gameplay events -----------------------------------------------------------
    // The item of unique id `id` held by the item manager; `noOwner` picks
    // the items no racer owns (owner field 31).
    virtual CollidableBody* FindItem(const CollidableUniqueID&, bool) { return nullptr; }
    // An attached item of `racer` with that unique id.
    virtual CollidableBody* FindRacerItem(const Racer&, const CollidableUniqueID&) { return nullptr; }
    // Whether `item` is the body `body`.
    virtual bool IsBody(const Item&, const CollidableBody&) { return false; }
    // A gadget event for `racer` (a pickup or a use) applied.
    virtual void ReceiveGadgetEvent(Racer&, const DeterministicEvent&) {}
    // Ammunition an item launches (owned by a racer or by none) applied.
    virtual void ReceiveItemLaunchEvent(const DeterministicEvent&) {}
    // Whether `racer` holds the gadget of type `typeHash`.
    virtual bool HoldsGadget(const Racer&, uint32_t) { return false; }
    // A trigger item set off by `by` (instant), or its event settled (scheduled).
    virtual void TriggerInstant(CollidableBody&, CollidableBody*) {}
    virtual void TriggerScheduled(CollidableBody&) {}
    // An item's side of a collision event: after the bodies reacted (with
    // its collision object), and in the event's scheduled phase with its
    // respawning collision object (null when it has none) and its share of
    // the event's seed.
    virtual void CollidedAfterResponse(CollidableBody&, EmCollisionObject*) {}
    virtual void CollidedScheduled(CollidableBody&, EmCollisionObject*, uint32_t) {}
    // A homing item's change of target racer, or of target item, to the
    // body of that id (none for 0xFFFF); `expire` ends the item's life too.
    virtual void ChangeTargetRacer(CollidableBody&, const CollidableUniqueID&, bool /*expire*/) {}
    virtual void ChangeTargetItem(CollidableBody&, const CollidableUniqueID&) {}
};
