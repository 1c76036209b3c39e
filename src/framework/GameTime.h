#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"

// The game's fixed-rate logic clock. Rendering runs once per pass of the
// main loop; logic runs in fixed steps (1/50 s). Each render frame turns its
// measured length into whole steps owed, carries the unspent remainder to
// the next frame, and caps the count so that a long stall does not cause a
// burst of catch-up steps (steps above the cap are dropped, not carried).
// All static: there is one clock.
class GameTime {
public:
    // Once per render frame, before any logic step, with the frame's measured
    // length in milliseconds: works out the steps owed.
    static void UpdateRenderFrame(uint32_t frameMilliseconds);
    // Steps to run this frame; the main loop re-reads it before every step.
    static uint32_t GetLogicUpdateCount() { return ms_bFrameSteppingMode ? 1 : ms_uiLastUpdateLength; }
    // At the end of every logic step.
    static void UpdateLogic();

    static void SetLogicFrameRate(uint32_t rate);
    // The clock as the console starts it: no steps run, nothing carried,
    // no pause, the default rate.
    static void Reset();
    static void SetFrameRateUpdateLimited(bool limited) { ms_bFrameLimitEnabled = limited; }
    // Paced catch-up: steps above the cap are kept and run in later frames,
    // at most the cap a frame, instead of being dropped, so that a clock held
    // up for a while (a console of an online race stalled by its machine)
    // catches up with the others without running seconds of steps at once.
    // What it owes is bounded (kMaxCarriedSeconds of steps). Off by default
    // and after Reset.
    static void SetPacedCatchUp(bool paced)
    {
        ms_bPacedCatchUp = paced;
        ms_uiCarriedSteps = 0;
    }
    static constexpr uint32_t kMaxCarriedSeconds = 60;
    // The running step repays steps carried from earlier frames rather than
    // this frame's own time: what counts time by steps (a peer's silence)
    // leaves it out, or a console catching up would count seconds that
    // never passed.
    static bool IsCatchUpStep() { return ms_bPacedCatchUp && ms_uiStepsThisFrame >= ms_uiOwnSteps; }

    // At a race's set-up (and its restart): what the race keys on the step
    // count counts from here, so a race does not depend on how many steps
    // the front end took to reach it.
    static void MarkRaceSetUp() { ms_uiRaceSetUpFrame = ms_uiFrameCount; }
    // Steps run since the race was set up, paused or not.
    static uint32_t GetRaceFrameCount() { return ms_uiFrameCount - ms_uiRaceSetUpFrame; }

    static KoFloatInVec GetBaseLogicTime() { return ms_fLogicTime; }
    static uint32_t GetLogicFrameCount() { return ms_uiLogicFrameCount; }
    static uint32_t GetBaseLogicRate() { return ms_uiLogicRate; }
    // The step length gameplay uses: the one in force when this frame began.
    static float GetFrameTime() { return ms_fLastFrameTime; }

    // Any pause: the race step stops.
    static bool IsPaused() { return ms_bPausedUpdate || ms_bPausedGame || ms_bSystemPause; }
    // The update pause: the front end stops as well.
    static bool IsUpdatePaused() { return ms_bPausedUpdate || ms_bSystemPause; }

    static uint32_t ms_uiFrameRate;       // logic steps per second the step length comes from
    static float ms_fLogicSpeed;          // time scale applied before steps are counted
    static bool ms_bFrameLimitEnabled;    // cap steps per frame at ms_uiMaxUpdates
    static uint32_t ms_uiLastUpdateLength; // steps to run this frame, after the cap
    static uint32_t ms_uiMaxUpdates;
    static bool ms_bGamePauseEnabled;     // while false the race manager leaves ms_bPausedGame alone
    static float ms_fTimeElapsedBase;     // carried remainder, milliseconds
    static uint32_t ms_uiFrameCount;      // steps run, paused or not
    static uint32_t ms_uiRaceSetUpFrame;  // ms_uiFrameCount when the race was set up
    static float ms_fFrameTime;           // step length, seconds
    static float ms_fLastFrameTime;       // ms_fFrameTime as it was when this frame began
    static uint32_t ms_uiLogicFrameCount; // steps run with no pause set: gameplay's time base
    static uint32_t ms_uiLogicRate;       // steps per second as gameplay sees it
    static KoFloatInVec ms_fLogicTime;    // step length, seconds, in vector form
    static float ms_fActualLastFrameTime; // measured length of the last render frame, seconds
    static bool ms_bPausedUpdate;         // front end and race stop
    static bool ms_bPausedGame;           // race stops, front end runs (the pause menu)
    static bool ms_bSystemPause;          // set by the console layer; stops what ms_bPausedUpdate stops
    static bool ms_bFrameSteppingMode;    // debug: one step per frame, re-paused at each frame
    static bool ms_bPacedCatchUp;         // steps above the cap are carried, not dropped
    static uint32_t ms_uiCarriedSteps;    // steps owed beyond the cap, run in later frames
    static uint32_t ms_uiOwnSteps;        // steps of this frame that its own time owes; the rest catch up
    static uint32_t ms_uiStepsThisFrame;  // steps run since this frame began
};
