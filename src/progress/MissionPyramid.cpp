/*
 * Turns the mission sheet's columns into one heap array of blocks and keeps two pointers into it,
 * the mission being played and a cached one. Setup counts the usable columns, allocates exactly
 * that many blocks and fills them in column order, so a block's index is also its mission number.
 * Lookups by index check against the block count, which is 0 without a pyramid, so they never
 * touch a null array. The setters for stars, score and played act on the current mission and do
 * nothing when there is none.
 */
#include "progress/MissionPyramid.h"

#include "foundation/DebugTTY.h"
#include "resources/formats/ExcelData.h"

PyramidBlock* MissionPyramid::m_pPyramid = nullptr;
uint32_t MissionPyramid::m_uNumBlocks = 0;
PyramidBlock* MissionPyramid::m_pCurrentMission = nullptr;
PyramidBlock* MissionPyramid::m_pCachedMission = nullptr;

namespace {

// A column that is a mission the pyramid can name; one that is not, though
// marked real, is reported when asked.
bool IsRealMission(const Column& column, bool report)
{
    if (column.GetInt("IsRealMission", 0) == 0)
        return false;
    // Both strings must be there because Setup stores them as bare pointers and GetMissionName
    // hands one out without a null test.
    if (column.GetString("MissionName", nullptr) != nullptr && column.GetString("MissionHash", nullptr) != nullptr)
        return true;
    if (report)
        DebugTTYPrint(tty::kGame, "MissionPyramid: mission \"%s\" lacks its MissionName or MissionHash; left out\n",
                      column.name);
    return false;
}

} // namespace

void MissionPyramid::Clear()
{
    // The current and cached missions point into this array, so they are reset along with it;
    // deleting null does nothing, so clearing twice is harmless.
    delete[] m_pPyramid;
    m_pPyramid = nullptr;
    m_uNumBlocks = 0;
    m_pCurrentMission = nullptr;
    m_pCachedMission = nullptr;
}

void MissionPyramid::Setup(ExcelData& table)
{
    Clear();
    const Worksheet* sheet = table.GetWorksheet("MissionParams");
    if (sheet == nullptr)
        return;
    uint32_t count = 0;
    // Stops at the limit: of 130 usable columns the first 128 are taken and the last two are not
    // even looked at.
    for (uint32_t i = 0; i < sheet->num_columns && count < kMaxBlocks; ++i) {
        const Column* column = sheet->Columns()[i].get();
        count += column != nullptr && IsRealMission(*column, true) ? 1 : 0;
    }
    if (count == 0)
        return;
    m_pPyramid = new PyramidBlock[count];
    // Same test as the first pass but silent, so a rejected column is logged once; m_uNumBlocks is
    // both the fill index and the final count.
    for (uint32_t i = 0; i < sheet->num_columns && m_uNumBlocks < count; ++i) {
        const Column* column = sheet->Columns()[i].get();
        if (column == nullptr || !IsRealMission(*column, false))
            continue;
        PyramidBlock& block = m_pPyramid[m_uNumBlocks];
        block.szDisplayName = column->GetString("MissionName", nullptr);
        block.szMissionName = column->GetString("MissionHash", nullptr);
        block.uMissionHash = column->hash_name;
        block.uStarsToUnlock = 0;
        block.uTier = 1;
        block.uMissionNumber = m_uNumBlocks;
        block.bInitiallyUnlocked = column->GetInt("Unlocked", 0) != 0;
        ++m_uNumBlocks;
    }
}

void MissionPyramid::SetCurrentMission(uint32_t index)
{
    // An index out of range leaves no current mission; the cached one is not touched.
    m_pCurrentMission = GetMission(index);
}

void MissionPyramid::SetCurrentMissionByHash(uint32_t hash)
{
    // The first match ends the scan, and an unknown hash leaves both pointers null, since the
    // cached mission follows the current one here.
    m_pCurrentMission = nullptr;
    for (uint32_t i = 0; i < m_uNumBlocks && m_pCurrentMission == nullptr; ++i)
        if (m_pPyramid[i].uMissionHash == hash)
            m_pCurrentMission = &m_pPyramid[i];
    m_pCachedMission = m_pCurrentMission;
}

uint32_t MissionPyramid::GetCurrentMission_MissionHash()
{
    return m_pCurrentMission != nullptr ? m_pCurrentMission->uMissionHash : 0;
}

void MissionPyramid::SetCurrentMission_NumStars(uint32_t numStars)
{
    if (m_pCurrentMission != nullptr && numStars > m_pCurrentMission->uNumStars)
        m_pCurrentMission->uNumStars = numStars;
}

void MissionPyramid::SetCurrentMission_Score(uint32_t score)
{
    if (m_pCurrentMission != nullptr && score > m_pCurrentMission->uBestScore)
        m_pCurrentMission->uBestScore = score;
}

void MissionPyramid::SetCurrentMission_Played()
{
    if (m_pCurrentMission != nullptr)
        m_pCurrentMission->bPlayed = true;
}

PyramidBlock* MissionPyramid::GetMission(uint32_t index)
{
    return index < m_uNumBlocks ? &m_pPyramid[index] : nullptr;
}

const char* MissionPyramid::GetMissionName(uint32_t index)
{
    return index < m_uNumBlocks ? m_pPyramid[index].szMissionName : "Unknown";
}

bool MissionPyramid::GetIsInitiallyUnlocked(uint32_t index)
{
    return index < m_uNumBlocks && m_pPyramid[index].bInitiallyUnlocked;
}

uint32_t MissionPyramid::GetMissionIndexByHash(uint32_t hash)
{
    for (uint32_t i = 0; i < m_uNumBlocks; ++i)
        if (m_pPyramid[i].uMissionHash == hash)
            return i;
    return 0;
}
