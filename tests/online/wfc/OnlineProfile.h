#pragma once

#include <cstring>
#include <string>

#include "WfcLayer.h"
#include "online/match/NetMatchFound.h"
#include "online/wfc/Com.h"
#include "online/wfc/Usr.h"
#include "online/wfc/WfcFriend.h"
#include "online/wfc/WfcStatus.h"
#include "platform/BigEndianBytes.h"

// The online layer with a profile block of its own, whose friend slots a
// test fills as the library would after a roster sync.
struct OnlineProfile : WfcLayer {
    OnlineProfile() { wfcSetOnlineSaveDataLoc(block); }
    ~OnlineProfile() override
    {
        comSetOnline(false);
        wfcSetOnlineSaveDataLoc(nullptr);
    }

    // Makes `slot` a friend (mutual unless said) with that profile id, named
    // `name`, and returns its friend code.
    static uint64_t AddFriend(int32_t slot, uint32_t profileId, const char* name, bool mutual = true)
    {
        DWCFriendData& data = *usrGetDwcFrienddata(slot);
        std::memset(data.bytes, 0, sizeof data.bytes);
        data.bytes[0] = 2; // a confirmed profile id (the library's layout)
        data.bytes[1] = mutual ? 1 : 0;
        host_bytes::Store32(data.bytes + 8, profileId);
        usrFri record{};
        record.FriendKey = DWC_GetFriendKey(&data);
        std::strncpy(record.PlayerName, name, sizeof record.PlayerName - 1);
        usrSetFriendData(&record, slot);
        return record.FriendKey;
    }

    // Hands `slot`'s status to the roster as the library would: message
    // `id` with `body` in a record stamped `unique`, addressed to `to`.
    static void Deliver(int32_t slot, uint8_t status, uint8_t id, const uint8_t* body, uint32_t length,
                        uint64_t unique, uint64_t to = kWfcToEveryFriend, uint8_t gameStat = 0)
    {
        wfcSta record{};
        record.Unique = unique;
        record.MsgFcTo = to;
        record.MsgId = id;
        record.MsgLen = static_cast<uint8_t>(length);
        record.GameStat = gameStat;
        record.GameData[0] = 0x5A;
        std::memcpy(record.MsgDat, body, length);
        uint8_t bytes[kWfcStaSize];
        wfcStaWrite(record, bytes);
        DeliverBytes(slot, status, bytes, sizeof bytes);
    }

    // Friend `slot`'s status record as the library brings it: its status
    // code, the game status and the options as game data.
    static void Publish(int32_t slot, uint8_t status, uint8_t gameStat, const NetMatchOptions& options, uint64_t unique)
    {
        uint8_t data[kWfcGameDataLen] = {};
        NetWriteOptionsGameData(options, data);
        PublishData(slot, status, gameStat, data, unique);
    }
    static void PublishData(int32_t slot, uint8_t status, uint8_t gameStat, const uint8_t (&data)[kWfcGameDataLen],
                            uint64_t unique)
    {
        wfcSta record{};
        record.Unique = unique;
        record.MsgFcTo = kWfcToEveryFriend;
        record.MsgId = WFC_MSG_STACHANGE;
        record.MsgLen = static_cast<uint8_t>(wfcMssWrite({"Host", 3}, record.MsgDat));
        record.GameStat = gameStat;
        std::memcpy(record.GameData, data, sizeof data);
        uint8_t bytes[kWfcStaSize];
        wfcStaWrite(record, bytes);
        DeliverBytes(slot, status, bytes, sizeof bytes);
    }

    static void DeliverBytes(int32_t slot, uint8_t status, const uint8_t* bytes, uint32_t size)
    {
        char text[512];
        DWC_Base64Encode(reinterpret_cast<const char*>(bytes), size, text, sizeof text);
        wfcFriendStatusCb(slot, status, text, nullptr);
    }

    // An invite (a game message of kind 1) from `slot`.
    static void Invite(int32_t slot, uint8_t status, uint8_t gameStat, uint64_t unique)
    {
        uint8_t body[kWfcGmsSize];
        wfcGmsWrite({kWfcGameMsgInvite, 0, 0, 0}, body);
        Deliver(slot, status, WFC_MSG_GAME, body, sizeof body, unique, kWfcToEveryFriend, gameStat);
    }

    uint8_t block[kWfcSavSize] = {};
};
