/*
 * Gives the developer tools button states and a rumble reset from the application's input manager.
 * InstallDevToolsAppHooks hands over three functions, and each looks the manager up again through
 * KoPlatform when called, so nothing here holds a pointer that could go stale. While there is no
 * manager, both button queries answer false and the reset does nothing.
 */
#include "app/KoDevToolsHooks.h"

#include "app/KoPlatform.h"
#include "app/input/VrnController.h"
#include "app/input/VrnInputManager.h"
#include "devtools/DevToolsAppHooks.h"

namespace {

eVirtualInputs VirtualInput(DevToolsInput input)
{
    switch (input) {
    case DevToolsInput::PadUp:
        return EVI_PadUp;
    case DevToolsInput::PadDown:
        return EVI_PadDown;
    case DevToolsInput::PadLeft:
        return EVI_PadLeft;
    case DevToolsInput::PadRight:
        return EVI_PadRight;
    case DevToolsInput::ButtonAccept:
        return EVI_ButtonAccept;
    case DevToolsInput::ButtonCancel:
        return EVI_ButtonCancel;
    case DevToolsInput::ButtonLeft:
        return EVI_ButtonLeft;
    }
    // Reached only by a value with no case above, which then reads as up on the pad.
    return EVI_PadUp;
}

// The chosen master controller, else controller 0; null when missing.
const VrnController* MenuController()
{
    const VrnInputManager* input = KoPlatform::GetPlatformInputManager();
    if (input == nullptr)
        return nullptr;
    // With master 2 selected the slot is 2; with none selected it is 0. The check below turns a
    // negative or too large index into null, which Held and PressedOnce report as false.
    const int32_t slot = input->m_bMasterControllerSelected ? input->m_iMasterController : 0;
    return slot >= 0 && slot < VrnInputManager::kMaxControllerSlots ? input->pControllers[slot] : nullptr;
}

bool Held(DevToolsInput input)
{
    const VrnController* controller = MenuController();
    return controller != nullptr && controller->IsHeld(VirtualInput(input), eIChan_Base);
}

bool PressedOnce(DevToolsInput input)
{
    const VrnController* controller = MenuController();
    return controller != nullptr && controller->IsPressedOnce(VirtualInput(input), eIChan_Base);
}

void ResetVibration()
{
    if (VrnInputManager* input = KoPlatform::GetPlatformInputManager(); input != nullptr)
        input->ResetVibration();
}

} // namespace

void InstallDevToolsAppHooks()
{
    DevToolsAppHooks hooks;
    hooks.held = Held;
    hooks.pressedOnce = PressedOnce;
    hooks.resetVibration = ResetVibration;
    SetDevToolsAppHooks(hooks);
}
