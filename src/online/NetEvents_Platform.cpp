#include "online/NetEvents.h"
#include "online/wfc/WfcFriend.h"
#include "platform/dwc/DWC.h"
#include "platform/os/OSReport.h"

void NetEvents::PlatformInit() { OSReport("NetEvents::PlatformInit\n"); }

void NetEvents::PlatformUpdate()
{
    int32_t sender = 0, kind = 0, a = 0, b = 0, c = 0;
    if (!wfcFriendRecvMessage(&sender, &kind, &a, &b, &c) || kind != kWfcGameMsgInvite)
        return;
    // Only an invite from a friend still hosting a friend server stands.
    wfcFri status{};
    wfcFriendGetOnlineStat(&status, sender);
    if (!wfcFriendIsOnline(sender) || status.StatusDat != DWC_STATUS_MATCH_SC_SV ||
        status.GameStat != kWfcGameStatHosting)
        return;
    SetResetMatchInvite(0, static_cast<NetMatchId>(sender));
    OSReport("*** SetResetMatchInvite\n");
}
