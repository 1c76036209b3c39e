/*
 * Builds the device controllers, brings up the remote and pad libraries beneath them, and drives
 * both in each logic step. Initialise must come first, because it fixes MaxControllers, which
 * splits the slots between device and program-driven controllers. The two SetPadMode overloads
 * work as a pair: one stores the flags, the other filters a controller's request through them.
 */
#include "app/input/VrnInputManagerWii.h"

#include "app/input/ControllerWii.h"
#include "app/input/PadMan.h"
#include "app/input/WiiPadAssignment.h"

namespace {

constexpr int32_t kDeviceControllers = 4;

// Menus repeat on the D-pad and the stick's directions.
constexpr eVirtualInputs kRepeatingInputs[] = {EVI_PadUp,       EVI_PadDown,       EVI_PadLeft,
                                               EVI_PadRight,    EVI_LeftStickUp,   EVI_LeftStickDown,
                                               EVI_LeftStickLeft, EVI_LeftStickRight};

} // namespace

void InitWiiRemoteSys()
{
    WPADInit();
    // Records and locks are cleared before the callbacks are registered, so nothing a callback
    // writes is wiped here.
    InitWiiContInfo();
    for (SPlayerToPad& lock : g_lockedPads)
        lock = SPlayerToPad{};
    // The library starts over, so the next accept decision must be sent.
    WiiInvalidateAcceptConnection();
    for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan) {
        WPADSetConnectCallback(chan, ControllerWii::ConnectCallback);
        WPADSetExtensionCallback(chan, ControllerWii::ExtensionCallback);
    }
    // Blocks until the library reports that it is set up; the calls below wait for that.
    while (WPADGetStatus() != kWPADStatusSetUp) {
    }
    WPADSetSyncDeviceCallback(ControllerWii::SyncCallback);
    WPADSetClearDeviceCallback(ControllerWii::ClearCallback);
    KPADInit();
    GameSetWiimotePointersOn(false);
    CreatePadMan();
}

bool VrnInputManagerWii::Initialise()
{
    // A repeated call keeps the existing controllers; making new ones would leak those in the
    // slots.
    if (bInitialised)
        return true;
    MaxControllers = kDeviceControllers;
    for (int32_t i = 0; i < kDeviceControllers; ++i) {
        pControllers[i] = new ControllerWii(i);
        for (eVirtualInputs vi : kRepeatingInputs)
            pControllers[i]->SetInputRepeat(vi, true);
    }
    InitWiiRemoteSys();
    bInitialised = true;
    return true;
}

int32_t VrnInputManagerWii::AddAIController()
{
    // The first empty slot wins. With MaxControllers at 4, twelve controllers fit in slots 4 to 15
    // and a thirteenth call returns -1.
    for (int32_t slot = MaxControllers; slot < kMaxControllerSlots; ++slot) {
        if (pControllers[slot] != nullptr)
            continue;
        ControllerWii* controller = new ControllerWii(slot);
        controller->bAIController = true;
        pControllers[slot] = controller;
        return slot;
    }
    return -1;
}

void VrnInputManagerWii::Update(uint32_t step, uint32_t frame)
{
    ReadNGCPads();
    VrnInputManager::Update(step, frame);
    ControllerWii::HandleConnections();
}

void VrnInputManagerWii::MasterChanged()
{
    // Master 2 gives 1 << 2 = 4; an unselected master, or one in a program-driven slot, gives an
    // empty mask.
    g_yInteresting_Master = m_bMasterControllerSelected && m_iMasterController >= 0 &&
                                    m_iMasterController < kDeviceControllers
                                ? static_cast<uint8_t>(1u << m_iMasterController)
                                : 0;
}

void VrnInputManagerWii::SetPadMode(uint8_t mode)
{
    const bool value = (mode & 1) != 0;
    // Mode 5 splits into value true and selector 4, so it sets m_fAllowBonkers; an unlisted
    // selector changes nothing.
    switch (mode & ~1) {
    case 0:
        m_fGameMode = value;
        break;
    case 2:
        m_fSystemMode = value;
        break;
    case 4:
        m_fAllowBonkers = value;
        break;
    case 6:
        m_fAllowDPadRot = value;
        break;
    default:
        break;
    }
}

void VrnInputManagerWii::SetPadMode(int32_t controller, uint8_t expectedType, uint8_t dPadRotation, bool swapped)
{
    if (controller < 0 || controller >= kDeviceControllers || pControllers[controller] == nullptr ||
        pControllers[controller]->bAIController)
        return;
    // A layout that is not allowed is passed on as 0 or false, while expectedType goes through
    // unfiltered.
    static_cast<ControllerWii*>(pControllers[controller])
        ->SetPadMode(expectedType, m_fAllowDPadRot ? dPadRotation : 0, m_fAllowBonkers && swapped);
}
