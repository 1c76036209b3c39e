#include <gtest/gtest.h>

#include "vehicle/ControlData.h"

namespace {

TEST(ControlData, StartsWithEverythingOffAndDriftingAllowed)
{
    const ControlData data;
    EXPECT_EQ(data.m_uiPadNum, 0u);
    EXPECT_EQ(data.m_uiConfigID, 0u);
    for (uint32_t b = 0; b < ControlData::BUTTON_MAX; ++b)
        EXPECT_EQ(data.m_aButtonState[b], ControlData::BUTTON_STATE_OFF) << b;
    EXPECT_EQ(data.GetAcceleratorFloat(), 0.0f);
    EXPECT_EQ(data.GetCatchup(), 0.0f);
    EXPECT_TRUE(data.m_bSlidingEnabled);
    EXPECT_TRUE(data.m_bDriftingEnabled);
    EXPECT_FALSE(data.m_bSuperSteeringEnabled);
    EXPECT_EQ(data.m_ControlState, 0u);
}

TEST(ControlData, ButtonQueriesReadTheEdgeStates)
{
    ControlData data;
    struct Case {
        ControlData::ButtonState state;
        bool pressed, held, released;
    } const cases[] = {{ControlData::BUTTON_STATE_OFF, false, false, false},
                       {ControlData::BUTTON_STATE_PRESSED, true, true, false},
                       {ControlData::BUTTON_STATE_HELD, false, true, false},
                       {ControlData::BUTTON_STATE_RELEASED, false, false, true}};
    for (const Case& c : cases) {
        data.m_aButtonState[ControlData::BUTTON_STUNT] = c.state;
        EXPECT_EQ(data.IsButtonPressed(ControlData::BUTTON_STUNT), c.pressed) << c.state;
        EXPECT_EQ(data.IsButtonHeld(ControlData::BUTTON_STUNT), c.held) << c.state;
        EXPECT_EQ(data.IsButtonReleased(ControlData::BUTTON_STUNT), c.released) << c.state;
        EXPECT_FALSE(data.IsButtonHeld(ControlData::BUTTON_FIRE)) << "the others stay off";
    }
    data.m_aButtonState[ControlData::BUTTON_RESTART] = ControlData::BUTTON_STATE_HELD;
    EXPECT_FALSE(data.IsButtonHeld(static_cast<ControlData::Button>(13))) << "past the last button";
}

TEST(ControlData, AxesReadAsTheyWereWritten)
{
    ControlData data;
    data.m_pkfLeftRight.m_Data = -0.75f;
    data.m_pkfUpDown.m_Data = 1.5f; // not clamped
    data.m_pkfBrake.m_Data = 0.3f;
    data.m_pkfCatchup.m_Data = 0.6f;
    EXPECT_EQ(data.GetLeftRight().v, -0.75f);
    EXPECT_EQ(data.GetLeftRightFloat(), -0.75f);
    EXPECT_EQ(data.GetUpDown().v, 1.5f);
    EXPECT_EQ(data.GetBrakeFloat(), 0.3f);
    EXPECT_EQ(data.GetCatchup(), 0.6f);
}

} // namespace
