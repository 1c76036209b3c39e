#include <gtest/gtest.h>

#include "ScriptedInput.h"
#include "app/input/VTCursorHandler.h"
#include "app/input/WiiGamePadStatus.h"

namespace {

class PointerCursorTest : public ScriptedInput {
protected:
    void SetUp() override
    {
        ScriptedInput::SetUp();
        m_host.screenWidth = 854;
        EnableKpadReading(true);
        GameSetWiimotePointersOn(true);
    }

    WiiGamePadStatus Read(int32_t channel)
    {
        WiiGamePadStatus status;
        status.Set(channel);
        status.Update();
        return status;
    }
};

TEST_F(PointerCursorTest, BothAxesScaleByHalfTheScreenWidth)
{
    Play("0 remote0 alone pointer=1,1\n"
         "20 remote0 alone pointer=-1,0.5\n");
    Steps(11);
    WiiGamePadStatus status = Read(0);
    EXPECT_EQ(status.m_x, 854);
    EXPECT_EQ(status.m_y, 854);
    Steps(10);
    status = Read(0);
    EXPECT_EQ(status.m_x, 0);
    EXPECT_EQ(status.m_y, 640); // 1.5 x 427, truncated

    // With sample reading off the pointer is forgotten: the centre.
    EnableKpadReading(false);
    Step();
    status = Read(0);
    EXPECT_EQ(status.m_x, 427);
    EXPECT_EQ(status.m_y, 427);

    // A channel past the four remotes reads as an idle one.
    status = Read(4);
    EXPECT_EQ(status.m_x, 427);
    EXPECT_FALSE(status.m_a);
}

TEST_F(PointerCursorTest, ButtonsComeFromTheReportAndCOnlyFromASettledNunchuk)
{
    Play("0 remote0 nunchuk buttons=A,C,2\n"
         "0 remote1 classic buttons=A,B\n");
    Steps(5);
    WiiGamePadStatus status = Read(0);
    EXPECT_FALSE(status.m_a); // reports are not trusted while connecting
    EXPECT_FALSE(status.m_c);
    Steps(6);
    status = Read(0);
    EXPECT_TRUE(status.m_a);
    EXPECT_TRUE(status.m_2);
    EXPECT_TRUE(status.m_c);
    EXPECT_FALSE(status.m_b);
    EXPECT_FALSE(status.m_1);

    // The classic controller's buttons are not the remote's.
    status = Read(1);
    EXPECT_FALSE(status.m_a);
    EXPECT_FALSE(status.m_b);
    EXPECT_FALSE(status.m_c);
}

TEST_F(PointerCursorTest, ShownBoundCursorsFollowTheirRemotes)
{
    Play("0 remote0 alone pointer=0,0\n"
         "0 remote1 alone pointer=-1,1\n"
         "20 remote0 alone pointer=1,-1\n");
    Steps(11);
    VTCursorHandler::ShowMasterCursor(); // nothing bound yet: stays hidden
    EXPECT_FALSE(VTCursorHandler::MasterCursor().visible);
    VTCursorHandler::BindVTObjectToMaster(0x1234);
    VTCursorHandler::ShowMasterCursor();
    VTCursorHandler::BindVTObjectToPlayer(1, 0x5678);
    VTCursorHandler::BindVTObjectToPlayer(4, 0x9ABC);
    VTCursorHandler::ShowPlayerCursor(4);

    VTCursorHandler::Update(); // disabled: nothing moves
    EXPECT_EQ(VTCursorHandler::MasterCursor().x, 0);

    VTCursorHandler::Enable();
    VTCursorHandler::Update();
    EXPECT_EQ(VTCursorHandler::MasterCursor().x, 427);
    EXPECT_EQ(VTCursorHandler::PlayerCursor(1).x, 0); // hidden: not moved
    VTCursorHandler::ShowPlayerCursor(1);
    Steps(10);
    VTCursorHandler::Update();
    EXPECT_EQ(VTCursorHandler::MasterCursor().x, 854);
    EXPECT_EQ(VTCursorHandler::MasterCursor().y, 0);
    EXPECT_EQ(VTCursorHandler::PlayerCursor(1).y, 854);

    // Hidden or unbound, a cursor stays where it was.
    VTCursorHandler::HideMasterCursor();
    VTCursorHandler::BindVTObjectToPlayer(1, 0);
    Play("0 remote0 alone pointer=0,0\n0 remote1 alone pointer=1,1\n");
    Step();
    VTCursorHandler::Update();
    EXPECT_EQ(VTCursorHandler::MasterCursor().x, 854);
    EXPECT_EQ(VTCursorHandler::PlayerCursor(1).x, 0);
    VTCursorHandler::Disable();
}

} // namespace
