#pragma once

#include <cstdint>

#include "framework/determinism/DeterministicEvent.h"

// A racer's flip-out, spin-out or respot, applied on every console; the
// event's type is the action.
class NetworkRacerPerformActionEvent final : public DeterministicEvent {
public:
    explicit NetworkRacerPerformActionEvent(Determinism::EventType type) : DeterministicEvent(type) {}

    void Write(NetOutPacket& packet) const override;
    void Read(NetInPacket& packet) override;
    int32_t GetSender() const override { return m_uRacerID; }

    uint8_t m_uRacerID = 0;
};
