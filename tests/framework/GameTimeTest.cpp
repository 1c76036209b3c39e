#include "framework/GameTime.h"

#include <gtest/gtest.h>

#include "GameTimeScope.h"

namespace {

class GameTimeTest : public ::testing::Test {
protected:
    // One render frame measured as `ms` long.
    static uint32_t Frame(uint32_t ms)
    {
        GameTime::UpdateRenderFrame(ms);
        return GameTime::GetLogicUpdateCount();
    }

    GameTimeScope m_clock;
};

// Owed steps, the remainder carried, and what the cap drops.
TEST_F(GameTimeTest, StallsOweStepsUpToTheCapAndCarryTheRemainder)
{
    struct Case {
        uint32_t ms;
        bool limited;
        float speed;
        uint32_t steps;
        float carried;
    };
    const Case cases[] = {
        {20, true, 1.0f, 1, 0.0f},
        {95, true, 1.0f, 4, 15.0f},
        {300, true, 1.0f, 4, 0.0f}, // 15 owed: 11 lost
        {5000, false, 1.0f, 150, 0.0f}, // 250 owed
        {5000, true, 1.0f, 4, 0.0f},
        {40, true, 0.5f, 1, 0.0f},
        {30, true, 0.5f, 0, 30.0f},
        {19, true, 1.0f, 0, 19.0f},
    };
    for (const Case& c : cases) {
        GameTimeScope fresh;
        GameTime::SetFrameRateUpdateLimited(c.limited);
        GameTime::ms_fLogicSpeed = c.speed;
        Frame(0);
        EXPECT_EQ(Frame(c.ms), c.steps) << c.ms << " ms";
        EXPECT_EQ(GameTime::ms_fTimeElapsedBase, c.carried) << c.ms << " ms";
        EXPECT_EQ(GameTime::ms_fActualLastFrameTime, static_cast<float>(c.ms) / 1000.0f);
    }
}

// At 60 frames a second the frames are 16 or 17 ms; one second of them runs
// exactly 50 steps, some frames owing none.
// With a paced catch-up a stall's steps above the cap are run in later
// frames, the cap at a time, until the clock has caught up; at most a
// minute's are kept, and turning it off forgets them. Only the steps a
// frame's own time owes are not catch-up steps: counted by them, the
// catching up adds no time.
TEST_F(GameTimeTest, APacedCatchUpRunsAStallsStepsOverLaterFrames)
{
    GameTime::SetPacedCatchUp(true);
    uint32_t own = 0;
    // Runs one frame's steps, counting those that are not catch-up steps.
    const auto run = [&](uint32_t ms) {
        const uint32_t steps = Frame(ms);
        for (uint32_t step = 0; step < steps; ++step) {
            own += GameTime::IsCatchUpStep() ? 0 : 1;
            GameTime::UpdateLogic();
        }
        return steps;
    };
    EXPECT_EQ(run(1000), 4u); // 50 owed
    uint32_t ran = 4, frames = 0;
    while (ran < 50 + frames && frames < 100) {
        ran += run(20);
        ++frames;
    }
    EXPECT_EQ(ran, 50 + frames) << "caught up";
    EXPECT_EQ(frames, 16u) << "3 a frame above the frame's own";
    EXPECT_EQ(own, 4 + frames) << "the stall's first four, then one a frame";
    EXPECT_EQ(run(20), 1u);

    EXPECT_EQ(Frame(1000 * (GameTime::kMaxCarriedSeconds + 10)), 4u);
    EXPECT_EQ(GameTime::ms_uiCarriedSteps, GameTime::kMaxCarriedSeconds * 50);
    GameTime::SetPacedCatchUp(false);
    EXPECT_EQ(Frame(20), 1u);
}

TEST_F(GameTimeTest, SixtyHertzFramesRunFiftyStepsASecond)
{
    Frame(0);
    uint32_t steps = 0;
    uint32_t emptyFrames = 0;
    for (int i = 0; i < 60; ++i) {
        const uint32_t owed = Frame(i % 3 == 2 ? 16 : 17);
        steps += owed;
        emptyFrames += owed == 0 ? 1 : 0;
        EXPECT_LE(owed, 1u);
    }
    EXPECT_EQ(steps, 50u);
    EXPECT_EQ(emptyFrames, 10u);
    EXPECT_EQ(GameTime::ms_fTimeElapsedBase, 0.0f);
}

// Speed 0 stops game time without spoiling the remainder: once the speed is
// back, frames owe steps again from where the clock stood.
TEST_F(GameTimeTest, AStoppedClockKeepsItsRemainderAndRunsAgain)
{
    Frame(0);
    EXPECT_EQ(Frame(30), 1u);
    GameTime::ms_fLogicSpeed = 0.0f;
    for (uint32_t ms : {20u, 100u, 5000u})
        EXPECT_EQ(Frame(ms), 0u) << ms << " ms";
    EXPECT_EQ(GameTime::ms_fTimeElapsedBase, 10.0f);
    GameTime::ms_fLogicSpeed = 1.0f;
    EXPECT_EQ(Frame(10), 1u);
    EXPECT_EQ(GameTime::ms_fTimeElapsedBase, 0.0f);
    EXPECT_EQ(Frame(40), 2u);
}

TEST_F(GameTimeTest, FrameSteppingRunsOnePausedStepPerFrame)
{
    Frame(0);
    GameTime::ms_bFrameSteppingMode = true;
    EXPECT_EQ(Frame(200), 1u);
    EXPECT_EQ(GameTime::ms_uiLastUpdateLength, 4u);
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    EXPECT_EQ(Frame(0), 1u);
}

TEST_F(GameTimeTest, PausedStepsCountButDoNotAdvanceGameplayTime)
{
    GameTime::UpdateLogic();
    for (bool* pause : {&GameTime::ms_bPausedUpdate, &GameTime::ms_bPausedGame, &GameTime::ms_bSystemPause}) {
        *pause = true;
        GameTime::UpdateLogic();
        *pause = false;
    }
    EXPECT_EQ(GameTime::ms_uiFrameCount, 4u);
    EXPECT_EQ(GameTime::GetLogicFrameCount(), 1u);
}

TEST_F(GameTimeTest, LogicRateSetsEveryStepLength)
{
    GameTime::ms_fFrameTime = 0.5f; // a frame's copy is taken at its start
    Frame(0);
    EXPECT_EQ(GameTime::GetFrameTime(), 0.5f);
    GameTime::SetLogicFrameRate(25);
    EXPECT_EQ(GameTime::GetBaseLogicRate(), 25u);
    EXPECT_EQ(GameTime::GetFrameTime(), 0.04f);
    EXPECT_EQ(GameTime::GetBaseLogicTime().GetAsFloat(), 0.04f);
    EXPECT_EQ(Frame(80), 2u);
}

} // namespace
