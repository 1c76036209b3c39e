#pragma once

#include <cstdint>

#include "platform/controllers/KPAD.h"

class HBMMenu;

// The HOME button menu: the system's own screen over a frozen game, with a
// button back to the system menu and one that resets the console.
//
// Here it is the host's own small menu (HBMMenu.h): close, system menu and
// reset, with the words of the files the game gives it, driven by the
// remotes and drawn over the frozen game. The console's own screens asked
// the player about what came over the network (an invitation to a race);
// this host has none, so its menu may offer one choice of the game's own
// (host_hbm::SetGameChoice). Tests may take the library away
// (host_hbm::SetAvailable) or script what the player chooses.

// What a remote gives the menu each frame.
struct HBMController {
    const KPADStatus* kpad; // newest processed sample, or null
    struct {
        float x, y; // pointer, -1 .. 1
    } pos;
    uint32_t use_devtype; // 0 remote alone, 1 with nunchuk, 2 classic controller
};

struct HBMControllerData {
    HBMController wiiCon[4];
};

using HBMSoundCallback = int (*)(int event, int num);

// Sound events the menu reports to the game.
inline constexpr int kHBMSoundEventFadeOut = 2; // the menu begins to close back to the game

// The menu's description, given to HBMCreate.
struct HBMDataInfo {
    void* layoutBuf;  // the language's layout archive
    void* spkSeBuf;   // remote-speaker sound archive
    void* msgBuf;     // message table
    void* configBuf;  // configuration text
    uint32_t configBufSize;
    void* mem;        // work memory of memSize bytes
    HBMSoundCallback sound_callback;
    int32_t backFlag;
    int32_t region;   // language 0 .. 9
    int32_t cursor;
    int32_t messageFlag;
    uint32_t memSize;
    float frameDelta; // the menu's step per video frame
    struct {
        float x, y;
    } adjust; // horizontal and vertical scale for 16:9
    void* pAllocator;
};

// Buttons HBMCalc and HBMGetSelectBtnNum report once the player chose.
enum HBMSelectButton : int32_t {
    HBM_SELECT_NULL = -1,  // the menu goes on
    HBM_SELECT_CLOSE = 0,  // back to the game
    HBM_SELECT_BTN1 = 1,   // to the system menu
    HBM_SELECT_BTN2 = 2,   // reset
    HBM_SELECT_GAME = 3,   // the host's: the game's own choice (SetGameChoice)
};

void HBMCreate(const HBMDataInfo* info);
void HBMInit();
void HBMSetAdjustFlag(int32_t flag);
void HBMCreateSound(void* soundData, void* buffer, uint32_t bufferSize);
void HBMUpdateSound();
// One frame of the menu; HBM_SELECT_NULL while it goes on, else the choice.
int32_t HBMCalc(const HBMControllerData* controllers);
int32_t HBMGetSelectBtnNum();
void HBMDraw();
// Blacks the menu out for a console reset; a later HBMCalc reports BTN2.
void HBMStartBlackOut();
void HBMDelete();
void HBMDeleteSound();

namespace host_hbm {

bool Available();

// The menus created from now on offer, under "close", one choice of the
// game's own, labelled by the layout's text for `key` (an invitation taken:
// "invite"); choosing it reports HBM_SELECT_GAME. Null offers none.
void SetGameChoice(const char* key);

// Tests.
void SetAvailable(bool available);
// The player chooses `choice` in the `calls`-th HBMCalc from now (1: the next
// one). Choosing HBM_SELECT_CLOSE first reports kHBMSoundEventFadeOut.
void ScriptChoice(HBMSelectButton choice, uint32_t calls);

struct Status {
    bool created;
    bool initialised;
    bool soundCreated;
    bool blackOut;
    int32_t adjustFlag;
    uint32_t calcs;
    uint32_t draws;
    uint32_t soundUpdates;
    HBMDataInfo info;               // as given to HBMCreate
    HBMControllerData controllers;  // as given to the last HBMCalc
};
const Status& GetStatus();

// Available, nothing created, nothing scripted.
void Reset();

// The menu the last HBMCreate made.
const HBMMenu& Menu();

} // namespace host_hbm
