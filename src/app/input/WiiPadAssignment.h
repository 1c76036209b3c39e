#pragma once

#include <cstdint>

#include "app/input/WiiContInfo.h"

// Which remote channels matter. Masks hold one bit per channel (bit n =
// channel n). The policy itself (ControllerWii::HandleConnections) runs after
// every input manager update; the front-end scripts, racers, race manager,
// HOME menu, disc wrappers and error screens set the masks.

extern uint8_t g_yInteresting_Main;   // channels of players in the game; only these rumble
extern uint8_t g_yKeepAlive;          // channels to keep connected
extern uint8_t g_yInteresting_Master; // the master controller's channel
extern uint8_t g_yConnectedPads;      // channels the console reports connected
extern uint8_t g_yRumbleBlocker;      // one bit per reason to silence all rumble
extern uint8_t g_yBlockPadOut;        // one bit per reason to hold back controller errors
inline constexpr uint8_t kBlockPadOutAtLoad = 3;

// A player's claim on a remote, by its address.
struct SPlayerToPad {
    uint8_t uniqueID[6];
    uint8_t locked; // kPadFree, kPadReserved or kPadLocked
    uint8_t chanHW; // the player's channel; 255 none
};

inline constexpr uint8_t kPadFree = 0;
inline constexpr uint8_t kPadReserved = 1; // for a remote not yet identified
inline constexpr uint8_t kPadLocked = 2;   // to uniqueID
inline constexpr int32_t kLockedPlayers = 4;

extern SPlayerToPad g_lockedPads[kLockedPlayers];

// Pointer state: the game's last request, each channel as last set, and the
// HOME menu's override.
extern bool s_GameNeedsPointers;
extern bool s_PointersON_HW[kWiiRemoteChannels];
extern bool s_bHomePointersOveride;

void SetControllerInteresting(int32_t channel, bool on);
void SetControllerKeepAlive(int32_t channel, bool on);
void ClearInteresting();
// Clears the keep-alive mask, and with `alsoLocks` every player lock.
void ClearKeepAlive(bool alsoLocks);
uint8_t GetMainControllersInteresting();
uint8_t GetControllerInteresting();
// A master is set, nobody may join, and some channel is in play or kept.
bool IsThereMainInteresting();

void WiiSetRumbleBlocker(int32_t bit, bool on);
void SetBlockPadOutMessage(uint8_t clearMask, uint8_t setMask);
bool ShouldShowPadMessages();

void GameSetWiimotePointersOn(bool on);
void SetControllerPointerOnHW(bool on, int32_t channel);
// The HOME menu turns every pointer on, and back off after it, without
// touching what the game asked for.
void ForcePointersOnForHome();
void ResetPointersAfterHome();

// Makes the policy's next accept-connection decision go out whatever it is
// (it normally sends only changes).
void WiiInvalidateAcceptConnection();
// Every mask, lock and pointer choice as the program's load gives them: a
// console that starts again begins from there (the shutdown blocked rumble
// for good, and the last start's players are no longer in the game).
void WiiResetPadAssignment();
// A disc error refuses new remotes behind the policy's back; once the error
// is over the policy's own decision goes out again.
void WiiRefuseConnectionsForDiscError();
