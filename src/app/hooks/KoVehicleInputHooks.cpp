/*
 * Carries the game layers' controller requests to the input manager, the pad-assignment functions
 * and the error screen's pause flag. Queries go through Controller or Master, which turn a missing
 * manager, a bad index or an empty slot into null, and the methods then answer false or 0.0.
 * Vibration requests are dropped when there is no manager. Nothing is cached, so each call sees
 * the current manager and master.
 */
#include "app/hooks/KoVehicleInputHooks.h"

#include "app/KoPlatform.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/input/VrnController.h"
#include "app/input/VrnInputManager.h"
#include "app/input/WiiPadAssignment.h"

namespace {

// The game reads its pads in the base channel.
constexpr int32_t kGameChannel = eIChan_Base;

VrnInputManager* Input() { return KoPlatform::GetPlatformInputManager(); }

const VrnController* Controller(int32_t controller)
{
    const VrnInputManager* input = Input();
    // Must come before the indexing below, which has no check of its own.
    if (input == nullptr || controller < 0 || controller >= VrnInputManager::kMaxControllerSlots)
        return nullptr;
    return input->pControllers[controller];
}

const VrnController* Master()
{
    const VrnInputManager* input = Input();
    // Does not look at m_bMasterControllerSelected and has no fallback to controller 0; an index
    // of -1 becomes null in Controller.
    return input != nullptr ? Controller(input->m_iMasterController) : nullptr;
}

} // namespace

void KoVehicleInputHooks::StartVibration(int32_t controller, int32_t slot, const RumbleASDR* small,
                                         const RumbleASDR* large, float volume)
{
    if (VrnInputManager* input = Input())
        input->StartVibration(controller, slot, small, large, volume);
}

void KoVehicleInputHooks::StopVibration(int32_t controller, int32_t slot, bool letFinish)
{
    if (VrnInputManager* input = Input())
        input->StopVibration(controller, slot, letFinish);
}

void KoVehicleInputHooks::SetVibrationVolume(int32_t controller, int32_t slot, float volume)
{
    if (VrnInputManager* input = Input())
        input->SetVibrationVolume(controller, slot, volume);
}

// The leading :: picks the free function; without it the method would call itself without end.
void KoVehicleInputHooks::SetControllerInteresting(int32_t controller, bool on)
{
    ::SetControllerInteresting(controller, on);
}

void KoVehicleInputHooks::SetControllerKeepAlive(int32_t controller, bool on) { ::SetControllerKeepAlive(controller, on); }

uint32_t KoVehicleInputHooks::GetMainControllersInteresting() const { return ::GetMainControllersInteresting(); }

void KoVehicleInputHooks::SetRumbleBlocker(int32_t reason, bool on) { WiiSetRumbleBlocker(reason, on); }

void KoVehicleInputHooks::PauseVibration(bool pause)
{
    if (VrnInputManager* input = Input())
        input->PauseVibration(pause);
}

bool KoVehicleInputHooks::GetErrorScreenExternalPause() const { return WiiNonBlockingError::ms_fExternalPause; }

void KoVehicleInputHooks::SetErrorScreenExternalPause(bool on) { WiiNonBlockingError::ms_fExternalPause = on; }

bool KoVehicleInputHooks::IsConnected(int32_t controller) const
{
    const VrnController* c = Controller(controller);
    // A controller object can exist while its remote is away, so both are tested.
    return c != nullptr && c->bConnected;
}

bool KoVehicleInputHooks::IsHeld(int32_t controller, int32_t input) const
{
    const VrnController* c = Controller(controller);
    return c != nullptr && c->IsHeld(input, kGameChannel);
}

bool KoVehicleInputHooks::IsPressed(int32_t controller, int32_t input) const
{
    const VrnController* c = Controller(controller);
    // Answers for the press itself, not for the time the button stays down; IsHeld covers that.
    return c != nullptr && c->IsPressedOnce(input, kGameChannel);
}

float KoVehicleInputHooks::GetValue(int32_t controller, int32_t input) const
{
    const VrnController* c = Controller(controller);
    // 0.0 also stands for a missing controller, so ask IsConnected where the difference matters.
    return c != nullptr ? c->GetValue(input, kGameChannel) : 0.0f;
}

bool KoVehicleInputHooks::IsMasterHeld(int32_t input) const
{
    const VrnController* c = Master();
    return c != nullptr && c->IsHeld(input, kGameChannel);
}

bool KoVehicleInputHooks::IsMasterPressed(int32_t input) const
{
    const VrnController* c = Master();
    return c != nullptr && c->IsPressedOnce(input, kGameChannel);
}

float KoVehicleInputHooks::GetMasterValue(int32_t input) const
{
    const VrnController* c = Master();
    return c != nullptr ? c->GetValue(input, kGameChannel) : 0.0f;
}

// The flag is static, so this and its setter work even without an input manager.
bool KoVehicleInputHooks::GetMasterCheckedRecently() const { return VrnInputManager::ms_fMasterCheckedRecently; }

void KoVehicleInputHooks::SetMasterCheckedRecently(bool checked) { VrnInputManager::ms_fMasterCheckedRecently = checked; }
