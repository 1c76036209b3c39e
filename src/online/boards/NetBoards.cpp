/*
 * Fills a view of one board from the rankings module, and decides when the results of a ranked
 * round may be written. Start selects the table, queues the online work and calls Update; Update
 * copies the rows as soon as the worker is idle, which can be before Start returns. While the
 * worker is busy the view stays in its reading phase, so the owner has to keep calling Update.
 */
#include "online/boards/NetBoards.h"

#include "online/match/NetMatch.h"
#include "online/match/NetMatchPeer.h"
#include "online/match/NetMatchSetup.h"
#include "online/wfc/Com.h"
#include "online/wfc/Rnk.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcFriend.h"

#include <cstring>

NetBoardsLocalStore s_BoardsLocalStore;

void NetBoardsTableRead::Reset()
{
    m_IsInit = false;
    m_Phase = kPhaseIdle;
    m_uRecordsNum = 0;
}

bool NetBoardsTableRead::Start(int32_t board, int32_t order)
{
    // A refused board or order thus leaves an empty, idle view rather than the last one.
    Reset();
    if (board < 0 || board >= kRnkTables || order < 0 || order >= kRnkOrders)
        return false;
    m_IsInit = true;
    m_iBoard = board;
    m_iOrder = order;
    rnkSelect(order, board);
    // The worker runs them in turn: the own best up, then the view down.
    if (wfcIsOnline()) {
        if (rnkHasLocalScore(board) && !rnkIsUploaded(board))
            wfcUploadScore(board);
        wfcGetScores(order, board);
    }
    m_Phase = kPhaseReading;
    Update();
    return true;
}

void NetBoardsTableRead::Update()
{
    if (m_Phase != kPhaseReading || wfcIsBusy(nullptr))
        return;
    m_uRecordsNum = 0;
    // rnkGetEnt is given no board, so the table is selected again: another view may have selected
    // a different one since Start.
    rnkSelect(m_iOrder, m_iBoard);
    for (int32_t i = 0; i < kRnkEntries && m_uRecordsNum < NetBoards::kReadRecords; ++i) {
        rnkEnt entry{};
        // Skipped entries take no place, so the records stay gapless and their index can fall
        // behind i.
        if (!rnkGetEnt(m_iOrder, i, &entry) || entry.Score == 0)
            continue;
        NetBoardRecord& record = m_Records[m_uRecordsNum];
        // Wipes what an earlier read left in the fields not set below.
        record = NetBoardRecord{};
        record.uRank = static_cast<uint32_t>(entry.Rank);
        record.iScore = entry.Score;
        std::memcpy(record.name, entry.Name, sizeof record.name);
        // A name that fills all 22 characters loses its last one to the terminator, which
        // GetInfo's copy depends on.
        record.name[sizeof record.name - 1] = '\0';
        record.onlineId = comUnpackFriendCode(entry.FriendCodePacked);
        record.userFields.eNationality = entry.Nationality;
        // Kept in step with m_Records: the same index gives a row's record and its character.
        m_Characters[m_uRecordsNum++] = entry.Character;
    }
    m_Phase = kPhaseDone;
}

bool NetBoardsTableRead::IsError() const { return m_Phase == kPhaseReading && wfcGetError() != 0; }

const NetBoardRecord& NetBoardsTableRead::GetRecord(uint32_t index) const
{
    static const NetBoardRecord kEmpty;
    return index < m_uRecordsNum ? m_Records[index] : kEmpty;
}

int32_t NetBoardsTableRead::GetOwnRecord() const
{
    char code[kComFriendCodeText];
    const NetOnlineId own = wfcGetOwnFriendKey(code);
    // An own key of 0 means no identity, and must not match a record whose id is 0 as well.
    for (uint32_t i = 0; i < m_uRecordsNum && own != 0; ++i)
        if (m_Records[i].onlineId == own)
            return static_cast<int32_t>(i);
    return -1;
}

bool NetBoardsRankingsWrite::CanInit(const NetMatch& match)
{
    if (!match.IsRunning() || !match.HasRoundStarted())
        return false;
    const NetMatchSetup& setup = match.GetSetup();
    uint32_t counted = 0;
    bool local = false;
    for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot) {
        if (!setup.IsHumanPlayer(slot))
            continue;
        const NetId id = setup.GetPlayerId(slot);
        const NetMatchPeer* peer = match.GetPeer(id.GetPeerId());
        // One human without a peer or a player entry holds the write back for the whole match.
        if (peer == nullptr || id.GetUserNum() >= peer->GetNumPlayers())
            return false;
        const NetMatchPlayer& player = peer->GetPlayer(id.GetUserNum());
        if (!player.HasRankingRecords())
            return false;
        ++counted;
        uint32_t index = 0;
        // IsLocal needs somewhere to put the index it finds; only its yes or no counts here.
        local = local || match.GetLocals().IsLocal(player.GetOnlineId(), index);
    }
    return counted > 0 && local;
}
