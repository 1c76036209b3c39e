#include "vehicle/ControlData.h"

ControlData::ControlData()
{
    for (ButtonState& state : m_aButtonState)
        state = BUTTON_STATE_OFF;
}
