/*
 * Turns the status record and its message bodies into fixed big-endian byte layouts and back. A
 * body is written on its own and travels in the record's MsgDat, with its size in MsgLen; storing
 * the record then puts everything under one checksum. On the way in, wfcStaRead checks the whole
 * record, and the body reader that matches MsgId takes MsgDat with MsgLen. Nothing here keeps
 * state between calls.
 */
#include "online/wfc/WfcStatus.h"

#include <cstring>

#include "online/wfc/Com.h"
#include "platform/BigEndianBytes.h"

namespace {

// The record's layout.
constexpr uint32_t kStaUniqueAt = 0;
constexpr uint32_t kStaFcToAt = 8;
constexpr uint32_t kStaChkSumAt = 16;
constexpr uint32_t kStaMsgIdAt = 20;
constexpr uint32_t kStaMsgLenAt = 21;
constexpr uint32_t kStaFriIdxAt = 22;
constexpr uint32_t kStaGameStatAt = 23;
constexpr uint32_t kStaGameDataAt = 24;
constexpr uint32_t kStaMsgDatAt = kStaGameDataAt + kWfcGameDataLen;
// The fields end at 106 + 64 = 170, so the record closes with 6 bytes that hold no field;
// wfcStaWrite zeroes them and the checksum covers them.
static_assert(kStaMsgDatAt + kWfcMsgDataLen + 6 == kWfcStaSize);

// The login body's layout; a status change has its name and nationality only.
constexpr uint32_t kStaMslKeyAt = 24;
// The name ends at 22, so bytes 22 and 23 are unused before the key, as are 33 to 39 after this
// byte.
constexpr uint32_t kStaMslStatsAt = 32;
constexpr uint32_t kStaMssStatsAt = 22;

// Copies at most 21 characters into the zeroed 22-byte field, so a longer name is cut and the last
// byte stays 0.
void WriteName(uint8_t* at, const char* name)
{
    std::memset(at, 0, kWfcNameChars);
    std::memcpy(at, name, strnlen(name, kWfcNameChars - 1));
}

// Looks for the end within 21 bytes, so a stored name without a terminator still gets one; bytes
// after the first zero are dropped.
void ReadName(const uint8_t* at, char* name)
{
    const size_t length = strnlen(reinterpret_cast<const char*>(at), kWfcNameChars - 1);
    std::memcpy(name, at, length);
    std::memset(name + length, 0, kWfcNameChars - length);
}

} // namespace

uint32_t wfcStaChecksum(const uint8_t* bytes)
{
    uint8_t copy[kWfcStaSize];
    std::memcpy(copy, bytes, kWfcStaSize);
    // Zeroing the field in a copy leaves the const input alone and gives the same result before
    // and after the checksum is filled in.
    host_bytes::Store32(copy + kStaChkSumAt, 0);
    return comCrc32(0, copy, kWfcStaSize);
}

void wfcStaWrite(const wfcSta& record, uint8_t* bytes)
{
    std::memset(bytes, 0, kWfcStaSize);
    host_bytes::Store64(bytes + kStaUniqueAt, record.Unique);
    host_bytes::Store64(bytes + kStaFcToAt, record.MsgFcTo);
    bytes[kStaMsgIdAt] = record.MsgId;
    bytes[kStaMsgLenAt] = record.MsgLen;
    bytes[kStaFriIdxAt] = record.FriIdx;
    bytes[kStaGameStatAt] = record.GameStat;
    std::memcpy(bytes + kStaGameDataAt, record.GameData, kWfcGameDataLen);
    std::memcpy(bytes + kStaMsgDatAt, record.MsgDat, kWfcMsgDataLen);
    // Must stay last: the checksum covers every byte stored above.
    host_bytes::Store32(bytes + kStaChkSumAt, wfcStaChecksum(bytes));
}

wfcStaCheck wfcStaRead(const uint8_t* bytes, uint32_t length, wfcSta& record)
{
    // The size comes first because the checksum reads 176 bytes whatever the length. The record is
    // untouched unless all the checks pass.
    if (length != kWfcStaSize)
        return wfcStaCheck::BadSize;
    if (host_bytes::Load32(bytes + kStaChkSumAt) != wfcStaChecksum(bytes))
        return wfcStaCheck::BadChecksum;
    const uint32_t bodySize = wfcMsgBodySize(bytes[kStaMsgIdAt]);
    // An id without a known body passes with any length up to 64, while a login (id 2) must say
    // exactly 40: 39 gives BadLength.
    if (bytes[kStaMsgLenAt] > kWfcMsgDataLen || (bodySize != 0 && bytes[kStaMsgLenAt] != bodySize))
        return wfcStaCheck::BadLength;
    record.Unique = host_bytes::Load64(bytes + kStaUniqueAt);
    record.MsgFcTo = host_bytes::Load64(bytes + kStaFcToAt);
    record.ChkSum = host_bytes::Load32(bytes + kStaChkSumAt);
    record.MsgId = bytes[kStaMsgIdAt];
    record.MsgLen = bytes[kStaMsgLenAt];
    record.FriIdx = bytes[kStaFriIdxAt];
    record.GameStat = bytes[kStaGameStatAt];
    std::memcpy(record.GameData, bytes + kStaGameDataAt, kWfcGameDataLen);
    std::memcpy(record.MsgDat, bytes + kStaMsgDatAt, kWfcMsgDataLen);
    return wfcStaCheck::Ok;
}

uint32_t wfcMsgBodySize(uint8_t id)
{
    switch (id) {
    case WFC_MSG_GAME:
        return kWfcGmsSize;
    case WFC_MSG_LOGIN:
    case WFC_MSG_REPORT:
        return kWfcMslSize;
    case WFC_MSG_STACHANGE:
        return kWfcMssSize;
    case WFC_WFCMSG_FRIENDDELETED:
        return kWfcFriendDeletedSize;
    default:
        return 0;
    }
}

uint32_t wfcGmsWrite(const wfcGms& body, uint8_t* bytes)
{
    // Negative values survive the unsigned cast: -1 is stored as FF FF FF FF and reads back as -1.
    const int32_t fields[] = {body.MsgId, body.a, body.b, body.c};
    for (uint32_t i = 0; i < 4; ++i)
        host_bytes::Store32(bytes + 4 * i, static_cast<uint32_t>(fields[i]));
    return kWfcGmsSize;
}

bool wfcGmsRead(const uint8_t* bytes, uint32_t length, wfcGms& body)
{
    if (length != kWfcGmsSize)
        return false;
    int32_t* fields[] = {&body.MsgId, &body.a, &body.b, &body.c};
    for (uint32_t i = 0; i < 4; ++i)
        *fields[i] = static_cast<int32_t>(host_bytes::Load32(bytes + 4 * i));
    return true;
}

uint32_t wfcMslWrite(const wfcMsl& body, uint8_t* bytes)
{
    // Clears the unused bytes too, so equal bodies give equal bytes.
    std::memset(bytes, 0, kWfcMslSize);
    WriteName(bytes, body.Name);
    host_bytes::Store64(bytes + kStaMslKeyAt, body.FriendKey);
    bytes[kStaMslStatsAt] = body.FriendStats;
    return kWfcMslSize;
}

bool wfcMslRead(const uint8_t* bytes, uint32_t length, wfcMsl& body)
{
    if (length != kWfcMslSize)
        return false;
    ReadName(bytes, body.Name);
    body.FriendKey = host_bytes::Load64(bytes + kStaMslKeyAt);
    body.FriendStats = bytes[kStaMslStatsAt];
    return true;
}

uint32_t wfcMssWrite(const wfcMss& body, uint8_t* bytes)
{
    WriteName(bytes, body.Name);
    bytes[kStaMssStatsAt] = body.FriendStats;
    return kWfcMssSize;
}

bool wfcMssRead(const uint8_t* bytes, uint32_t length, wfcMss& body)
{
    if (length != kWfcMssSize)
        return false;
    ReadName(bytes, body.Name);
    body.FriendStats = bytes[kStaMssStatsAt];
    return true;
}

uint32_t wfcFriendDeletedWrite(const wfcFriendDeleted& body, uint8_t* bytes)
{
    host_bytes::Store64(bytes, body.FriendKeyDeleted);
    host_bytes::Store64(bytes + 8, body.FriendKeyDoingTheDeleting);
    return kWfcFriendDeletedSize;
}

bool wfcFriendDeletedRead(const uint8_t* bytes, uint32_t length, wfcFriendDeleted& body)
{
    if (length != kWfcFriendDeletedSize)
        return false;
    body.FriendKeyDeleted = host_bytes::Load64(bytes);
    body.FriendKeyDoingTheDeleting = host_bytes::Load64(bytes + 8);
    return true;
}
