#pragma once

#include <cstdint>

#include "framework/determinism/Determinism.h"

class NetInPacket;
class NetOutPacket;

// Base of the gameplay events that the deterministic event managers order.
// Wire form: the type in 5 bits, then the class's own fields; a derived
// class writes and reads the base part first. A receiver peeks the type,
// has the factory make the object and lets it read itself.
class DeterministicEvent {
public:
    explicit DeterministicEvent(Determinism::EventType type) : m_eType(type) {}
    virtual ~DeterministicEvent() = default;
    DeterministicEvent(const DeterministicEvent&) = delete;
    DeterministicEvent& operator=(const DeterministicEvent&) = delete;

    // The type in 5 bits; the outcome event writes nothing.
    virtual void Write(NetOutPacket& packet) const;
    // Consumes the 5 type bits (the factory has set the type already); the
    // outcome event reads nothing.
    virtual void Read(NetInPacket& packet);

    Determinism::EventType GetType() const { return m_eType; }

    // Which console of an online race may send the event: the host alone,
    // (0 and up) the console that drives that racer, or none. Every console,
    // the sender included, refuses it from any other, so all apply the same.
    static constexpr int32_t kHostOnly = -2;
    static constexpr int32_t kNoConsole = -3;
    virtual int32_t GetSender() const { return kNoConsole; }
    // The type (0-31) of the event at the packet's cursor, which stays.
    static Determinism::EventType GetType(const NetInPacket& packet);

protected:
    static constexpr uint32_t kTypeBits = 5;

    // A body's packed 16-bit id: the owning racer in bits 11-15 (31 for
    // none), the index in bits 0-10, 0x7FF for a racer's or traffic car's
    // own body; 0xFFFF names no body.
    static constexpr uint16_t kNoBody = 0xFFFF;
    static constexpr uint16_t kOwnBodyIndex = 0x7FF;
    static constexpr uint16_t kNoOwner = 31;
    // The racer that owns the body; kNoConsole when none does.
    static int32_t OwnerOf(uint16_t id)
    {
        return id == kNoBody || id >> 11 == kNoOwner ? kNoConsole : static_cast<int32_t>(id >> 11);
    }
    static bool IsRacerBody(uint16_t id) { return id != kNoBody && (id & kOwnBodyIndex) == kOwnBodyIndex; }

    Determinism::EventType m_eType;
};
