/*
 * Holds the table of controller layouts and moves a driver's input record through a logic step.
 * OnUpdate opens the step by clearing the driven axes and ageing the button states; the producers
 * then set axes and press or release buttons; UpdateState closes it by clearing what
 * m_ControlState does not allow. Masking before the producers have written would let their input
 * through.
 */
#include "vehicle/ControlData.h"

namespace {

// The input manager's virtual input codes the configurations use.
enum : int32_t {
    None = 0,
    LeftShoulderTop = 1,
    LeftShoulderBottom = 2,
    RightShoulderTop = 3,
    RightShoulderBottom = 4,
    LeftPadX = 5,
    LeftPadY = 6,
    LeftStickX = 9,
    LeftStickY = 10,
    RightStickY = 12,
    ButtonLeftStick = 21,
    ButtonRightStick = 22,
    PadUp = 23,
    PadDown = 24,
    ButtonTop = 30,
    ButtonBottom = 31,
    ButtonLeft = 32,
    ButtonRight = 33,
    ButtonCancel = 34,
    TiltAxisX = 39,
    TiltAxisY = 40,
};

} // namespace

// Row 0 shakes the remote for stunts, row 1 tilts it to steer, rows 2 and 3
// use the sticks, row 4 is the fallback for a missing pad.
const int32_t g_cControlConfigs[ControlData::kNumConfigs][ControlData::kNumConfigSlots] = {
    {ButtonTop, None, ButtonLeft, None, LeftPadX, LeftPadY, ButtonBottom, ButtonCancel, None, None, ButtonRight, None,
     None, None, None, None, None, None, None},
    {ButtonTop, None, ButtonLeft, ButtonRight, TiltAxisX, TiltAxisY, ButtonBottom, ButtonCancel, None, None, PadUp,
     None, PadDown, None, None, None, None, None, None},
    {ButtonBottom, None, ButtonRight, None, LeftStickX, LeftStickY, ButtonLeftStick, ButtonCancel, None, None,
     ButtonRightStick, None, None, None, None, None, None, None, None},
    {ButtonBottom, RightStickY, ButtonRight, RightShoulderTop, LeftStickX, LeftStickY, ButtonLeft, ButtonCancel, None,
     None, LeftShoulderTop, None, None, LeftShoulderBottom, RightShoulderBottom, None, None, None, None},
    {RightShoulderBottom, None, LeftShoulderBottom, None, LeftStickX, LeftStickY, RightStickY, None, PadUp, PadDown,
     ButtonRight, None, ButtonLeft, None, None, None, None, None, None},
};

ControlData::ControlData()
{
    // Off is 1, not 0, so zeroed memory would not be a valid state.
    for (ButtonState& state : m_aButtonState)
        state = BUTTON_STATE_OFF;
}

const int32_t* ControlData::GetConfig() const
{
    // The id comes from the save data: one past the table reads the default
    // layout rather than another record's memory.
    return g_cControlConfigs[m_uiConfigID < kNumConfigs ? m_uiConfigID : 0];
}

void ControlData::OnUpdate()
{
    m_pkfUpDown.m_Data = 0.0f;
    m_pkfLeftRight.m_Data = 0.0f;
    m_pkfAccelerator.m_Data = 0.0f;
    m_pkfBrake.m_Data = 0.0f;
    // Ageing comes before the step's new input, so the pressed and released states last for one
    // step. A held button stays held until ReleaseButton is called.
    for (ButtonState& state : m_aButtonState) {
        if (state == BUTTON_STATE_PRESSED)
            state = BUTTON_STATE_HELD;
        else if (state == BUTTON_STATE_RELEASED)
            state = BUTTON_STATE_OFF;
    }
}

void ControlData::UpdateState()
{
    if ((m_ControlState & kAllowSteering) == 0)
        m_pkfLeftRight.m_Data = 0.0f;
    if ((m_ControlState & kAllowAccelerator) == 0)
        m_pkfAccelerator.m_Data = 0.0f;
    if ((m_ControlState & kAllowBrake) == 0)
        m_pkfBrake.m_Data = 0.0f;
    // Forced straight to off, so readers see no release when firing is forbidden while the button
    // is down.
    if ((m_ControlState & kAllowFire) == 0)
        m_aButtonState[BUTTON_FIRE] = m_aButtonState[BUTTON_FIRE_BACKWARDS] = BUTTON_STATE_OFF;
    if ((m_ControlState & kAllowCamera) == 0)
        for (Button b : {BUTTON_LOOK_BACK, BUTTON_CAMERA_PREV, BUTTON_CAMERA_NEXT, BUTTON_CAMERA_VIEW})
            m_aButtonState[b] = BUTTON_STATE_OFF;
}

void ControlData::PressButton(Button b)
{
    if (b >= BUTTON_MAX)
        return;
    // A button pressed every step goes from off to pressed, then OnUpdate makes it held and
    // further presses change nothing. Released and pressed again within one step, it returns to
    // held, without a second press showing.
    if (m_aButtonState[b] == BUTTON_STATE_OFF)
        m_aButtonState[b] = BUTTON_STATE_PRESSED;
    else if (m_aButtonState[b] == BUTTON_STATE_RELEASED)
        m_aButtonState[b] = BUTTON_STATE_HELD;
}

void ControlData::ReleaseButton(Button b)
{
    if (b >= BUTTON_MAX)
        return;
    // Releasing a button that is off does nothing, so no release appears without a press before
    // it.
    if (m_aButtonState[b] == BUTTON_STATE_PRESSED || m_aButtonState[b] == BUTTON_STATE_HELD)
        m_aButtonState[b] = BUTTON_STATE_RELEASED;
}
