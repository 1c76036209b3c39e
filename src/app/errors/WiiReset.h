#pragma once

#include <cstdint>

// The console's RESET and POWER buttons and the game's own requests to leave
// to the system menu. The buttons' callbacks and the requests only raise
// flags; WiiCheckResets, called once per frame and inside every waiting loop,
// is the one place a pending event is carried out, through a fixed shutdown
// sequence that hands the console back to the system. Power-lock bits hold
// pending events back while a save is being written or an error screen is up.

enum eUserResetRequest : uint32_t {
    eUserReset_None = 0,
    eUserReset_ReturnToMenu = 1,
    eUserReset_ReturnToDataManager = 2,
    eUserReset_Restart = 3,
};

// Bits of g_yResetLock. The script layer may use the others.
enum ePowerLockBit : uint32_t {
    ePowerLock_SaveGame = 0,    // the save-game file system is writing
    ePowerLock_ErrorScreen = 1, // a disc-error or error screen is up
};

extern eUserResetRequest g_eUserRequestedReset;
// Some reset, power-off or return is on its way.
extern bool g_fResetPending;
extern uint8_t g_yResetLock;
// Bits that forbid the HOME menu during save-data operations.
extern uint8_t g_yInhibitHBMDueToMemcardOp;

bool Wii_IsResetPending();
// The first request wins: a request is stored only while none is; any
// request but eUserReset_None also makes a reset pending.
void Wii_SetSystemReset(eUserResetRequest request);
void Wii_SetPowerLock(ePowerLockBit bit, bool on);
bool Wii_GetPowerLock(ePowerLockBit bit);
// Whether any bit is set.
bool Wii_GetPowerLock();
void Wii_SetHBMInhibit(int bit, bool on);

// How long POWER waits for a save's power lock, in wall time from the press:
// the game goes on framing (the storage's work holds a frame for at most a
// storage block) and switches off when the save is done or the patience is
// over, whichever comes first. POWER ends a run within 5 s of the press: the
// patience, then the storage block in flight (at most a second on a slow
// storage; the storage starts no other once the console is going down),
// then the shutdown.
inline constexpr int64_t kPowerLockPatienceNs = 3500000000;
// Tests: a shorter patience.
void WiiSetPowerLockPatience(int64_t ns);

// Acts on RESET from now on and installs the button callbacks (once).
void WiiSetResetsAllowed();

// Carries out the first pending event that applies (power, a game request,
// RESET), unless a power lock holds them back. The argument is not used.
void WiiCheckResets(bool);

// Where the shutdown sequence hands the console over.
enum class WiiHandOver { PowerOff, ReturnToMenu, ReturnToDataManager, Restart };

// Stops the graphics, the remotes' motors and the audio, blacks the picture
// out at gamma 1.0 and hands the console to the system. The console never
// comes back from it; here the program then stops (the first hand-over
// holds, the sequence runs once).
void WiiShutDownAndHandOver(WiiHandOver handOver);

// Removes the callbacks and clears every flag and lock, as a program that
// ends leaves them; the next console start begins from there.
void WiiResetsShutdown();
