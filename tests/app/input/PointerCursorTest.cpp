#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "ScriptedInput.h"
#include "UiTestSet.h"
#include "foundation/VornHash.h"
#include "ui/objects/CObjectEntry.h"
#include "ui/scenes/SceneManager.h"
#include "app/input/VTCursorHandler.h"
#include "app/input/WiiGamePadStatus.h"

namespace {

class PointerCursorTest : public ScriptedInput {
protected:
    void SetUp() override
    {
        ScriptedInput::SetUp();
        m_host.screenWidth = 854;
        m_host.screenHeight = 480;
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

// The pointer's position spans the screen: each axis by half its own side
// (the height too, or a pointer at the bottom edge would stand far below
// the screen).
TEST_F(PointerCursorTest, EachAxisScalesByHalfItsSideOfTheScreen)
{
    Play("0 remote0 alone pointer=1,1\n"
         "20 remote0 alone pointer=-1,0.5\n");
    Steps(11);
    WiiGamePadStatus status = Read(0);
    EXPECT_EQ(status.m_x, 854);
    EXPECT_EQ(status.m_y, 480);
    Steps(10);
    status = Read(0);
    EXPECT_EQ(status.m_x, 0);
    EXPECT_EQ(status.m_y, 360);

    // With sample reading off the game's pointers still read it; with
    // them off too the pointer is forgotten: the centre.
    EnableKpadReading(false);
    Play("0 remote0 alone pointer=0.5,0.5\n");
    Step();
    status = Read(0);
    EXPECT_EQ(status.m_x, 640);
    EXPECT_EQ(status.m_y, 360);
    GameSetWiimotePointersOn(false);
    Step();
    status = Read(0);
    EXPECT_EQ(status.m_x, 427);
    EXPECT_EQ(status.m_y, 240);
    GameSetWiimotePointersOn(true);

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

// Cursor objects in a scene authored 427 pixels square, fitted across a
// window 854 wide and 960 high: twice the size, 53 pixels down.
class CursorSceneTest : public PointerCursorTest {
protected:
    void SetUp() override
    {
        PointerCursorTest::SetUp();
        m_host.screenHeight = 960;
        VrnToolRenderList& list = g_scene_manager.m_RenderList;
        list.m_fWindowWidth = list.m_fVirtualWidth = 854.0f;
        list.m_fWindowHeight = list.m_fVirtualHeight = 960.0f;
        list.m_fVOverscan = 0.0f;
        m_set = std::make_unique<UiTestSet>("keyset k\nkey a frame 0 pos 0.25 0.75\n"
                                            "object master TXTR keys k\nobject p1 TXTR keys k\n"
                                            "scene s fit 0 size 427 427 objects master p1\n");
        ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
        g_scene_manager.UpdateScenes();
    }
    void TearDown() override
    {
        VTCursorHandler::Disable();
        VTCursorHandler::BindVTObjectToMaster(0);
        VTCursorHandler::BindVTObjectToPlayer(1, 0);
        g_scene_manager.KillScene(Hash("s"));
        m_set.reset();
        VrnToolRenderList& list = g_scene_manager.m_RenderList;
        list.m_fWindowWidth = list.m_fVirtualWidth = list.m_fWindowHeight = list.m_fVirtualHeight = 0.0f;
        PointerCursorTest::TearDown();
    }

    // Where the object is, in fractions of the authored screen.
    static std::pair<float, float> At(const char* name)
    {
        const CurrentKeyFrameState* state = g_scene_manager.GetObjectState(Hash(name));
        return {state->KeyframeData.x, state->KeyframeData.y};
    }
    static bool Hidden(const char* name) { return !g_scene_manager.GetObject(Hash(name))->m_bIsVisible; }

    std::unique_ptr<UiTestSet> m_set;
};

// A bound, shown cursor's object goes where its remote points, taken back
// through the scene's fit. Disabled, hidden or unbound, a cursor's object
// stays where it was; showing and hiding reach the object.
TEST_F(CursorSceneTest, ShownBoundCursorsFollowTheirRemotes)
{
    Play("0 remote0 alone pointer=0,0\n"
         "0 remote1 alone pointer=-1,1\n"
         "20 remote0 alone pointer=1,-1\n");
    Steps(11);
    const std::pair<float, float> authored = At("master");
    VTCursorHandler::ShowMasterCursor(); // nothing bound yet: stays as it was
    EXPECT_FALSE(VTCursorHandler::MasterCursor().visible);
    VTCursorHandler::BindVTObjectToMaster(Hash("master"));
    VTCursorHandler::HideMasterCursor();
    EXPECT_TRUE(Hidden("master"));
    VTCursorHandler::ShowMasterCursor();
    EXPECT_FALSE(Hidden("master"));
    VTCursorHandler::BindVTObjectToPlayer(1, Hash("p1"));
    VTCursorHandler::BindVTObjectToPlayer(4, Hash("p1"));
    VTCursorHandler::ShowPlayerCursor(4);

    VTCursorHandler::Update(); // disabled: nothing moves
    EXPECT_EQ(At("master"), authored);

    VTCursorHandler::Enable();
    VTCursorHandler::Update();
    // (427, 480) pixels: half-way across, (480 - 53) / 2 of 427 down.
    EXPECT_FLOAT_EQ(At("master").first, 0.5f);
    EXPECT_FLOAT_EQ(At("master").second, 213.5f / 427.0f);
    EXPECT_EQ(At("p1"), authored); // not shown: not moved
    VTCursorHandler::ShowPlayerCursor(1);
    Steps(10);
    VTCursorHandler::Update();
    EXPECT_FLOAT_EQ(At("master").first, 1.0f);
    EXPECT_FLOAT_EQ(At("master").second, -26.5f / 427.0f);
    EXPECT_FLOAT_EQ(At("p1").first, 0.0f);
    EXPECT_FLOAT_EQ(At("p1").second, 453.5f / 427.0f);

    VTCursorHandler::HideMasterCursor();
    VTCursorHandler::BindVTObjectToPlayer(1, 0);
    Play("0 remote0 alone pointer=0,0\n0 remote1 alone pointer=1,1\n");
    Step();
    VTCursorHandler::Update();
    EXPECT_TRUE(Hidden("master"));
    EXPECT_FLOAT_EQ(At("master").first, 1.0f);
    EXPECT_FLOAT_EQ(At("p1").first, 0.0f);
}

} // namespace
