#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"
#include "online/transport/NetSequencePacket.h"

class NetInPacket;
class NetMatch;
class NetMatchPeer;
class NetOutPacket;

// Turn-based play: the consoles of a match start a turn together. The host
// lists who takes part and draws a shared 16-bit seed; each console reports
// over the unreliable turn packet (type 27) when it is ready; once all are,
// they count down (correcting for latency) and the host's reliable start
// begins the turn; at its end the host sends the outcome, waits for every
// acknowledgement and starts the next turn. Messages travel on reliable
// channel 0 of every peer. A subclass owns the turn's running data and
// outcome. Main thread only.
class NetPlay {
public:
    static constexpr uint32_t kMaxPeers = 12;
    static constexpr uint32_t kPacketBytes = 256;
    static constexpr uint8_t kChannel = 0;

    enum StateType : uint8_t {
        STATE_IDLE = 0,
        STATE_JOINING = 1,
        STATE_PRE_TURN = 2,
        STATE_PRE_TURN_STARTED = 3,
        STATE_PRE_TURN_COUNT_DOWN = 4,
        STATE_MID_TURN = 5,
        STATE_POST_TURN = 6,
    };

    enum MessageKind : uint32_t { kPlayMsg_Join = 0, kPlayMsg_TurnPeers = 1, kPlayMsg_TurnStart = 2, kPlayMsg_TurnOutCome = 3 };

    struct Peer {
        NetId id;
        StateType eState = STATE_IDLE;
        NetInSequencePacket inPacket{NetInSequencePacket::REJECT_SAME_AND_OLD};
    };

    NetPlay();
    virtual ~NetPlay();
    NetPlay(const NetPlay&) = delete;
    NetPlay& operator=(const NetPlay&) = delete;

    // Attaches the play to the match and joins its play.
    void Init(NetMatch* match);
    void Join();
    // Drops the channels' handlers and the turn messages pending, and
    // detaches.
    virtual void Reset();
    // Once per network update while the match is active.
    virtual void Update();
    // One turn packet from `sender`.
    void RecvPacket(NetInPacket& packet, NetMatchPeer* sender);
    static void RecvMessageCallback(NetInPacket& message, void* peer, void* play);
    static void AckPostTurnMsgCallback(uint8_t channel, const NetOutPacket& packet, void* peer, void* entry);

    virtual void MoveToPreTurnState();
    virtual void MoveToMidTurnState();
    virtual void MoveToPostTurnState();

    // Starts the coming turn once every console is ready, after a count-down
    // of `ticks` updates at most.
    void StartTurn(int ticks);
    void EndTurn() { m_bTurnEnded = true; }
    bool IsTurnRunning() const;
    // A peer (one held up) has not yet acknowledged messages of the
    // subclass; the play's own turn messages are not counted.
    virtual bool IsSending() const { return false; }

    StateType GetState() const { return m_eState; }
    uint16_t GetRandomSeed() const { return m_uRandomSeed; }
    uint32_t GetTurnNum() const { return m_uTurnNum; }
    uint32_t GetPreTurnPeerNum() const { return m_uPreTurnPeerNum; }
    const Peer& GetPreTurnPeer(uint32_t index) const { return m_PreTurnPeers[index]; }
    bool FindPreTurnPeer(NetId id, uint32_t& index) const;
    NetMatch* GetMatch() const { return m_pMatch; }
    uint8_t GetCountDownTicks() const { return m_uCountDownTicks; }
    void StaggerUnreliableUpdate(bool stagger) { m_bStaggerUnreliableUpdate = stagger; }
    void TicksPerUnreliableUpdate(int ticks) { m_uUnreliableTicksPerUpdate = static_cast<uint8_t>(ticks & 3); }

protected:
    // The subclass's turn data (sent with every turn packet while it runs)
    // and outcome (sent reliably by the host when IsTurnOutCome).
    virtual void WriteTurnRunningPacket(NetOutPacket& packet) const = 0;
    virtual void ReadTurnRunningPacket(NetInPacket& packet, int peerIndex) = 0;
    virtual bool IsTurnOutCome() const = 0;
    virtual void WriteTurnOutComePacket(NetOutPacket& packet) const = 0;
    virtual void ReadTurnOutComePacket(NetInPacket& packet) = 0;

    // A turn peer still in the match's round, or null.
    NetMatchPeer* PeerInRound(uint32_t index) const;

private:
    void ClearChannels();
    void SetPeer(uint32_t index, NetId id);
    void DrawTurn();
    void SendTurnPeers() const;
    void WriteMessageHead(NetOutPacket& packet, MessageKind kind) const;
    void SendToTurnPeers(MessageKind kind) const;
    void UpdatePreTurn();
    void UpdatePostTurn();
    void SendUnreliable();
    void ReceiveMessage(NetInPacket& message, NetMatchPeer* sender);
    void ReadCountDown(NetInPacket& packet, Peer& peer);
    void SetHostEntry(StateType state);

    NetMatch* m_pMatch = nullptr;
    StateType m_eState = STATE_IDLE;
    NetSizedOutSequencePacket<kPacketBytes> m_PacketOut;
    uint16_t m_uRandomSeed = 0;
    uint8_t m_uTurnNum = 0;
    bool m_bTurnStarted = false;
    bool m_bTurnEnded = false;
    bool m_bStaggerUnreliableUpdate = false;
    uint8_t m_uLastUnreliablePeerSentTo = 0;
    uint8_t m_uUnreliableTicksPerUpdate = 2;
    uint8_t m_uUnreliableUpdateTicks = 0;
    uint8_t m_uPreTurnPeerNum = 0;
    Peer m_PreTurnPeers[kMaxPeers];
    uint8_t m_uCountDownTicks = 0;
    uint8_t m_uPreTurnCountDownTicks = 0;
    uint8_t m_uNextTurnPeerNum = 0;
    uint16_t m_uNextTurnRandomSeed = 0;
    NetId m_NextTurnPeerIds[kMaxPeers];
};
