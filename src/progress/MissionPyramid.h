#pragma once

#include <cstdint>

class ExcelData;

// One playable mission of the pyramid.
struct PyramidBlock {
    const char* szDisplayName = nullptr; // "MissionName" of its column
    const char* szMissionName = nullptr; // "MissionHash": the mission's set-up name
    uint32_t uMissionHash = 0;           // the name hash of its column
    uint32_t uStarsToUnlock = 0;
    uint32_t uTier = 0;
    uint32_t uMissionNumber = 0; // index among the pyramid's missions
    uint32_t uBestScore = 0;
    uint32_t uNumStars = 0;
    bool bPlayed = false;
    bool bInitiallyUnlocked = false;
};

// The game's missions in the order of the mission sheet's columns, built
// once from the mission table, with the mission being played and a cached
// one. Without a pyramid every query gives its empty answer.
class MissionPyramid {
public:
    static constexpr uint32_t kMaxBlocks = 128;

    MissionPyramid() = delete;

    // Builds the blocks from worksheet "MissionParams": one per column whose
    // "IsRealMission" is non-zero and that names both its strings ("MissionName",
    // "MissionHash"; a column lacking one is logged and left out), at most 128.
    // The blocks point into the table's text, which must stay loaded. A
    // second call replaces the first pyramid.
    static void Setup(ExcelData& table);
    // No pyramid: before the table it points into is unloaded.
    static void Clear();

    static void SetCurrentMission(uint32_t index);
    static void SetCurrentMissionByHash(uint32_t hash);
    static PyramidBlock* GetCurrentMission() { return m_pCurrentMission; }
    static PyramidBlock* GetCachedMission() { return m_pCachedMission; }
    static void SetCachedMission(PyramidBlock* block) { m_pCachedMission = block; }
    static void EndCurrentPyramidMission() { m_pCurrentMission = nullptr; }
    static uint32_t GetCurrentMission_MissionHash();
    // These keep the greater of the stored and the given value.
    static void SetCurrentMission_NumStars(uint32_t numStars);
    static void SetCurrentMission_Score(uint32_t score);
    static void SetCurrentMission_Played();

    static uint32_t GetNumBlocks() { return m_uNumBlocks; }
    static PyramidBlock* GetMission(uint32_t index);
    // "Unknown" out of range.
    static const char* GetMissionName(uint32_t index);
    static bool GetIsInitiallyUnlocked(uint32_t index);
    // 0 also when no block has the hash.
    static uint32_t GetMissionIndexByHash(uint32_t hash);

private:
    static PyramidBlock* m_pPyramid;
    static uint32_t m_uNumBlocks;
    static PyramidBlock* m_pCurrentMission;
    static PyramidBlock* m_pCachedMission;
};
