#pragma once

#include <cstdint>

class NetBoardsReadFriends;
class NetBoardsReadRanks;
class NetBoardsTableRead;

// The game's leaderboards as the front end and the time-trial states see
// them: board numbers, the record of one entry and the record of a racer's
// race. A board is named by a type (0: the time trials) and a board code
// 10 × m + t, or 99.
class BKTBoardsBase {
public:
    static constexpr uint32_t kGameClipBytes = 131072;
    static constexpr int32_t kNumBoards = 28;

    struct tBoardInfo {
        int32_t rank;
        int32_t score;
        const char* pName;
        int32_t game_clip;
        int32_t nationality;
        int32_t character; // the character's name hash
    };

    struct tRaceRecords {
        uint32_t best_time;
        uint32_t total_time;
        int32_t race_character;
        const uint8_t* game_clip;
        uint32_t game_clip_size;
    };

    BKTBoardsBase() = default;
    virtual ~BKTBoardsBase();
    BKTBoardsBase(const BKTBoardsBase&) = delete;
    BKTBoardsBase& operator=(const BKTBoardsBase&) = delete;

    // The two readers and the clip buffer.
    virtual void Init();
    virtual void Release();
    // Starts reading a board in one of three kinds: its top list (0), the
    // rows round this console's own (1), its friends' (2); 0, or -1 for an
    // unknown board or kind, or a reader in error.
    virtual int32_t Read(int32_t type, int32_t boardCode, int32_t kind);
    // 1 while the reader of that kind is busy, else minus its error.
    virtual int32_t Update(int32_t type, int32_t boardCode, int32_t kind);
    virtual int32_t ReadGameClip(int32_t type, int32_t boardCode);
    virtual int32_t ReadGameClipUpdate(int32_t type, int32_t boardCode);
    virtual int32_t HasGameClip(int32_t kind, int32_t index);

    // No clip is uploaded.
    int32_t WriteGameClip(int32_t, int32_t, const uint8_t*, uint32_t) { return 0; }
    int32_t WriteGameClipUpdate() { return 0; }
    uint8_t* GetGameClipPtr() const { return m_pGameClip; }
    int32_t GetGameClipSize() const { return m_iGameClipSize; }

    static int32_t GetNumBoards(int32_t type) { return type == 0 ? kNumBoards : 1; }
    // Board 3 × t + m for code 10 × m + t (t 0-8, m 0-2), 27 for code 99;
    // -1 for any other code or a type other than 0.
    static int32_t GetBoardNumber(int32_t type, int32_t boardCode);

protected:
    // The reader of a read's kind; null for another kind or before Init.
    NetBoardsTableRead* Reader(int32_t kind) const;

    NetBoardsReadRanks* s_pBoardRanks = nullptr;
    NetBoardsReadFriends* s_pBoardFriends = nullptr;
    void* s_pBoardsHiScoreWrite = nullptr;
    void* s_pBoardsRankingsWrite = nullptr;
    void* s_pBoardsWriteClip = nullptr;
    void* s_pBoardsReadClip = nullptr;
    uint8_t* m_pGameClip = nullptr;
    int32_t m_iGameClipSize = 0;
    tBoardInfo m_tBoardInfo{};
    tRaceRecords m_tRaceRecords{};
};
