/*
 * Feeds scripted remotes and GameCube pads to ControllerWii and checks what comes out: connection
 * states, virtual inputs, steering, rumble and error reports. Play takes a script whose lines
 * start with a frame number, and Step or Steps then run the frames from 0, so the eleventh step is
 * frame 10. Many tests turn on that count, because a remote delivers no input until its eleventh
 * step. Results are read from the controller's buffers, the global WiimoteHW entries and the
 * fixture's record of host calls. The stick and steering rules are checked by tables instead,
 * without a script.
 */
#include "app/input/ControllerWii.h"

#include <gtest/gtest.h>

#include <vector>

#include "ScriptedInput.h"
#include "app/input/PadMan.h"

namespace {

using ControllerWiiTest = ScriptedInput;

TEST_F(ControllerWiiTest, ARemoteReadsAsNoDeviceForItsFirstTenSteps)
{
    Play("0 remote0 alone buttons=A\n");
    for (int step = 0; step < 10; ++step) {
        Step();
        EXPECT_EQ(Controller(0).iType, -1) << step;
        EXPECT_FALSE(Controller(0).bConnected);
        EXPECT_FALSE(Held(0, EVI_ButtonAccept));
    }
    Step();
    EXPECT_EQ(Controller(0).iType, kWPADDevRemote);
    EXPECT_TRUE(Controller(0).bConnected);
    EXPECT_TRUE(Held(0, EVI_ButtonAccept));
    EXPECT_EQ(m_manager->GetNumPhysicalControllers(), 1);
    EXPECT_TRUE(WiimoteHW[0].uniqueIDValid);
    // Exactly one load in eleven steps, and for controller 0.
    EXPECT_EQ(m_host.miiLoads, (std::vector<int32_t>{0}));
}

TEST_F(ControllerWiiTest, ARemoteThatNeverSettlesIsTakenAfterOneHundredSteps)
{
    Play("0 remote0 alone\n");
    Step();
    int steps = 1;
    while (WiimoteHW[0].cstate == eConnecting && steps < 500) {
        // Set again before each step, so that the remote cannot settle whatever the step before
        // left here. The bound of 500 ends the loop if the remote is never taken.
        WiimoteHW[0].extensionIsInitialising = true; // an extension stuck mid-way
        Step();
        ++steps;
    }
    // The first step, then one hundred more spent in eConnecting.
    EXPECT_EQ(steps, 101);
    EXPECT_EQ(WiimoteHW[0].cstate, eConnected);
    Step();
    EXPECT_EQ(WiimoteHW[0].cstate, eBusy);
}

TEST_F(ControllerWiiTest, StickRuleHasADeadZoneAndSaturates)
{
    struct Case {
        int32_t raw, preScale, expected;
    };
    // The values fit three truncating steps: scale raw to 255, take off a dead zone of 32, stretch
    // the remaining 223 back to 255. For 12 of 75 that is 40, then 8, then 8 x 255 / 223 = 9; for
    // 161 of 322 it is 127, 95 and 108. Raw 9 scales to 30 and stays inside the dead zone, 80 of
    // 75 is held at 255, and a preScale of zero must still give 0.
    const Case cases[] = {
        {0, 75, 0},     {9, 75, 0},      {-9, 75, 0},     {12, 75, 9},       {-13, 75, -13},
        {75, 75, 255},  {-75, 75, -255}, {80, 75, 255},   {-127, 75, -255},  {322, 322, 255},
        {161, 322, 108}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControllerWii::StickRule(c.raw, c.preScale), c.expected) << c.raw << " / " << c.preScale;
}

TEST_F(ControllerWiiTest, SidewaysRemoteSteeringRules)
{
    struct Case {
        float x, y, z, expected;
    };
    // Outside the dead zone and full lock, the values fit y times the vector's length, less 0.1,
    // times -1.2, with a negative x left out of the length. For x 0.96 the length is 1.08706, so
    // 0.55440 - 0.1 gives -0.54528. For x -0.5 it is 0.71421, so 0.36425 - 0.1 gives -0.31710. The
    // row with 0.5, 0.51, 0.5 would reach only about -0.41 this way, so full lock is a case of its
    // own.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},       // no reading at all
        {0.0f, 0.0f, 1.0f, 0.0f},       // held level
        {0.0f, 0.09f, 1.0f, 0.0f},      // inside the dead zone
        {0.0f, -0.09f, 1.0f, 0.0f},
        {0.0f, 0.6f, 0.8f, -0.6f},      // (0.6 - 0.1) x -1.2
        {0.0f, -0.6f, 0.8f, 0.6f},
        {0.5f, 0.51f, 0.5f, -1.0f},     // full lock
        {0.5f, -0.51f, 0.5f, 1.0f},
        {0.96f, 0.51f, 0.0f, -0.54528f}, // x past the lock range: no full lock
        {-0.5f, 0.51f, 0.5f, -0.31710f},
        {0.0f, 2.0f, 0.0f, -1.0f},      // clamped
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ControllerWii::UpdateMotionSteering(c.x, c.y, c.z), c.expected, 1e-4f)
            << c.x << ", " << c.y << ", " << c.z;
    }
}

TEST_F(ControllerWiiTest, NunchukTiltSteeringRules)
{
    struct Case {
        float x, y, z, expected;
    };
    // The angle comes from twice y: 0.25 becomes 0.5, which is 30 of 90 degrees, hence a third. By
    // that sum alone y 0.1 would steer only about -0.13; the negative z is what makes it full
    // lock.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {0.0f, 0.25f, 0.9682458f, -1.0f / 3.0f}, // asin(-0.5) / (pi / 2)
        {0.0f, -0.25f, 0.9682458f, 1.0f / 3.0f},
        {0.0f, 0.5f, 0.8660254f, -1.0f},        // full lock at half
        {0.0f, 0.1f, -0.99f, -1.0f},             // turned past 90 degrees
        {0.5f, 0.5f, 0.0f, -1.0f},
        {0.5f, -0.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ControllerWii::CalcTiltSteer(c.x, c.y, c.z), c.expected, 1e-5f)
            << c.x << ", " << c.y << ", " << c.z;
    }
}

TEST_F(ControllerWiiTest, EachDeviceFillsItsInputs)
{
    Play("0 remote0 nunchuk buttons=Z,C,A,HOME stick=0.5,-1 acc=0,0.6,0.8\n"
         "0 remote1 classic buttons=ZL,R,X,down,HOME stick=1,0 rstick=0,-1\n"
         "0 remote2 alone buttons=+,B acc=0.5,0.6,0.5\n"
         "0 pad3 on buttons=A,L,START stick=1,0 rstick=0,-1 triggers=0.1,1\n");
    Steps(11);
    EXPECT_TRUE(Held(0, EVI_ButtonRightStick)); // Z
    EXPECT_TRUE(Held(0, EVI_ButtonLeftStick));  // C
    EXPECT_TRUE(Held(0, EVI_ButtonAccept));
    // Half a stick reads about 0.43, because the dead zone is taken off before the range is
    // stretched again.
    EXPECT_NEAR(Value(0, EVI_LeftStickX), 110.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Value(0, EVI_LeftStickY), -1.0f);
    EXPECT_TRUE(Held(0, EVI_LeftStickDown));
    // The nunchuk tilt rule is at work: y 0.6 is past its half and gives full lock, where the
    // sideways rule would give -0.6 for the same reading.
    EXPECT_NEAR(Value(0, EVI_TiltAxisX), -1.0f, 1e-5f);
    EXPECT_TRUE(WiimoteHW[0].homeButton);

    EXPECT_TRUE(Held(1, EVI_LeftShoulderBottom)); // ZL
    EXPECT_TRUE(Held(1, EVI_RightShoulderTop));   // R
    EXPECT_TRUE(Held(1, EVI_ButtonLeft));         // X
    EXPECT_TRUE(Held(1, EVI_PadDown));
    EXPECT_FLOAT_EQ(Value(1, EVI_LeftPadY), -1.0f);
    // Only the digital direction gives way to the D-pad; the analogue value checked next still
    // reads full right.
    EXPECT_FALSE(Held(1, EVI_LeftStickRight)); // the D-pad is in use
    EXPECT_FLOAT_EQ(Value(1, EVI_LeftStickX), 1.0f);
    EXPECT_FLOAT_EQ(Value(1, EVI_RightStickY), -1.0f);
    EXPECT_TRUE(WiimoteHW[1].homeButton);

    EXPECT_TRUE(Held(2, EVI_ButtonStart));
    EXPECT_TRUE(Held(2, EVI_ButtonRight)); // B
    // A remote alone steers by the sideways rule, and this reading lies in its full lock range.
    EXPECT_FLOAT_EQ(Value(2, EVI_TiltAxisX), -1.0f);
    EXPECT_NEAR(Value(2, EVI_TiltAxisY), 0.5f * 0.318471f, 1e-6f);
    EXPECT_FLOAT_EQ(Value(2, EVI_AccY), 60.0f);

    // The pad drives controller 3: no remote is on channel 3.
    EXPECT_TRUE(Held(3, EVI_ButtonAccept));
    EXPECT_TRUE(Held(3, EVI_LeftShoulderTop));
    // 0.1 of 255 is 25.5, rounded to 26.
    EXPECT_FALSE(Held(3, EVI_LeftShoulderBottom)); // trigger at 26, not above 30
    EXPECT_TRUE(Held(3, EVI_RightShoulderBottom));
    EXPECT_TRUE(Held(3, EVI_ButtonCancel)); // START feeds both + and -
    // A pad's stick is not clamped to 1: a full push reads about 1.049, so code that uses the
    // value must allow for more than 1.
    EXPECT_NEAR(Value(3, EVI_LeftStickX), 255.0f / 243.0f, 1e-6f);
    EXPECT_NEAR(Value(3, EVI_RightStickY), -255.0f / 243.0f, 1e-6f);
    EXPECT_TRUE(Held(3, EVI_LeftStickRight));

    // The expected device silences the other extension's sticks.
    m_manager->SetPadMode(0, kWPADDevClassic, 0, false);
    m_manager->SetPadMode(1, kWPADDevNunchuk, 0, false);
    Step();
    EXPECT_FALSE(Held(0, EVI_LeftStickY));
    EXPECT_FALSE(Held(1, EVI_LeftStickX));
    // Only the sticks fall silent; the classic controller's X still counts although a nunchuk is
    // expected.
    EXPECT_TRUE(Held(1, EVI_ButtonLeft));
}

TEST_F(ControllerWiiTest, AGameCubePadDrivesItsPortOnlyWithoutARemote)
{
    Play("0 pad2 on buttons=A\n"
         "20 remote2 alone buttons=1\n");
    Step();
    EXPECT_TRUE(Held(2, EVI_ButtonAccept));
    EXPECT_FALSE(Held(1, EVI_ButtonAccept));
    EXPECT_FALSE(Controller(2).bConnected); // a pad is no connected remote
    // Runs to frame 19, the last one before the remote appears.
    Steps(19);
    EXPECT_TRUE(Held(2, EVI_ButtonAccept));
    Step(); // the remote starts connecting
    // The pad loses the port as soon as the remote starts to connect, so for ten steps neither
    // device gives input here.
    EXPECT_FALSE(Held(2, EVI_ButtonAccept));
    Steps(10);
    EXPECT_TRUE(Held(2, EVI_ButtonLeft));
    EXPECT_FALSE(Held(2, EVI_ButtonAccept));
}

// A player on the port's GameCube pad has a controller; pulling the pad out
// leaves none.
TEST_F(ControllerWiiTest, AGameCubePadInPlayIsNoDisconnectionUntilItIsPulledOut)
{
    Play("0 pad1 on\n"
         "30 pad1 off\n");
    SetControllerInteresting(1, true);
    // Frames 0 to 28, all with the pad plugged in; the ten steps after the check pass frame 30,
    // where it is pulled out.
    Steps(29);
    EXPECT_TRUE(m_host.errors.empty());
    Steps(10);
    ASSERT_FALSE(m_host.errors.empty());
    EXPECT_EQ(m_host.errors.back(), (TestInputHost::Error{kWiiErrorControllerDisconnected, 1}));
}

TEST_F(ControllerWiiTest, WithoutAReportEachBufferIsClearedOnceThenLeftAlone)
{
    Play("10 remote0 alone\n");
    // One step for each of the two input buffers, so that both have had their clearing before the
    // marks go in.
    Steps(2);
    // Anything written into an idle controller's buffers stays there.
    Controller(0).m_pPhysicalInputs[0][ControllerWii::kSlotA] = 1.0f;
    // Both buffers are marked, so the button reads as held whichever of them is current.
    Controller(0).m_pPhysicalInputs[1][ControllerWii::kSlotA] = 1.0f;
    Steps(3);
    EXPECT_TRUE(Held(0, EVI_ButtonAccept));
    Steps(10); // frames 5 to 14: the remote connecting is not trusted yet
    EXPECT_TRUE(Held(0, EVI_ButtonAccept));
    // The remote appears at frame 10, so frame 20 is its eleventh step. Its report has no A
    // pressed and overwrites the mark.
    Steps(6); // frame 20: its first trusted report is converted
    EXPECT_FALSE(Held(0, EVI_ButtonAccept));
}

TEST_F(ControllerWiiTest, TheSidewaysPadAndTheSwappedLayoutRemapAfterALetGo)
{
    Play("0 remote0 alone buttons=right,1\n"
         "20 remote0 alone buttons=1\n"
         "21 remote0 alone buttons=right,1\n"
         "26 remote0 alone buttons=right\n"
         "27 remote0 alone buttons=right,1\n");
    Steps(11);
    EXPECT_TRUE(Held(0, EVI_PadRight));
    // While rotation is not allowed, asking for it leaves the controller's rotation at 0.
    m_manager->m_fAllowDPadRot = false;
    m_manager->SetPadMode(0, 255, 1, false);
    EXPECT_EQ(Controller(0).m_yDPadRot, 0);

    Steps(4);
    m_manager->m_fAllowDPadRot = true;
    m_manager->SetPadMode(0, 255, 1, false);
    // The new mapping waits for the held direction to be let go once; otherwise a press begun as
    // right would turn into up midway.
    EXPECT_TRUE(Controller(0).IsReleasedOnce(EVI_PadRight, eIChan_Base));
    Step();
    EXPECT_FALSE(Held(0, EVI_PadUp)); // still the same press
    Steps(6);                         // to frame 21: let go and pressed again
    EXPECT_TRUE(Held(0, EVI_PadUp));
    EXPECT_FLOAT_EQ(Value(0, EVI_LeftPadY), 1.0f);
    EXPECT_FALSE(Held(0, EVI_PadRight));

    EXPECT_TRUE(Held(0, EVI_Button3)); // 1
    // The swapped layout waits in the same way: button 1 is let go at frame 26 and pressed again
    // at frame 27.
    m_manager->SetPadMode(0, 255, 1, true);
    Steps(6); // to frame 27
    EXPECT_TRUE(Held(0, EVI_ButtonBack)); // 1 in the swapped layout
    EXPECT_FALSE(Held(0, EVI_Button3));
    EXPECT_TRUE(Held(0, EVI_ButtonLeft)); // the plain button input never moves
}

TEST_F(ControllerWiiTest, HomeTriggersAfterTwoSettledSamples)
{
    Play("0 remote0 alone buttons=HOME\n");
    Steps(11);
    EXPECT_FALSE(WiimoteHW[0].homeButtonTriggered); // the first settled sample
    Step();
    EXPECT_TRUE(WiimoteHW[0].homeButtonTriggered);
}

TEST_F(ControllerWiiTest, RumbleLevelsBecomePulsePeriods)
{
    ControllerWii& pad = Controller(0);
    pad.SetRumble(1.0f, EVI_RumbleA);
    EXPECT_EQ(WiimoteHW[0].rumblePeriod[0], 90);
    EXPECT_EQ(WiimoteHW[0].rumbleDuty[0], 45);
    pad.SetRumble(0.0f, EVI_RumbleA);
    EXPECT_EQ(WiimoteHW[0].rumblePeriod[0], 0);
    EXPECT_EQ(WiimoteHW[0].rumbleDuty[0], 0);
    // A level just above zero still gives a short pulse, 10 on in a period of 50; only zero itself
    // stops the channel.
    pad.SetRumble(0.0001f, EVI_RumbleA);
    EXPECT_EQ(WiimoteHW[0].rumblePeriod[0], 50);
    EXPECT_EQ(WiimoteHW[0].rumbleDuty[0], 10);
    pad.SetRumble(0.5f, EVI_RumbleB);
    EXPECT_EQ(WiimoteHW[0].rumblePeriod[1], 100);
    EXPECT_EQ(WiimoteHW[0].rumbleDuty[1], 50);
    // An input that is not a rumble channel must leave both settings alone, so channel B keeps its
    // period of 100.
    pad.SetRumble(1.0f, EVI_AccX);
    EXPECT_EQ(WiimoteHW[0].rumblePeriod[1], 100);
}

TEST_F(ControllerWiiTest, TheMotorPulsesWithChannelA)
{
    Play("0 remote0 alone\n");
    SetControllerInteresting(0, true);
    const RumbleASDR endless{0, 10, 0, 1.0f, kRumbleLoopForever};
    m_manager->StartVibration(0, 0, &endless, nullptr, 1.0f);
    // Ten steps leave the remote just short of settled, so the first sample taken below is the
    // pulse's phase 0.
    Steps(10);
    std::vector<bool> motor;
    for (int i = 0; i < 12; ++i) {
        Step();
        motor.push_back(host_wpad::GetChannel(0).motorOn);
    }
    // 90 ms periods, 45 ms on, 16 ms per NTSC frame: phases 0, 16, 32, 48,
    // 64, 80, 6, 22, ...
    EXPECT_EQ(motor, (std::vector<bool>{true, true, true, false, false, false, true, true, true, false, false, false}));

    // Blocked rumble and remotes out of play stay still.
    WiiSetRumbleBlocker(4, true);
    // The twelve samples end at phase 86, so this step would be at phase 12, inside the on part. A
    // still motor therefore shows the block and not the pulse's own pause.
    Step();
    EXPECT_FALSE(host_wpad::GetChannel(0).motorOn);
    WiiSetRumbleBlocker(4, false);
    SetControllerInteresting(0, false);
    Steps(3);
    EXPECT_FALSE(host_wpad::GetChannel(0).motorOn);
}

TEST_F(ControllerWiiTest, PluggingInAClassicControllerStopsTheMotorOnceSettled)
{
    Play("0 remote0 alone\n"
         "30 remote0 classic\n");
    SetControllerInteresting(0, true);
    const RumbleASDR endless{0, 10, 0, 1.0f, kRumbleLoopForever};
    m_manager->StartVibration(0, 0, nullptr, &endless, 1.0f); // channel B: always on at full power
    Steps(30);
    EXPECT_TRUE(host_wpad::GetChannel(0).motorOn);
    // Frames 30 to 39: the change of extension keeps the remote busy for ten steps with the motor
    // still running, and the eleventh settles it and stops the motor.
    Steps(10);
    EXPECT_EQ(WiimoteHW[0].cstate, eBusy);
    EXPECT_TRUE(host_wpad::GetChannel(0).motorOn);
    Step();
    EXPECT_EQ(WiimoteHW[0].cstate, eConnected);
    EXPECT_FALSE(host_wpad::GetChannel(0).motorOn);
}

TEST_F(ControllerWiiTest, LowBatteryIsReportedAtOnceADisconnectionAfterTwoFrames)
{
    Play("0 remote1 alone battery=low\n"
         "0 remote2 alone\n"
         "0 remote3 alone\n"
         "40 remote2 off\n"
         "40 remote3 off\n");
    SetControllerInteresting(1, true);
    SetControllerInteresting(2, true);
    using Error = TestInputHost::Error;
    Steps(10);
    EXPECT_TRUE(m_host.errors.empty()); // connecting remotes raise nothing
    Step();
    EXPECT_EQ(m_host.errors, (std::vector<Error>{{kWiiErrorControllerBatteryLow, 1}}));

    // Runs to frame 39, so the errors are cleared just before two remotes go off at frame 40.
    Steps(29);
    m_host.errors.clear();
    Steps(2);
    // Frames 40 and 41 may repeat the low battery of controller 1, any number of times or not at
    // all, but must not yet name controller 2.
    for (const Error& error : m_host.errors)
        EXPECT_EQ(error.controller, 1);
    // Frame 42, the third step without the remote, is the first to report its loss.
    Step();
    EXPECT_EQ(m_host.errors.back(), (Error{kWiiErrorControllerDisconnected, 2}));

    // Held back while blocked; remote 3 was never in play.
    SetBlockPadOutMessage(0, 1);
    m_host.errors.clear();
    Steps(5);
    EXPECT_TRUE(m_host.errors.empty());
}

TEST_F(ControllerWiiTest, ADiscErrorSendsRemotesAwayAndTheyMayReturnAfterIt)
{
    Play("0 remote0 alone buttons=A\n"
         "50 remote0 alone\n");
    SetControllerInteresting(0, true);
    // Controller 1 has no remote, so keeping it alive leaves a channel to wait for. With only the
    // connected remote 0 in play, new connections would be refused.
    SetControllerKeepAlive(1, true);
    Steps(20);
    ASSERT_TRUE(Held(0, EVI_ButtonAccept));
    EXPECT_TRUE(host_wpad::IsAcceptingConnections()); // channel 1 may still join

    m_host.powerLock = 0x02;
    // One step must do it all: drop the remote, refuse new ones and release the button that was
    // held.
    Step();
    EXPECT_FALSE(host_wpad::GetChannel(0).connected);
    EXPECT_FALSE(host_wpad::IsAcceptingConnections());
    EXPECT_FALSE(Held(0, EVI_ButtonAccept));

    m_host.powerLock = 0;
    Step();
    EXPECT_TRUE(host_wpad::IsAcceptingConnections());
    Steps(29); // to frame 50: the player presses a button
    // Frame 50 is only the first step of the new connection, so the remote cannot be eConnected
    // yet; having left eDisconnected is enough.
    EXPECT_NE(WiimoteHW[0].cstate, eDisconnected);
}

TEST_F(ControllerWiiTest, ProgramDrivenControllersTakeTheUpperSlots)
{
    const int32_t first = m_manager->AddAIController();
    // Slots 0 to 3 stay with the remote channels. Later calls hand out the next slot in turn, and
    // -1 once the slots are used up.
    EXPECT_EQ(first, 4);
    EXPECT_TRUE(m_manager->pControllers[4]->bAIController);
    for (int32_t slot = 5; slot < VrnInputManager::kMaxControllerSlots; ++slot)
        EXPECT_EQ(m_manager->AddAIController(), slot);
    EXPECT_EQ(m_manager->AddAIController(), -1);
    // They never touch a remote channel.
    m_manager->pControllers[4]->SetRumble(1.0f, EVI_RumbleA);
    // Slot 4 lies past the remote channels, so these updates have no device to read and iType must
    // stay -1.
    m_manager->pControllers[4]->Update(0, 0);
    m_manager->pControllers[4]->PerFrameUpdate();
    EXPECT_EQ(m_manager->pControllers[4]->iType, -1);
}

} // namespace
