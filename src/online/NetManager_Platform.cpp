#include "online/NetLocalsWfc.h"
#include "online/NetLog.h"
#include "online/NetManager.h"
#include "online/wfc/Wfc.h"
#include "progress/ProgressOnlineHooks.h"

namespace {

NetLocalsWfc s_wfcLocals;

} // namespace

void NetManager::PlatformClear() {}

void NetManager::PlatformInit()
{
    net_printf("NetManager::PlatformInit\n");
    wfcInit();
    NetLocals::SetPlatform(&s_wfcLocals);
    // From now on the save data points the layer at the current profile.
    SetProgressOnlineHooks({wfcSetOnlineSaveDataLoc, wfcSetLocalPlayerName, wfcSetLocalNationality});
}

void NetManager::PlatformUpdate() { wfcUpdate(); }

void NetManager::PlatformRelease()
{
    SetProgressOnlineHooks({});
    NetLocals::SetPlatform(nullptr);
    wfcExit();
    net_printf("NetManager::PlatformRelease\n");
}
