#include "online/NetEvents.h"

NetEvents::NetEvents()
{
    PlatformClear();
    PlatformInit();
}

NetEvents::~NetEvents() { PlatformRelease(); }

void NetEvents::SetResetMatchInvite(uint8_t padIndex, NetMatchId matchId)
{
    if (IsResetEvent())
        return;
    m_uResetPadIndex = padIndex;
    m_eResetType = RESET_MATCH_INVITE;
    m_MatchInviteId = matchId;
}
