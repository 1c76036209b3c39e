#pragma once

#include <cstdint>

// The status record a console publishes to its friends, and the message
// bodies it carries. Both are stored big-endian and written and read field
// by field; the record's checksum is taken over its stored bytes.

inline constexpr uint32_t kWfcStaSize = 176;
inline constexpr uint32_t kWfcGameDataLen = 82;
inline constexpr uint32_t kWfcMsgDataLen = 64;
inline constexpr uint32_t kWfcNameChars = 22; // with the terminator
inline constexpr uint64_t kWfcToEveryFriend = ~uint64_t{0};

enum : uint8_t {
    WFC_MSG_GAME = 1,
    WFC_MSG_LOGIN = 2,
    WFC_MSG_REPORT = 3,
    WFC_MSG_STACHANGE = 4,
    WFC_WFCMSG_FRIENDDELETED = 5,
};

// Body sizes by message id.
inline constexpr uint32_t kWfcGmsSize = 16;
inline constexpr uint32_t kWfcMslSize = 40; // also the report's
inline constexpr uint32_t kWfcMssSize = 23;
inline constexpr uint32_t kWfcFriendDeletedSize = 16;

struct wfcSta {
    uint64_t Unique;  // the sender's time base when built
    uint64_t MsgFcTo; // the receiver's friend code; kWfcToEveryFriend for all
    uint32_t ChkSum;
    uint8_t MsgId;
    uint8_t MsgLen; // bytes of MsgDat in use
    uint8_t FriIdx;
    uint8_t GameStat;
    uint8_t GameData[kWfcGameDataLen];
    uint8_t MsgDat[kWfcMsgDataLen];
};

// A game message: its kind (1: a match invite) and three integers.
struct wfcGms {
    int32_t MsgId, a, b, c;
};

// The login announcement and the report that answers it.
struct wfcMsl {
    char Name[kWfcNameChars];
    uint64_t FriendKey;
    uint8_t FriendStats; // nationality
};

struct wfcMss {
    char Name[kWfcNameChars];
    uint8_t FriendStats;
};

struct wfcFriendDeleted {
    uint64_t FriendKeyDeleted;
    uint64_t FriendKeyDoingTheDeleting;
};

// Writes the record with its checksum computed (the given ChkSum is ignored).
void wfcStaWrite(const wfcSta& record, uint8_t* bytes);
// Reads a stored record: kWfcStaSize bytes whose checksum holds, whose
// MsgLen is at most kWfcMsgDataLen and fits the body of its MsgId.
enum class wfcStaCheck { Ok, BadSize, BadChecksum, BadLength };
wfcStaCheck wfcStaRead(const uint8_t* bytes, uint32_t length, wfcSta& record);
// The checksum of stored bytes, their ChkSum field taken as zero.
uint32_t wfcStaChecksum(const uint8_t* bytes);
// The body length message `id` must have; 0 for ids this layer does not know.
uint32_t wfcMsgBodySize(uint8_t id);

// Bodies: a writer returns the bytes written; a reader is false unless the
// length is the body's. Names read are terminated within their field.
uint32_t wfcGmsWrite(const wfcGms& body, uint8_t* bytes);
bool wfcGmsRead(const uint8_t* bytes, uint32_t length, wfcGms& body);
uint32_t wfcMslWrite(const wfcMsl& body, uint8_t* bytes);
bool wfcMslRead(const uint8_t* bytes, uint32_t length, wfcMsl& body);
uint32_t wfcMssWrite(const wfcMss& body, uint8_t* bytes);
bool wfcMssRead(const uint8_t* bytes, uint32_t length, wfcMss& body);
uint32_t wfcFriendDeletedWrite(const wfcFriendDeleted& body, uint8_t* bytes);
bool wfcFriendDeletedRead(const uint8_t* bytes, uint32_t length, wfcFriendDeleted& body);
