#pragma once

#include <cstdint>

// The rankings module: the best local score of each of 30 time-trial tables,
// uploaded once per new best, and three downloaded views of every table (the
// top, the entries around the player, the player's friends), all kept in the
// ranking part of the online save block so the front end shows them offline
// too. Uploads and downloads are worker commands; an update slot on the
// worker (rnkTick) decides, at most once every 32 s, what to request next.
// The block stays big-endian in place and is read and written field by field
// under lock 3.

inline constexpr int32_t kRnkTables = 30;
inline constexpr int32_t kRnkOrders = 3;
inline constexpr int32_t kRnkEntries = 30;       // entries of a table shown
inline constexpr int32_t kRnkSortedEntries = 31; // the last takes part in the ordering only
inline constexpr uint32_t kRnkNameChars = 22;
inline constexpr int32_t kRnkRequestSeconds = 32;
inline constexpr int32_t kRnkTodoPairs = kRnkTables * kRnkOrders;

// The stored layout, big-endian. An entry (also the uploaded record's body):
// Rank, Score, Name, FriendCodePacked (5 bytes, lowest first), Nationality,
// Character, 3 bytes of padding.
inline constexpr uint32_t kRnkEntBytes = 40;
inline constexpr uint32_t kRnkEntRankAt = 0;
inline constexpr uint32_t kRnkEntScoreAt = 4;
inline constexpr uint32_t kRnkEntNameAt = 8;
inline constexpr uint32_t kRnkEntFriendCodeAt = 30;
inline constexpr uint32_t kRnkEntNationalityAt = 35;
inline constexpr uint32_t kRnkEntCharacterAt = 36;
// A downloaded table: Day, then the entries.
inline constexpr uint32_t kRnkTabBytes = 4 + kRnkSortedEntries * kRnkEntBytes;
// The record stored on the server with each score: the Adler-32 of the entry
// bytes, then the entry with Rank 0.
inline constexpr uint32_t kRnkConBytes = 4 + kRnkEntBytes;
// The whole ranking part: the local scores (Header, 30 Uploaded flags, 30
// entries) and the three orders (Header, 30 tables each).
inline constexpr uint32_t kRnkLocUploadedAt = 4;
inline constexpr uint32_t kRnkLocTableAt = 36;
inline constexpr uint32_t kRnkLocBytes = kRnkLocTableAt + kRnkTables * kRnkEntBytes;
inline constexpr uint32_t kRnkOrdBytes = 4 + kRnkTables * kRnkTabBytes;
inline constexpr uint32_t kRnkSavBytes = kRnkLocBytes + kRnkOrders * kRnkOrdBytes;

// An entry in host form.
struct rnkEnt {
    int32_t Rank;  // 1 first; 0 not given
    int32_t Score; // larger is better; 0 empty
    char Name[kRnkNameChars];
    uint8_t FriendCodePacked[5];
    uint8_t Nationality;
    uint8_t Character;
};

void rnkEncodeEnt(const rnkEnt& entry, uint8_t* bytes);
void rnkDecodeEnt(const uint8_t* bytes, rnkEnt& entry);

// Character codes of the ranking records: a character id's name hash to its
// code and back; unknown hashes give 0, code 0 or an unknown code hash 0.
uint8_t rnkCharacterCode(uint32_t hash);
uint32_t rnkCharacterHash(uint8_t code);

// One row of a download as the service gives it.
struct rnkRow {
    uint32_t Order; // position on the server, from 1
    const uint8_t* Data;
    uint32_t Size;
};

// What a download made of its rows.
struct rnkFillCounts {
    int32_t Taken;
    int32_t BadChecksum; // dropped
    int32_t Short;       // user data shorter than a record: skipped
};

// A download's rows into table `table` (kRnkTabBytes) of `order`: the
// entries are cleared, each row with a whole record whose checksum holds
// fills the next one with the row's position as its rank, then the entries
// are ordered best first and their ranks completed, and Day is set.
rnkFillCounts rnkFillTable(uint8_t* table, int32_t order, const rnkRow* rows, uint32_t count, int32_t day);

// Worker.
void rnkInit();
void rnkExit();
// The commands (10, 11, 12): each answers 0.
int32_t rnkGetScores(int32_t order, int32_t table);
int32_t rnkSetScore(int32_t table, int32_t score, uint32_t characterHash);
int32_t rnkUploadScoreWrapper(int32_t table);
// The update slot: at most one request per 32 s.
int32_t rnkTick(void* context);

// Main thread.
// The ranking part of the online save block (kRnkSavBytes), or null.
void rnkSetSaveDataLoc(uint8_t* sav);
void rnkDelayNextRequest(int32_t seconds);
// The table shown for `order`, asked for first at the next request.
void rnkSelect(int32_t order, int32_t table);
// Entry `index` of the selected table of `order`: false (the entry
// untouched) for an order outside 0-2, an index outside 0-29 or without save
// data.
bool rnkGetEnt(int32_t order, int32_t index, rnkEnt* entry);
int32_t rnkGetCount(int32_t order);
int32_t rnkGetMax(int32_t order);
int32_t rnkGetMyEntry(int32_t order);
bool rnkHasUpdated(int32_t order, int32_t table);
void rnkClearUpdated(int32_t order, int32_t table);
// Whether table `table`'s local best has been accepted by the server.
bool rnkIsUploaded(int32_t table);
// Whether table `table` holds a local best at all.
bool rnkHasLocalScore(int32_t table);
// Rows skipped so far because their user data was shorter than a record.
uint32_t rnkGetShortRows();
