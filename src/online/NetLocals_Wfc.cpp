// The console's half of NetLocals with the online service: a local user is
// the online identity of the save data in use.
#include "online/NetLocalsWfc.h"

#include <cstring>

#include "online/NetLog.h"
#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"

bool NetLocalsWfc::SetupLocal(uint8_t padIndex, NetLocals::Local& local)
{
    local = NetLocals::Local{};
    local.uPadIndex = padIndex;
    net_printf("NetLocals::SetOnlineId\n");
    local.onlineId = wfcGetOwnFriendKey(nullptr);
    char name[kUsrNameChars];
    wfcGetLocalPlayerName(name);
    std::memcpy(local.name, name, strnlen(name, NetLocals::kNameChars - 1));
    net_printf("---> PlayerName: %s\n", local.name);
    local.uNationality = static_cast<uint8_t>(wfcGetLocalNationality());
    return true;
}

bool NetLocalsWfc::IsGuest(const NetLocals::Local&)
{
    net_printf("NetLocals::IsGuest\n");
    return false;
}

bool NetLocalsWfc::AreOffline()
{
    net_printf("NetLocals::AreOffline\n");
    return false;
}

bool NetLocalsWfc::CanUsersReceiveContent()
{
    net_printf("NetLocals::CanUsersReceiveContent\n");
    return true;
}
