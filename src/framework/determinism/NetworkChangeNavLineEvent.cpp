/*
 * Sends a line change as the base event followed by one packed byte. Write sends m_uPackedData as
 * it stands, so PackData must run after the id and index are set.
 */
#include "framework/determinism/NetworkChangeNavLineEvent.h"

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"

namespace {
constexpr uint32_t kNavLineRacerBits = 3;
} // namespace

void NetworkChangeNavLineEvent::Write(NetOutPacket& packet) const
{
    DeterministicEvent::Write(packet);
    packet.Write(m_uPackedData, 8);
}

void NetworkChangeNavLineEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    m_uPackedData = static_cast<uint8_t>(packet.Read(8));
    UnpackData();
}

void NetworkChangeNavLineEvent::PackData()
{
    m_uPackedData = static_cast<uint8_t>((m_uRacerID & kMaxRacerID) | ((m_uNavLineIndex << kNavLineRacerBits) & 0xF8));
}

void NetworkChangeNavLineEvent::UnpackData()
{
    m_uRacerID = m_uPackedData & kMaxRacerID;
    m_uNavLineIndex = m_uPackedData >> kNavLineRacerBits;
}
