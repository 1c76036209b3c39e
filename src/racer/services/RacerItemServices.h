#pragma once

#include <cstdint>

#include "racer/services/RacerServiceSlot.h"

class CollidableBody;
class Item;
class KoFloatInVec;
class KoVector3;
class Racer;
class RacerTargetManager;

// What a racer asks of the items above it: its gadget slot and HUD, the
// targeting between racers and items, and the steps of the items attached
// to it, which the racer lists and the item layer runs. The item layer
// installs one implementation at start-up; until then, and for every
// question an implementation does not override, the answers here stand: no
// gadgets, no targets and nothing attached.
class RacerItemServices : public RacerServiceSlot<RacerItemServices> {
public:
    virtual ~RacerItemServices() = default;

    // --- the racer's gadgets ------------------------------------------------------
    // Empties the gadget slot (`all`: the unlimited gadget too).
    virtual void ClearGadgets(Racer&, bool) {}
    // The step's gadget handling: buttons, horn, targets, HUD, use.
    virtual void UpdateGadgets(Racer&) {}
    virtual void ShowGadgetHUD(Racer&, bool, bool) {}
    virtual void AddGadgets(Racer&, uint32_t, uint32_t, float, bool) {}
    virtual void UseCurrentGadget(Racer&, uint32_t, bool, bool) {}
    virtual void SetManualRocketItem(Racer&, Item*) {}
    virtual void ClearRevengeButtonBashHUD(Racer&, bool) {}
    virtual void ShowRevengeButtonBashHUD(Racer&) {}
    // Finds the bone of the kart model that gadgets attach to.
    virtual void CalcGadgetAttachmentBoneTransform(Racer&) {}
    // The held gadget's height above the wheels; fills the wheel position.
    virtual float CalculateGadgetAttachmentPoint(Racer&, bool, KoVector3&) { return 0.0f; }

    // --- targeting -------------------------------------------------------------------
    // The racer's on-screen target markers, all hidden; null when none could
    // be made. Init binds them to the racer's HUD; Delete cleans them up.
    virtual RacerTargetManager* CreateTargetManager(Racer&) { return nullptr; }
    virtual void InitTargetManager(RacerTargetManager&, Racer&) {}
    virtual void DeleteTargetManager(RacerTargetManager*) {}
    // The markers over the racer follow it in view `view`.
    virtual void UpdateTargetManager(RacerTargetManager&, uint32_t) {}
    // `targeter` stops targeting `target`.
    virtual void StopTargetingRacer(Racer&, Racer&) {}
    virtual bool GetIsTargetedByRacer(const Racer&, const Racer&) const { return false; }
    // Every item homing on the racer drops it.
    virtual void DropItemTargetsOn(Racer&) {}

    // --- items attached to the racer -------------------------------------------------
    // What the racer's list reads of an item: the model it rides on (its
    // attachment bit) and its network name.
    virtual uint32_t GetAttachedToRacerTypeFlag(const Item&) const { return 0; }
    virtual uint16_t GetCollidableUniqueID(const Item&) const { return 0xFFFF; }
    // Each runs over the racer's attached items in their order.
    virtual void ThinkAttachedItems(Racer&) {}
    virtual void UpdateAttachedItemsLogic(Racer&) {}
    virtual void AttachedItemsPhysicsUpdate(Racer&) {}
    virtual void AttachedItemsCollisionTransformUpdate(Racer&) {}
    virtual void AttachedItemsPostPhysicsUpdate(Racer&, uint32_t, const int32_t*) {}
    // Every attached item unlinked, detached and deactivated.
    virtual void ReleaseAttachedItems(Racer&) {}
    // Each attached shield starts to expire.
    virtual void ExpireAttachedShields(Racer&) {}
    // Drawing the attached items with the racer.
    virtual void PrepareAttachedItemsForRendering(Racer&, const KoFloatInVec&) {}
    virtual void RenderAttachedItems(Racer&) {}

    // --- credits dropped as pick-ups ---------------------------------------------------
    // The next item of set-up type `type` after `after` (null: from the
    // first) that is not in play; null when none is left.
    virtual Item* GetNextInactiveItemOfSetupType(uint32_t, Item*) { return nullptr; }
    virtual bool HasSetupObject(const Item&) const { return false; }
    // Puts the item in play at `position`, moving `stepVelocity` metres a
    // step, launched by `racer`, for `lifeSpan` seconds without respawning.
    virtual void LaunchDroppedCredit(Item&, Racer&, const KoVector3&, const KoVector3&, float) {}

    // --- the track's items ----------------------------------------------------------
    // The placed item whose locator has the name hash; null when none.
    virtual Item* FindItemByLocatorNameHash(uint32_t) { return nullptr; }
    // Triggers the locator item named by the hash on behalf of racer `id`.
    virtual void TriggerItemByHash(uint32_t, uint32_t) {}

    // --- items as the collision world sees them ------------------------------------
    // An item body's set-up name hash (0 for none) and the racer that
    // launched it (null for none).
    virtual uint32_t GetItemSetupNameHash(const CollidableBody&) const { return 0; }
    virtual const CollidableBody* GetLaunchRacer(const CollidableBody&) const { return nullptr; }
    // Whether `body` is the item `item`.
    virtual bool IsBodyOfItem(const CollidableBody&, const Item*) const { return false; }
    // An item's offset radius raised by `amount` (a roller counts the hits
    // it takes head on in it); the new radius, 0 for a body that is no item.
    virtual float RaiseItemOffsetRadius(CollidableBody&, float) { return 0.0f; }
    // An item put into update state `state` as Item::ChangeUpdateState does.
    virtual void ChangeItemUpdateState(CollidableBody&, uint32_t /*state*/, bool, bool, bool) {}
    // The middle of the road two links ahead of an item on its racing line;
    // false when the body is no item following one.
    virtual bool GetRoadAheadOfItem(const CollidableBody&, KoVector3& /*point*/) const { return false; }
    // Sends the collision of the two bodies (with their collision-object
    // indices) as a gameplay event, so every console applies it alike.
    virtual void SendCollisionEvent(CollidableBody*, uint8_t, CollidableBody*, uint8_t) {}
};
