#include "app/display/WiiGamma.h"

#include <gtest/gtest.h>

#include "platform/vi/VI.h"

namespace {

constexpr float kField60 = 1.0f / 60.0f;

class WiiGammaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VIInit();
        ResetGamma();
    }
    // The console's own gamma at start-up, for the tests after this one.
    void TearDown() override { ResetGamma(); }

    static void ResetGamma()
    {
        g_eGammaState = GAMMA_MASTER;
        g_eMasterGamma = VI_GM_1_0;
        g_ftCurrentGamma = 10.0f;
        g_ftGammaStep = 0.0f;
        g_ftGammaTimeLeft = 0.0f;
        g_eLastSetGamma = VI_GM_1_0;
    }

    // Runs frames until the state leaves `state`; returns how many it took.
    int FramesWhile(EGammaState state)
    {
        int frames = 0;
        while (g_eGammaState == state && frames < 1000) {
            WiiUpdateGamma(kField60);
            ++frames;
        }
        return frames;
    }

    // The value the video interface shows after the next retrace.
    VIGamma Shown()
    {
        VIWaitForRetrace();
        return host_vi::GetShown().gamma;
    }
};

TEST_F(WiiGammaTest, HomeRampReachesNeutralInAThirdOfASecond)
{
    WiiSetGammaSafely(static_cast<VIGamma>(14));
    WiiUpdateGamma(kField60);
    EXPECT_EQ(Shown(), 14);

    WiiSetGammaHome(true);
    ASSERT_EQ(g_eGammaState, GAMMA_MASTER_TO_HOME);
    WiiUpdateGamma(kField60);
    WiiSetGammaHome(true); // a second request during the ramp changes nothing
    const float afterOne = g_ftCurrentGamma;
    EXPECT_LT(afterOne, 14.0f);
    EXPECT_GT(afterOne, 13.5f);

    // 0.33 s of 60 Hz fields: 20 frames in all.
    EXPECT_EQ(1 + FramesWhile(GAMMA_MASTER_TO_HOME), 20);
    EXPECT_EQ(g_eGammaState, GAMMA_HOME);
    EXPECT_EQ(g_ftCurrentGamma, 10.0f);
    EXPECT_EQ(Shown(), VI_GM_1_0);
}

TEST_F(WiiGammaTest, MasterSetInsideHomeAppliesOnTheWayBack)
{
    WiiSetGammaHome(true);
    FramesWhile(GAMMA_MASTER_TO_HOME);
    ASSERT_EQ(g_eGammaState, GAMMA_HOME);

    WiiSetGammaSafely(static_cast<VIGamma>(12));
    WiiUpdateGamma(kField60);
    EXPECT_EQ(g_eLastSetGamma, VI_GM_1_0);

    WiiSetGammaHome(false);
    FramesWhile(GAMMA_HOME_TO_MASTER);
    EXPECT_EQ(g_eGammaState, GAMMA_MASTER);
    EXPECT_EQ(g_ftCurrentGamma, 12.0f);
    EXPECT_EQ(Shown(), 12);
}

TEST_F(WiiGammaTest, MasterSetDuringTheReturnReaimsTheRamp)
{
    WiiSetGammaSafely(static_cast<VIGamma>(14));
    WiiSetGammaHome(true);
    FramesWhile(GAMMA_MASTER_TO_HOME);
    WiiSetGammaHome(false);
    for (int i = 0; i < 10; ++i)
        WiiUpdateGamma(kField60);
    ASSERT_EQ(g_eGammaState, GAMMA_HOME_TO_MASTER);

    // Re-aimed: the ramp still ends when its time runs out, now on 6.
    WiiSetGammaSafely(static_cast<VIGamma>(6));
    const int left = FramesWhile(GAMMA_HOME_TO_MASTER);
    EXPECT_GE(left, 9);
    EXPECT_LE(left, 11);
    EXPECT_EQ(g_ftCurrentGamma, 6.0f);

    // With almost no time left the new value applies at once.
    WiiSetGammaHome(true);
    FramesWhile(GAMMA_MASTER_TO_HOME);
    WiiSetGammaHome(false);
    g_ftGammaTimeLeft = 0.0005f;
    WiiSetGammaSafely(static_cast<VIGamma>(13));
    EXPECT_EQ(g_ftCurrentGamma, 13.0f);
    EXPECT_EQ(g_ftGammaStep, 0.0f);
}

TEST_F(WiiGammaTest, ShutdownFixesGammaOneForGood)
{
    WiiSetGammaSafely(static_cast<VIGamma>(15));
    WiiUpdateGamma(kField60);
    EXPECT_EQ(Shown(), 15);

    WiiSetGammaShutDown();
    EXPECT_EQ(Shown(), VI_GM_1_0); // sent at once, without a frame
    WiiSetGammaHome(true);
    WiiSetGammaHome(false);
    WiiSetGammaSafely(static_cast<VIGamma>(5));
    for (int i = 0; i < 30; ++i)
        WiiUpdateGamma(kField60);
    EXPECT_EQ(g_eGammaState, GAMMA_SHUTDOWN);
    EXPECT_EQ(Shown(), VI_GM_1_0);
}

} // namespace
