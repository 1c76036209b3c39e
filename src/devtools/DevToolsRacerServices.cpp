#include "devtools/DevToolsRacerServices.h"

#include "devtools/CarViewerState.h"
#include "devtools/DebugMenu.h"
#include "racer/RacerToolServices.h"

namespace {

class DevToolsRacerServices : public RacerToolServices {
public:
    bool IsDebugMenuShown() const override { return DebugMenu::IsActive(); }
    void ShowDebugMenu(bool show) override { DebugMenu::Show(show); }
    void ApprovalViewerShowAnimations(int32_t command) override
    {
        if (CarViewerState* viewer = CarViewerState::s_pInstance; viewer != nullptr)
            viewer->ApprovalViewerShowAnimations(static_cast<uint32_t>(command));
    }
};

DevToolsRacerServices s_services;

} // namespace

void InstallDevToolsRacerServices() { RacerToolServices::Set(&s_services); }
