#pragma once

#include <cstdint>

#include "online/NetTypes.h"
#include "online/match/NetMatchOptions.h"

// One match a search found.
struct NetMatchFound {
    NetMatchId id = 0;
    uint8_t uPublicUserSlots : 4 = 0;
    uint8_t uUserNum : 4 = 0;
    uint8_t uSpectatorNum : 4 = 0;
    uint16_t uLatency = 0; // milliseconds; 0 where it is not measured
    NetMatchOptions options;
};

// A friend server publishes its match options as the first 64 bytes of its
// game data: the options' wire form, then zeros.
inline constexpr uint32_t kNetMatchOptionsGameDataBytes = 64;
void NetWriteOptionsGameData(const NetMatchOptions& options, uint8_t* bytes64);
// Reads them back (the lobby name too, terminated); false when the bytes
// cannot hold them, `options` then unchanged.
bool NetReadOptionsGameData(const uint8_t* bytes, uint32_t length, NetMatchOptions& options);
