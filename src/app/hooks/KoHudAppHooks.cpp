/*
 * Gives the HUD natives two callbacks that look up the application and the input manager at each
 * call, so they can be installed before either exists.
 */
#include "app/hooks/KoHudAppHooks.h"

#include "app/KoApplication.h"
#include "app/KoPlatform.h"
#include "app/input/VrnInputManager.h"
#include "scripthost/natives/hud/HudAppHooks.h"

void InstallHudAppHooks()
{
    HudAppHooks hooks;
    hooks.lastUpdateBeforeRender = [] {
        const KoApplication* app = KoApplication::GetApplication();
        // Without an application, each update counts as the last.
        return app == nullptr || app->IsLastUpdateBeforeRender();
    };
    hooks.masterController = [] {
        const VrnInputManager* input = KoPlatform::GetPlatformInputManager();
        return input != nullptr && input->m_bMasterControllerSelected ? input->m_iMasterController : -1;
    };
    SetHudAppHooks(hooks);
}
