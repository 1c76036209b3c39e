#pragma once

#include <cstdint>

struct BestTime;

// The one way the running game reads and changes a player's progress: every
// operation works on the current profile of the save image in memory and
// never touches storage.
class SaveGameManager {
public:
    SaveGameManager();
    ~SaveGameManager();
    SaveGameManager(const SaveGameManager&) = delete;
    SaveGameManager& operator=(const SaveGameManager&) = delete;

    static SaveGameManager* s_pInstance;

    uint32_t GetVexaMiles() const;
    // Also raises the spendable balance by any increase.
    void SetVexaMiles(uint32_t total);
    void UpdateMilesTravelled(uint32_t distance);
    // Entry 0 is the best lap; no time is BestTime::kNoTime.
    const BestTime& GetBestLap(uint32_t track, uint32_t index) const;
};
