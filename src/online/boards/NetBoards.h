#pragma once

#include <cstdint>

#include "online/NetLocals.h"
#include "online/NetTypes.h"
#include "online/boards/NetBoardRecord.h"

class NetMatch;

// The network library's leaderboard readers and writers. This console keeps
// its boards in the rankings module of the online layer: the readers read
// from it; the local store and the writers hold no data here and report
// idle.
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

// One view of a board, read from the rankings module of the online layer,
// which keeps every table in the save data: the top list, the rows round
// this console's own, or its friends'. A read asks the service anew, after
// putting up this console's own best of that board when the service does
// not have it yet, so that a board read after a race shows the race; until
// the answer comes (or offline) the records are those the console last had.
class NetBoardsTableRead {
public:
    void Reset();
    // Starts reading board `board` (0-29) in order `order` (0 top, 1 round
    // this console's row, 2 friends'); false for a board or order out of range.
    bool Start(int32_t board, int32_t order);
    // Takes the records once the online worker has answered.
    void Update();
    bool IsBusy() const { return m_Phase == kPhaseReading; }
    bool IsError() const;
    uint32_t GetNumRecords() const { return m_uRecordsNum; }
    // Record `index`, an empty one past the last.
    const NetBoardRecord& GetRecord(uint32_t index) const;
    // The character code the record's player raced with (0: none known).
    uint8_t GetCharacter(uint32_t index) const { return index < m_uRecordsNum ? m_Characters[index] : 0; }
    // The index of this console's own record, -1 when it has none here.
    int32_t GetOwnRecord() const;

protected:
    enum Phase : uint8_t { kPhaseIdle, kPhaseReading, kPhaseDone };

    bool m_IsInit = false;
    Phase m_Phase = kPhaseIdle;
    int32_t m_iBoard = 0;
    int32_t m_iOrder = 0;
    NetBoardRecord m_Records[NetBoards::kReadRecords];
    uint8_t m_Characters[NetBoards::kReadRecords] = {};
    uint32_t m_uRecordsNum = 0;
};

// The top list of a board, or the rows round this console's own.
class NetBoardsReadRanks : public NetBoardsTableRead {
public:
    explicit NetBoardsReadRanks(NetBoardsLocalStore*) {}
    bool Read(int32_t board, bool aroundLocal) { return Start(board, aroundLocal ? 1 : 0); }
};

// The rows of this console's friends on a board.
class NetBoardsReadFriends : public NetBoardsTableRead {
public:
    bool Read(int32_t board) { return Start(board, 2); }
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
