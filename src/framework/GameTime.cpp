/*
 * Turns measured frame time into a whole number of fixed logic steps. UpdateRenderFrame comes
 * first in a frame, setting the step count and clearing the per-frame counter; UpdateLogic then
 * closes each step and advances the counters. Unspent milliseconds link one frame to the next, and
 * under paced catch-up so do the carried steps.
 */
#include "framework/GameTime.h"

#include "platform/ConsoleArithmetic.h"

namespace {

constexpr uint32_t kDefaultLogicRate = 50;
constexpr float kDefaultStep = 1.0f / kDefaultLogicRate;
// Without the frame limit a frame may still run at most this many seconds of steps.
constexpr uint32_t kUnlimitedSeconds = 3;

} // namespace

uint32_t GameTime::ms_uiFrameRate = kDefaultLogicRate;
float GameTime::ms_fLogicSpeed = 1.0f;
bool GameTime::ms_bFrameLimitEnabled = true;
uint32_t GameTime::ms_uiLastUpdateLength = 1;
uint32_t GameTime::ms_uiMaxUpdates = 4;
bool GameTime::ms_bGamePauseEnabled = true;
float GameTime::ms_fTimeElapsedBase = 0.0f;
uint32_t GameTime::ms_uiFrameCount = 0;
uint32_t GameTime::ms_uiRaceSetUpFrame = 0;
float GameTime::ms_fFrameTime = kDefaultStep;
float GameTime::ms_fLastFrameTime = kDefaultStep;
uint32_t GameTime::ms_uiLogicFrameCount = 0;
uint32_t GameTime::ms_uiLogicRate = kDefaultLogicRate;
KoFloatInVec GameTime::ms_fLogicTime = kDefaultStep;
float GameTime::ms_fActualLastFrameTime = 0.0f;
bool GameTime::ms_bPausedUpdate = false;
bool GameTime::ms_bPausedGame = false;
bool GameTime::ms_bSystemPause = false;
bool GameTime::ms_bFrameSteppingMode = false;
bool GameTime::ms_bPacedCatchUp = false;
uint32_t GameTime::ms_uiCarriedSteps = 0;
uint32_t GameTime::ms_uiOwnSteps = 1;
uint32_t GameTime::ms_uiStepsThisFrame = 0;

void GameTime::UpdateRenderFrame(uint32_t frameMilliseconds)
{
    const float tick = 1000.0f / static_cast<float>(ms_uiFrameRate); // milliseconds per step
    const float d = static_cast<float>(frameMilliseconds);
    ms_fActualLastFrameTime = d / 1000.0f;
    int32_t owed = 0;
    // At speed 0 game time stands still: the frame owes nothing and the
    // remainder waits, unchanged, for the clock to run again (the division
    // by the speed would make it NaN, and every later count 0, for good).
    if (ms_fLogicSpeed != 0.0f) {
        // At 50 steps a second and speed 1 a tick is 20 ms: 10 ms carried plus a 33 ms frame is
        // 43, so 2 steps are owed and 3 ms remain. The remainder is kept in unscaled milliseconds,
        // hence tick / speed: at speed 2 a step uses up only 10 ms of it.
        const float acc = ms_fTimeElapsedBase + d;
        owed = FloatToS32(acc * ms_fLogicSpeed / tick);
        // The remainder comes from the uncapped count: capped steps are lost.
        ms_fTimeElapsedBase = acc - static_cast<float>(owed) * (tick / ms_fLogicSpeed);
    }
    const uint32_t cap = ms_bFrameLimitEnabled ? ms_uiMaxUpdates : kUnlimitedSeconds * ms_uiLogicRate;
    // With a cap of 4 and pacing on, 10 steps owed run 4 and carry 6. If the next frame owes 1, 7
    // are due: 4 run, the first as the frame's own and three as catch-up, and 3 are carried on.
    const uint32_t due = static_cast<uint32_t>(owed) + ms_uiCarriedSteps;
    ms_uiLastUpdateLength = due > cap ? cap : due;
    ms_uiOwnSteps = static_cast<uint32_t>(owed) < ms_uiLastUpdateLength ? static_cast<uint32_t>(owed) : ms_uiLastUpdateLength;
    ms_uiStepsThisFrame = 0;
    if (ms_bPacedCatchUp) {
        const uint32_t most = kMaxCarriedSeconds * ms_uiLogicRate;
        ms_uiCarriedSteps = due - ms_uiLastUpdateLength > most ? most : due - ms_uiLastUpdateLength;
    }
    ms_fLastFrameTime = ms_fFrameTime;
    if (ms_bFrameSteppingMode)
        ms_bPausedUpdate = true;
}

void GameTime::UpdateLogic()
{
    ++ms_uiFrameCount;
    // Raised only as a step ends, so during a step it holds the number already run this frame,
    // which IsCatchUpStep compares with ms_uiOwnSteps.
    ++ms_uiStepsThisFrame;
    // The pause is read at the end of the step, so a step that sets a pause is itself left out of
    // this count.
    if (!IsPaused())
        ++ms_uiLogicFrameCount;
}

void GameTime::Reset()
{
    // Also restores both rates and the three step lengths, so they are not repeated below.
    SetLogicFrameRate(kDefaultLogicRate);
    ms_fLogicSpeed = 1.0f;
    ms_bFrameLimitEnabled = true;
    ms_uiLastUpdateLength = 1;
    ms_uiMaxUpdates = 4;
    ms_bGamePauseEnabled = true;
    ms_fTimeElapsedBase = 0.0f;
    ms_uiFrameCount = 0;
    ms_uiRaceSetUpFrame = 0;
    ms_uiLogicFrameCount = 0;
    ms_fActualLastFrameTime = 0.0f;
    ms_bPausedUpdate = false;
    ms_bPausedGame = false;
    ms_bSystemPause = false;
    ms_bFrameSteppingMode = false;
    ms_bPacedCatchUp = false;
    ms_uiCarriedSteps = 0;
    ms_uiOwnSteps = 1;
    ms_uiStepsThisFrame = 0;
}

// The rate must not be 0, since step length and tick are both divided by it. The carried remainder
// is in milliseconds and stays valid across a change of rate.
void GameTime::SetLogicFrameRate(uint32_t rate)
{
    ms_uiFrameRate = rate;
    ms_uiLogicRate = rate;
    ms_fFrameTime = 1.0f / static_cast<float>(rate);
    ms_fLastFrameTime = ms_fFrameTime;
    ms_fLogicTime = ms_fFrameTime;
}
