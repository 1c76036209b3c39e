#include "progress/MissionData.h"

void MissionData::Create(uint32_t hash)
{
    hMissionNameHash = hash;
    eBestRank = kNoRank;
    fBestScore = 0.0f;
    uUnlockFlags = kLocked;
    bStarringMission = false;
}

void MissionData::UnlockRule(bool unlock, bool justUnlocked)
{
    if (!unlock)
        uUnlockFlags = kLocked;
    else
        uUnlockFlags = justUnlocked ? kUnlocked | kJustUnlocked : kUnlocked;
}
