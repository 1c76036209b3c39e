#include "progress/MissionData.h"

#include <initializer_list>

#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

// A "SETUP_UNLOCK_TEXT" message of unsigned values to the in-game unlock
// script.
void PostUnlockText(std::initializer_list<uint32_t> values)
{
    VrnScriptVM::VMValue array;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, static_cast<int>(values.size())))
        return;
    int i = 0;
    for (const uint32_t value : values) {
        VrnScriptVM::VMValue element;
        element = static_cast<unsigned int>(value);
        VrnScriptVMArrayTypeHandler::Set(array, i++, element);
    }
    FEMessagePort::Post(Hash("MissionData"), Hash("ingame_unlocks"), Hash("SETUP_UNLOCK_TEXT"), array);
}

} // namespace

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

void MissionData::Synchronise(uint32_t hash, uint8_t rank, float score)
{
    hMissionNameHash = hash;
    if (hash == 0)
        return;
    if (rank < eBestRank) {
        eBestRank = rank;
        // A or better unlocks the next mission through the game-progress
        // facade, and the unlock text names it: that join comes with the
        // facade.
        if (rank > kSuccessRank)
            PostUnlockText({Hash("MISSION_FAILED")});
        uUnlockFlags = kUnlocked;
    }
    if (score > fBestScore)
        fBestScore = score;
}
