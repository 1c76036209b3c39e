#include "devtools/DevToolsRacerServices.h"

#include "devtools/DebugMenu.h"
#include "racer/RacerToolServices.h"

namespace {

class DevToolsRacerServices : public RacerToolServices {
public:
    bool IsDebugMenuShown() const override { return DebugMenu::IsActive(); }
    void ShowDebugMenu(bool show) override { DebugMenu::Show(show); }
};

DevToolsRacerServices s_services;

} // namespace

void InstallDevToolsRacerServices() { RacerToolServices::Set(&s_services); }
