#include "progress/MissionData.h"

#include <initializer_list>

#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "progress/SaveGameManager.h"
#include "progress/missions/MissionHandler.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/SetupManager.h"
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

// A mission done to A or better unlocks the next one while fewer than three
// unlocked missions are still below A (none, before the last): the
// unlocked mission's hash, 0 for none.
uint32_t UnlockNextMissionIfEarned()
{
    SaveGameManager* progress = SaveGameManager::s_pInstance;
    if (progress == nullptr)
        return 0;
    const uint32_t below = progress->GetNumMissionsUnlockedBelowSuccessLevel(MissionData::kSuccessRank);
    const bool last = progress->IsNextMissionToUnlockTheLast();
    if (last ? below != 0 : below >= 3)
        return 0;
    const uint32_t unlocked = progress->UnlockNextMission();
    if (const GameSetup* setup = unlocked != 0 ? SetupManager::FindGameSetup(unlocked) : nullptr; setup != nullptr)
        PostUnlockText({Hash("MISSION_UNLOCKED"), setup->m_uFrontEndMissionName});
    return unlocked;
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
    uint32_t unlocked = 0;
    if (rank < eBestRank) {
        eBestRank = rank;
        if (rank <= kSuccessRank)
            unlocked = UnlockNextMissionIfEarned();
        else
            PostUnlockText({Hash("MISSION_FAILED")});
        uUnlockFlags = kUnlocked;
    }
    if (score > fBestScore)
        fBestScore = score;
    // A failed mission is played again unless this session has done one to
    // A or better; otherwise the next one loads (the unlocked one, or with
    // none the next unlocked).
    if (MissionHandler* handler = MissionHandler::Get(); handler != nullptr) {
        if (rank > kSuccessRank && handler->GetBestResultThisSession() > kSuccessRank)
            handler->SetNeedToLoadNextMission(false, 0, 0);
        else
            handler->SetNeedToLoadNextMission(true, hash, unlocked);
    }
}
