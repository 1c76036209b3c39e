/*
 * Maps a board type and code to a table number and runs the two readers that fetch such a table.
 * Init must come first, as it creates the readers and the clip buffer. Read then empties both
 * readers and starts the one its kind names, and Update is called until it stops answering 1.
 * After Release a Read fails with -1 until the next Init.
 */
#include "online/boards/BKTBoardsBase.h"

#include "online/boards/NetBoards.h"

// Release leaves null pointers behind, so it may have run before this.
BKTBoardsBase::~BKTBoardsBase() { BKTBoardsBase::Release(); }

void BKTBoardsBase::Init()
{
    if (s_pBoardRanks == nullptr)
        s_pBoardRanks = new NetBoardsReadRanks(&s_BoardsLocalStore);
    if (s_pBoardFriends == nullptr)
        s_pBoardFriends = new NetBoardsReadFriends();
    if (m_pGameClip == nullptr)
        m_pGameClip = new uint8_t[kGameClipBytes]();
}

void BKTBoardsBase::Release()
{
    delete s_pBoardRanks;
    s_pBoardRanks = nullptr;
    delete s_pBoardFriends;
    s_pBoardFriends = nullptr;
    delete[] m_pGameClip;
    m_pGameClip = nullptr;
}

int32_t BKTBoardsBase::GetBoardNumber(int32_t type, int32_t boardCode)
{
    if (type != 0)
        return -1;
    // Tested first, since 99 would fail the track and mode limits below.
    if (boardCode == 99)
        return kNumBoards - 1;
    const int32_t track = boardCode % 10, mode = boardCode / 10;
    if (boardCode < 0 || track > 8 || mode > 2)
        return -1;
    // Code 21 is track 1 in mode 2, so board 3 × 1 + 2 = 5. The highest code, 28, gives 26, which
    // leaves 27 free for code 99.
    return 3 * track + mode;
}

int32_t BKTBoardsBase::Read(int32_t type, int32_t boardCode, int32_t kind)
{
    // Both are emptied before the checks, so a refused read leaves no rows of an earlier board on
    // show.
    if (s_pBoardRanks != nullptr)
        s_pBoardRanks->Reset();
    if (s_pBoardFriends != nullptr)
        s_pBoardFriends->Reset();
    const int32_t board = GetBoardNumber(type, boardCode);
    if (board < 0)
        return -1;
    NetBoardsTableRead* reader = Reader(kind);
    if (reader == nullptr)
        return -1;
    const bool started = kind == 2 ? s_pBoardFriends->Read(board) : s_pBoardRanks->Read(board, kind == 1);
    return started && !reader->IsError() ? 0 : -1;
}

NetBoardsTableRead* BKTBoardsBase::Reader(int32_t kind) const
{
    if (kind == 2)
        return s_pBoardFriends;
    return kind == 0 || kind == 1 ? s_pBoardRanks : nullptr;
}

int32_t BKTBoardsBase::Update(int32_t, int32_t, int32_t kind)
{
    if (s_pBoardRanks != nullptr)
        s_pBoardRanks->Update();
    if (s_pBoardFriends != nullptr)
        s_pBoardFriends->Update();
    const NetBoardsTableRead* reader = Reader(kind);
    if (reader == nullptr)
        return 0;
    return reader->IsBusy() ? 1 : -static_cast<int32_t>(reader->IsError());
}

// Clips are neither downloaded nor uploaded on this console.
int32_t BKTBoardsBase::ReadGameClip(int32_t, int32_t) { return 0; }
int32_t BKTBoardsBase::ReadGameClipUpdate(int32_t, int32_t) { return 0; }

int32_t BKTBoardsBase::HasGameClip(int32_t kind, int32_t index)
{
    const NetBoardsTableRead* reader = Reader(kind);
    // A negative index turns into a huge unsigned one, for which GetRecord gives its empty record,
    // so the answer is 0.
    return reader != nullptr && reader->GetRecord(static_cast<uint32_t>(index)).bGameClip ? 1 : 0;
}
