#include <gtest/gtest.h>

#include "ScriptedInput.h"
#include "platform/controllers/KPAD.h"

namespace {

using ControllerAssignmentTest = ScriptedInput;

uint8_t Connected()
{
    uint8_t mask = 0;
    for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan) {
        if (host_wpad::GetChannel(chan).connected)
            mask |= static_cast<uint8_t>(1u << chan);
    }
    return mask;
}

TEST_F(ControllerAssignmentTest, WithNothingInPlayEveryRemoteStaysAndMoreMayJoin)
{
    Play("0 remote0 alone\n0 remote2 alone\n");
    Steps(3);
    EXPECT_EQ(Connected(), 0x05);
    EXPECT_EQ(g_yConnectedPads, 0x05);
    EXPECT_TRUE(host_wpad::IsAcceptingConnections());
}

TEST_F(ControllerAssignmentTest, AConnectedMasterAloneSendsTheOthersAwayAndRefusesMore)
{
    Play("0 remote0 alone\n0 remote1 alone\n0 remote3 alone\n");
    m_manager->m_bMasterControllerSelected = true;
    m_manager->m_iMasterController = 1;
    m_manager->MasterChanged();
    EXPECT_EQ(g_yInteresting_Master, 0x02);
    Steps(3);
    EXPECT_EQ(Connected(), 0x02);
    EXPECT_FALSE(host_wpad::IsAcceptingConnections());
    EXPECT_EQ(g_yConnectedPads, 0x02);

    // Without its own remote the master leaves every channel open.
    m_manager->m_iMasterController = 2;
    m_manager->MasterChanged();
    Step();
    EXPECT_TRUE(host_wpad::IsAcceptingConnections());

    // A master slot past the remotes has no channel.
    m_manager->m_iMasterController = 5;
    m_manager->MasterChanged();
    EXPECT_EQ(g_yInteresting_Master, 0);
}

TEST_F(ControllerAssignmentTest, RemotesInPlayAndKeptStayTheRestGo)
{
    Play("0 remote0 alone\n0 remote1 alone\n0 remote2 alone\n0 remote3 alone\n");
    SetControllerInteresting(0, true);
    SetControllerKeepAlive(2, true);
    Steps(2);
    EXPECT_EQ(Connected(), 0x05);
    EXPECT_FALSE(host_wpad::IsAcceptingConnections());
    EXPECT_EQ(GetControllerInteresting(), 0x01);

    // The HOME menu keeps everyone and lets anyone in.
    ControllerWii::ms_fNoDisconnect = true;
    Step();
    EXPECT_TRUE(host_wpad::IsAcceptingConnections());
}

TEST_F(ControllerAssignmentTest, JoinModesKeepChannelsOpenUntilEnoughPlayersAreIn)
{
    Play("0 remote0 alone\n0 remote1 alone\n0 remote3 alone\n");
    ControllerWii::AllowJoiners(1);
    SetControllerInteresting(0, true);
    SetControllerInteresting(2, true);
    Steps(2);
    // Channel 2 is in play but not connected: all stay, more may join.
    EXPECT_EQ(Connected(), 0x0B);
    EXPECT_TRUE(host_wpad::IsAcceptingConnections());

    SetControllerInteresting(2, false);
    Step();
    EXPECT_EQ(Connected(), 0x01);
    EXPECT_FALSE(host_wpad::IsAcceptingConnections());
    EXPECT_FALSE(IsThereMainInteresting()); // joining is on
}

TEST_F(ControllerAssignmentTest, ALockedPlayerFollowsTheirRemoteToAnotherChannel)
{
    Play("0 remote0 alone id=1\n"
         "0 remote1 alone id=2\n"
         "30 remote0 off\n"
         "30 remote1 off\n"
         "40 remote1 alone id=1\n");
    ControllerWii::AllowJoiners(2);
    Steps(11);
    ControllerWii::CharSelFudge(0, 0, true); // player 0 on remote 1 (channel 0)
    ControllerWii::CharSelFudge(1, 1, true); // player 1 on remote 2 (channel 1)
    EXPECT_EQ(g_lockedPads[0].locked, kPadLocked);
    EXPECT_EQ(g_lockedPads[0].uniqueID[5], 1);
    EXPECT_EQ(ControllerWii::GetPadFromPlayer(1, 7), 1);
    Step();
    EXPECT_EQ(WiimoteHW[0].playerTemp, 0);
    EXPECT_EQ(WiimoteHW[1].playerTemp, 1);
    EXPECT_EQ(g_yInteresting_Main, 0x03);

    // Both remotes drop out; remote 1 comes back on channel 1.
    Steps(40);
    EXPECT_EQ(WiimoteHW[1].cstate, eConnected);
    EXPECT_EQ(WiimoteHW[1].playerTemp, 0);
    EXPECT_EQ(ControllerWii::GetPadFromPlayer(0, 7), 1);
    EXPECT_EQ(ControllerWii::GetPadFromPlayer(1, 7), 0); // the two swapped
    EXPECT_EQ(g_yInteresting_Main, 0x03);
    EXPECT_EQ(g_yKeepAlive, 0x03);

    // Outside lock mode the caller's own choice stands; a player without a
    // channel has none.
    ControllerWii::CharSelFudge(3, 255, false);
    EXPECT_EQ(ControllerWii::GetPadFromPlayer(3, 7), -2);
    ControllerWii::AllowJoiners(1);
    EXPECT_EQ(ControllerWii::GetPadFromPlayer(3, 7), 7);
}

TEST_F(ControllerAssignmentTest, AReservedPlayerTakesTheFirstUnclaimedRemote)
{
    Play("0 remote2 alone id=5\n");
    ControllerWii::AllowJoiners(2);
    ControllerWii::CharSelFudge(1, 3, true); // channel 3 has no remote yet
    EXPECT_EQ(g_lockedPads[1].locked, kPadReserved);
    Steps(11);
    EXPECT_EQ(g_lockedPads[1].locked, kPadLocked);
    EXPECT_EQ(g_lockedPads[1].uniqueID[5], 5);
    EXPECT_EQ(WiimoteHW[2].playerTemp, 1);
    EXPECT_EQ(g_lockedPads[1].chanHW, 3); // the channel follows an update later
    Step();
    EXPECT_EQ(g_lockedPads[1].chanHW, 2);
    EXPECT_EQ(g_yInteresting_Main, 0x04);

    ClearKeepAlive(true);
    EXPECT_EQ(g_lockedPads[1].locked, kPadFree);
}

TEST_F(ControllerAssignmentTest, PointersReturnToTheGamesChoiceAfterTheHomeMenu)
{
    GameSetWiimotePointersOn(true);
    SetControllerPointerOnHW(false, 2);
    EXPECT_TRUE(host_kpad::IsDpdEnabled(0));
    EXPECT_FALSE(host_kpad::IsDpdEnabled(2));

    ForcePointersOnForHome();
    EXPECT_TRUE(host_kpad::IsDpdEnabled(2));
    ResetPointersAfterHome();
    EXPECT_TRUE(host_kpad::IsDpdEnabled(0));
    EXPECT_FALSE(host_kpad::IsDpdEnabled(2));
    EXPECT_TRUE(s_PointersON_HW[0]);

    // A remote that connects takes the pointer format the game asked for.
    Play("0 remote0 nunchuk\n0 remote2 alone\n");
    Step();
    EXPECT_EQ(host_wpad::GetChannel(0).dataFormat, kWPADFormatNunchukPointer);
    EXPECT_EQ(host_wpad::GetChannel(0).dpdMode, kWPADDpdStandard);
    EXPECT_EQ(host_wpad::GetChannel(2).dataFormat, kWPADFormatRemote);
    EXPECT_EQ(host_wpad::GetChannel(2).dpdMode, kWPADDpdOff);
}

} // namespace
