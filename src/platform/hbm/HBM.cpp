/*
 * Drives a single menu object through free functions that share file-level state: a status record,
 * the choice made and a choice scripted for later. HBMCreate fills the menu, HBMInit opens the way
 * for HBMCalc and HBMDraw, and HBMCalc hands the remotes to the menu. The first choice that comes
 * back is latched and repeated until HBMCreate or host_hbm::Reset clears it.
 */
#include "platform/hbm/HBM.h"

#include "platform/hbm/HBMMenu.h"
#include "platform/os/OSReport.h"

namespace {

// The host's menu is always there; tests take it away to see the game cope.
bool s_available = true;
HBMMenu s_menu;
host_hbm::Status s_status{};
HBMSelectButton s_selected = HBM_SELECT_NULL;
HBMSelectButton s_scripted = HBM_SELECT_NULL;
uint32_t s_scriptedAt = 0; // the value of calcs at which the scripted choice is made
const char* s_gameChoice = nullptr; // the layout key of the game's own choice

} // namespace

void HBMCreate(const HBMDataInfo* info)
{
    OS_ASSERT(s_available && info != nullptr && info->mem != nullptr);
    if (!s_available || info == nullptr || info->mem == nullptr)
        return;
    s_status.created = true;
    s_status.initialised = false;
    s_status.blackOut = false;
    s_status.info = *info;
    s_selected = HBM_SELECT_NULL;
    s_menu.Create(*info, s_gameChoice);
}

void HBMInit()
{
    OS_ASSERT(s_status.created);
    s_status.initialised = s_status.created;
}

void HBMSetAdjustFlag(int32_t flag) { s_status.adjustFlag = flag; }

void HBMCreateSound(void* soundData, void* buffer, uint32_t /*bufferSize*/)
{
    OS_ASSERT(s_status.created && soundData != nullptr && buffer != nullptr);
    s_status.soundCreated = s_status.created;
}

void HBMUpdateSound()
{
    if (s_status.soundCreated)
        ++s_status.soundUpdates;
}

int32_t HBMCalc(const HBMControllerData* controllers)
{
    OS_ASSERT(s_status.initialised && controllers != nullptr);
    // Once a choice is latched the menu no longer runs and calcs stands still.
    if (!s_status.initialised || controllers == nullptr || s_selected != HBM_SELECT_NULL)
        return s_selected;
    s_status.controllers = *controllers;
    ++s_status.calcs;
    int32_t choice = s_menu.Calc(*controllers);
    // With calcs at 10, ScriptChoice(choice, 1) sets 11, which the next call reaches. The script
    // overrides the player's choice in that frame and is then spent.
    if (s_scripted != HBM_SELECT_NULL && s_status.calcs >= s_scriptedAt) {
        choice = s_scripted;
        s_scripted = HBM_SELECT_NULL;
    }
    if (choice == HBM_SELECT_NULL)
        return HBM_SELECT_NULL;
    // Called before the choice is latched, so HBMGetSelectBtnNum still gives HBM_SELECT_NULL
    // inside the callback.
    if (choice == HBM_SELECT_CLOSE && s_status.info.sound_callback != nullptr)
        s_status.info.sound_callback(kHBMSoundEventFadeOut, 0);
    s_selected = static_cast<HBMSelectButton>(choice);
    return s_selected;
}

int32_t HBMGetSelectBtnNum() { return s_selected; }

void HBMDraw()
{
    if (!s_status.initialised)
        return;
    ++s_status.draws;
    // The caller's projection reaches this far from the centre: the game's
    // own 2-D extent, scaled back for a wide screen.
    s_menu.Draw(304.0f * s_status.info.adjust.x, 228.0f * s_status.info.adjust.y);
}

// Scripts BTN2 for the next HBMCalc, replacing any script still pending; does nothing once a
// choice is made.
void HBMStartBlackOut()
{
    if (!s_status.initialised || s_selected != HBM_SELECT_NULL)
        return;
    s_status.blackOut = true;
    s_scripted = HBM_SELECT_BTN2;
    s_scriptedAt = s_status.calcs + 1;
}

// Leaves s_selected alone, so the choice can still be read afterwards.
void HBMDelete()
{
    s_status.created = false;
    s_status.initialised = false;
}

void HBMDeleteSound() { s_status.soundCreated = false; }

namespace host_hbm {

bool Available() { return s_available; }

void SetAvailable(bool available) { s_available = available; }

// Keeps the pointer, not a copy: the text must last through every HBMCreate that uses it.
void SetGameChoice(const char* key) { s_gameChoice = key; }

void ScriptChoice(HBMSelectButton choice, uint32_t calls)
{
    s_scripted = choice;
    s_scriptedAt = s_status.calcs + (calls == 0 ? 1 : calls);
}

const Status& GetStatus() { return s_status; }

const HBMMenu& Menu() { return s_menu; }

void Reset()
{
    s_available = true;
    s_status = Status{};
    s_selected = HBM_SELECT_NULL;
    s_scripted = HBM_SELECT_NULL;
    s_scriptedAt = 0;
    s_gameChoice = nullptr;
}

} // namespace host_hbm
