/*
 * Turns what the board readers hold into the plain structs and counts the front end asks for, and
 * passes new scores on to the online layer. A Read and the Updates after it, both in the base
 * class, fill a reader first; the getters here then answer from it. GetInfo and GetRaceRecords
 * each refill one member struct and return a reference to it, so the next call overwrites the
 * answer of the one before.
 */
#include "online/boards/BKTBoards.h"

#include <cstring>

#include "collision/body/CollidableBody.h"
#include "online/boards/NetBoards.h"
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
    // A later instance may have taken the pointer over, and it must not lose it when this one
    // goes.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

const BKTBoards::tBoardInfo& BKTBoards::GetInfo(int32_t kind, int32_t index)
{
    m_tBoardInfo = {};
    const NetBoardsTableRead* reader = Reader(kind);
    if (reader == nullptr || index < 0 || static_cast<uint32_t>(index) >= reader->GetNumRecords())
        return m_tBoardInfo;
    const NetBoardRecord& record = reader->GetRecord(static_cast<uint32_t>(index));
    // Copied so that pName does not change when the reader takes new rows. The reader has already
    // ended the name with a zero within these 22 characters.
    std::memcpy(m_szInfoName, record.name, sizeof m_szInfoName);
    m_tBoardInfo.rank = static_cast<int32_t>(record.uRank);
    // The complement of x is -x - 1: a stored -60001 shows as 60000.
    m_tBoardInfo.score = ~static_cast<int32_t>(record.iScore);
    m_tBoardInfo.pName = m_szInfoName;
    m_tBoardInfo.nationality = record.userFields.eNationality;
    m_tBoardInfo.character = static_cast<int32_t>(rnkCharacterHash(reader->GetCharacter(static_cast<uint32_t>(index))));
    return m_tBoardInfo;
}

int32_t BKTBoards::GetMyRecordNumber(int32_t kind) const
{
    const NetBoardsTableRead* reader = Reader(kind);
    return reader != nullptr ? reader->GetOwnRecord() : -1;
}

int32_t BKTBoards::GetNumRecords(int32_t kind) const
{
    const NetBoardsTableRead* reader = Reader(kind);
    return reader != nullptr ? static_cast<int32_t>(reader->GetNumRecords()) : 0;
}

int32_t BKTBoards::GetTableSize(int32_t order) const { return rnkGetMax(order); }

int32_t BKTBoards::UploadScore(int32_t, int32_t table, int32_t score, uint32_t characterHash)
{
    // The hash travels as a signed number with the same bits. The answer is 1 whatever becomes of
    // the score.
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
    // The times come from RaceHandler and the rest from RaceManager, so one half can be filled
    // while the other stays zero.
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
