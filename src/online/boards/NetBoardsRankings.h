#pragma once

#include <cstdint>

#include "online/NetLocals.h"
#include "online/transport/NetSequencePacket.h"
#include "online/boards/NetBoards.h"

class NetInPacket;
class NetMatch;

// The ranking records of a ranked race, exchanged inside the match: each
// console sends its players' records to every peer on state stream 4 (type
// 36), and once every human of the round has one, the results can be
// written. Any failure holds the exchange in its error state until Reset.
class NetBoardsRankings {
public:
    enum State : int32_t { STATE_IDLE, STATE_READING, STATE_WAITING_TO_WRITE, STATE_WRITING, STATE_ERROR };

    static constexpr uint8_t kStreamType = 36;
    static constexpr uint32_t kPacketBytes = 256;
    // Bits of one record on the stream.
    static constexpr uint32_t kRecordBits = 8 + 32 + 64 + 4 * 32 + 32 + 8 + 64;

    NetBoardsRankings();
    ~NetBoardsRankings();
    NetBoardsRankings(const NetBoardsRankings&) = delete;
    NetBoardsRankings& operator=(const NetBoardsRankings&) = delete;

    void Init(NetMatch* match, NetBoardsLocalStore* store);
    void Reset();
    void Update();
    bool IsInitialised() const { return m_eState != STATE_IDLE && m_eState != STATE_ERROR; }
    void SetWinner(int32_t playerNum);
    State GetState() const { return m_eState; }

    // One record on the stream, and the reading of a peer's stream: each
    // record goes to the sender's player of its number; false at a record
    // for a player the sender does not have, or one cut short.
    static void WriteRecord(NetOutPacket& packet, uint32_t playerNum, const NetBoardRecord& record);
    static bool net_read_state_peer_ranking_callback(NetInPacket& payload, void* peer, void* userData);

private:
    bool IsBusy() const;
    void AddStreams();
    void RemoveStreams();
    void SendOwnRecords();

    State m_eState = STATE_IDLE;
    NetMatch* m_pMatch = nullptr;
    NetBoardsLocalStore* m_pLocalStore = nullptr;
    NetBoards::Type m_eType = NetBoards::RANKINGS_TIMETRIAL;
    int32_t m_iBoardNumber = 0;
    NetLocals m_Locals;
    NetBoardsReadLocals m_ReadLocals;
    NetSizedOutSequencePacket<kPacketBytes> m_RecordsPacket;
    NetBoardsRankingsWrite m_BoardWrite;
    bool m_bWinnerSet = false;
    int32_t m_iSstWinnerPlayerNum = 0;
};
