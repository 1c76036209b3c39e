/*
 * Exchanges the players' ranking records between the consoles of a match, as a state machine
 * stepped by Update. Init lists the local players who are not guests and starts reading their
 * records; SendOwnRecords then packs them into one packet, shared by the out streams to the other
 * peers. Records from those peers come in through the callback, which stores them on the sender's
 * players. When CanInit finds the round's humans complete, the write starts, and the number given
 * to SetWinner is handed to it by a later Update.
 */
#include "online/boards/NetBoardsRankings.h"

#include "online/NetLog.h"
#include "online/NetStrings.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchPeer.h"

NetBoardsRankings::NetBoardsRankings() : m_RecordsPacket(NetSequencePacket::MATCH_STATE_PEER_RANKINGS) {}

NetBoardsRankings::~NetBoardsRankings()
{
    // The peers' managers were given the addresses of the packet and of this object, so the
    // streams have to go before either does.
    if (m_pMatch != nullptr && m_pMatch->IsRunning())
        RemoveStreams();
}

bool NetBoardsRankings::IsBusy() const
{
    if (m_eState == STATE_READING)
        return true;
    // After the reading, only a winner not yet handed over or a writer at work counts as busy.
    return (m_eState == STATE_WAITING_TO_WRITE || m_eState == STATE_WRITING) && (m_bWinnerSet || m_BoardWrite.IsBusy());
}

void NetBoardsRankings::Init(NetMatch* match, NetBoardsLocalStore* store)
{
    // A call during a busy exchange fails too, and puts that exchange into the error state.
    if (IsBusy() || match == nullptr || !match->IsRunning() || match->GetLocals().GetNumLocals() == 0 ||
        match->GetLocals().IsGuest(0)) {
        m_eState = STATE_ERROR;
        return;
    }
    if (m_eState == STATE_ERROR)
        return;
    const NetLocals& locals = match->GetLocals();
    for (uint32_t i = 0; i < locals.GetNumLocals(); ++i) {
        // Guests are passed over, so an index into m_Locals can differ from the index in the
        // match's locals.
        if (!locals.IsGuest(i) && !m_Locals.Add(locals.GetPadIndex(i))) {
            m_eState = STATE_ERROR;
            return;
        }
    }
    m_eState = STATE_READING;
    m_pMatch = match;
    m_pLocalStore = store;
    m_eType = NetBoards::RANKINGS_TIMETRIAL;
    m_iBoardNumber = 0;
    m_ReadLocals.Init(m_Locals, store, m_eType, m_iBoardNumber);
    m_bWinnerSet = false;
}

void NetBoardsRankings::Reset()
{
    m_Locals.Reset();
    m_ReadLocals.Reset();
    m_RecordsPacket.Reset();
    // RemoveStreams goes through m_pMatch, so the pointer is cleared after it.
    if (m_pMatch != nullptr && m_pMatch->IsRunning())
        RemoveStreams();
    m_pMatch = nullptr;
    m_eState = STATE_IDLE;
}

void NetBoardsRankings::SetWinner(int32_t playerNum)
{
    // Only remembered here, because the write may not have started yet; Update passes it on in
    // STATE_WRITING.
    m_bWinnerSet = true;
    m_iSstWinnerPlayerNum = playerNum;
}

void NetBoardsRankings::AddStreams()
{
    for (uint32_t i = 0; i < m_pMatch->GetNumPeers(); ++i) {
        NetMatchPeer* peer = m_pMatch->GetPeer(i);
        // Called on each Update until the write starts, so a peer who joins in the meantime gets
        // the stream too. The in manager's entry shows who has it already.
        if (peer == m_pMatch->GetMyPeer() || peer->GetStateInManager().IsAdded(kStreamType))
            continue;
        // During the reading the packet has no records yet; SendOwnRecords fills this same object
        // later.
        peer->GetStateOutManager().Add(kStreamType, &m_RecordsPacket);
        peer->GetStateInManager().Add(kStreamType, net_read_state_peer_ranking_callback, this);
    }
}

void NetBoardsRankings::RemoveStreams()
{
    for (uint32_t i = 0; i < m_pMatch->GetNumPeers(); ++i) {
        NetMatchPeer* peer = m_pMatch->GetPeer(i);
        peer->GetStateOutManager().Remove(kStreamType);
        peer->GetStateInManager().Remove(kStreamType);
    }
}

void NetBoardsRankings::WriteRecord(NetOutPacket& packet, uint32_t playerNum, const NetBoardRecord& record)
{
    // The order and widths must match the callback's reads exactly, as nothing on the stream marks
    // the fields. A record takes 336 bits, or 42 bytes, so six of them make 252 bytes against a
    // kPacketBytes of 256.
    packet.Write(playerNum, 8);
    packet.Write(record.uRank, 32);
    packet.Write64(static_cast<uint64_t>(record.iScore));
    packet.Write(record.userFields.uWins, 32);
    packet.Write(record.userFields.uLosses, 32);
    packet.Write(record.userFields.uBestWinStreak, 32);
    packet.Write(record.userFields.uCurrentWinStreak, 32);
    packet.Write(record.userFields.eNationality, 32);
    packet.Write(record.userFields.uSkill, 8);
    packet.Write64(record.uDateTime);
}

bool NetBoardsRankings::net_read_state_peer_ranking_callback(NetInPacket& payload, void* peer, void*)
{
    NetMatchPeer& sender = *static_cast<NetMatchPeer*>(peer);
    // No count is sent: records follow one another until the bits run out.
    while (!payload.EndOfBits()) {
        NetBoardRecord record;
        const uint32_t playerNum = payload.Read(8);
        record.uRank = payload.Read(32);
        record.iScore = static_cast<int64_t>(payload.Read64());
        record.userFields.uWins = payload.Read(32);
        record.userFields.uLosses = payload.Read(32);
        record.userFields.uBestWinStreak = payload.Read(32);
        record.userFields.uCurrentWinStreak = payload.Read(32);
        record.userFields.eNationality = static_cast<uint8_t>(payload.Read(32));
        record.userFields.uSkill = static_cast<uint8_t>(payload.Read(8));
        record.uDateTime = payload.Read64();
        // Tested once the whole record is read, because a negative count of bits left is what
        // shows it was cut short. Records ahead of it in the same payload stay stored.
        if (payload.GetBitsLeft() < 0 || playerNum >= sender.GetNumPlayers()) {
            net_printf("NetBoardsRankings: ranking record for player %u refused\n", playerNum);
            return false;
        }
        NetMatchPlayer& player = sender.GetPlayer(playerNum);
        // The nationality the match holds for the player replaces the one in the record.
        record.userFields.eNationality = static_cast<uint8_t>(player.GetNationality());
        player.SetRankingRecords(record);
    }
    return true;
}

void NetBoardsRankings::SendOwnRecords()
{
    NetMatchPeer* own = m_pMatch->GetMyPeer();
    m_RecordsPacket.Start();
    for (uint32_t i = 0; i < m_Locals.GetNumLocals(); ++i) {
        uint32_t playerNum = 0;
        // Finds the player's number within this console's peer, the number by which the receivers
        // look the player up.
        if (!m_pMatch->GetLocals().IsLocal(m_Locals.GetPadIndex(i), playerNum)) {
            m_eState = STATE_ERROR;
            // The other players' records are still packed, but the error state stays.
            continue;
        }
        NetBoardRecord record;
        // A player without an overall record still gets a nearly empty one, since CanInit waits
        // for a record from each human.
        if (m_ReadLocals.IsOverallRecord(i))
            record = m_ReadLocals.GetOverallRecord(i);
        else
            record.onlineId = m_Locals.GetOnlineId(i);
        record.uDateTime = GetUtcTime();
        WriteRecord(m_RecordsPacket, playerNum, record);
        // AddStreams leaves out this console's own peer, so its players are given their records
        // directly.
        if (own != nullptr && playerNum < own->GetNumPlayers()) {
            NetMatchPlayer& player = own->GetPlayer(playerNum);
            record.userFields.eNationality = static_cast<uint8_t>(player.GetNationality());
            player.SetRankingRecords(record);
        } else {
            m_eState = STATE_ERROR;
        }
    }
    m_RecordsPacket.End();
    if (m_eState != STATE_ERROR)
        m_eState = STATE_WAITING_TO_WRITE;
}

void NetBoardsRankings::Update()
{
    // Stepped ahead of the state checks, so the writer keeps running while the exchange is idle or
    // in error.
    m_BoardWrite.Update();
    if (m_eState == STATE_IDLE || m_eState == STATE_ERROR)
        return;
    if (m_eState == STATE_WRITING) {
        if (m_BoardWrite.IsError()) {
            m_eState = STATE_ERROR;
        } else if (m_bWinnerSet) {
            m_BoardWrite.SetWinner(m_iSstWinnerPlayerNum);
            // Cleared so that the winner is handed over once, and IsBusy depends on the writer
            // alone from here on.
            m_bWinnerSet = false;
        }
        // A write under way skips the checks below, so the match ending does not turn it into an
        // error.
        return;
    }
    if (!m_pMatch->IsRunning() || m_eType != NetBoards::RANKINGS_TIMETRIAL) {
        m_eState = STATE_ERROR;
        return;
    }
    AddStreams();
    if (m_eState == STATE_READING) {
        m_ReadLocals.Update();
        if (m_ReadLocals.IsError()) {
            m_eState = STATE_ERROR;
            return;
        }
        if (m_ReadLocals.IsBusy())
            return;
        SendOwnRecords();
        return;
    }
    // An error left from an earlier write must not fail the one about to start.
    if (m_BoardWrite.IsError())
        m_BoardWrite.Reset();
    // Tried again on each Update until the last missing record has arrived.
    if (NetBoardsRankingsWrite::CanInit(*m_pMatch)) {
        m_BoardWrite.Init(m_pMatch, m_pLocalStore, m_eType, 0);
        m_eState = STATE_WRITING;
    }
}
