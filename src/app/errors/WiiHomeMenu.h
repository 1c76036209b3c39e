#pragma once

#include <cstdint>

#include "platform/hbm/HBM.h"
#include "platform/rfl/TPL.h"

// The system's HOME menu over the game. A HOME press on any remote opens it
// when the game allows (no reset pending, no lock, no save-data inhibit, its
// files loaded); otherwise a small icon says it is not available. While it
// is open the blocking loop freezes the game, feeds the menu the remotes and
// draws it; its two buttons leave to the system menu or reset the console.
// On closing a disc check makes sure the game's disc is still in the drive.

struct WiiHomeInfo {
    enum State : uint32_t {
        S_OFF = 0,
        S_OFF_TO_ON = 1, // opening: waits for the blocking loop to freeze the game
        S_ON = 2,
        S_ON_TO_OFF = 3, // closing: a few more blocking-loop passes
    };
    State state;
    bool doneDiscCheck;          // the sound callback already started the disc check
    uint8_t offCounter;          // passes left in S_ON_TO_OFF
    uint32_t m_uTempAllocSession; // the temporary-allocation session of the work memory
    HBMDataInfo m_hbmInfo;
    HBMControllerData m_conData;
    TPLPalette* m_IconTpl;       // the not-available icon
    uint8_t* m_sound_buf;
    uint8_t* m_sound_data;
};

// The menu's state and the icon's timers: the menu's own in the design,
// shared here with the reset checks, the system-file loading and the tests.
extern WiiHomeInfo s_HomeInfo;
extern float s_HBMFrameDelta; // the frame delta given at the last opening
extern float s_ftIconTimer;   // seconds the icon stays fully shown
extern float s_ftIconFade;    // the icon's opacity, 0 .. 1
extern uint32_t s_uOldTicker; // the retrace count at the last HOME processing

extern bool g_fHBMLoaded;     // the menu's files are loaded
extern bool g_fLoadedHBMIcon; // the icon's texture is loaded

// Start-up: the menu off and its description filled. Gives back the files an
// earlier start loaded.
void Wii_InitForHomeScreen();

// At start-up: loads the icon. A file that is not on the disc, or cannot be
// read, is skipped and leaves its flag false.
void Wii_LoadHomeButtonFiles();
// When the menu library is there, loads the menu's files for the console's
// language and its sounds, once: the first HOME press asks for them, so the
// start-up spends no retraces on a menu that may never open. True when the
// menu has all its files.
bool Wii_LoadHomeMenuFiles();
void InitHomeButtonInfo2(HBMDataInfo* info);

// Once per platform update: the icon's timing, HOME presses, and the open
// menu's frame.
void Wii_ProcessHomeScreen();
// Once per blocking-loop pass: opens, draws and closes the menu.
void Wii_RenderHomeMenu();
// First in the completion of every frame: the icon.
void Wii_DrawHomeIcon();
// For loaders that wait in their own loops: the HOME menu or an error that
// came up meanwhile takes the screen (the blocking loop) until it is done.
void Wii_DrawHomeScreen();
void Wii_ResetViewportAndScissorToEFB();

bool WiiIsInHomeMenu();          // opening or open
bool WiiHomeScreenIsActivated(); // the same
bool WiiIsInHomeMenuFully();     // open
// RESET outside the open menu: the console restarts or leaves, so the menu
// is simply off.
void Wii_SetHomeMenuOff();

// The menu library's sound events; returns 0.
int SoundCallback(int event, int num);
