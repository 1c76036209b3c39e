/*
 * Fills a peer address from the host's fixed id, this console's own id or a byte off the wire,
 * each through SetAid so it also counts as set.
 */
#include "online/transport/NetAddr.h"

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "online/NetLog.h"
#include "online/wfc/Wfc.h"

void NetAddr::Set(NetMatchId)
{
    SetAid(0);
    net_printf("NetAddr::Set (NetMatchId) (%d)\n", 0);
}

void NetAddr::SetMyAddr() { SetAid(wfcGetMyAid()); }

// Whether the address was set does not travel, so the reading side ends up with a set address
// either way.
void NetAddr::Write(NetOutPacket& packet) const { packet.WriteBytes(&m_Aid, 1); }

void NetAddr::Read(NetInPacket& packet)
{
    uint8_t aid = 0;
    packet.ReadBytes(&aid, 1);
    SetAid(aid);
}
