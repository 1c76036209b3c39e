#pragma once

#include <cstdint>

#include "foundation/bits/PackedFloat.h"
#include "foundation/maths/KoFloatInVec.h"

// Who drives a racer.
enum ControlType_t : uint32_t {
    kControlType_None = 0, // traffic and the scripted states
    kControlType_Human = 1,
    kControlType_Ai = 2,
    kControlType_Remote = 3,
    kControlType_Ghost = 4,
};

// What a racer's driver operates: five analogue axes, thirteen buttons with
// edge states, three enable bits and the mask of the controls the race
// allows now. Every control state writes it once per logic step (the
// controller owns the writers); the vehicle, the racer, the gadgets, the
// special moves, the cameras and the network replication read it, so an AI
// can take over a human's racer without the readers noticing.
//
// Inside the record the axes are plain floats; their packed form (bits and
// range in the type) is used only when a racer is replicated.
class ControlData {
public:
    // A button's state; a constructed record has every button off.
    enum ButtonState : uint32_t {
        BUTTON_STATE_OFF = 1,
        BUTTON_STATE_PRESSED = 2, // went down this step
        BUTTON_STATE_HELD = 3,
        BUTTON_STATE_RELEASED = 4, // went up this step
    };

    enum Button : uint32_t {
        BUTTON_FIRE = 0,
        BUTTON_FIRE_BACKWARDS = 1,
        BUTTON_STUNT = 2,
        BUTTON_LOOK_BACK = 3,
        BUTTON_CAMERA_PREV = 4,
        BUTTON_CAMERA_NEXT = 5,
        BUTTON_CAMERA_VIEW = 6,
        BUTTON_LEFT = 7,
        BUTTON_RIGHT = 8,
        BUTTON_UP = 9,
        BUTTON_DOWN = 10,
        BUTTON_RESPOT = 11,
        BUTTON_RESTART = 12,
        BUTTON_MAX = 13,
    };

    // Bits of m_ControlState: what the race lets through.
    static constexpr uint32_t kAllowSteering = 0x02;
    static constexpr uint32_t kAllowAccelerator = 0x04;
    static constexpr uint32_t kAllowBrake = 0x08;
    static constexpr uint32_t kAllowFire = 0x10;
    static constexpr uint32_t kAllowCamera = 0x40; // look back and the three camera buttons

    // Pad numbers from here up mean "no pad".
    static constexpr uint32_t kNoPad = 16;

    // The controller configurations: each row maps the record's inputs to
    // the input manager's virtual input codes (0: the slot is unused and
    // reads 0). Slots: 0-1 accelerator, 2-3 brake, 4 steering (positive
    // right), 5 up/down (positive up), 6 look back, 7 camera view, 8-9
    // camera previous and next target, 10-11 fire, 12 fire backwards, 13-14
    // further look-back inputs, 15-16 steer left and right, 17-18 up and
    // down. Row 1 is the tilt layout, row 4 the one a missing pad falls
    // back to.
    static constexpr uint32_t kNumConfigs = 5;
    static constexpr uint32_t kNumConfigSlots = 19;

    // Pad 0, configuration 0, every button off, every axis 0, sliding and
    // drifting enabled, super steering disabled, nothing allowed.
    ControlData();

    // The row of m_uiConfigID; a row past the last reads as row 0.
    const int32_t* GetConfig() const;

    // Start of a logic step: the four driven axes back to 0 (the catch-up
    // value stays), pressed buttons held and released ones off.
    void OnUpdate();
    // End of a logic step: what the controls-state mask does not allow is
    // cleared. The up/down axis, the catch-up value and the stunt,
    // direction, respot and restart buttons are never masked.
    void UpdateState();

    // A producer that wants a button held presses it every step. A press
    // turns off into pressed and a release of this step back into held; a
    // release turns pressed or held into released. Buttons outside the
    // record are ignored.
    void PressButton(Button b);
    void ReleaseButton(Button b);

    // Stored as given, without clamping.
    void SetUpDown(const KoFloatInVec& v) { m_pkfUpDown.m_Data = v.v; }
    void SetLeftRight(const KoFloatInVec& v) { m_pkfLeftRight.m_Data = v.v; }
    void SetAccelerator(const KoFloatInVec& v) { m_pkfAccelerator.m_Data = v.v; }
    void SetBrake(const KoFloatInVec& v) { m_pkfBrake.m_Data = v.v; }
    void SetCatchup(float v) { m_pkfCatchup.m_Data = v; }

    // A button outside the record reads as off.
    bool IsButtonPressed(Button b) const { return State(b) == BUTTON_STATE_PRESSED; }
    bool IsButtonHeld(Button b) const
    {
        return State(b) == BUTTON_STATE_PRESSED || State(b) == BUTTON_STATE_HELD;
    }
    bool IsButtonReleased(Button b) const { return State(b) == BUTTON_STATE_RELEASED; }

    KoFloatInVec GetUpDown() const { return m_pkfUpDown.m_Data; }
    KoFloatInVec GetLeftRight() const { return m_pkfLeftRight.m_Data; }
    KoFloatInVec GetAccelerator() const { return m_pkfAccelerator.m_Data; }
    KoFloatInVec GetBrake() const { return m_pkfBrake.m_Data; }
    float GetUpDownFloat() const { return m_pkfUpDown.m_Data; }
    float GetLeftRightFloat() const { return m_pkfLeftRight.m_Data; }
    float GetAcceleratorFloat() const { return m_pkfAccelerator.m_Data; }
    float GetBrakeFloat() const { return m_pkfBrake.m_Data; }
    float GetCatchup() const { return m_pkfCatchup.m_Data; }

    uint32_t m_uiPadNum = 0;
    uint32_t m_uiConfigID = 0; // row of the controller configurations in use, 0 to 4
    ButtonState m_aButtonState[BUTTON_MAX];
    PackedFloat<float, 5, -1, 1, true> m_pkfUpDown;     // positive: up, forward tilt
    PackedFloat<float, 6, -1, 1, true> m_pkfLeftRight;  // -1 left to 1 right
    PackedFloat<float, 3, 0, 1, true> m_pkfAccelerator;
    PackedFloat<float, 2, 0, 1, true> m_pkfBrake;
    PackedFloat<float, 4, 0, 1, true> m_pkfCatchup;     // catch-up assistance
    bool m_bSlidingEnabled : 1 = true;
    bool m_bDriftingEnabled : 1 = true;
    bool m_bSuperSteeringEnabled : 1 = false;
    uint32_t m_ControlState = 0;

private:
    ButtonState State(Button b) const { return b < BUTTON_MAX ? m_aButtonState[b] : BUTTON_STATE_OFF; }
};

extern const int32_t g_cControlConfigs[ControlData::kNumConfigs][ControlData::kNumConfigSlots];
