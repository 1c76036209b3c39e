#pragma once

#include <cstdint>
#include <string>

#include "online/wfc/WfcStatus.h"
#include "platform/dwc/DWC.h"

// The friend-status fuzzer's input: the friend slot, the status code, then
// the status text as the service delivers it (Base64 of a status record).
namespace friend_status_fuzz {

inline constexpr size_t kHeaderBytes = 2;

// A seed: a record carrying message `id` with `body`, as the status text of
// `slot` with `status`; with `gameData` (kWfcGameDataLen bytes), a record of
// a console hosting with that game data.
inline std::string MakeSeed(uint8_t slot, uint8_t status, uint8_t id, const uint8_t* body, uint8_t length,
                            uint64_t unique, uint64_t to, const uint8_t* gameData = nullptr)
{
    wfcSta record{};
    record.Unique = unique;
    record.MsgFcTo = to;
    record.MsgId = id;
    record.MsgLen = length;
    record.GameStat = 1;
    for (uint8_t i = 0; i < length; ++i)
        record.MsgDat[i] = body[i];
    for (uint32_t i = 0; gameData && i < kWfcGameDataLen; ++i)
        record.GameData[i] = gameData[i];
    uint8_t bytes[kWfcStaSize];
    wfcStaWrite(record, bytes);
    char text[4 * kWfcStaSize / 3 + 8];
    DWC_Base64Encode(reinterpret_cast<const char*>(bytes), sizeof bytes, text, sizeof text);
    return std::string{static_cast<char>(slot), static_cast<char>(status)} + text;
}

} // namespace friend_status_fuzz
