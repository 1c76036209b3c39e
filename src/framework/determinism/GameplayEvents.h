#pragma once

#include <cstdint>

#include "framework/determinism/AmmoLaunchData.h"
#include "framework/determinism/DeterministicEvent.h"

// The gameplay events the race applies: their records as the race reads
// them. Bodies are named by their packed 16-bit unique ids (owner racer in
// bits 11-15, 31 for none; index in bits 0-10). The online layer gives them their wire form and registers them with
// the event factory.

// Two bodies collided: their ids and collision-object indices, the
// respotting and boost invulnerabilities the collision saw, and a seed for
// the items' random numbers.
class NetworkCollidedEvent : public DeterministicEvent {
public:
    NetworkCollidedEvent() : DeterministicEvent(Determinism::EVENT_COLLIDED) {}
    uint16_t m_collidableID1 = 0xFFFF;
    uint16_t m_collidableID2 = 0xFFFF;
    uint8_t m_uCollisionObjectIndex1 = 0;
    uint8_t m_uCollisionObjectIndex2 = 0;
    bool m_bInvulnerableFromRespot = false;
    bool m_bInvulnerableJoltBoost = false;
    bool m_bInvulnerableAttackBoost = false;
    uint8_t m_uRandSeed = 0;
};

// A trigger item set off by a body.
class NetworkActivateTriggerEvent : public DeterministicEvent {
public:
    NetworkActivateTriggerEvent() : DeterministicEvent(Determinism::EVENT_ACTIVATE_TRIGGER) {}
    uint16_t m_triggerItemID = 0xFFFF;
    uint16_t m_triggeredByID = 0xFFFF;
};

// A homing item changes what it homes on: a racer or, in the item form,
// another item; 0xFFFF names no target. A racer change with m_bExpire also
// ends the item's life (its target got away by boosting).
class NetworkItemChangeTargetRacerEvent : public DeterministicEvent {
public:
    NetworkItemChangeTargetRacerEvent() : DeterministicEvent(Determinism::EVENT_ITEM_CHANGE_TARGET_RACER) {}
    uint16_t m_itemID = 0xFFFF;
    uint16_t m_targetID = 0xFFFF;
    bool m_bExpire = false;
};

class NetworkItemChangeTargetItemEvent : public DeterministicEvent {
public:
    NetworkItemChangeTargetItemEvent() : DeterministicEvent(Determinism::EVENT_ITEM_CHANGE_TARGET_ITEM) {}
    uint16_t m_itemID = 0xFFFF;
    uint16_t m_targetID = 0xFFFF;
};

// A racer is given a gadget: its kind and the shots of it already used
// (0xFFFFFFFF: the gadget is unlimited).
class NetworkItemPickupEvent : public DeterministicEvent {
public:
    NetworkItemPickupEvent() : DeterministicEvent(Determinism::EVENT_ITEM_PICKUP) {}
    uint8_t m_uRacerID = 0;
    uint32_t m_uGadgetTypeHash = 0;
    uint32_t m_uGadgetAmmoAlreadyUsed = 0;
};

// A racer uses a gadget (EVENT_RACER_ACTIVATE_ITEM), or fires one whose
// muzzle was behind a wall (EVENT_RACER_ACTIVATE_BAD_ITEM): its kind, the
// steer flags of the use and the launch record of its ammunition. An item
// launches ammunition with the same record: owned by a racer
// (EVENT_RACEROWNEDITEM_ACTIVATE_ITEM) or by no racer (racer id 31,
// EVENT_ITEM_ACTIVATE_ITEM, with the launching item's id).
class NetworkItemActivateEvent : public DeterministicEvent {
public:
    explicit NetworkItemActivateEvent(Determinism::EventType type = Determinism::EVENT_RACER_ACTIVATE_ITEM)
        : DeterministicEvent(type)
    {
    }
    void SetLaunchData(const AmmoLaunchData& data) { m_LaunchData = data; }
    const AmmoLaunchData& GetLaunchData() const { return m_LaunchData; }
    uint8_t m_uRacerID = 0;
    uint32_t m_uGadgetTypeHash = 0;
    bool m_bSteerDown = false;
    bool m_bSteerUp = false;
    // Of an item's launch (EVENT_ITEM_ACTIVATE_ITEM): the launching item.
    uint16_t m_launchItemID = 0xFFFF;

private:
    AmmoLaunchData m_LaunchData;
};

// One racer's result: its total time (race-time units), why it finished
// and its place (0 first).
class NetworkRacerFinishedEvent : public DeterministicEvent {
public:
    NetworkRacerFinishedEvent() : DeterministicEvent(Determinism::EVENT_RACER_FINISHED) {}
    uint8_t m_uRacerID = 0;
    uint32_t m_uiTotalRaceTime = 0;
    uint32_t m_uiReasonForFinish = 0;
    uint32_t m_uiFinishPosition = 0;
};

// The host's final results, one entry per racer.
class NetworkArbitrateResultsEvent : public DeterministicEvent {
public:
    static constexpr uint32_t kMaxRacers = 8;
    NetworkArbitrateResultsEvent() : DeterministicEvent(Determinism::EVENT_ARBITRATE_RESULTS) {}
    uint8_t m_uRacerID[kMaxRacers] = {};
    uint32_t m_uiTotalRaceTime[kMaxRacers] = {};
    uint32_t m_uReasonForFinish[kMaxRacers] = {};
    uint32_t m_uFinishPosition[kMaxRacers] = {};
};
