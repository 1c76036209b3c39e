/*
 * Answers the racer layer's questions about the debug menu and the car viewer through one static
 * object, which the install function registers by address. The viewer pointer is read anew on each
 * call that needs it, so nothing here holds on to a viewer. While there is none, its queries
 * return false or 0 and the animation command is dropped.
 */
#include "devtools/DevToolsRacerServices.h"

#include "devtools/viewers/CarViewerState.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/debugmenu/DebugMenu.h"
#include "racer/services/RacerToolServices.h"

namespace {

class DevToolsRacerServices : public RacerToolServices {
public:
    bool IsDebugMenuShown() const override { return DebugMenu::IsActive(); }
    bool IsDebugFunctionalityAllowed() const override
    {
        // A null switch counts as a refusal. Otherwise the application's bool is read on each
        // call, so a change to it shows at once.
        const bool* allowed = GetDevToolsAppHooks().allowDebugFunctionality;
        return allowed != nullptr && *allowed;
    }
    void ShowDebugMenu(bool show) override { DebugMenu::Show(show); }
    void ApprovalViewerShowAnimations(int32_t command) override
    {
        if (CarViewerState* viewer = CarViewerState::s_pInstance; viewer != nullptr)
            viewer->ApprovalViewerShowAnimations(static_cast<uint32_t>(command));
    }
    bool IsCarViewerTestingLookAt() const override
    {
        const CarViewerState* viewer = CarViewerState::s_pInstance;
        return viewer != nullptr && viewer->m_flags.m_bTestingLookAt;
    }
    uint32_t GetCarViewerViewModels() const override
    {
        const CarViewerState* viewer = CarViewerState::s_pInstance;
        return viewer != nullptr ? viewer->m_flags.m_uViewModels : 0;
    }
    bool HasCarViewerJustReceivedItem() const override
    {
        const CarViewerState* viewer = CarViewerState::s_pInstance;
        return viewer != nullptr && viewer->m_bJustReceivedItem;
    }
    uint32_t GetCarViewerOrthogonalView() const override
    {
        const CarViewerState* viewer = CarViewerState::s_pInstance;
        return viewer != nullptr ? viewer->m_flags.m_uOrthogonalView : 0;
    }
    void SelectViewerCamera() override { CarViewerState::SelectViewerCamera(); }
};

// Has static storage because its address, not a copy, is registered below.
DevToolsRacerServices s_services;

} // namespace

void InstallDevToolsRacerServices() { RacerToolServices::Set(&s_services); }
