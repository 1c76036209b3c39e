#include "online/NetManagerRaceServices.h"

#include "online/NetManager.h"
#include "race/RaceNetServices.h"

namespace {

class NetManagerRaceServices final : public RaceNetServices {
public:
    void RenderOverlays() override { g_NetManager.Render(); }
};

NetManagerRaceServices s_services;

} // namespace

void InstallNetManagerRaceServices() { RaceNetServices::Set(&s_services); }
