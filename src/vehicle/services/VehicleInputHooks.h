#pragma once

#include <cstdint>

#include "vehicle/RumbleASDR.h"

// What the vehicle, and the racer, control and race layers above it, need of
// the controllers, which the application owns: rumble, the pads a race
// watches, the rumble blocker, the non-blocking error screen's pause and the
// pads' virtual inputs. The application installs its answers at start-up;
// until then, and for what an installation does not override, nothing
// rumbles, no pad is watched and every input reads released and 0.
//
// Controllers are the input manager's slots (0 to 15), inputs the virtual
// input codes (1 to 45), read in the game's input channel.
class VehicleInputHooks {
public:
    // Stops every rumble slot of a controller at once.
    static constexpr int32_t kAllRumbleSlots = 7;

    virtual ~VehicleInputHooks() = default;

    // The hooks in force: the installed ones, else these defaults.
    static VehicleInputHooks& Get();
    // Installs `hooks` (null restores the defaults); not owned.
    static void Set(VehicleInputHooks* hooks);

    // Plays envelopes `small` and `large` (either may be null; the caller
    // keeps them alive while they play) on rumble slot 0 to 6 of
    // `controller`, at `volume` 0 to 1.
    virtual void StartVibration(int32_t controller, int32_t slot, const RumbleASDR* small, const RumbleASDR* large,
                                float volume);
    // With `letFinish` each envelope plays its decay first.
    virtual void StopVibration(int32_t controller, int32_t slot, bool letFinish);
    virtual void SetVibrationVolume(int32_t controller, int32_t slot, float volume);
    // While paused every controller is still; the envelopes stand where
    // they are until resumed.
    virtual void PauseVibration(bool pause);

    // The pads of players in the race ("interesting": watched and rumbled)
    // and the pads kept from timing out, one bit per pad.
    virtual void SetControllerInteresting(int32_t controller, bool on);
    virtual void SetControllerKeepAlive(int32_t controller, bool on);
    virtual uint32_t GetMainControllersInteresting() const;
    // One bit per reason to silence every controller's rumble.
    virtual void SetRumbleBlocker(int32_t reason, bool on);
    // An online race paused without blocking.
    virtual bool GetErrorScreenExternalPause() const;
    virtual void SetErrorScreenExternalPause(bool on);

    // A controller object sits in slot `controller` and is connected.
    virtual bool IsConnected(int32_t controller) const;
    // Held, newly pressed this step, and the value (0 while not held) of
    // virtual input `input` on a controller, or on the master controller,
    // the one that owns the menus.
    virtual bool IsHeld(int32_t controller, int32_t input) const;
    virtual bool IsPressed(int32_t controller, int32_t input) const;
    virtual float GetValue(int32_t controller, int32_t input) const;
    virtual bool IsMasterHeld(int32_t input) const;
    virtual bool IsMasterPressed(int32_t input) const;
    virtual float GetMasterValue(int32_t input) const;
    // Set by whoever polls the master controller; the controllers'
    // automatic reassignment reads and clears it.
    virtual bool GetMasterCheckedRecently() const;
    virtual void SetMasterCheckedRecently(bool checked);
};
