#include "online/NetLocalsWfc.h"
#include "online/NetLog.h"
#include "online/NetManager.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchPeer.h"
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
    // The worker learns that the service's link is lost: the match fails on
    // the main thread, its host out of reach. It learns that the match's
    // host left: the match decides whether its consoles go on without it.
    wfcSetServerClosedHandler([] {
        NetMatch* match = g_NetManager.GetMatch();
        if (match == nullptr)
            return;
        if (NetMatchPeer* host = match->GetHostPeer(); host != nullptr && !match->IsHost())
            host->SetStatus(PEER_DYING);
        match->TriggerError();
    });
    wfcSetHostLeftHandler([] {
        if (NetMatch* match = g_NetManager.GetMatch())
            match->HostLeft();
    });
    NetLocals::SetPlatform(&s_wfcLocals);
    // From now on the save data points the layer at the current profile.
    SetProgressOnlineHooks({wfcSetOnlineSaveDataLoc, wfcSetLocalPlayerName, wfcSetLocalNationality, [] {
                                const NetMatch* match = g_NetManager.GetMatch();
                                return match != nullptr && match->IsInitialised();
                            }});
}

void NetManager::PlatformUpdate() { wfcUpdate(); }

void NetManager::PlatformRelease()
{
    SetProgressOnlineHooks({});
    wfcSetServerClosedHandler(nullptr);
    wfcSetHostLeftHandler(nullptr);
    NetLocals::SetPlatform(nullptr);
    wfcExit();
    net_printf("NetManager::PlatformRelease\n");
}
