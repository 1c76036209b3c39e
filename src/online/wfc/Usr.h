#pragma once

#include <cstdint>

#include "platform/dwc/DWC.h"

// The user data of the online save block: the library's user data and
// friend list, the game's record of each friend, and this console's friend
// code, player name and nationality. The block stays big-endian in place, in
// the save data of the current licence, and is read and written field by
// field here, so the save stores it as it stands. Every function except
// usrInit/usrExit takes lock 2 for its work; none runs library processing
// while holding it.

inline constexpr uint32_t kUsrPrfSize = 1912;
inline constexpr int32_t kUsrFriends = 30;
inline constexpr uint32_t kUsrNameChars = 24;
inline constexpr uint32_t kUsrHeader = 0x3057E11A;

// One friend slot's game record, in host form.
struct usrFri {
    bool IsOneSided;
    uint64_t FriendKey;
    char PlayerName[kUsrNameChars];
    uint8_t Nationality;
};

void usrInit();
void usrExit();

// The block in use (the first kUsrPrfSize bytes of the online save block),
// or null. A block without its header is set up blank with the current
// licence's name; user data the library does not accept is made anew.
void usrSetSaveDataLoc(uint8_t* block);
uint8_t* usrGetProfile();
// The library's data inside the block; the profile must be set.
DWCUserData* usrGetDwcUserdata();
DWCFriendData* usrGetDwcFriendList();
DWCFriendData* usrGetDwcFrienddata(int32_t slot);

// False (the record untouched) without a profile or record or for a slot
// outside 0-29; false with the record cleared when the slot's library data
// is not valid; true with the stored record otherwise.
bool usrGetFriendData(usrFri* record, int32_t slot);
// Stores the record when it differs; false without a profile or record or
// for a slot outside 0-29.
bool usrSetFriendData(const usrFri* record, int32_t slot);
bool usrIsValidFriendData(int32_t slot);
bool usrIsBuddyFriendData(int32_t slot);

// This console's friend code (0 without a profile); with `text` (15 bytes)
// also its grouped form, empty without a profile.
uint64_t usrGetLocalFriendCode(char* text);
void usrSetLocalPlayerName(const char* name);
// `name` receives kUsrNameChars bytes.
void usrGetLocalPlayerName(char* name);
void usrSetLocalNationality(int32_t nationality);
int32_t usrGetLocalNationality();
// Stores the code the library computes from the user data.
void usrCreateNewFriendCode();
bool usrIsValidFriendKey(uint64_t code);
void usrSetModified(bool modified);
// Whether the block changed since the flag was last taken; clears it.
bool usrTakeModified();

// 0, or -1 for a slot outside 0-29 or without a profile.
int32_t usrDeleteFriend(int32_t slot);
// 0 added, 1 already stored (its name replaced), -1 not a valid code, -2 no
// profile, -3 this console's own code, -4 the list is full. Worker only: it
// runs library processing while the list cannot change.
int32_t usrAddFriendStr(const char* text, const char* name, int32_t flag);
int32_t usrAddFriendToken(const DWCFriendData* token, const char* name, int32_t flag);
