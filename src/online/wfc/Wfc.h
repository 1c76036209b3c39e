#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dwc/DWC.h"

// The online layer's main-thread side. Everything that calls the
// online-service library runs on one worker thread; the main thread posts
// numbered commands to it, pumps one reply a frame, and latches the first
// failure as the online error until the front end clears it. Datagrams pass
// between the threads through the packet rings (wfcSend, wfcRecv).

// Size of the online part of the save data: the user data and the ranking
// tables.
inline constexpr int32_t kWfcSavSize = 115120;

// Game error numbers the layer produces besides the library's codes.
enum : int32_t { WFC_ERROR_DISC_REMOVED = 25 };

// Starts the pools, the shared state, the rings and queues and the worker;
// returns once the worker runs.
void wfcInit();
// Stops the worker (waiting at most 2 s for it) and frees everything.
void wfcExit();
bool wfcIsStarted();
// The per-frame pump: takes at most one reply and posts the update command
// unless the last one is still running.
void wfcUpdate();

// Command posters: 0 once posted, -1 (logged) when all 16 command slots are
// taken.
int32_t wfcLogin();
int32_t wfcLogout();
int32_t wfcAnyStart(int32_t players, int32_t filter, const void* connectionUserData4);
int32_t wfcCreateServer(int32_t unused, const void* data, int32_t length, int32_t maxPlayers);
int32_t wfcJoinServer(int32_t friendSlot);
int32_t wfcCleanup();
int32_t wfcGetScores(int32_t order, int32_t table);
int32_t wfcSetScore(int32_t table, int32_t score, int32_t characterHash);
int32_t wfcUploadScore(int32_t table);
int32_t wfcFriendSync();
int32_t wfcCheckUserNameProfanity();

// True while a posted command has not been answered; writes the latched
// error through `error` when given.
bool wfcIsBusy(int32_t* error);
int32_t wfcGetError();
void wfcClrError();
bool wfcIsOnline();
// Why the console is not signed in, in words, into `out` of `size` bytes:
// the last sign-in's failure or the link lost since ("" when neither).
void wfcGetOfflineReason(char* out, size_t size);
void wfcCancel();
void wfcSetDiscErrorDisconnect(bool disconnect);
// The disc-error handling's report: while online (and the setting is on) the
// latched error becomes WFC_ERROR_DISC_REMOVED.
void wfcGameDiskRemoved();
int32_t wfcGetStat(int32_t index);
// A library code (negative) or the game's own error (0 and above) to the
// number of the message the front end shows; 0 (logged) when unknown. `kind`
// picks between the variants of the service's server-side errors.
int32_t wfcTranslateError(int32_t code, int32_t kind);

// The online save block of the current licence (kWfcSavSize bytes), or null:
// its user data goes to the user-data module. Kept until the next call.
void wfcSetOnlineSaveDataLoc(uint8_t* block);
void wfcAboutToWriteSaveData();
// The local player as the save data holds it; `name` receives 24 bytes.
void wfcSetLocalNationality(int32_t nationality);
int32_t wfcGetLocalNationality();
void wfcSetLocalPlayerName(const char* name);
void wfcGetLocalPlayerName(char* name);
// This console's friend code; with `text` (15 bytes) also its grouped form.
uint64_t wfcGetOwnFriendKey(char* text);

// What the main thread runs when the worker learns that the link to the
// service was lost (the running match fails), and when the host of the
// match left it. Called from wfcUpdate, on the main thread; null for none.
void wfcSetServerClosedHandler(void (*handler)());
void wfcSetHostLeftHandler(void (*handler)());

// Datagrams. wfcSend queues one for node `aid` (bytes queued); wfcRecv takes
// the oldest received one (bytes read, 0 for none).
int32_t wfcSend(const void* data, int32_t length, uint8_t aid);
int32_t wfcRecv(void* buffer, int32_t bufferLength, uint8_t* aid);
// This console's node id; 255 when it is not known.
uint8_t wfcGetMyAid();

// The library's callbacks, run on the worker inside its processing.
void wfcRecvCb(uint8_t aid, uint8_t* buffer, int size, void* param);
void wfcSendCb(int size, uint8_t aid, void* param);
void wfcClosedCb(DWCError error, BOOL isLocal, BOOL isServer, uint8_t aid, int index, void* param);

// The allocator's count of blocks the library holds (wfcDwcAllocFunc).
void wfcCountLibraryBlocks(int32_t delta);
