/*
 * Declares the overrides through which the game layers drive rumble, the pad masks and the error
 * screen's pause, and read inputs either from a numbered controller or from the current master.
 * The class has no fields, so instances are interchangeable and the answers depend only on the
 * input manager and the global flags behind it. Without a manager, inputs read as false or 0.0 and
 * vibration calls do nothing.
 */
#pragma once

#include "vehicle/services/VehicleInputHooks.h"

// The application's answers to the game layers' controller questions: the
// platform's input manager, the pad masks and the error screens.
class KoVehicleInputHooks : public VehicleInputHooks {
public:
    void StartVibration(int32_t controller, int32_t slot, const RumbleASDR* small, const RumbleASDR* large,
                        float volume) override;
    void StopVibration(int32_t controller, int32_t slot, bool letFinish) override;
    void SetVibrationVolume(int32_t controller, int32_t slot, float volume) override;
    void SetControllerInteresting(int32_t controller, bool on) override;
    void SetControllerKeepAlive(int32_t controller, bool on) override;
    uint32_t GetMainControllersInteresting() const override;
    void SetRumbleBlocker(int32_t reason, bool on) override;
    void PauseVibration(bool pause) override;
    bool GetErrorScreenExternalPause() const override;
    void SetErrorScreenExternalPause(bool on) override;
    bool IsConnected(int32_t controller) const override;
    bool IsHeld(int32_t controller, int32_t input) const override;
    bool IsPressed(int32_t controller, int32_t input) const override;
    float GetValue(int32_t controller, int32_t input) const override;
    bool IsMasterHeld(int32_t input) const override;
    bool IsMasterPressed(int32_t input) const override;
    float GetMasterValue(int32_t input) const override;
    bool GetMasterCheckedRecently() const override;
    void SetMasterCheckedRecently(bool checked) override;
};
