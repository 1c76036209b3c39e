/*
 * Sends an id as one 16-bit field and deals peer ids from a shared counter.
 */
#include "foundation/bits/NetId.h"

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"

uint16_t NetId::m_uLastData = 0;

void NetId::Write(NetOutPacket& packet) const
{
    packet.Write(m_uData, 16);
}

void NetId::Read(NetInPacket& packet)
{
    m_uData = static_cast<uint16_t>(packet.Read(16));
}

NetId NetId::GetPeerNetId()
{
    // A second pass happens only when 0xFFFC + 4 wraps to 0.
    do
        m_uLastData = static_cast<uint16_t>(m_uLastData + 4);
    while (m_uLastData == 0);
    return NetId(m_uLastData);
}
