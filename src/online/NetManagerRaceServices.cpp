#include "online/NetManagerRaceServices.h"

#include "online/NetGameLogic.h"
#include "online/NetManager.h"
#include "online/NetSignIn.h"
#include "race/RaceNetServices.h"

namespace {

// The match questions keep their no-match answers until matches exist.
class NetManagerRaceServices final : public RaceNetServices {
public:
    void RenderOverlays() override { g_NetManager.Render(); }
    bool IsNetLogicInitialised() const override { return g_NetGameLogic.m_bNetInitialised; }
    void StartNetLogic() override
    {
        g_NetGameLogic.Init();
        g_NetGameLogic.SetWaiting();
    }
    bool IsNetLogicPlaying() const override { return g_NetGameLogic.IsPlaying(); }
    void SetRacerInterpolation(bool enabled) override { g_NetGameLogic.m_bRacerInterpolationEnabled = enabled; }
    // No leaderboard takes uploads yet: the upload is left out.
    bool IsSignedIn() const override
    {
        const NetSignIn* signIn = g_NetManager.GetSignIn();
        return signIn != nullptr && signIn->IsInitialised() && !signIn->IsError();
    }
};

NetManagerRaceServices s_services;

} // namespace

void InstallNetManagerRaceServices() { RaceNetServices::Set(&s_services); }
