/*
 * Sends the action as the base event's fields followed by the racer id in 8 bits; Read must keep
 * Write's order and width.
 */
#include "framework/determinism/NetworkRacerPerformActionEvent.h"

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"

void NetworkRacerPerformActionEvent::Write(NetOutPacket& packet) const
{
    DeterministicEvent::Write(packet);
    packet.Write(m_uRacerID, 8);
}

void NetworkRacerPerformActionEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    m_uRacerID = static_cast<uint8_t>(packet.Read(8));
}
