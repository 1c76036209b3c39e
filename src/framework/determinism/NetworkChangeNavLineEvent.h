#pragma once

#include <cstdint>

#include "framework/determinism/DeterministicEvent.h"

// A racer moved to another racing line (EVENT_CHANGE_NAV_LINE). On the wire
// both travel in one byte: the racer id (0-7) in the low 3 bits, the line
// index (0-31) in the top 5.
class NetworkChangeNavLineEvent final : public DeterministicEvent {
public:
    static constexpr uint32_t kMaxRacerID = 7;
    static constexpr uint32_t kMaxNavLineIndex = 31;

    NetworkChangeNavLineEvent() : DeterministicEvent(Determinism::EVENT_CHANGE_NAV_LINE) {}

    void Write(NetOutPacket& packet) const override;
    // Reads the packed byte and unpacks it.
    void Read(NetInPacket& packet) override;
    int32_t GetSender() const override { return static_cast<int32_t>(m_uRacerID); }

    // m_uPackedData from the id and index (each cut to its bits).
    void PackData();
    // The id and index from m_uPackedData.
    void UnpackData();

    uint32_t m_uRacerID = 0;
    uint32_t m_uNavLineIndex = 0;
    uint8_t m_uPackedData = 0;
};
