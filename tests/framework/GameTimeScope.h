/*
 * Puts the static GameTime settings and counters back to fixed values when a scope object is built
 * and again when it is destroyed, so a test neither inherits a moved clock nor leaves one behind.
 */
#pragma once

#include "framework/GameTime.h"

// The game clock's defaults, restored around each test that moves it.
class GameTimeScope {
public:
    GameTimeScope() { Restore(); }
    ~GameTimeScope() { Restore(); }
    GameTimeScope(const GameTimeScope&) = delete;
    GameTimeScope& operator=(const GameTimeScope&) = delete;

private:
    static void Restore()
    {
        GameTime::SetLogicFrameRate(50);
        GameTime::ms_fLogicSpeed = 1.0f;
        GameTime::ms_bFrameLimitEnabled = true;
        GameTime::ms_uiLastUpdateLength = 1;
        GameTime::ms_uiMaxUpdates = 4;
        GameTime::ms_fTimeElapsedBase = 0.0f;
        GameTime::ms_uiFrameCount = 0;
        GameTime::ms_uiRaceSetUpFrame = 0;
        GameTime::ms_uiLogicFrameCount = 0;
        GameTime::ms_bPausedUpdate = false;
        GameTime::ms_bPausedGame = false;
        GameTime::ms_bSystemPause = false;
        GameTime::ms_bFrameSteppingMode = false;
        // The setter also forgets catch-up steps still carried from a stall.
        GameTime::SetPacedCatchUp(false);
    }
};
