/*
 * Fills two tables of function pointers and flag addresses through which the developer tools ask
 * the running application about input, rendering and rumble. InstallDevToolsAppHooks hands both
 * tables over, and from then on the tools call back into the small functions above it. Those look
 * up the input manager or the application at the time of the call, so a controller that comes or
 * goes is noticed and a missing one gives false, zero or no action. The heap browser has two ways
 * in, the openHeapBrowser hook and CheckHeapBrowserRequest, and both lend it an
 * ApplicationHeapView to pump frames with.
 */
#include "app/hooks/KoDevToolsHooks.h"

#include "app/KoApplication.h"
#include "app/KoPlatform.h"
#include "app/display/WiiDisplay.h"
#include "app/screenshot/WiiHiResScreenShots.h"
#include "app/display/WiiTimingBars.h"
#include "app/input/VrnController.h"
#include "app/input/WiiContInfo.h"
#include "app/input/WiiGamePadStatus.h"
#include "app/input/WiiPadAssignment.h"
#include "app/input/VrnInputManager.h"
#include "camera/BKTCameraManager.h"
#include "devtools/debugmenu/DebugMenu.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/windows/InteractiveHeapDebug.h"
#include "engine/state/KoGlobalRenderState.h"
#include "track/circuit/TrackToolHooks.h"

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
    case DevToolsInput::ButtonRight:
        return EVI_ButtonRight;
    case DevToolsInput::ButtonBottom:
        return EVI_ButtonBottom;
    case DevToolsInput::ButtonStart:
        return EVI_ButtonStart;
    case DevToolsInput::ButtonTop:
        return EVI_ButtonTop;
    case DevToolsInput::LeftShoulderTop:
        return EVI_LeftShoulderTop;
    case DevToolsInput::LeftPadX:
        return EVI_LeftPadX;
    case DevToolsInput::LeftPadY:
        return EVI_LeftPadY;
    case DevToolsInput::LeftStickX:
        return EVI_LeftStickX;
    case DevToolsInput::LeftStickY:
        return EVI_LeftStickY;
    case DevToolsInput::RightStickX:
        return EVI_RightStickX;
    case DevToolsInput::RightStickY:
        return EVI_RightStickY;
    case DevToolsInput::ButtonLeftStick:
        return EVI_ButtonLeftStick;
    case DevToolsInput::ButtonRightStick:
        return EVI_ButtonRightStick;
    }
    // Reached only by a value outside the listed cases, such as a number cast to DevToolsInput; it
    // then reads as D-pad up.
    return EVI_PadUp;
}

// The chosen master controller, else controller 0; null when missing.
const VrnController* MenuController()
{
    const VrnInputManager* input = KoPlatform::GetPlatformInputManager();
    if (input == nullptr)
        return nullptr;
    // The stored master index counts only while the selected flag is set. If the flag is set and
    // the index is -1, the range check below gives null; there is no fallback to controller 0 in
    // that case.
    const int32_t slot = input->m_bMasterControllerSelected ? input->m_iMasterController : 0;
    return slot >= 0 && slot < VrnInputManager::kMaxControllerSlots ? input->pControllers[slot] : nullptr;
}

// Asks the menu controller alone, so a button held on another pad does not count.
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

// Controller `slot`, null when missing.
const VrnController* Controller(int32_t slot)
{
    // The slot is checked before it indexes the array, so a negative or too large number gives the
    // same null as an empty slot.
    const VrnInputManager* input = KoPlatform::GetPlatformInputManager();
    return input != nullptr && slot >= 0 && slot < VrnInputManager::kMaxControllerSlots ? input->pControllers[slot]
                                                                                         : nullptr;
}

bool ControllerConnected(int32_t slot)
{
    const VrnController* controller = Controller(slot);
    return controller != nullptr && controller->bConnected;
}

// Does not look at bConnected, and 0.0 can mean either an input at rest or no controller;
// ControllerConnected tells the two apart.
float ControllerValue(int32_t slot, DevToolsInput input)
{
    const VrnController* controller = Controller(slot);
    return controller != nullptr ? controller->GetValue(VirtualInput(input), eIChan_Base) : 0.0f;
}

// One bare frame of the application while the browser has control.
class ApplicationHeapView : public HeapViewInterface {
public:
    // Keeps a reference, so the application must outlive the view. Both users create the view on
    // the stack for the length of one InteractiveHeapDebug call.
    explicit ApplicationHeapView(KoApplication& application) : m_application(application) {}

    void OneFrame() override
    {
        KoPlatform& platform = m_application.GetPlatform();
        platform.Update();
        // The application's own loop does not run while the browser is open, so each bare frame
        // has to advance the input itself for the browser to see new presses.
        if (VrnInputManager* input = platform.GetInputManager(); input != nullptr) {
            input->Update(0, 0);
            input->PerFrameUpdate();
        }
        // Both scenes are opened and closed empty. The begin and end calls must stay paired, with
        // Flip after EndFrame.
        platform.BeginFrame();
        platform.Begin3DScene();
        platform.End3DScene();
        platform.Begin2DScene();
        platform.End2DScene();
        platform.EndFrame();
        platform.Flip();
    }

private:
    KoApplication& m_application;
};

// Presents one complete frame around the caller's callback, which runs inside the 3D scene and
// gets context back untouched. Unlike ApplicationHeapView::OneFrame it updates neither the
// platform nor the input. A null draw still presents an empty frame, while without an application
// the callback is not run at all.
void DrawToolFrame(void (*draw)(void* context), void* context)
{
    KoApplication* application = KoApplication::GetApplication();
    if (application == nullptr)
        return;
    KoPlatform& platform = application->GetPlatform();
    platform.BeginFrame();
    // Done before the 3D scene opens, so that the callback draws with this frame's global state.
    KoGlobalRenderState::FrameUpdate();
    platform.Begin3DScene();
    if (draw != nullptr)
        draw(context);
    platform.End3DScene();
    platform.Begin2DScene();
    platform.End2DScene();
    platform.EndFrame();
    platform.Flip();
}

void ResetVibration()
{
    if (VrnInputManager* input = KoPlatform::GetPlatformInputManager(); input != nullptr)
        input->ResetVibration();
}

// Passes a fixed 0 whichever controller is the master, so the pointer and the menu's buttons can
// come from different remotes.
void ReadPointer(DevToolsPointer& pointer)
{
    WiiGamePadStatus status;
    status.Set(0);
    status.Update();
    pointer.x = status.m_x;
    pointer.y = status.m_y;
    pointer.button1 = status.m_1;
    pointer.button2 = status.m_2;
    pointer.buttonC = status.m_c;
}

// Does not test s_bAllowDebugFunctionality as CheckHeapBrowserRequest does; the caller of the hook
// decides.
void OpenHeapBrowser()
{
    if (KoApplication* application = KoApplication::GetApplication(); application != nullptr) {
        ApplicationHeapView view(*application);
        InteractiveHeapDebug(view);
    }
}

// Controller 0's state flags in the base channel, for the track's tools,
// which read the D-pad and its flags by these numbers.
static_assert(EVI_PadUp == 23 && EVI_PadDown == 24 && EVI_PadLeft == 25 && EVI_PadRight == 26);
// The flag byte goes out raw, so an input that is both held and pressed reads 0x11. Renumbering
// stops the build here instead of silently changing what the tools see.
static_assert(input_state::kHeld == 0x01 && input_state::kPressed == 0x10);
uint8_t ControllerStateFlags(uint32_t virtualInput)
{
    const VrnInputManager* input = KoPlatform::GetPlatformInputManager();
    const VrnController* pad = input != nullptr ? input->pControllers[0] : nullptr;
    return pad != nullptr ? pad->State(static_cast<int32_t>(virtualInput), eIChan_Base) : 0;
}

// Bit 0x4 of the camera's D-pad locks: the speed editor holds the D-pad.
void LockCameraDPad(bool locked)
{
    // Only this one bit is added or removed, so the speed editor must use the same bit for both
    // calls.
    constexpr uint32_t kSpeedEditorLock = 0x4;
    if (locked)
        BKTCameraManager::AddDPadLock(kSpeedEditorLock);
    else
        BKTCameraManager::RemovePadLock(kSpeedEditorLock);
}

} // namespace

void InstallDevToolsAppHooks()
{
    // Starts from the hooks already installed and replaces three of them, so entries set elsewhere
    // survive; starting from an empty table would wipe them.
    TrackToolHooks tools = GetTrackToolHooks();
    tools.controllerStateFlags = ControllerStateFlags;
    tools.lockCameraDPad = LockCameraDPad;
    tools.isDebugMenuOpen = DebugMenu::IsActive;
    SetTrackToolHooks(tools);

    // This table starts from its defaults instead, so a hook left out below keeps its default
    // value.
    DevToolsAppHooks hooks;
    hooks.held = Held;
    hooks.pressedOnce = PressedOnce;
    hooks.controllerConnected = ControllerConnected;
    hooks.controllerValue = ControllerValue;
    hooks.resetVibration = ResetVibration;
    hooks.readPointer = ReadPointer;
    hooks.enableKpadReading = EnableKpadReading;
    hooks.setControllerPointerOnHW = SetControllerPointerOnHW;
    hooks.openHeapBrowser = OpenHeapBrowser;
    // From here to allowDebugFunctionality the entries are addresses, not copies, so the tools
    // read and change the application's live flags.
    hooks.showDebugPrims = &KoApplication::s_bShowDebugPrims;
    hooks.showDebugText = &KoApplication::s_bShowDebugText;
    hooks.showFps = &KoApplication::s_bShowFps;
    hooks.showUpdateTime = &KoApplication::s_bShowUpdateTime;
    hooks.showRenderMetrics = &KoApplication::s_bShowRenderMetrics;
    hooks.drawAlphaObjects = &KoApplication::s_bDrawAlphaObjects;
    hooks.renderEnvmap = &KoApplication::s_bRenderEnvmap;
    hooks.showTimingBars = &ShowTimingBars;
    hooks.allowDebugFunctionality = &KoApplication::s_bAllowDebugFunctionality;
    hooks.drawToolFrame = DrawToolFrame;
    hooks.setupScreenshotUI = SetupScreenshotUI;
    hooks.highResScreenShotMenu = HighResScreenShotMenu;
    hooks.setClearColour = DispSetClearColour;
    SetDevToolsAppHooks(hooks);
}

void CheckHeapBrowserRequest(KoApplication& application)
{
    const VrnInputManager* input = KoPlatform::GetPlatformInputManager();
    const VrnController* pad = input != nullptr ? input->pControllers[0] : nullptr;
    // The press of up is tested as an edge, so one press opens the browser once, while the other
    // button must already be down. ControllerWii maps EVI_ButtonLeft to the remote's 1 button.
    if (!KoApplication::s_bAllowDebugFunctionality || pad == nullptr ||
        !pad->IsPressedOnce(EVI_PadUp, eIChan_Base) || !pad->IsHeld(EVI_ButtonLeft, eIChan_Base))
        return;
    ApplicationHeapView view(application);
    InteractiveHeapDebug(view);
}
