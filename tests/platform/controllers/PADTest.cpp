/*
 * Plays a one-line script through the pad library, checking that PADRead reports it in the pad's
 * units and PADClamp limits the sticks.
 */
#include "platform/controllers/PAD.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/controllers/InputScript.h"

namespace {

TEST(PADTest, PadsReadTheScriptAndClampTheirSticks)
{
    const std::string text = "0 pad1 on buttons=A,Z stick=-1,1 triggers=0.5,0\n";
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Parse(text.data(), text.size(), &error));
    host_input::SetScript(&script);
    PADInit();
    PADStatus status[kPADPorts];
    PADRead(status);
    // The script names only pad1, so port 0 reports no controller.
    EXPECT_EQ(status[0].err, kPADErrNoController);
    EXPECT_EQ(status[1].err, kPADErrNone);
    EXPECT_EQ(status[1].button, kPADButtonA | kPADTriggerZ);
    EXPECT_EQ(status[1].stickX, -kPADStickFullScale);
    EXPECT_EQ(status[1].stickY, kPADStickFullScale);
    EXPECT_EQ(status[1].triggerL, 128);
    // A stick at 1 or -1 gives exactly full scale, so values beyond it are written in by hand.
    status[1].cStickX = 120;
    status[1].stickY = -128;
    PADClamp(status);
    EXPECT_EQ(status[1].cStickX, kPADStickFullScale);
    EXPECT_EQ(status[1].stickY, -kPADStickFullScale);
    host_input::SetScript(nullptr);
}

} // namespace
