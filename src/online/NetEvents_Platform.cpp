#include "online/NetEvents.h"
#include "online/wfc/WfcFriend.h"
#include "platform/dwc/DWC.h"
#include "platform/os/OSReport.h"

void NetEvents::PlatformInit() { OSReport("NetEvents::PlatformInit\n"); }

void NetEvents::PlatformUpdate()
{
    int32_t sender = 0, kind = 0, a = 0, b = 0, c = 0;
    if (!wfcFriendRecvMessage(&sender, &kind, &a, &b, &c))
        return;
    // The queue is the front end's too: a message of another kind is kept
    // for it rather than lost (the oldest goes when too many wait).
    if (kind != kWfcGameMsgInvite) {
        if (m_uFriendMessageNum == kMaxFriendMessages) {
            OSReport("*** NetEvents: friend message dropped, %u waiting\n", kMaxFriendMessages);
            int32_t dropped[5];
            TakeFriendMessage(dropped[0], dropped[1], dropped[2], dropped[3], dropped[4]);
        }
        m_FriendMessages[m_uFriendMessageNum++] = {sender, kind, a, b, c};
        return;
    }
    // Only an invite from a friend still hosting a friend server stands.
    wfcFri status{};
    wfcFriendGetOnlineStat(&status, sender);
    if (!wfcFriendIsOnline(sender) || status.StatusDat != DWC_STATUS_MATCH_SC_SV ||
        status.GameStat != kWfcGameStatHosting)
        return;
    SetResetMatchInvite(0, static_cast<NetMatchId>(sender));
    OSReport("*** SetResetMatchInvite\n");
}
