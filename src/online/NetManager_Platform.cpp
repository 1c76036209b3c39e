#include "online/NetLog.h"
#include "online/NetManager.h"
#include "online/wfc/Wfc.h"

void NetManager::PlatformClear() {}

void NetManager::PlatformInit()
{
    net_printf("NetManager::PlatformInit\n");
    wfcInit();
}

void NetManager::PlatformUpdate() { wfcUpdate(); }

void NetManager::PlatformRelease()
{
    wfcExit();
    net_printf("NetManager::PlatformRelease\n");
}
