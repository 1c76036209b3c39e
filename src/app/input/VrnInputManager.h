#pragma once

#include <cstdint>

#include "app/input/VrnController.h"

// Owns up to 16 controllers: the device controllers below MaxControllers and
// program-driven ones above. Update runs once per logic step (before the
// front-end scripts and the race), PerFrameUpdate once per rendered frame;
// the blocking error loops call both. Main thread only.
class VrnInputManager {
public:
    // `autoTimeoutSeconds` is the "cmdline_autotimeout" setting: above 0 it
    // sets the inactivity limit to that many seconds of logic steps.
    explicit VrnInputManager(int32_t autoTimeoutSeconds);
    virtual ~VrnInputManager();
    VrnInputManager(const VrnInputManager&) = delete;
    VrnInputManager& operator=(const VrnInputManager&) = delete;

    virtual bool Initialise() { return false; }
    virtual void Terminate();
    // The slot of a new program-driven controller; -1 when none was made.
    virtual int32_t AddAIController() { return -1; }
    virtual void Update(uint32_t step, uint32_t frame);
    virtual void PerFrameUpdate();
    // Called after m_iMasterController or m_bMasterControllerSelected changed.
    virtual void MasterChanged() {}
    virtual bool IsMotionControlled(int32_t controller);

    void UnpressButton(eVirtualInputs vi, bool releaseEdge);
    // Claims or gives up `channel`; the highest claimed channel receives input.
    void ControlInputFilter(int32_t channel, bool claim);

    int32_t GetNumPhysicalControllers() const;
    // Slot of the first device controller with `vi` pressed (held) in
    // `channel`, or -1.
    int32_t IsPressedOnceAnyController(eVirtualInputs vi, int32_t channel) const;
    int32_t IsHeldAnyController(eVirtualInputs vi, int32_t channel) const;
    bool IsMasterPressedOnce(eVirtualInputs vi, int32_t channel);
    bool IsMasterHeld(eVirtualInputs vi, int32_t channel);

    // Plays `small` and `large` (either may be null) on rumble slot
    // `rumbleSlot` (0 .. 6) of `controller`, at `power` (capped at 1).
    void StartVibration(int32_t controller, int32_t rumbleSlot, const RumbleASDR* small, const RumbleASDR* large,
                        float power);
    // Stops rumble slot `rumbleSlot`, or all seven for kAllRumbleSlots;
    // `letFinish` plays each envelope's decay first.
    void StopVibration(int32_t controller, int32_t rumbleSlot, bool letFinish);
    void SetVibrationVolume(int32_t controller, int32_t rumbleSlot, float power);
    void ResetVibration();
    void PauseVibration(bool pause) { m_bPauseVibration = pause; }

    void SetControllerTimeoutEnabled(bool on);
    void ResetControllerTimeout() { m_iControllerTimeout = 0; }
    bool IsControllerTimedOut() const;

    static constexpr int32_t kMaxControllerSlots = 16;
    static constexpr int32_t kAllRumbleSlots = 7;
    // Channel focus values besides a slot number.
    static constexpr int8_t kFocusMaster = -1;
    static constexpr int8_t kFocusAll = -3;

    // Set whenever the master is asked for EVI_ButtonAccept or
    // EVI_ButtonBottom; the controller auto-swap reads and clears it.
    static bool ms_fMasterCheckedRecently;

    int32_t MaxControllers = 0;
    bool bInitialised = false;
    VrnController* pControllers[kMaxControllerSlots] = {};
    int8_t m_nChannelFocus[eIChan_Total + 1] = {kFocusAll, kFocusAll, kFocusAll, kFocusAll};
    bool m_bMasterControllerSelected = false;
    int32_t m_iMasterController = 0;
    bool m_bPauseVibration = false;
    int32_t m_iTimeoutDuration;  // logic steps
    int32_t m_iControllerTimeout = 0;
    bool m_bControllerTimeoutEnabled = false;
    uint8_t m_yInputFilter = 0; // bit per claimed channel

protected:
    // Deletes every controller after clearing its rumble.
    void DeleteControllers();

private:
    VrnController* Controller(int32_t slot) const
    {
        return slot >= 0 && slot < kMaxControllerSlots ? pControllers[slot] : nullptr;
    }
    VrnController* Master();
    void UpdateRumble(VrnController& controller);
    void UpdateTimeout();
};
