#pragma once

#include <cstdint>

#include "online/boards/BKTBoardsBase.h"

// The leaderboards on this console: the boards' readers over the rankings
// module, which keeps every table in the save data (and fetches them in the
// background too), and uploads through it. One instance exists while the
// application runs.
class BKTBoards : public BKTBoardsBase {
public:
    BKTBoards();
    ~BKTBoards() override;

    static BKTBoards* s_pInstance;

    int32_t HasGameClip(int32_t, int32_t) override { return 0; }
    int32_t ReadNext(int32_t) { return 0; }
    int32_t ReadPrevious(int32_t) { return 0; }
    // Record `index` of the last read of `kind`: all zero with a null name
    // when there is none. Stored scores are complemented times, so the shown
    // score is the complement again.
    const tBoardInfo& GetInfo(int32_t kind, int32_t index);
    int32_t GetMyRecordNumber(int32_t order) const;
    int32_t GetStartIndex(int32_t) const { return 0; }
    int32_t GetNumRecords(int32_t order) const;
    int32_t GetTableSize(int32_t order) const;
    // Stores the score as the table's local best when it is better; it is
    // uploaded in the background.
    int32_t UploadScore(int32_t ignored, int32_t table, int32_t score, uint32_t characterHash);
    int32_t UploadScoreUpdate() { return 1; }
    void StartRankingsCheck(bool) {}
    void UpdateRankingsCheck(int32_t) {}
    int32_t UploadScoreRankings() { return 0; }
    // The best lap, the time of the completed laps, the set-up's name hash
    // and the ghost clip of racer `racerIndex` of the race.
    const tRaceRecords& GetRaceRecords(uint32_t racerIndex);

private:
    // The name of the entry GetInfo answered last.
    char m_szInfoName[22] = {};
};

// Presence on the leaderboards' service: nothing to do on this console.
namespace BKTPresence {
inline void Update() {}
} // namespace BKTPresence
