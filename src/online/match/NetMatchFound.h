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
// The search's order of found matches: by latency band (below 50, 100, 200,
// 300 milliseconds, then the rest), and within a band the host with fewer
// miles first.
struct NetMatchFoundGroupFunctor_Latency {
    static constexpr uint32_t kNumGroups = 5;
    uint32_t operator()(const NetMatchFound& found) const
    {
        constexpr uint16_t kBounds[kNumGroups - 1] = {50, 100, 200, 300};
        uint32_t group = 0;
        while (group < kNumGroups - 1 && found.uLatency >= kBounds[group])
            ++group;
        return group;
    }
};

struct NetMatchFoundSortFunctor_VexaMiles {
    bool operator()(const NetMatchFound& a, const NetMatchFound& b) const
    {
        return a.options.GetVexaMiles() < b.options.GetVexaMiles();
    }
};

inline constexpr uint32_t kNetMatchOptionsGameDataBytes = 64;
void NetWriteOptionsGameData(const NetMatchOptions& options, uint8_t* bytes64);
// Reads them back (the lobby name too, terminated); false when the bytes
// cannot hold them, `options` then unchanged.
bool NetReadOptionsGameData(const uint8_t* bytes, uint32_t length, NetMatchOptions& options);
