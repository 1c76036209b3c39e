#pragma once

#include <cstdint>

#include "online/wfc/WfcStatus.h"
#include "platform/dwc/DWC.h"

// The friend roster: each friend slot's online status as its console
// publishes it, the friend messages carried in the status records, and the
// display list the front end shows. The status table and the display list
// are guarded by lock 1; lock 1 is taken before lock 2.

inline constexpr int32_t kWfcFriends = 30;
inline constexpr int32_t kWfcRosterEntries = 31;
inline constexpr int32_t kWfcBackOffUpdates = 200;
inline constexpr uint8_t kWfcGameStatHosting = 1;
inline constexpr int32_t kWfcGameMsgInvite = 1;

// One friend's online status.
struct wfcFri {
    uint8_t StatusDat; // the library's status code
    uint8_t StatusCmp; // the code last logged
    uint8_t GameStat;  // 0 none, 1 hosting a friend server
    uint8_t GameData[kWfcGameDataLen];
};

// One entry of the display list.
struct wfcRos {
    int32_t RosterIndex; // the friend slot
    char Name[kWfcNameChars];
    char FriendKey[16]; // dddd-dddd-dddd
    int32_t Status;     // 0 offline, 1 online, 2 playing or in a match
    int32_t Nationality;
    bool IsRival;
};

// Main thread.
void wfcFriendConstructList();
int32_t wfcFriendGetCount();
// Null at or beyond the count.
const wfcRos* wfcFriendGetEntry(int32_t index);
bool wfcFriendIsOnline(int32_t slot);
void wfcFriendGetOnlineStat(wfcFri* status, int32_t slot);
// Queues a game message to the friend of `slot` (below 0: every friend);
// false (nothing queued) offline, for a slot of 30 or more, or a friend
// without valid data or offline.
bool wfcFriendSendMessage(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t slot);
// Takes the next game message received; false when none waits.
bool wfcFriendRecvMessage(int32_t* senderSlot, int32_t* kind, int32_t* a, int32_t* b, int32_t* c);
// Stores a friend by code text; the result of usrAddFriendStr. Runs on the
// worker (the caller waits) so that one thread alone drives the library.
int32_t wfcFriendAdd(const char* text, const char* name, int32_t flag);
bool wfcFriendIsValidKey(const char* text);
// Tells the friend it was deleted, then removes it (on the worker).
void wfcFriendDelete(int32_t slot);
// Sets the game status published with every message and queues a status
// change to every friend.
void wfcSetLocalGameStatus(uint8_t status, const void* data, uint32_t length);
// Status records refused as malformed (wrong size, long message, a body
// that does not fit its id), counted since start-up.
uint32_t wfcFriendRejectedRecords();

// Worker.
void wfcFriendClearStatus();
// Empties the message queues (login).
void wfcFriendFlushMessages();
// Publishes the oldest queued message unless the back-off runs.
void wfcFriendPublish();
void wfcQueueLoginMessage();
// Synchronises the roster with the service; false when it did not start or
// ended with an error.
bool wfcSyncRoster();
void wfcFriendStatusCb(int index, uint8_t status, const char* statusString, void* param);
void wfcRecvMsg(uint8_t id, const uint8_t* body, uint32_t length, int32_t slot);
void wfcBuddyFriendCb(int index, void* param);
