/*
 * Keeps the first pending invite and hands out queued friend messages oldest first, one per call.
 */
#include "online/NetEvents.h"

#include <algorithm>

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

bool NetEvents::TakeFriendMessage(int32_t& sender, int32_t& kind, int32_t& a, int32_t& b, int32_t& c)
{
    if (m_uFriendMessageNum == 0)
        return false;
    const FriendMessage& first = m_FriendMessages[0];
    sender = first.sender;
    kind = first.kind;
    a = first.a;
    b = first.b;
    c = first.c;
    // Closes the gap and keeps the order; `first` refers to slot 0, so its fields must be copied
    // out before this.
    std::copy(m_FriendMessages + 1, m_FriendMessages + m_uFriendMessageNum, m_FriendMessages);
    --m_uFriendMessageNum;
    return true;
}
