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

    // The first mission record that is not unlocked is unlocked and flagged
    // just unlocked; its name hash, 0 when every record is unlocked.
    uint32_t UnlockNextMission();
    bool IsNextMissionToUnlockTheLast() const;
    // The mission to offer after `missionHash`: after its record, wrapping,
    // the first just-unlocked one, else the first unlocked one not yet done
    // to rank A, else the first unlocked one; 0 when none.
    uint32_t GetNextUnlockedMission(uint32_t missionHash) const;
    void ClearMissionJustUnlockedFlags(uint32_t missionHash);

    uint32_t GetVexaMiles() const;
    // Also raises the spendable balance by any increase.
    void SetVexaMiles(uint32_t total);
    void UpdateMilesTravelled(uint32_t distance);
    // Entry 0 is the best lap; no time is BestTime::kNoTime.
    const BestTime& GetBestLap(uint32_t track, uint32_t index) const;
};
