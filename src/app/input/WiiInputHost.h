#pragma once

#include <cstdint>

// What the controller back end asks of the rest of the console layer: the
// platform object implements it and installs it at start-up. Until one is
// installed the back end sees no power lock and no pending reset, reports no
// controller errors, loads no avatars, and takes the screen as 0 pixels by 0.
class WiiInputHost {
public:
    // The power-lock bits (kPowerLockDiscError: a disc error is showing).
    virtual uint8_t GetPowerLock() = 0;
    virtual bool IsResetPending() = 0;
    // Reports a controller error (kWiiErrorControllerDisconnected or
    // kWiiErrorControllerBatteryLow) of device controller `controller` to
    // the error screens.
    virtual void AddError(uint32_t error, int32_t controller) = 0;
    // Loads the avatars stored in the remote on `channel`.
    virtual void LoadControllerMiis(int32_t channel) = 0;
    // The frame the game draws, in pixels; the pointers span it.
    virtual int32_t GetScreenWidth() = 0;
    virtual int32_t GetScreenHeight() = 0;

protected:
    ~WiiInputHost() = default;
};

inline constexpr uint8_t kPowerLockDiscError = 0x02;

// The error-screen codes the back end reports.
inline constexpr uint32_t kWiiErrorControllerDisconnected = 5;
inline constexpr uint32_t kWiiErrorControllerBatteryLow = 6;

// Installs `host` (null removes it); it must outlive its installation.
void SetWiiInputHost(WiiInputHost* host);
WiiInputHost* GetWiiInputHost();
