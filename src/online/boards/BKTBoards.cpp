#include "online/boards/BKTBoards.h"

#include <cstring>

#include "collision/body/CollidableBody.h"
#include "online/wfc/Rnk.h"
#include "online/wfc/Wfc.h"
#include "race/GhostData.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "resources/setup/BaseSetup.h"

BKTBoards* BKTBoards::s_pInstance = nullptr;

static_assert(kRnkNameChars == 22); // the name kept for GetInfo

BKTBoards::BKTBoards() { s_pInstance = this; }

BKTBoards::~BKTBoards()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

int32_t BKTBoards::Read(int32_t, int32_t table, int32_t order)
{
    rnkSelect(order, table);
    return 0;
}

const BKTBoards::tBoardInfo& BKTBoards::GetInfo(int32_t order, int32_t index)
{
    m_tBoardInfo = {};
    rnkEnt entry{};
    if (!rnkGetEnt(order, index, &entry) || entry.Score == 0)
        return m_tBoardInfo;
    std::memcpy(m_szInfoName, entry.Name, sizeof m_szInfoName);
    m_tBoardInfo.rank = entry.Rank;
    m_tBoardInfo.score = ~entry.Score;
    m_tBoardInfo.pName = m_szInfoName;
    m_tBoardInfo.nationality = entry.Nationality;
    m_tBoardInfo.character = static_cast<int32_t>(rnkCharacterHash(entry.Character));
    return m_tBoardInfo;
}

int32_t BKTBoards::GetMyRecordNumber(int32_t order) const { return rnkGetMyEntry(order); }
int32_t BKTBoards::GetNumRecords(int32_t order) const { return rnkGetCount(order); }
int32_t BKTBoards::GetTableSize(int32_t order) const { return rnkGetMax(order); }

int32_t BKTBoards::UploadScore(int32_t, int32_t table, int32_t score, uint32_t characterHash)
{
    wfcSetScore(table, score, static_cast<int32_t>(characterHash));
    return 1;
}

const BKTBoards::tRaceRecords& BKTBoards::GetRaceRecords(uint32_t racerIndex)
{
    m_tRaceRecords = {};
    if (const RacerInfo* info = RaceHandler::GetRacerInfo(racerIndex)) {
        m_tRaceRecords.best_time = info->m_uBestLap;
        m_tRaceRecords.total_time = info->m_uTotalTimeForCompletedLaps;
    }
    const Racer* racer = RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetRacer(racerIndex) : nullptr;
    if (racer == nullptr)
        return m_tRaceRecords;
    if (racer->m_pSetupObject != nullptr)
        m_tRaceRecords.race_character = static_cast<int32_t>(racer->m_pSetupObject->m_uUniqueObjectNameHash);
    if (const GhostData* ghost = racer->GetGhostData()) {
        m_tRaceRecords.game_clip = ghost->GetGameClip();
        m_tRaceRecords.game_clip_size = ghost->GetGameClipSize();
    }
    return m_tRaceRecords;
}
