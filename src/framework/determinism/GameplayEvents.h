#pragma once

#include <cstdint>

#include "framework/determinism/AmmoLaunchData.h"
#include "framework/determinism/DeterministicEvent.h"

// The gameplay events the race applies, and their wire form: after the
// 5-bit type, each class's fields in a fixed order and width. Bodies are
// named by their packed 16-bit unique ids (owner racer in bits 11-15, 31 for
// none; index in bits 0-10; 0xFFFF none).

// Two bodies collided: their ids and collision-object indices, the
// respotting and boost invulnerabilities the collision saw, and a seed for
// the items' random numbers. Wire: ids, seed, indices (3 bits each), respot,
// attack boost, jolt boost.
class NetworkCollidedEvent : public DeterministicEvent {
public:
    NetworkCollidedEvent() : DeterministicEvent(Determinism::EVENT_COLLIDED) {}
    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    // The console that decided the contact: the one driving the racer of a
    // racer's contact with an item, else that driving the lower of the two
    // items' owning racers.
    int32_t GetSender() const override;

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
    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    // The console driving the racer that set it off.
    int32_t GetSender() const override { return IsRacerBody(m_triggeredByID) ? OwnerOf(m_triggeredByID) : kNoConsole; }

    uint16_t m_triggerItemID = 0xFFFF;
    uint16_t m_triggeredByID = 0xFFFF;
};

// A homing item changes what it homes on: a racer or, in the item form,
// another item; 0xFFFF names no target. With m_bExpire the item's life ends.
class NetworkItemChangeTargetEvent : public DeterministicEvent {
public:
    explicit NetworkItemChangeTargetEvent(Determinism::EventType type) : DeterministicEvent(type) {}
    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    // The console driving the racer that launched the item.
    int32_t GetSender() const override { return OwnerOf(m_itemID); }

    uint16_t m_itemID = 0xFFFF;
    uint16_t m_targetID = 0xFFFF;
    bool m_bExpire = false;
};

class NetworkItemChangeTargetRacerEvent : public NetworkItemChangeTargetEvent {
public:
    NetworkItemChangeTargetRacerEvent() : NetworkItemChangeTargetEvent(Determinism::EVENT_ITEM_CHANGE_TARGET_RACER) {}
};

class NetworkItemChangeTargetItemEvent : public NetworkItemChangeTargetEvent {
public:
    NetworkItemChangeTargetItemEvent() : NetworkItemChangeTargetEvent(Determinism::EVENT_ITEM_CHANGE_TARGET_ITEM) {}
};

// A racer is given a gadget: its kind and the shots of it already used
// (0xFFFFFFFF: the gadget is unlimited).
class NetworkItemPickupEvent : public DeterministicEvent {
public:
    NetworkItemPickupEvent() : DeterministicEvent(Determinism::EVENT_ITEM_PICKUP) {}
    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    int32_t GetSender() const override { return m_uRacerID; }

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
//
// On the wire the gadget travels as its index in a table of the known
// gadgets, and the gadget decides which parts of the launch record travel;
// directions, rotations, lengths and speeds travel as short codes. The
// sender compresses the record before writing; every console, the sender
// included, decompresses it before use, so all use the same values.
class NetworkItemActivateEvent : public DeterministicEvent {
public:
    // Parts of the launch record, by the bit that selects them.
    enum Field : uint32_t {
        kSteerDown = 0x0001,
        kSteerUp = 0x0002,
        kAmmoType = 0x0004,
        kItemCounter = 0x0008,
        kTargetRacer = 0x0010,
        kLaunchedBackwards = 0x0020,
        kFiredBackDownTrack = 0x0040,
        kForceToGround = 0x0080,
        kFaceTravelDirection = 0x0100,
        kSuperLaunch = 0x0200,
        kLaunchPosition = 0x0400,
        kLaunchRotation = 0x0800,
        kUpVector = 0x1000,
        kLinearVelocity = 0x2000,
        kLaunchSpeed = 0x4000,
        kMaxSpeed = 0x8000,
        kAllFields = 0xFFFF,
    };
    static constexpr uint8_t kNoRacer = 31;
    static constexpr uint32_t kGadgets = 23;
    static constexpr uint32_t kAmmoTypes = 10;

    explicit NetworkItemActivateEvent(Determinism::EventType type = Determinism::EVENT_RACER_ACTIVATE_ITEM)
        : DeterministicEvent(type)
    {
    }
    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    // A racer's own use of its gadget, or the launch of an item it owns,
    // comes from its console; a launch owned by no racer from the host.
    int32_t GetSender() const override
    {
        return GetType() == Determinism::EVENT_ITEM_ACTIVATE_ITEM ? kHostOnly : static_cast<int32_t>(m_uRacerID);
    }

    void SetLaunchData(const AmmoLaunchData& data) { m_LaunchData = data; }
    const AmmoLaunchData& GetLaunchData() const { return m_LaunchData; }
    // The launch record into the codes, and back (only the gadget's parts).
    void CompressAmmoLaunchData();
    void DecompressAmmoLaunchData();

    // The parts of the launch record that travel for a gadget.
    static uint32_t FieldSet(uint32_t gadgetHash);
    // A gadget's or ammo type's index in its table; the table's size when
    // it is not there.
    static uint32_t GadgetIndex(uint32_t gadgetHash);
    static uint32_t AmmoIndex(uint32_t ammoHash);

    uint8_t m_uRacerID = 0;
    uint32_t m_uGadgetTypeHash = 0;
    bool m_bSteerDown = false;
    bool m_bSteerUp = false;
    // Of an item's launch (EVENT_ITEM_ACTIVATE_ITEM): the launching item.
    uint16_t m_launchItemID = 0xFFFF;

    uint32_t m_iCompressedUpVector = 0;          // 24 bits
    uint32_t m_iCompressedLaunchRotation = 0;    // 29 bits
    uint32_t m_iCompressedLinearVelNorm = 0;     // 24 bits
    uint8_t m_uCompressedLinearVelMag = 0;       // 8 bits over 0-10
    uint8_t m_uCompressedLaunchSpeed = 0;        // 8 bits over 0-10
    uint8_t m_uCompressedMaxSpeed = 0;           // 8 bits over 0-10
    uint32_t m_iCompressedLaunchPositionNorm = 0; // 24 bits
    uint16_t m_uCompressedLaunchPositionMag = 0;  // 12 bits over 0-4000

private:
    uint32_t Fields() const;

    AmmoLaunchData m_LaunchData;
};

// One racer's result: its total time (race-time units), why it finished
// and its place (0 first).
class NetworkRacerFinishedEvent : public DeterministicEvent {
public:
    NetworkRacerFinishedEvent() : DeterministicEvent(Determinism::EVENT_RACER_FINISHED) {}
    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    int32_t GetSender() const override { return m_uRacerID; }

    uint8_t m_uRacerID = 0;
    uint32_t m_uiTotalRaceTime = 0;
    uint32_t m_uiReasonForFinish = 0; // 8 bits on the wire
    uint32_t m_uiFinishPosition = 0;  // 8 bits on the wire
};

// The host's final results: always all eight entries on the wire.
class NetworkArbitrateResultsEvent : public DeterministicEvent {
public:
    static constexpr uint32_t kMaxRacers = 8;
    NetworkArbitrateResultsEvent() : DeterministicEvent(Determinism::EVENT_ARBITRATE_RESULTS) {}
    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    int32_t GetSender() const override { return kHostOnly; }

    uint8_t m_uRacerID[kMaxRacers] = {};
    uint32_t m_uiTotalRaceTime[kMaxRacers] = {};
    uint32_t m_uReasonForFinish[kMaxRacers] = {};
    uint32_t m_uFinishPosition[kMaxRacers] = {};
};

// A ticking bomb passes from one racer to another with the time it has
// left (0-20 s in 8 bits).
class NetworkTransferTickingBombEvent : public DeterministicEvent {
public:
    NetworkTransferTickingBombEvent() : DeterministicEvent(Determinism::EVENT_TRANSFER_TICKING_BOMB) {}
    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    // The console driving the racer that passes the bomb on.
    int32_t GetSender() const override { return static_cast<int32_t>(m_uFromRacerID); }

    // The time from m_uCompressedTimeRemaining.
    void DecompressTimeRemaining();

    uint32_t m_uFromRacerID = 0; // 4 bits on the wire
    uint32_t m_uToRacerID = 0;   // 4 bits on the wire
    uint8_t m_uCompressedTimeRemaining = 0;
    float m_fTimeRemaining = 0.0f;
};

// A door opens (EVENT_OPEN_DOOR) or closes (EVENT_CLOSE_DOOR).
class NetworkOpenDoorEvent : public DeterministicEvent {
public:
    explicit NetworkOpenDoorEvent(Determinism::EventType type) : DeterministicEvent(type) {}
    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    // Doors are the host's: only it (or a console racing alone) opens one.
    int32_t GetSender() const override { return kHostOnly; }

    uint16_t m_doorID = 0xFFFF;
};

// The classes no other subsystem registers: the ticking bomb, the doors,
// a racer's result and the final results.
void RegisterGameplayEvents();
