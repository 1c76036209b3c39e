#include "app/KoApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingPlatform.h"
#include "app/WiiDisplay.h"
#include "foundation/DebugTTY.h"
#include "foundation/random/MTRandom.h"

namespace {

using Calls = std::vector<std::string>;

const Calls kRenderCalls = {"BeginFrame", "Begin3DScene", "End3DScene", "Begin2DScene",
                            "End2DScene", "EndFrame",     "Flip"};

class KoApplicationTest : public ::testing::Test {
protected:
    KoApplicationTest() : m_app(m_platform)
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        m_app.Initialise();
        m_platform.Update(); // the first measurement: no time step yet
        m_platform.Clear();
    }
    ~KoApplicationTest() override { g_activeTTYOutputTypes = m_savedTTY; }

    // One Update after a frame of `ms`; returns what it called.
    Calls UpdateAfter(uint32_t ms)
    {
        m_platform.Clear();
        m_platform.Advance(ms);
        m_app.Update();
        return m_platform.calls;
    }

    GameTimeScope m_clock;
    RecordingPlatform m_platform;
    KoApplication m_app;
    uint32_t m_savedTTY;
};

TEST_F(KoApplicationTest, StepsSeeTheLastStepBeforeRenderFlag)
{
    EXPECT_EQ(UpdateAfter(60), (Calls{"Update", "Step", "Step", "Step(last)"}));
    EXPECT_TRUE(m_app.IsLastUpdateBeforeRender());
    EXPECT_EQ(UpdateAfter(20), (Calls{"Update", "Step(last)"}));
    EXPECT_EQ(UpdateAfter(300), (Calls{"Update", "Step", "Step", "Step", "Step(last)"}));

    // A frame that owes nothing still updates the platform, and the flag
    // stays set for whatever renders.
    EXPECT_EQ(UpdateAfter(10), (Calls{"Update"}));
    EXPECT_TRUE(m_app.IsLastUpdateBeforeRender());
    EXPECT_EQ(GameTime::ms_uiFrameCount, 8u);
}

TEST_F(KoApplicationTest, PlatformUpdateFalseSkipsTheFrame)
{
    m_platform.updateResult = false;
    EXPECT_EQ(UpdateAfter(60), (Calls{"Update"}));
    EXPECT_EQ(GameTime::ms_uiFrameCount, 0u);
}

TEST_F(KoApplicationTest, InterpolationFollowsTheRemainderAndHoldsWhilePaused)
{
    UpdateAfter(30); // one step, 10 ms carried: half a step
    EXPECT_EQ(m_app.GetLoopInterpolation(), 0.5f);
    UpdateAfter(25); // 35 ms: one step, 15 ms carried
    EXPECT_EQ(m_app.GetLoopInterpolation(), 0.75f);

    GameTime::ms_bPausedGame = true;
    UpdateAfter(10);
    EXPECT_EQ(m_app.GetLoopInterpolation(), 0.75f);
    GameTime::ms_bPausedGame = false;
    UpdateAfter(0); // 5 ms carried from the paused frame
    EXPECT_EQ(m_app.GetLoopInterpolation(), 0.25f);
}

TEST_F(KoApplicationTest, RenderBracketsTheFrameInItsDesignedOrder)
{
    m_app.Render();
    EXPECT_EQ(m_platform.calls, kRenderCalls);
}

TEST_F(KoApplicationTest, BackgroundRenderUpdatesThePlatformThenRenders)
{
    UpdateAfter(20);
    m_platform.Clear();
    m_app.BackgroundRender();
    Calls expected = {"Update"};
    expected.insert(expected.end(), kRenderCalls.begin(), kRenderCalls.end());
    EXPECT_EQ(m_platform.calls, expected);
    EXPECT_TRUE(m_app.IsLastUpdateBeforeRender());
}

TEST_F(KoApplicationTest, RunLoopsUpdateThenRenderUntilThePlatformFinishes)
{
    m_platform.finishAfterUpdates = 3;
    g_bForce30 = false;
    m_app.Run();

    Calls frame = {"Update"};
    frame.insert(frame.end(), kRenderCalls.begin(), kRenderCalls.end());
    Calls expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(m_platform.calls, expected);
    EXPECT_TRUE(g_bForce30); // every frame is a race frame without the front end
}

TEST_F(KoApplicationTest, InitialiseSeedsFromTheClockAndClearsTheColour)
{
    DispSetClearColour(0xFF102030u);
    m_platform.now = 77777;
    m_app.Initialise();
    EXPECT_EQ(DispGetClearColour(), (GXColor{0, 0, 0, 0}));
    EXPECT_EQ(GameTime::GetBaseLogicRate(), 50u);

    // Both generators share one state: the second seed, clock + 0x01234567, wins.
    KoRand expected;
    expected.Seed(77777u + 0x01234567u);
    EXPECT_EQ(RandGame.getRandMT_uint32_t(), expected.Next());
    EXPECT_EQ(RandDraw.getRandMT_uint32_t(), expected.Next());
}

} // namespace
