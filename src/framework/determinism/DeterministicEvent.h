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

    // Which console of an online race may send the event: any console in
    // the turn, the host alone, or (0 and up) the console that drives that
    // racer. A receiver refuses it from any other.
    static constexpr int32_t kAnyConsole = -1;
    static constexpr int32_t kHostOnly = -2;
    virtual int32_t GetSender() const { return kAnyConsole; }
    // The type (0-31) of the event at the packet's cursor, which stays.
    static Determinism::EventType GetType(const NetInPacket& packet);

protected:
    static constexpr uint32_t kTypeBits = 5;

    Determinism::EventType m_eType;
};
