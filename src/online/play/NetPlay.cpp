/*
 * Runs the turns of a match, with the host deciding when each one begins and ends. Init joins the
 * match: the host draws up the peer list and seed, while a client waits to be sent them. Update
 * then moves the state through pre-turn, countdown, mid-turn and post-turn. Lists, starts and
 * outcomes travel as reliable messages from the host; unreliable packets report how far each
 * console has got in starting, and those states in m_PreTurnPeers hold back the countdown.
 * Subclasses supply the outcome and may extend the state changes, so their overrides call these
 * versions too.
 */
#include "online/play/NetPlay.h"

#include "foundation/bits/NetSizedOutPacket.h"
#include "foundation/random/MTRandom.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/NetLog.h"
#include "online/transport/NetRejectCounters.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchPeer.h"

namespace {

constexpr uint32_t kKindBits = 2;
// Four bits reach 15, more than a play holds, so ReceiveMessage checks the count before filling
// its list.
constexpr uint32_t kCountBits = 4;
constexpr uint32_t kSeedBits = 16;
constexpr uint32_t kIdBits = 16;
constexpr uint32_t kTicksBits = 8;
constexpr uint32_t kMsPerTick = 20;
// Room for the longest turn list: 2 + 1 + 1 + 4 + 16 bits and 12 ids of 16 bits make 216 bits, or
// 27 bytes.
constexpr uint32_t kMessageBytes = 32;

} // namespace

NetPlay::NetPlay() : m_PacketOut(NetSequencePacket::MATCH_PLAY_UPDATE) {}

// A play that goes leaves its match without one.
NetPlay::~NetPlay()
{
    ClearChannels();
    // The match may have been given another play by now, and that one must stay attached.
    if (m_pMatch != nullptr && m_pMatch->GetPlay() == this)
        m_pMatch->SetPlay(nullptr);
}

void NetPlay::Init(NetMatch* match)
{
    m_pMatch = match;
    m_bTurnStarted = false;
    m_bStaggerUnreliableUpdate = false;
    m_uLastUnreliablePeerSentTo = 0;
    m_uUnreliableTicksPerUpdate = 2;
    m_uUnreliableUpdateTicks = 0;
    // Joining comes last because on the host it runs straight on into MoveToPreTurnState, whose
    // override may choose its own stagger and send rate; the defaults above would otherwise
    // overwrite them.
    Join();
}

// While the match runs, the play's channels of every peer in the round
// forget their handlers, and channel 0 (the play's) its pending turn
// messages. What the subclass queued on channel 1 still goes: a console
// sent those events before its play ended (the host its agreed results)
// and a peer held up meanwhile still needs them; one that has moved on to
// another round tells them apart by their round bit.
void NetPlay::ClearChannels()
{
    if (m_pMatch == nullptr || !m_pMatch->IsRunning())
        return;
    for (uint32_t i = 0; i < m_pMatch->GetNumPeers(); ++i) {
        NetMatchPeer* peer = m_pMatch->GetPeerInRound(i);
        if (peer == nullptr)
            continue;
        peer->GetReliableOutManager().ClearPackets(kChannel);
        for (uint8_t channel : {uint8_t{0}, uint8_t{1}})
            peer->GetReliableInManager().RemoveRecvCallback(channel);
    }
}

void NetPlay::Reset()
{
    m_PacketOut.Reset();
    ClearChannels();
    if (m_pMatch != nullptr && m_pMatch->GetPlay() == this)
        m_pMatch->SetPlay(nullptr);
    // The match is let go only after the channels are cleared and the play detached, as both steps
    // work through this pointer.
    m_pMatch = nullptr;
    m_uPreTurnPeerNum = 0;
    m_eState = STATE_IDLE;
}

void NetPlay::SetPeer(uint32_t index, NetId id)
{
    Peer& peer = m_PreTurnPeers[index];
    peer.id = id;
    // An idle entry holds back the countdown in UpdatePreTurn until the peer reports that it has
    // started.
    peer.eState = STATE_IDLE;
    peer.inPacket.Reset(NetInSequencePacket::REJECT_OLD_ONLY);
}

// The host's list for a turn: every other console in the round that plays
// in the race, and a fresh seed.
void NetPlay::DrawTurn()
{
    m_uRandomSeed = static_cast<uint16_t>(RandGame.getRandMT_uint32_t());
    m_uPreTurnPeerNum = 0;
    // Peers beyond kMaxPeers are left out of the turn, which keeps SetPeer inside its array.
    for (uint32_t i = 0; i < m_pMatch->GetNumPeers() && m_uPreTurnPeerNum < kMaxPeers; ++i) {
        const NetMatchPeer* peer = m_pMatch->GetPeerInRound(i);
        if (peer != nullptr && peer != m_pMatch->GetMyPeer() && m_pMatch->GetSetup().IsPeerPlayerPresent(*peer))
            SetPeer(m_uPreTurnPeerNum++, peer->GetId());
    }
}

void NetPlay::WriteMessageHead(NetOutPacket& packet, MessageKind kind) const
{
    packet.Write(kind, kKindBits);
    packet.Write(m_pMatch->GetRoundNum() & 1u, 1);
}

// Each turn peer gets the list with its own id replaced by the host's, so
// every console's list names the other consoles of the turn.
void NetPlay::SendTurnPeers() const
{
    // With host 1 and the list 2, 3, console 2 is sent 1, 3 and console 3 is sent 2, 1. The count
    // is the same for everyone.
    const NetId host = m_pMatch->GetMyPeerId();
    for (uint32_t i = 0; i < m_uPreTurnPeerNum; ++i) {
        NetMatchPeer* receiver = PeerInRound(i);
        if (receiver == nullptr)
            continue;
        NetSizedOutPacket<kMessageBytes> message;
        WriteMessageHead(message, kPlayMsg_TurnPeers);
        message.Write(m_uTurnNum, 1);
        message.Write(m_uPreTurnPeerNum, kCountBits);
        message.Write(m_uRandomSeed, kSeedBits);
        for (uint32_t p = 0; p < m_uPreTurnPeerNum; ++p) {
            const NetId id = m_PreTurnPeers[p].id;
            message.Write(id == receiver->GetId() ? host : id, kIdBits);
        }
        receiver->GetReliableOutManager().SendPacket(message, kChannel, nullptr, nullptr);
    }
}

void NetPlay::SendToTurnPeers(MessageKind kind) const
{
    for (uint32_t i = 0; i < m_uPreTurnPeerNum; ++i) {
        NetMatchPeer* peer = PeerInRound(i);
        if (peer == nullptr)
            continue;
        NetSizedOutPacket<kPacketBytes> message;
        WriteMessageHead(message, kind);
        if (kind == kPlayMsg_TurnOutCome) {
            WriteTurnOutComePacket(message);
            // The acknowledgement marks this entry as post-turn, which UpdatePostTurn waits for.
            // The pointer goes to a place in the array, so entries mustn't be moved while an
            // acknowledgement is outstanding.
            peer->GetReliableOutManager().SendPacket(message, kChannel, AckPostTurnMsgCallback,
                                                     const_cast<Peer*>(&m_PreTurnPeers[i]));
        } else {
            peer->GetReliableOutManager().SendPacket(message, kChannel, nullptr, nullptr);
        }
    }
}

void NetPlay::Join()
{
    if (m_pMatch == nullptr)
        return;
    if (m_pMatch->IsHost()) {
        m_uTurnNum = 0;
        DrawTurn();
        SendTurnPeers();
        MoveToPreTurnState();
        return;
    }
    if (NetMatchPeer* host = m_pMatch->GetHostPeer()) {
        NetSizedOutPacket<1> message;
        WriteMessageHead(message, kPlayMsg_Join);
        host->GetReliableOutManager().SendPacket(message, kChannel, nullptr, nullptr);
    }
    // The client leaves this state when the host's turn list arrives, not through an answer to the
    // join message.
    m_eState = STATE_JOINING;
}

// Gives null without a match or when the peer is no longer in the round; callers skip the entry
// then. A listed peer can leave at any time, so the list alone doesn't prove it is there.
NetMatchPeer* NetPlay::PeerInRound(uint32_t index) const
{
    return m_pMatch != nullptr ? m_pMatch->GetPeerInRound(m_PreTurnPeers[index].id) : nullptr;
}

// When nothing matches, index is left at the number of peers, one past the last entry, and must
// not be used.
bool NetPlay::FindPreTurnPeer(NetId id, uint32_t& index) const
{
    for (index = 0; index < m_uPreTurnPeerNum; ++index)
        if (m_PreTurnPeers[index].id == id)
            return true;
    return false;
}

void NetPlay::MoveToPreTurnState()
{
    m_eState = STATE_PRE_TURN;
    m_bTurnEnded = false;
}

void NetPlay::MoveToMidTurnState()
{
    m_eState = STATE_MID_TURN;
    // Cleared here and not in pre-turn, so a StartTurn that comes early still counts, while the
    // following turn needs a new one.
    m_bTurnStarted = false;
}

void NetPlay::MoveToPostTurnState() { m_eState = STATE_POST_TURN; }

void NetPlay::StartTurn(int ticks)
{
    // The count has to fit in a byte: 300 would become 44. It takes effect when Update next finds
    // the play in pre-turn.
    m_uPreTurnCountDownTicks = static_cast<uint8_t>(ticks);
    m_bTurnStarted = true;
}

// A client whose count has run out is already running, even though its state changes to mid-turn
// only when the host's start arrives.
bool NetPlay::IsTurnRunning() const
{
    if (m_eState == STATE_PRE_TURN_STARTED || m_eState == STATE_PRE_TURN_COUNT_DOWN)
        return m_uCountDownTicks == 0;
    return m_eState == STATE_MID_TURN;
}

void NetPlay::Update()
{
    if (m_pMatch == nullptr)
        return;
    // Repeated on every update so that peers who have joined the match since are covered,
    // including those outside the turn's list.
    for (uint32_t i = 0; i < m_pMatch->GetNumPeers(); ++i) {
        NetMatchPeer* peer = m_pMatch->GetPeer(i);
        if (peer != m_pMatch->GetMyPeer())
            peer->GetReliableInManager().AddRecvCallback(kChannel, RecvMessageCallback, this);
    }
    switch (m_eState) {
    case STATE_PRE_TURN:
        if (!m_bTurnStarted)
            break;
        m_eState = STATE_PRE_TURN_STARTED;
        m_uCountDownTicks = m_uPreTurnCountDownTicks;
        // Falling through lets the countdown begin in the same update that starts it.
        [[fallthrough]];
    case STATE_PRE_TURN_STARTED:
    case STATE_PRE_TURN_COUNT_DOWN:
        UpdatePreTurn();
        break;
    case STATE_MID_TURN:
        // Only the host ends a turn from here; a client moves on when the outcome message reaches
        // it.
        if (m_pMatch->IsHost() && IsTurnOutCome()) {
            SendToTurnPeers(kPlayMsg_TurnOutCome);
            MoveToPostTurnState();
        }
        break;
    case STATE_POST_TURN:
        UpdatePostTurn();
        break;
    default:
        break;
    }
    if (m_uUnreliableUpdateTicks == 0)
        SendUnreliable();
    // A rate of 2 sends on every second update. A rate of 0 is kept away from the modulo and
    // leaves the counter at 0, which sends on every update, as 1 does.
    m_uUnreliableUpdateTicks =
        m_uUnreliableTicksPerUpdate != 0 ? static_cast<uint8_t>((m_uUnreliableUpdateTicks + 1) % m_uUnreliableTicksPerUpdate)
                                         : 0;
}

// The host starts the turn as soon as every console that is still there
// is ready; a client counts down one tick per update until the host's start
// arrives or its count runs out.
void NetPlay::UpdatePreTurn()
{
    if (!m_bTurnStarted || m_uCountDownTicks == 0)
        return;
    for (uint32_t i = 0; i < m_uPreTurnPeerNum; ++i) {
        const Peer& peer = m_PreTurnPeers[i];
        // A console that has left is not waited for; otherwise the turn could never start.
        if (PeerInRound(i) == nullptr || m_pMatch->GetPeer(peer.id) == nullptr)
            continue;
        if (peer.eState != STATE_PRE_TURN_STARTED && peer.eState != STATE_PRE_TURN_COUNT_DOWN)
            return;
    }
    m_eState = STATE_PRE_TURN_COUNT_DOWN;
    --m_uCountDownTicks;
    if (m_pMatch->IsHost()) {
        SendToTurnPeers(kPlayMsg_TurnStart);
        MoveToMidTurnState();
    }
}

void NetPlay::UpdatePostTurn()
{
    if (!m_bTurnEnded)
        return;
    if (m_pMatch->IsHost()) {
        // The host waits until each peer still in the round has acknowledged the outcome, which
        // also means their acknowledgements no longer point into the list when it is closed up
        // below.
        for (uint32_t i = 0; i < m_uPreTurnPeerNum; ++i)
            if (PeerInRound(i) != nullptr && m_PreTurnPeers[i].eState != STATE_POST_TURN)
                return;
        m_uTurnNum ^= 1;
        m_uRandomSeed = static_cast<uint16_t>(RandGame.getRandMT_uint32_t());
        // Going backwards means the entries that move down have already been checked. With four
        // peers and the one at 1 gone, those at 2 and 3 move to 1 and 2.
        for (uint32_t i = m_uPreTurnPeerNum; i-- > 0;) {
            if (PeerInRound(i) != nullptr)
                continue;
            for (uint32_t j = i; j + 1 < m_uPreTurnPeerNum; ++j) {
                m_PreTurnPeers[j].id = m_PreTurnPeers[j + 1].id;
                m_PreTurnPeers[j].eState = m_PreTurnPeers[j + 1].eState;
            }
            --m_uPreTurnPeerNum;
        }
        // The shift above moved only ids and states; SetPeer gives every remaining entry a fresh
        // state and packet reader for the new turn.
        for (uint32_t i = 0; i < m_uPreTurnPeerNum; ++i)
            SetPeer(i, m_PreTurnPeers[i].id);
        SendTurnPeers();
        MoveToPreTurnState();
        return;
    }
    uint32_t host = 0;
    if (!FindPreTurnPeer(m_pMatch->GetHostPeer() != nullptr ? m_pMatch->GetHostPeer()->GetId() : NetId(), host))
        return;
    // During post-turn RecvPacket leaves states alone, so the host's entry reads pre-turn only
    // once its next list has been received. The next-turn fields taken over below are therefore
    // filled.
    const StateType hostState = m_PreTurnPeers[host].eState;
    if (hostState != STATE_PRE_TURN && hostState != STATE_PRE_TURN_STARTED && hostState != STATE_PRE_TURN_COUNT_DOWN)
        return;
    m_uRandomSeed = m_uNextTurnRandomSeed;
    // The client flips its own turn bit, as the host does, instead of taking it from the message;
    // both flip once per turn and so stay equal.
    m_uTurnNum ^= 1;
    m_uPreTurnPeerNum = m_uNextTurnPeerNum;
    for (uint32_t i = 0; i < m_uPreTurnPeerNum; ++i)
        SetPeer(i, m_NextTurnPeerIds[i]);
    MoveToPreTurnState();
}

void NetPlay::SendUnreliable()
{
    if (m_eState != STATE_PRE_TURN_STARTED && m_eState != STATE_PRE_TURN_COUNT_DOWN && m_eState != STATE_MID_TURN)
        return;
    m_PacketOut.Start();
    const uint32_t start = m_PacketOut.GetBitSize();
    bool running = false;
    if (m_eState == STATE_MID_TURN) {
        m_PacketOut.Write(1, 1);
        WriteTurnRunningPacket(m_PacketOut);
        // If the subclass writes nothing, the packet holds just the mid-turn flag and is not worth
        // sending.
        running = m_PacketOut.GetBitSize() > start + 1;
    } else {
        // The order is a 0, the countdown flag with its 8-bit count if set, then a flag for a
        // count of zero with the running data if set. RecvPacket reads the same order, so the two
        // must change together.
        m_PacketOut.Write(0, 1);
        const bool countingDown = m_eState == STATE_PRE_TURN_COUNT_DOWN;
        m_PacketOut.Write(countingDown ? 1 : 0, 1);
        if (countingDown)
            m_PacketOut.Write(m_uCountDownTicks, kTicksBits);
        m_PacketOut.Write(m_uCountDownTicks == 0 ? 1 : 0, 1);
        if (m_uCountDownTicks == 0)
            WriteTurnRunningPacket(m_PacketOut);
        running = true;
    }
    m_PacketOut.End();
    if (!running || m_uPreTurnPeerNum == 0)
        return;
    if (m_bStaggerUnreliableUpdate) {
        // One peer is served per send: with three peers and the last at 0, the next are 1, 2, 0.
        // The modulo can't divide by zero because an empty list returned above. A peer that has
        // gone still uses up its go.
        m_uLastUnreliablePeerSentTo = static_cast<uint8_t>((m_uLastUnreliablePeerSentTo + 1) % m_uPreTurnPeerNum);
        if (NetMatchPeer* peer = PeerInRound(m_uLastUnreliablePeerSentTo))
            peer->send_packet(NetPacket::PLAY_UPDATE, m_PacketOut);
        return;
    }
    for (uint32_t i = 0; i < m_uPreTurnPeerNum; ++i)
        if (NetMatchPeer* peer = PeerInRound(i))
            peer->send_packet(NetPacket::PLAY_UPDATE, m_PacketOut);
}

void NetPlay::ReadCountDown(NetInPacket& packet, Peer& peer)
{
    // The count is read before any early return, because RecvPacket goes on to read the flag that
    // follows it.
    const uint32_t count = packet.Read(kTicksBits);
    peer.eState = STATE_PRE_TURN_COUNT_DOWN;
    const NetMatchPeer* sender = m_pMatch->GetPeerInRound(peer.id);
    if (sender == nullptr ||
        (m_eState != STATE_PRE_TURN && m_eState != STATE_PRE_TURN_STARTED && m_eState != STATE_PRE_TURN_COUNT_DOWN))
        return;
    const int32_t latencyTicks = static_cast<int32_t>(sender->GetLatency() / kMsPerTick);
    // The sender's count has run on while the packet travelled: 50 with a latency of 100 ms
    // becomes 50 - 5 = 45. The result is held at zero when the latency exceeds the count.
    const int32_t c = static_cast<int32_t>(count) - latencyTicks > 0 ? static_cast<int32_t>(count) - latencyTicks : 0;
    // The count is only ever lowered, and a lead of up to two ticks is tolerated. With c at 45,
    // our 60 becomes 46 while 47 stays.
    if (m_uCountDownTicks > c + 2) {
        net_printf("NetPlay::ReadPreTurnCountDownPacket - received a smaller count down\n");
        m_uCountDownTicks = static_cast<uint8_t>(c + 1);
    }
}

void NetPlay::RecvPacket(NetInPacket& packet, NetMatchPeer* sender)
{
    // A joining client has not yet heard who takes part: the host's turn
    // packets outrun its reliable list, and come again every update.
    if (m_eState == STATE_JOINING)
        return;
    uint32_t index = 0;
    if (sender == nullptr || m_pMatch == nullptr || !FindPreTurnPeer(sender->GetId(), index)) {
        ++g_NetRejectCounters.unlisted; // joined after this turn's peers were taken
        return;
    }
    Peer& peer = m_PreTurnPeers[index];
    if (!peer.inPacket.Start(packet))
        return;
    NetInPacket& in = peer.inPacket;
    // States are ignored in post-turn, so a late packet can't replace the one UpdatePostTurn is
    // waiting for.
    if (m_eState == STATE_POST_TURN)
        return;
    if (in.Read(1) == 0) {
        if (in.Read(1) != 0)
            ReadCountDown(in, peer);
        else
            peer.eState = STATE_PRE_TURN_STARTED;
        if (in.Read(1) != 0)
            ReadTurnRunningPacket(in, static_cast<int>(index));
    } else {
        ReadTurnRunningPacket(in, static_cast<int>(index));
        peer.eState = STATE_MID_TURN;
    }
    peer.inPacket.End();
}

void NetPlay::SetHostEntry(StateType state)
{
    uint32_t host = 0;
    if (m_pMatch->GetHostPeer() != nullptr && FindPreTurnPeer(m_pMatch->GetHostPeer()->GetId(), host))
        m_PreTurnPeers[host].eState = state;
}

void NetPlay::RecvMessageCallback(NetInPacket& message, void* peer, void* play)
{
    if (play != nullptr)
        static_cast<NetPlay*>(play)->ReceiveMessage(message, static_cast<NetMatchPeer*>(peer));
}

void NetPlay::ReceiveMessage(NetInPacket& message, NetMatchPeer* sender)
{
    const uint32_t kind = message.Read(kKindBits);
    const uint32_t round = message.Read(1);
    // A message left over from the previous round carries the other round bit and is dropped
    // without being counted as a rejection.
    if (m_pMatch == nullptr || round != (m_pMatch->GetRoundNum() & 1u))
        return;
    // Turn lists, starts and outcomes come from the host alone, and only the
    // host takes joins.
    const bool fromHost = sender != nullptr && sender == m_pMatch->GetHostPeer() && !m_pMatch->IsHost();
    if (kind == kPlayMsg_Join ? !m_pMatch->IsHost() : !fromHost) {
        ++g_NetRejectCounters.wrongSender;
        return;
    }
    switch (kind) {
    case kPlayMsg_TurnPeers: {
        const uint32_t turn = message.Read(1);
        const uint32_t count = message.Read(kCountBits);
        if (count > kMaxPeers) {
            // A play holds 12 turn peers; a host never lists more.
            ++g_NetRejectCounters.overCount;
            return;
        }
        const uint16_t seed = static_cast<uint16_t>(message.Read(kSeedBits));
        // Everything is read into locals first, so a message that turns out too short leaves the
        // play unchanged.
        NetId ids[kMaxPeers];
        for (uint32_t i = 0; i < count; ++i)
            ids[i] = NetId(static_cast<uint16_t>(message.Read(kIdBits)));
        if (message.GetBitsLeft() < 0) {
            ++g_NetRejectCounters.truncated;
            return;
        }
        if (m_eState == STATE_JOINING) {
            m_uRandomSeed = seed;
            m_uTurnNum = static_cast<uint8_t>(turn);
            m_uPreTurnPeerNum = static_cast<uint8_t>(count);
            for (uint32_t i = 0; i < count; ++i)
                SetPeer(i, ids[i]);
            MoveToPreTurnState();
        } else {
            // The current turn may still be in use here, so the new list is set aside until
            // UpdatePostTurn takes it over.
            m_uNextTurnRandomSeed = seed;
            m_uNextTurnPeerNum = static_cast<uint8_t>(count);
            for (uint32_t i = 0; i < count; ++i)
                m_NextTurnPeerIds[i] = ids[i];
        }
        // This must follow the list, since SetPeer has just set the host's entry to idle.
        SetHostEntry(STATE_PRE_TURN);
        break;
    }
    case kPlayMsg_TurnStart:
        // The host's start overrides whatever is left of the client's own countdown.
        MoveToMidTurnState();
        SetHostEntry(STATE_MID_TURN);
        break;
    case kPlayMsg_TurnOutCome:
        // The outcome is stored before the state changes, so it is in place for whatever acts on
        // post-turn.
        ReadTurnOutComePacket(message);
        MoveToPostTurnState();
        SetHostEntry(STATE_POST_TURN);
        break;
    default:
        break;
    }
}

void NetPlay::AckPostTurnMsgCallback(uint8_t, const NetOutPacket&, void*, void* entry)
{
    if (entry != nullptr)
        static_cast<Peer*>(entry)->eState = STATE_POST_TURN;
}
