#pragma once

#include <cstdint>

#include "app/errors/WiiScreenErrors.h"

// The names of one error scene and of the animations the display states
// play in it (name hashes of the error pop-up package).
struct AnimHashInfo {
    uint32_t uScene;
    uint32_t uOnOffObject;
    uint32_t uSlideOn_Start;
    uint32_t uSlideOn_End;
    uint32_t uSlideOff_Start;
    uint32_t uSlideOff_End;
    uint32_t uButtonObject;
    uint32_t uButton_Start;
    uint32_t uButton_End;
};

extern const AnimHashInfo g_AnimData_CtrlError;      // disconnected, battery low
extern const AnimHashInfo g_AnimData_ExtensionError; // controller type changed
extern const AnimHashInfo g_AnimData_DiscError;      // wrong disc, retry, fatal

// The console's system pop-ups. Raised errors wait in one list by priority;
// at most one is on screen, sliding on, on, flashing its button and sliding
// off. Updated once per presented frame (from the HOME icon step), drawn over
// every frame and inside the blocking loop, which keeps the game frozen while
// a blocking error is up. Before the pop-up package is loaded only disc
// errors show, with the console's ROM font. Main thread only.
class WiiErrorScreen {
public:
    enum EErrorDisplayState : uint32_t {
        eErrState_Off = 0,
        eErrState_SlideOn = 1,
        eErrState_On = 2,
        eErrState_SlideOff = 3,
        eErrState_ButtonFlash = 4,
    };

    // Loads the pop-up package and its render list; errors show as scenes
    // from then on.
    static void LoadVornToolAsset(bool fWidescreen);
    // param: the drive status for WII_SCR_ERROR_DISC_ERROR, the controller
    // (0-3) for the controller kinds; other controllers are ignored.
    static void AddError(WiiScreenErrors::ScreenErrorType kind, int32_t param);
    static void Update();
    // The current error (lower layer) or the fatal error over the HOME menu.
    static void Draw(bool fUpper);
    static void SetState(EErrorDisplayState state);
    // The blocking-loop entry: the loop runs while a blocking error is up.
    static void Render();
    // Raises the drive's problem, if it has one, and blocks on it.
    static void CheckDiskAndError();
    // Compares each connected controller's device with its player's pad
    // scheme; a change the player must confirm raises type-changed.
    static void PerformAutoSwap();

    // A blocking error is current or waiting (the blocking loop's context).
    static bool NeedsBlockingLoop();
    // Every error and state as at start-up (the program's end leaves them so).
    static void Shutdown();

    static WiiScreenErrorList ms_ErrorList;
    static WiiScreenErrors* ms_pCurrentVisibleError;
    static WiiScreenErrors* ms_pDesiredError;
    static EErrorDisplayMode ms_ePreferredErrorMode;
    static EErrorDisplayMode ms_eCurrentErrorMode;
    static EErrorDisplayState ms_eErrorState;
    static WiiScreenErrors::ScreenErrorType ms_eROMFontType;
    static uint32_t ms_VornToolScene;
    static uint32_t ms_VornToolAnimObj;
    static const AnimHashInfo* ms_pAnimHashInfo;
    static uint8_t ms_yFatalHomeError; // 0 no, 1 locked, 2 shown over the HOME menu

private:
    static void MakeCurrent(WiiScreenErrors* error);
    static void ReleaseCurrent();
    static void StepState();
    static void StepFatalHomeError();
};

// An error shown over the running game while signed in online.
class WiiNonBlockingError {
public:
    static void Render(bool fUpper) { WiiErrorScreen::Draw(fUpper); }

    static bool ms_fRunning;
    static bool ms_fExternalPause;
};

// The player number and button picture last put into a scene; 0xFF refreshes.
extern uint8_t g_yPlayerNamePad;
extern uint8_t g_yAButtonPadType;
// Hands the display what it shows of the system screens: the HOME menu's
// icon as each frame completes, the reset checks as each frame begins, the
// error screens (and the blocking loop they run) as each frame's drawing
// closes. Once at start-up, before the first frame.
void WiiInstallDisplayHooks();

// Controllers whose next scheme change is taken without asking (bit per
// controller): a newly synchronised remote's.
extern uint8_t g_nExtraSilentMask;
