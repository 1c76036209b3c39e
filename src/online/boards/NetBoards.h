#pragma once

#include <cstdint>

#include "online/NetLocals.h"
#include "online/NetTypes.h"
#include "online/boards/NetBoardRecord.h"

class NetMatch;

// The network library's leaderboard readers and writers. This console keeps
// its boards in the rankings module of the online layer, so these hold no
// data here and report idle.
namespace NetBoards {
enum Type : int32_t { RANKINGS_TIMETRIAL = 0, MAX_BOARD_TYPE = 1 };
inline constexpr uint32_t kReadRecords = 12;
} // namespace NetBoards

// The records a console keeps of its own players' boards: none on this
// console, whose tables live in the save data.
class NetBoardsLocalStore {
public:
    uint32_t GetNumRecords() const { return m_uRecordsNum; }

private:
    uint8_t m_uRecordsNum = 0;
};

extern NetBoardsLocalStore s_BoardsLocalStore;

class NetBoardsReadRanks {
public:
    explicit NetBoardsReadRanks(NetBoardsLocalStore*) {}
    void Reset() {}
    // Busy while the online worker has commands outstanding; in error while
    // the online error is latched.
    bool IsBusy() const;
    bool IsError() const;
    const NetBoardRecord& GetRecord(uint32_t) const { return m_Records[0]; }

private:
    NetBoardRecord m_Records[NetBoards::kReadRecords];
};

class NetBoardsReadFriends {
public:
    void Reset() {}
    bool IsBusy() const { return false; }
    bool IsError() const { return false; }
    const NetBoardRecord& GetRecord(uint32_t) const { return m_Records[0]; }

private:
    NetBoardRecord m_Records[NetBoards::kReadRecords];
};

class NetBoardsReadLocals {
public:
    void Reset() {}
    void Init(const NetLocals&, NetBoardsLocalStore*, NetBoards::Type, int32_t) {}
    void Update() {}
    bool IsBusy() const { return false; }
    bool IsError() const { return false; }
    bool IsOverallRecord(uint32_t) const { return false; }
    const NetBoardRecord& GetOverallRecord(uint32_t) const { return m_OverallRecord; }

private:
    NetBoardRecord m_OverallRecord;
};

// Writes the results of a ranked race; idle on this console.
class NetBoardsRankingsWrite {
public:
    void Init(NetMatch*, NetBoardsLocalStore*, NetBoards::Type, int32_t) {}
    void Reset() {}
    void Update() {}
    void SetWinner(int32_t) {}
    bool IsBusy() const { return false; }
    bool IsError() const { return false; }
    // Whether every human player of the running round's setup has sent its
    // ranking records and one of them plays on this console.
    static bool CanInit(const NetMatch& match);
};
