#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "framework/determinism/DeterministicEvent.h"
#include "framework/determinism/DeterministicEventFactory.h"

// An event class with fields of the kinds the online layer's events carry:
// a sender id, a 12-bit number, a flag and a 64-bit value. The fuzzer
// registers it for every type the factory makes; the seed writer writes
// streams of it.
class FuzzEvent final : public DeterministicEvent {
public:
    explicit FuzzEvent(Determinism::EventType type) : DeterministicEvent(type) {}

    void Write(NetOutPacket& packet) const override
    {
        DeterministicEvent::Write(packet);
        m_sender.Write(packet);
        packet.Write(m_number, 12);
        packet.Write(m_flag ? 1 : 0, 1);
        packet.Write64(m_wide);
    }
    void Read(NetInPacket& packet) override
    {
        DeterministicEvent::Read(packet);
        m_sender.Read(packet);
        m_number = packet.Read(12);
        m_flag = packet.Read(1) != 0;
        m_wide = packet.Read64();
    }

    static constexpr uint32_t kBits = 5 + 16 + 12 + 1 + 64;
    static constexpr int kCreatableTypes = Determinism::EVENT_ARBITRATE_RESULTS + 1;

    NetId m_sender;
    uint32_t m_number = 0;
    bool m_flag = false;
    uint64_t m_wide = 0;
};
