#pragma once

#include <cstdint>

#include "online/NetTypes.h"

// One player's ranking record, as the boards and the peers of a match
// exchange it.
struct NetBoardRecord {
    static constexpr uint32_t kNameChars = 22;

    struct UserFields {
        uint8_t eNationality = 0;
        uint8_t uSkill = 0;
        int32_t iPlayerType = 0;
        uint32_t uWins = 0;
        uint32_t uLosses = 0;
        uint32_t uBestWinStreak = 0;
        uint32_t uCurrentWinStreak = 0;
    };

    uint32_t uRank = 0;
    int64_t iScore = 0;
    uint64_t uDateTime = 0;
    char name[kNameChars] = {};
    NetOnlineId onlineId = 0;
    UserFields userFields;
    bool bGameClip = false;
    uint32_t iGameClipSize = 0;
    uint8_t* pGameClipData = nullptr;
};
