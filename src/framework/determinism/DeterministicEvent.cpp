/*
 * Puts the 5-bit type at the head of an event's wire form, steps over it when the object reads
 * itself, and peeks it beforehand.
 */
#include "framework/determinism/DeterministicEvent.h"

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"

void DeterministicEvent::Write(NetOutPacket& packet) const
{
    if (m_eType != Determinism::EVENT_TURN_OUTCOME)
        packet.Write(static_cast<uint32_t>(m_eType), kTypeBits);
}

void DeterministicEvent::Read(NetInPacket& packet)
{
    // The value is dropped; reading it just moves the cursor.
    if (m_eType != Determinism::EVENT_TURN_OUTCOME)
        packet.Read(kTypeBits);
}

Determinism::EventType DeterministicEvent::GetType(const NetInPacket& packet)
{
    return static_cast<Determinism::EventType>(packet.Peek(kTypeBits));
}
