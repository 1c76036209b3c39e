#pragma once

#include <cstdint>

#include "vehicle/RumbleASDR.h"

// The platform-neutral controller: a device's raw values (physical inputs)
// turned into named virtual inputs, each with held, pressed, repeated and
// released states kept separately in three input channels. A back end
// derives from it, fills the physical inputs each logic step and calls
// Update; the rest of the game reads only virtual inputs.

enum eVirtualInputs : int32_t {
    EVI_None = 0,
    EVI_LeftShoulderTop = 1,
    EVI_LeftShoulderBottom = 2,
    EVI_RightShoulderTop = 3,
    EVI_RightShoulderBottom = 4,
    EVI_LeftPadX = 5,
    EVI_LeftPadY = 6,
    EVI_RightPadX = 7,
    EVI_RightPadY = 8,
    EVI_LeftStickX = 9,
    EVI_LeftStickY = 10,
    EVI_RightStickX = 11,
    EVI_RightStickY = 12,
    EVI_LeftStickUp = 13,
    EVI_LeftStickDown = 14,
    EVI_LeftStickLeft = 15,
    EVI_LeftStickRight = 16,
    EVI_RightStickUp = 17,
    EVI_RightStickDown = 18,
    EVI_RightStickLeft = 19,
    EVI_RightStickRight = 20,
    EVI_ButtonLeftStick = 21,
    EVI_ButtonRightStick = 22,
    EVI_PadUp = 23,
    EVI_PadDown = 24,
    EVI_PadLeft = 25,
    EVI_PadRight = 26,
    EVI_ButtonReset = 27,
    EVI_ButtonStart = 28,
    EVI_ButtonPause = 29,
    EVI_ButtonTop = 30,
    EVI_ButtonBottom = 31,
    EVI_ButtonLeft = 32,
    EVI_ButtonRight = 33,
    EVI_ButtonCancel = 34,
    EVI_ButtonAccept = 35,
    EVI_ButtonBack = 36,
    EVI_Button3 = 37,
    EVI_Button4 = 38,
    EVI_TiltAxisX = 39,
    EVI_TiltAxisY = 40,
    EVI_RumbleA = 41, // outputs: the two rumble channels of SetRumble
    EVI_RumbleB = 42,
    EVI_AccX = 43,
    EVI_AccY = 44,
    EVI_AccZ = 45,
    EVI_MAX = 46,
};

enum eInputChannel : int32_t {
    eIChan_Base = 0,     // the game and the menus
    eIChan_Dialogue = 1, // a modal dialogue that has claimed input
    eIChan_ErrorBox = 2, // the console error screens; updated per rendered frame
    eIChan_Total = 3,    // as the current channel: none
};

inline constexpr int32_t kNumVirtualInputs = EVI_MAX;
inline constexpr int32_t kNumInputChannels = eIChan_Total;

// Bits of one virtual input's state byte in one channel.
namespace input_state {
inline constexpr uint8_t kHeld = 0x01;       // reads non-zero this step
inline constexpr uint8_t kRepeat = 0x02;     // auto-repeat on; survives every update
inline constexpr uint8_t kEvent = 0x04;      // press, repeat pulse or release this step
inline constexpr uint8_t kChanged = 0x08;    // held state changed this step
inline constexpr uint8_t kPressed = 0x10;    // pressed this step, repeat pulses included
inline constexpr uint8_t kFirstPress = 0x20; // pressed this step, no repeat pulses
inline constexpr uint8_t kReleased = 0x40;
inline constexpr uint8_t kInhibited = 0x80;  // ignored until its physical input reads zero
} // namespace input_state

// One envelope playing on one motor; idle while m_pASDR is null.
struct RumbleMotor {
    const RumbleASDR* m_pASDR;
    uint32_t m_uVibrationCount; // steps played
    uint32_t m_uLoopCount;      // sustain loops left
    float m_fPower;             // 0 .. 1
};

struct RumbleAnim {
    RumbleMotor m_pSmallMotor;
    RumbleMotor m_pLargeMotor;
};

inline constexpr int kRumbleSlots = 7;

class VrnController {
public:
    explicit VrnController(int32_t controller);
    virtual ~VrnController();
    VrnController(const VrnController&) = delete;
    VrnController& operator=(const VrnController&) = delete;

    // Device queries; a plain controller has none of these.
    virtual bool IsMotionControlsAvailable() { return false; }
    virtual bool IsSteeringWheel() { return false; }
    virtual bool HasForceFeedback() { return false; }
    virtual void SetPauseForceFeedback(bool) {}
    // One logic step: state bytes of channels 0 and 1 from the current logic
    // buffer, which the back end has just filled. `step` is the step's index
    // within the frame and `frame` the frame count; the base uses neither.
    virtual void Update(uint32_t step, uint32_t frame);
    // Once per rendered frame: the error-box channel from the frame's maxima.
    virtual void PerFrameUpdate();
    virtual bool IsLButtonDown() { return false; }
    virtual bool IsMButtonDown() { return false; }
    virtual bool IsRButtonDown() { return false; }
    virtual bool IsKeyHeld(int) { return false; }
    virtual bool IsKeyPressedOnce(int) { return false; }
    virtual bool IsKeyReleasedOnce(int) { return false; }
    // Drives rumble channel `channel` (EVI_RumbleA or EVI_RumbleB) at `level` 0 .. 1.
    virtual void SetRumble(float, eVirtualInputs) {}
    virtual bool IsMotionControlled() { return false; }

    // Allocates the four physical buffers of `count` floats and the flag
    // bytes; zeroes them and every state byte.
    void SetPhysicalInputCount(uint32_t count);
    // Marks as never inhibited the physical inputs in `list` (ended by 0xFF)
    // and every one from `from` up.
    void InitPhysFlags(const uint8_t* list, uint32_t from);
    // Moves to the other logic buffer, starting it as a copy of the last.
    void SwitchBuffer();
    // Points value queries at the buffer of the current channel.
    void RepointPhysTab();

    void SetInputRepeat(eVirtualInputs vi, bool on);
    // Inhibits `vi` (or every input) in all channels until its physical
    // input reads zero; with `releaseEdge`, a held input reads one release.
    void UnpressButton(eVirtualInputs vi, bool releaseEdge);
    void UnpressButtons(bool releaseEdge);
    // Presses (value non-zero) or releases `vi` in the current channel, as
    // the device would; the next update sees it inhibited while still held.
    void SetInput(eVirtualInputs vi, float value);

    uint8_t State(int32_t vi, int32_t channel) const
    {
        return InRange(vi, channel) ? StateFlags[channel * kNumVirtualInputs + vi] : 0;
    }
    bool IsHeld(int32_t vi, int32_t channel) const { return (State(vi, channel) & input_state::kHeld) != 0; }
    bool IsPressedOnce(int32_t vi, int32_t channel) const { return (State(vi, channel) & input_state::kPressed) != 0; }
    bool IsPressedFirst(int32_t vi, int32_t channel) const
    {
        return (State(vi, channel) & input_state::kFirstPress) != 0;
    }
    bool IsReleasedOnce(int32_t vi, int32_t channel) const
    {
        return (State(vi, channel) & input_state::kReleased) != 0;
    }
    // The physical value behind `vi` while it is held in `channel`, else 0.
    float GetValue(int32_t vi, int32_t channel) const;

    // The channel that receives input now; eIChan_Total: none.
    static int32_t ms_eChannel;

    uint32_t m_uPhysicalInputsCount = 0;
    // 0 and 1: the logic double buffer; 2 and 3: the per-frame double buffer.
    float* m_pPhysicalInputs[4] = {};
    int32_t MappedInputs[EVI_MAX] = {}; // physical input behind each virtual input; 0: none
    uint8_t* m_pPhysFlags = nullptr;    // per physical input; kNeverInhibited
    uint8_t StateFlags[kNumInputChannels * kNumVirtualInputs] = {};
    int16_t RepeatCount[EVI_MAX] = {};
    float* m_pPhysTab = nullptr;
    int32_t iType = -1;
    int32_t iToggle = 0;
    int32_t iPerFrameToggle = 2;
    bool bConnected = false;
    bool bAIController = false;
    bool m_bDoneAnUpdate = false;
    int32_t iController;
    int16_t RepeatDelay = 16; // steps from the first press to the first repeat pulse
    int16_t RepeatRate = 4;   // steps between repeat pulses
    RumbleAnim m_RumbleAnims[kRumbleSlots] = {};

    // Physical flag: analogue inputs whose held state is never suppressed.
    static constexpr uint8_t kNeverInhibited = 0x01;

protected:
    // Every physical input of `table` (may be null) reads zero.
    bool AtRest(const float* table) const;
    // The state rule of every virtual input of `channel` against `table`
    // (may be null); `atRest` is AtRest(table).
    void ApplyStates(int32_t channel, const float* table, bool atRest);
    // Releases once, in `count` channels from `first`, every input that was
    // held there.
    void ReleaseChannels(int32_t first, int32_t count);

private:
    static bool InRange(int32_t vi, int32_t channel)
    {
        return vi >= 0 && vi < EVI_MAX && channel >= 0 && channel < eIChan_Total;
    }
    float Physical(const float* table, int32_t vi) const;
};
