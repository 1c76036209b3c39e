#pragma once

#include <cstdint>

// State shared by the worker's modules and the main thread: the online flag,
// the cancel request, the connection state, the game status published to
// friends, and eight locks. The getters and setters take lock 0.

enum : int32_t { COM_STATE_IDLE = 0, COM_STATE_ANY = 1, COM_STATE_SERVER = 2, COM_STATE_CLIENT = 3 };

// Lock 0: the fields here; 1: friend status and display list; 2: the user
// profile; 3: the ranking tables; 4-7 spare. Take them in that order.
enum : int32_t { COM_MUTEX_STATE = 0, COM_MUTEX_FRIENDS = 1, COM_MUTEX_PROFILE = 2, COM_MUTEX_RANKING = 3 };
inline constexpr int32_t kComMutexes = 8;
inline constexpr uint32_t COM_MAX_GAME_DAT_LEN = 82;

void comInit();
void comExit();
bool comIsOnline();
void comSetOnline(bool online);
bool comIsCancel();
void comSetCancel(bool cancel);
// A cancel of every worker record posted so far (`posted` of them): it holds
// until the last of them has run, so a record still queued behind the one
// running sees it too.
void comCancelThrough(uint32_t posted);
// The worker's record number `answered` (counted from 1) has run: the cancel
// ends unless it covers a record still to run.
void comEndRecord(uint32_t answered);
int32_t comGetSystemState();
void comSetSystemState(int32_t state);
// Refuses (logs, keeps the old status) a length above COM_MAX_GAME_DAT_LEN.
// Without data the published data is 82 zero bytes of length 0.
void comSetLocalGameStatus(uint8_t status, const void* data, uint32_t length);
// `data` receives COM_MAX_GAME_DAT_LEN bytes.
void comGetLocalGameStatus(uint8_t* status, void* data, uint32_t* length);
void comMutexLock(int32_t index);
void comMutexUnlock(int32_t index);
// Sleeps the calling thread on the host clock.
void comDelay(int32_t milliseconds);

// Text and checksum helpers (no lock).

// Adler-32 sums continued from `seed` (low 16 bits the first sum, high 16 the
// second), both modulo 65,521.
uint32_t comCrc32(uint32_t seed, const void* data, uint32_t length);

// A friend code as text: its lowest 12 decimal digits with leading zeros
// (13 bytes with the terminator), or grouped as dddd-dddd-dddd (15 bytes).
inline constexpr uint32_t kComFriendCodeDigits = 12;
inline constexpr uint32_t kComFriendCodeText = 15; // grouped, with the terminator
void comU64ToStr(char* text, uint64_t value, bool grouped);
// Reads 1 to 12 digits, or the grouped form; any other text (stray
// characters, hyphens elsewhere, too many digits, null) reads as 0.
uint64_t comStrToU64(const char* text);
// Ranking records keep a friend code in 5 bytes, lowest first.
void comPackFriendCode(uint8_t* packed5, uint64_t code);
uint64_t comUnpackFriendCode(const uint8_t* packed5);

// UTF-8 to zero-terminated UTF-16 in a block of the second pool (free it with
// memFree2); null for a null text. Bytes that do not start a one- to
// three-byte sequence are skipped.
char16_t* comUtfDec(const char* text);
// Copies at most `n` units and always terminates `dst` (which holds n + 1).
void comStrnCopy16(char16_t* dst, const char16_t* src, uint32_t n);
