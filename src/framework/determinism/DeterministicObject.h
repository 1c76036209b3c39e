#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"
#include "foundation/random/SimpleRandom.h"
#include "framework/determinism/Determinism.h"

class DeterministicObjectManager;

// An object whose updates follow the lock-step event flow: the
// deterministic object manager holds it still while events are paused
// (unless it always updates) and removes it once it is dying.
class DeterministicObject {
public:
    enum Type : uint8_t { DETERMINISTIC = 0, NON_DETERMINISTIC = 1 };
    enum UpdateType : int8_t {
        UPDATE_ALWAYS = 0,
        UPDATE_EVENTS_OK = 1, // only while events are synchronised
    };
    enum ObjectType : uint8_t { OBJECT_TIMER = 0, OBJECT_RACER = 1, OBJECT_ITEM = 2, OBJECT_MAX = 3 };

    DeterministicObject(Type type, UpdateType updateType, ObjectType objectType, NetId creator);
    virtual ~DeterministicObject() = default;
    DeterministicObject(const DeterministicObject&) = delete;
    DeterministicObject& operator=(const DeterministicObject&) = delete;

    // Called once when the manager takes the dying object out of its table,
    // before it deletes the object (when it is to be deleted).
    virtual void OnRemoved() {}
    // The per-step update, while the object lives and is not held still.
    virtual void Update() = 0;

    uint32_t GetId() const { return m_uId; }
    bool IsInitialised() const { return (m_uFlags & kInitialisedBit) != 0; }
    bool IsDying() const { return (m_uFlags & kDyingBit) != 0; }
    bool IsDeleteWhenDead() const { return (m_uFlags & kDeleteWhenDeadBit) != 0; }
    Type GetType() const { return static_cast<Type>(Field(kTypeShift)); }
    UpdateType GetUpdateType() const { return static_cast<UpdateType>(static_cast<int8_t>(Field(kUpdateTypeShift))); }
    ObjectType GetObjectType() const { return static_cast<ObjectType>(Field(kObjectTypeShift)); }
    NetId GetCreatorNetId() const { return m_CreatorNetId; }

protected:
    void SetInitialised() { m_uFlags |= kInitialisedBit; }
    // The object has ended: the manager removes it at its next update that
    // does not hold it still, and deletes it when `deleteWhenDead`.
    void SetDying(bool deleteWhenDead)
    {
        m_uFlags = (m_uFlags | kDyingBit) & ~kDeleteWhenDeadBit;
        if (deleteWhenDead)
            m_uFlags |= kDeleteWhenDeadBit;
    }

    SimpleRandom m_Random; // the object's own generator

private:
    friend class DeterministicObjectManager;

    // The flag word, counted from the most significant bit:
    //   31 initialised  30 dying  29 delete when dead
    //   28-21 Type  20-13 UpdateType  12-5 ObjectType  4-0 unused
    static constexpr uint32_t kInitialisedBit = 1u << 31;
    static constexpr uint32_t kDyingBit = 1u << 30;
    static constexpr uint32_t kDeleteWhenDeadBit = 1u << 29;
    static constexpr uint32_t kTypeShift = 21;
    static constexpr uint32_t kUpdateTypeShift = 13;
    static constexpr uint32_t kObjectTypeShift = 5;
    static constexpr uint32_t kFieldMask = 0xFFu;

    uint32_t Field(uint32_t shift) const { return (m_uFlags >> shift) & kFieldMask; }

    uint32_t m_uId = 0; // given by the manager when the object is added
    uint32_t m_uFlags = 0;
    NetId m_CreatorNetId;
};
