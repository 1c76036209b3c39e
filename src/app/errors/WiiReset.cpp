#include "app/errors/WiiReset.h"

#include "app/display/WiiGamma.h"
#include "app/WiiStartUp.h"
#include "app/errors/WiiHomeMenu.h"
#include "app/input/WiiContInfo.h"
#include "app/input/WiiPadAssignment.h"
#include "app/save/SaveGameFileSystem.h"
#include "foundation/DebugTTY.h"
#include "platform/audio/AI.h"
#include "platform/audio/AX.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GX.h"
#include "platform/hbm/HBM.h"
#include "platform/nand/NAND.h"
#include "platform/host/HostStop.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"
#include "resources/loading/VornPlatformIO.h"

eUserResetRequest g_eUserRequestedReset = eUserReset_None;
bool g_fResetPending = false;
uint8_t g_yResetLock = 0;
uint8_t g_yInhibitHBMDueToMemcardOp = 0;

namespace {

// Written by the button callbacks, read by WiiCheckResets.
bool s_ResetCallBackDone = false;
bool s_PowerCallBackDone = false;
bool s_ResetCallBackSetup = false;
bool s_PowerCallBackSetup = false;
bool s_WiiResetsAllowed = false;
// The disc check before a restart: written by its completion, polled per retrace.
DVDCommandBlock s_CheckDiskCBlock{};
bool s_CBcomplete = false;
int32_t s_CBIdentified = 0;
// The console has been handed over: nothing is left to carry out.
bool s_bHandedOver = false;

// The rumble-block reason the shutdown holds for good.
constexpr int32_t kRumbleBlockShutdown = 4;

// POWER waits for a lock only while a save may be under way, and then at
// most its patience, in wall time from the press however slowly the frames
// come: the storage writes whole files through a rename, so switching off
// during a write keeps the old save whole. An error screen's lock never
// holds it: the fatal error asks the player to switch off.
int64_t s_powerLockPatienceNs = kPowerLockPatienceNs;

bool PowerMayPassLock()
{
    const uint32_t saveLocks = g_yResetLock & ~(1u << ePowerLock_ErrorScreen);
    if (saveLocks == 0)
        return true;
    const int64_t pressed = host_os::PowerPressedAtNs();
    return pressed != 0 && host_clock::MonotonicNs() - pressed >= s_powerLockPatienceNs;
}

void ResetCallback()
{
    s_ResetCallBackDone = true;
    g_fResetPending = true;
}

void PowerCallback()
{
    s_PowerCallBackDone = true;
    g_fResetPending = true;
}

void CheckDiskCallback(int32_t result, DVDCommandBlock*)
{
    s_CBIdentified = result;
    s_CBcomplete = true;
}

struct HandOverRow {
    const char* text;
    void (*handOver)();
};
constexpr HandOverRow kHandOvers[] = {
    {"power off", OSShutdownSystem},
    {"return to menu", OSReturnToMenu},
    {"return to data manager", OSReturnToDataManager},
    {"restart", [] { OSRestart(0); }},
};
static_assert(sizeof kHandOvers / sizeof kHandOvers[0] == static_cast<size_t>(WiiHandOver::Restart) + 1);

// RESET outside the HOME menu: restart when the disc in the drive is still
// the game's, else back to the system menu.
void ResetFromButton()
{
    Wii_SetHomeMenuOff();
    if (!VornPlatformIO::DiskValid()) {
        WiiShutDownAndHandOver(WiiHandOver::ReturnToMenu);
        return;
    }
    s_CBcomplete = false;
    s_CBIdentified = 0;
    if (DVDCheckDiskAsync(&s_CheckDiskCBlock, CheckDiskCallback)) {
        // A stop request ends the wait: the drive may never answer.
        while (!s_CBcomplete && !host_stop::Requested())
            VIWaitForRetrace();
    }
    WiiShutDownAndHandOver(s_CBcomplete && s_CBIdentified != 0 ? WiiHandOver::Restart : WiiHandOver::ReturnToMenu);
}

} // namespace

bool Wii_IsResetPending() { return g_fResetPending; }

void Wii_SetSystemReset(eUserResetRequest request)
{
    if (g_eUserRequestedReset != eUserReset_None)
        return;
    g_eUserRequestedReset = request;
    if (request != eUserReset_None)
        g_fResetPending = true;
}

void Wii_SetPowerLock(ePowerLockBit bit, bool on)
{
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    g_yResetLock = static_cast<uint8_t>(on ? g_yResetLock | mask : g_yResetLock & ~mask);
}

bool Wii_GetPowerLock(ePowerLockBit bit) { return (g_yResetLock & (1u << bit)) != 0; }

bool Wii_GetPowerLock() { return g_yResetLock != 0; }

void Wii_SetHBMInhibit(int bit, bool on)
{
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    g_yInhibitHBMDueToMemcardOp =
        static_cast<uint8_t>(on ? g_yInhibitHBMDueToMemcardOp | mask : g_yInhibitHBMDueToMemcardOp & ~mask);
}

void WiiSetResetsAllowed()
{
    s_WiiResetsAllowed = true;
    if (!s_ResetCallBackSetup) {
        s_ResetCallBackDone = false;
        OSSetResetCallback(ResetCallback);
        s_ResetCallBackSetup = true;
    }
    if (!s_PowerCallBackSetup) {
        s_PowerCallBackDone = false;
        OSSetPowerCallback(PowerCallback);
        s_PowerCallBackSetup = true;
    }
}

void WiiCheckResets(bool)
{
    if (s_bHandedOver)
        return;
    if (g_yResetLock != 0 && !(s_PowerCallBackDone && PowerMayPassLock())) {
        // The event waits; meanwhile the save system steps on, so that a
        // write holding the lock can finish.
        if (g_fResetPending)
            g_KoMemCard.Update();
        return;
    }
    if (s_PowerCallBackDone) {
        WiiShutDownAndHandOver(WiiHandOver::PowerOff);
        return;
    }
    switch (g_eUserRequestedReset) {
    case eUserReset_ReturnToMenu:
        WiiShutDownAndHandOver(WiiHandOver::ReturnToMenu);
        return;
    case eUserReset_ReturnToDataManager:
        WiiShutDownAndHandOver(WiiHandOver::ReturnToDataManager);
        return;
    case eUserReset_Restart:
        WiiShutDownAndHandOver(WiiHandOver::Restart);
        return;
    case eUserReset_None:
        break;
    }
    if (!s_WiiResetsAllowed || !s_ResetCallBackDone)
        return;
    if (WiiIsInHomeMenuFully()) {
        // The menu blacks itself out first; its answer comes through HBMCalc.
        HBMStartBlackOut();
        s_ResetCallBackDone = false;
        return;
    }
    ResetFromButton();
}

void WiiShutDownAndHandOver(WiiHandOver handOver)
{
    if (s_bHandedOver)
        return;
    s_bHandedOver = true;
    // The storage's work would be lost with the console: none more (a
    // storage block may take a second, and POWER has but five).
    host_nand::GoDown();
    GXDrawDone();
    WiimoteStopAllPadMotors();
    WiiSetRumbleBlocker(kRumbleBlockShutdown, true);
    AXRegisterAuxACallback(nullptr, nullptr);
    AXRegisterAuxBCallback(nullptr, nullptr);
    AXQuit();
    AIReset();
    VIWaitForRetrace();
    g_nInterlaceChangeCounter = -1;
    VISetBlack(true);
    WiiSetGammaShutDown();
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();
    const HandOverRow& row = kHandOvers[static_cast<size_t>(handOver)];
    DebugTTYPrint(tty::kSystem, "Console: %s\n", row.text);
    row.handOver();
}

void WiiSetPowerLockPatience(int64_t ns) { s_powerLockPatienceNs = ns; }

void WiiResetsShutdown()
{
    OSSetResetCallback(nullptr);
    OSSetPowerCallback(nullptr);
    s_ResetCallBackSetup = s_PowerCallBackSetup = false;
    s_ResetCallBackDone = s_PowerCallBackDone = false;
    s_WiiResetsAllowed = false;
    s_bHandedOver = false;
    g_eUserRequestedReset = eUserReset_None;
    g_fResetPending = false;
    g_yResetLock = 0;
    g_yInhibitHBMDueToMemcardOp = 0;
}
