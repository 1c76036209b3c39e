#pragma once

#include <cstdint>

#include "platform/dvd/DVD.h"

// The blocking loop takes the main thread over while something needs the
// whole screen: the HOME menu, a blocking error screen (a disc error among
// them) or the disc check that follows them. The game is frozen (the game
// clock's system pause) and each pass of the loop is one video frame that
// keeps the controllers, the platform and the reset checks serviced and
// draws the error screen and the HOME menu. The game resumes where it
// stopped once no context needs the screen; a loop is never nested.
class WiiBlockingLoopHandler {
public:
    enum EContext : uint8_t {
        eContext_HomeMenu = 0,
        eContext_ErrorScreen = 1,
        eContext_DiscCheck = 2,
        eContext_FatalHomeError = 3,
    };

    static uint8_t ms_yActive;  // one bit per context that needs the loop
    static bool ms_fStarted;    // the game is frozen
    static bool ms_fRunning;    // a loop runs now
    // 0 idle, 2 reading, 3 read finished, 4 one more frame.
    static uint8_t ms_yDiscCheckState;

    // Sets or clears `context`; returns whether any context is set.
    static bool SetState(EContext context, bool on);

    // Checks that the game's disc still reads ("opening.bnr"), keeping the
    // game frozen until the read and two more frames are done. Only while
    // the game is frozen and no check runs.
    static void BeginDiscCheck();

    // The loop itself; returns once no context is set (or the program stops).
    static void Run();

    // The loop's entry, every frame and after a disc error: runs the loop
    // when a context is set and none runs. Returns whether it ran.
    static bool RunIfNeeded();

    // Forgets every context, the disc check and its cached file entry, as a
    // program that ends does; the next console start begins from there.
    static void Shutdown();

private:
    static void StartSteps();
    static void Pass();
    static void EndSteps();
    static void AdvanceDiscCheck();
    static void UpdateErrorContext();
};

// What the layers above the loop do while it holds the game: the application
// sets these at start-up (the movie player's pause, the audio muting and the
// application's update flag). A hook left null is skipped.
struct WiiBlockingLoopHooks {
    void (*freeze)();  // as the game freezes, once the game clock stops
    void (*pass)();    // first in every pass
    void (*release)(); // as the game resumes, once the game clock runs again
};
void SetBlockingLoopHooks(const WiiBlockingLoopHooks& hooks);

extern bool g_fCheckDiscComplete;
// The disc entry of "opening.bnr"; -1 until looked up.
extern int32_t g_nCheckFileID;
extern DVDFileInfo g_checkFile;
extern uint8_t g_checkBuffer[32];
