#include <gtest/gtest.h>

#include "GameTimeScope.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "race/BKTHost.h"
#include "race/HostStat.h"
#include "race/handler/RaceHandler.h"

namespace {

// The host with its statistics made, the race running, the clock at the
// game's rate.
class BKTHostTest : public ::testing::Test {
protected:
    BKTHostTest() : m_savedTTY(g_activeTTYOutputTypes)
    {
        g_activeTTYOutputTypes = 0;
        GameTime::ms_fLastFrameTime = 0.02f;
        RaceHandler::Init();
        host.Initialise();
        RaceHandler::SetIsRacing(true);
    }
    ~BKTHostTest() override
    {
        RaceHandler::SetIsRacing(false);
        g_activeTTYOutputTypes = m_savedTTY;
    }

    float Heat(uint32_t id) const { return host.GetRacerHeat(id); }
    float Stat(BKTHost::StatIndex index) const { return host.GetStat(index)->m_fValue; }

    uint32_t m_savedTTY;
    GameTimeScope time;
    BKTHost host;
};

// Each 3000 (a spin-out, flip-out, flattening or respot) is 0.3 of heat; a
// gained place takes 0.1 off; the heat stays within [0, 4].
TEST_F(BKTHostTest, EventsRaiseAndLowerARacersHeatWithinItsBounds)
{
    host.AddHeatGuageValue(3, BKTHost::ms_fRage_Spinout);
    EXPECT_FLOAT_EQ(Heat(3), 0.3f);
    host.AddHeatGuageValue(3, BKTHost::ms_fRage_PositionGained);
    EXPECT_FLOAT_EQ(Heat(3), 0.2f);
    for (int i = 0; i < 3; ++i)
        host.AddHeatGuageValue(3, BKTHost::ms_fRage_PositionGained);
    EXPECT_FLOAT_EQ(Heat(3), 0.0f) << "never below 0";
    for (int i = 0; i < 20; ++i)
        host.AddHeatGuageValue(3, BKTHost::ms_fRage_Respot);
    EXPECT_FLOAT_EQ(Heat(3), 4.0f) << "capped";
    EXPECT_FLOAT_EQ(Heat(2), 0.0f) << "another racer's heat is its own";
    // The race-wide statistics take every event.
    // The race-wide heat has a floor of 0 too, but no cap.
    EXPECT_NEAR(Stat(BKTHost::kWeaponHitsHeat), 6.0f, 1e-4f);
    EXPECT_FLOAT_EQ(static_cast<HostStatFrequency*>(host.GetStat(BKTHost::kWeaponHitsFrequency))->m_fValueTotal,
                    25.0f);
}

TEST_F(BKTHostTest, TrafficAndEventsOutsideRacingLeaveTheRacersAlone)
{
    host.AddHeatGuageValue(8, BKTHost::ms_fRage_Flipout);
    for (uint32_t id = 0; id < kMaxRacers; ++id)
        EXPECT_EQ(Heat(id), 0.0f) << id;
    EXPECT_EQ(Heat(8), 0.0f);
    EXPECT_FLOAT_EQ(Stat(BKTHost::kWeaponHitsHeat), 0.3f);

    RaceHandler::SetIsRacing(false);
    host.AddHeatGuageValue(0, BKTHost::ms_fRage_Flipout);
    EXPECT_EQ(Heat(0), 0.0f);
    EXPECT_FLOAT_EQ(Stat(BKTHost::kWeaponHitsHeat), 0.3f);
}

TEST_F(BKTHostTest, PackDensityMeasuresTheSpreadAgainstAnEighthOfALap)
{
    struct Case {
        uint32_t racers;
        float lowest, highest, lap;
        float density;
    };
    const Case cases[] = {
        {8, 250.0f, 500.0f, 2000.0f, 0.0f},  // spread over an eighth of a lap
        {8, 490.0f, 500.0f, 2000.0f, 0.96f}, // bunched
        {2, 100.0f, 100.0f, 2000.0f, 1.0f},
        {1, 250.0f, 500.0f, 2000.0f, 0.0f}, // one racer: the default
        {0, 0.0f, 0.0f, 2000.0f, 0.0f},
        {8, 250.0f, 500.0f, 0.0f, 0.0f}, // no lap to measure against: the default
    };
    for (const Case& c : cases) {
        host.GetStat(BKTHost::kPackDensity)->m_fValue = 0.5f; // from an earlier step
        host.SetPackDensity(c.racers, c.lowest, c.highest, c.lap);
        EXPECT_NEAR(Stat(BKTHost::kPackDensity), c.density, 1e-5f)
            << c.racers << " racers " << c.lowest << ".." << c.highest << " lap " << c.lap;
    }
}

// The rate keeps to the recent past: past 30 s its total is cut to 10 s'
// worth.
TEST(HostStatFrequency, RescalesItsTotalAfterThirtySeconds)
{
    HostStatFrequency freq(0.0f, 0, "f", true, 30.0f, 10.0f);
    freq.AddValue(60.0f);
    freq.UpdateFrame(20.0f);
    EXPECT_FLOAT_EQ(freq.m_fValue, 3.0f);
    freq.UpdateFrame(11.0f); // 31 s
    EXPECT_FLOAT_EQ(freq.m_fTotalTime, 10.0f);
    EXPECT_FLOAT_EQ(freq.m_fValueTotal, 20.0f);
    EXPECT_FLOAT_EQ(freq.m_fValue, 2.0f);

    freq.m_bEnabled = false;
    freq.AddValue(5.0f);
    freq.UpdateFrame(1.0f);
    EXPECT_FLOAT_EQ(freq.m_fValueTotal, 20.0f) << "disabled: nothing moves";
    freq.Reset();
    EXPECT_EQ(freq.m_fValueTotal, 0.0f);
    EXPECT_EQ(freq.m_fTotalTime, 0.0f);
}

TEST(HostStatHeat, CoolsDownAndNamesAreCut)
{
    HostStatHeat heat(0.0f, 0, "a name far longer than sixteen", 0.5f, 4.0f);
    EXPECT_STREQ(heat.m_name, "a name far long");
    heat.AddValue(1.0f);
    heat.UpdateFrame(1.0f);
    EXPECT_FLOAT_EQ(heat.m_fValue, 0.5f);
    heat.UpdateFrame(3.0f);
    EXPECT_FLOAT_EQ(heat.m_fValue, 0.0f);
}

// A step runs the clocks and the frame updates; paused in any way, nothing
// moves; a reset starts everything again.
TEST_F(BKTHostTest, AStepRunsTheClocksButNothingMovesWhilePaused)
{
    host.AddHeatGuageValue(0, BKTHost::ms_fRage_Flatten);
    host.Update();
    EXPECT_FLOAT_EQ(host.GetTotalRaceTime(), GameTime::ms_fLastFrameTime);
    const float total = host.GetTotalRaceTime();
    const float frequency = Stat(BKTHost::kWeaponHitsFrequency);
    EXPECT_GT(frequency, 0.0f);

    for (bool* pause : {&GameTime::ms_bPausedUpdate, &GameTime::ms_bPausedGame, &GameTime::ms_bSystemPause}) {
        *pause = true;
        host.Update();
        *pause = false;
    }
    EXPECT_EQ(host.GetTotalRaceTime(), total);
    EXPECT_EQ(Stat(BKTHost::kWeaponHitsFrequency), frequency);

    host.Reset();
    EXPECT_EQ(host.GetTotalRaceTime(), 0.0f);
    EXPECT_EQ(Heat(0), 0.0f);
    EXPECT_EQ(Stat(BKTHost::kWeaponHitsFrequency), 0.0f);
}

} // namespace
