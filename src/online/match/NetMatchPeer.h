#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"
#include "online/transport/NetAddr.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/transport/NetReliableInManager.h"
#include "online/transport/NetReliableOutManager.h"
#include "online/transport/NetSequencePacket.h"
#include "online/transport/NetStateInManager.h"
#include "online/transport/NetStateOutManager.h"
#include "online/NetTypes.h"
#include "online/match/NetMatchPlayer.h"
#include "online/voice/NetVoicePeer.h"

class NetMatch;

enum NetMatchPeerState : uint32_t {
    PEER_UNKNOWN = 0, // no id yet, or not admitted
    PEER_JOINING,
    PEER_TO_PEER_TESTS,
    PEER_TEAM_TEST,
    PEER_START_MIGRATING,
    PEER_MIGRATING,
    PEER_LOBBY,
    PEER_IN_ROUND,
    PEER_DYING,
};

// One console of a match as this console sees it (this console too): its
// address, id and status, the timers that notice silence, the pings that
// measure its latency, its outgoing datagram, the reliable channels and
// state streams both ways, its voice and its (at most 2) players.
class NetMatchPeer {
public:
    static constexpr uint32_t kMaxPlayers = 2;
    static constexpr uint32_t kPingHistory = 64;
    static constexpr uint32_t kMaxNeedPeers = 13;
    static constexpr uint32_t kMaxLatencyMs = 350;
    static constexpr uint32_t kAvatarStreamBytes = 76;

    enum JoinType : uint32_t { JOIN_PUBLIC_USER = 0, JOIN_PUBLIC_USER_PLAYER, JOIN_PRIVATE, JOIN_SPECTATOR };
    enum Type : uint32_t { PUBLIC = 0, PRIVATE, SPECTATOR };
    enum TeamState : uint32_t { TEAM_OFF = 0, TEAM_LEADER, TEAM_MEMBER };
    enum eMigrationState : uint32_t {
        kMigration_Off = 0,
        kMigration_Started,
        kMigration_WaitingForTransfer,
        kMigration_WaitingToBeKicked,
    };

    explicit NetMatchPeer(NetMatch* match = nullptr);
    NetMatchPeer(const NetMatchPeer&) = delete;
    NetMatchPeer& operator=(const NetMatchPeer&) = delete;

    void SetMatch(NetMatch* match) { m_pMatch = match; }
    void reset();

    // One frame: match-data, keep-alive, idle and alive time each + 1.
    void Update();
    void ClearMatchDataTime() { m_uMatchDataTime = 0; }
    void ClearHeartBeatTime() { m_uHeartBeatTime = 0; }
    void ClearIdleTime() { m_uIdleTime = 0; }
    void ClearAliveTime() { m_uAliveTime = 0; }
    uint8_t GetMatchDataTime() const { return m_uMatchDataTime; }
    uint8_t GetHeartBeatTime() const { return m_uHeartBeatTime; }
    uint16_t GetIdleTime() const { return m_uIdleTime; }
    uint32_t GetAliveTime() const { return m_uAliveTime; }
    bool IsLatencyKnown() const { return m_uLatency != 0; }
    uint16_t GetLatency() const { return m_uLatency; }

    NetId GetId() const { return m_Id; }
    // Player i takes user number i of `id`.
    void SetId(NetId id);
    NetMatchPeerState GetStatus() const { return mStatus; }
    void SetStatus(NetMatchPeerState status) { mStatus = status; }
    bool IsDying() const { return mStatus == PEER_DYING; }
    JoinType GetJoinType() const { return mJoinType; }
    Type GetType() const { return mType; }
    TeamState GetTeamStatus() const { return mTeamStatus; }
    NetOnlineId GetTeamPartnerOnlineId() const { return mTeamPartnerOnlineId; }
    uint32_t GetNumPlayers() const { return mNumPlayers; }
    // From the peer's player stream, whose count the caller has checked.
    void SetNumPlayers(uint32_t count) { mNumPlayers = count <= kMaxPlayers ? count : kMaxPlayers; }
    NetMatchPlayer& GetPlayer(uint32_t i) { return mPlayers[i]; }
    const NetMatchPlayer& GetPlayer(uint32_t i) const { return mPlayers[i]; }
    const NetAddr& GetAddr() const { return mAddr; }
    void SetAddr(const NetAddr& addr) { mAddr.Set(addr); }
    // Users this peer takes up in the slot counts: 2 for a team leader,
    // none for a team member, its players otherwise.
    uint32_t GetSlotUsers() const;

    // This console's own peer: from the match's join kind and locals, and,
    // every update, the status and playing flag that follow the round.
    void init_my_data();
    void set_my_data();

    // One byte: join type in bits 7-4, player count in bits 3-0; a team
    // member's partner id follows. The reader takes 2 bits of each; a count
    // above 2 cannot be held and the flags are refused (false).
    void WriteJoinFlags(NetOutPacket& packet) const;
    bool ReadJoinFlags(NetInPacket& packet);
    // Per player: name, nationality, online id (a team leader's partner id
    // first). The reader tells the match of every player it met.
    void WritePlayers(NetOutPacket& packet) const;
    void ReadPlayers(NetInPacket& packet);
    // Status, player count and lobby flags in a byte, then each player's
    // lobby data.
    void WriteState(NetOutPacket& packet) const;
    void ReadState(NetInPacket& packet);
    // Player 0's avatar: a flag byte, then 76 bytes of store data.
    void WriteMiiData(NetOutPacket& packet) const;
    void ReadMiiData(NetInPacket& packet);

    // Peers the host must still describe to this one (last in, first out).
    void PushPeerNeeded(NetId id);
    NetId PopPeerNeeded();
    bool IsPeerNeeded(NetId id) const;
    uint32_t GetNumPeersNeeded() const { return m_uNumNeedPeers; }

    uint8_t GetNewPingId();
    void CalculateLatency(uint8_t pingId);

    // Appends a sub-packet to the datagram (flushing early when it does not
    // fit); while the peer is PEER_UNKNOWN only the join and kick types go.
    void send_packet(uint8_t type, const NetOutPacket& packet);
    void flush_packet();
    bool IsPacketReady() const;
    // Reliable acknowledgements, then reliable messages.
    void SendReliablePackets();

    // Each goes in a datagram of its own, and not at all to a dying peer.
    void KickMe();
    void KickYou(uint32_t reason);
    void SendQuit();
    void SetQuitting() { m_bQuitting = true; }
    bool IsQuitting() const { return m_bQuitting; }

    void SetLobbyReady(bool ready) { m_bLobbyReady = ready; }
    bool IsLobbyReady() const { return m_bLobbyReady; }
    void SetLobbyReturnRequest(bool request) { m_bLobbyReturnRequest = request; }
    bool IsLobbyReturnRequested() const { return m_bLobbyReturnRequest; }
    bool IsPlaying() const { return m_bIsPlaying; }

    // The race logic's view of this peer.
    uint8_t GetGameLogicState() const { return mGameLogicState; }
    void SetGameLogicState(uint8_t state) { mGameLogicState = state; }
    bool HasJoinedGameLogic() const { return mJoinedGameLogic; }
    void SetJoinedGameLogic(bool joined) { mJoinedGameLogic = joined; }
    // The game logic's own pings: answers received and the smoothed one-way
    // latency (ms, at most 300); its two receive sequences (types 25, 28).
    uint32_t mPingAcks = 0;
    uint32_t mLatency = 0;
    NetInSequencePacket mGameLogicInPacket;
    NetInSequencePacket mLobbyRaceStateInPacket;

    void SetupVoice();
    void ReconfigureVoice();
    NetVoicePeer& GetVoice() { return m_Voice; }

    NetStateOutManager& GetStateOutManager() { return m_StateOutManager; }
    NetStateInManager& GetStateInManager() { return m_StateInManager; }
    NetReliableOutManager& GetReliableOutManager() { return m_ReliableOutManager; }
    NetReliableInManager& GetReliableInManager() { return m_ReliableInManager; }
    void SendStatePackets();

    // Host migration: where this peer stands in it, and the message that
    // brings it in (reliable channel 2, acknowledged into kMigration_Started).
    void SetMigrationState(eMigrationState state);
    eMigrationState GetMigrationState() const { return m_eMigrationState; }
    bool IsFinishMigration() const { return m_bFinishMigration; }
    void SetFinishMigration(bool finish) { m_bFinishMigration = finish; }
    void SendStartMigrationMessage(uint32_t reason);
    // Reliable channels 2 (start), 3 (hand-over) and 6 (kick the old host).
    static void start_migration_recv_callback(NetInPacket& payload, void* peer, void* userData);
    static void do_migration_recv_callback(NetInPacket& payload, void* peer, void* userData);
    static void kick_old_host_callback(NetInPacket& payload, void* peer, void* userData);
    static void migration_ack_callback(uint8_t channel, const NetOutPacket& packet, void* peer, void* userData);

    // Reliable channels 8 and 9: a client's character request and the
    // host's verdict, passed to the match.
    static void RecvCharSelectCallback(NetInPacket& payload, void* peer, void* userData);
    static void RecvCharSelectResultCallback(NetInPacket& payload, void* peer, void* userData);

    // The send path every manager of a peer shares.
    static void net_peer_state_send_callback(uint8_t type, const NetOutPacket& packet, void* peer);

private:
    // Sends the datagram at once with `type` as its last sub-packet.
    void SendAlone(uint8_t type, const NetOutPacket& packet);
    void VoiceIds(const NetOnlineId* ids[kMaxPlayers]) const;

    NetMatch* m_pMatch = nullptr;
    uint8_t m_uMatchDataTime = 0;
    uint8_t m_uHeartBeatTime = 0;
    uint16_t m_uIdleTime = 0;
    uint32_t m_uAliveTime = 0;
    uint16_t m_uLatency = 0;
    uint32_t m_uPingTimes[kPingHistory] = {};
    uint8_t m_uPingIds[kPingHistory] = {};
    uint8_t m_uPingIndex = 0;
    NetId m_NeedPeers[kMaxNeedPeers];
    uint8_t m_uNumNeedPeers = 0;
    NetStateOutManager m_StateOutManager;
    NetStateInManager m_StateInManager;
    NetReliableOutManager m_ReliableOutManager;
    NetReliableInManager m_ReliableInManager;
    NetId m_Id;
    NetOutCoalescePacket m_CoalesceOutPacket;
    NetVoicePeer m_Voice{NetSequencePacket::MATCH_VOICE_HEADER};
    JoinType mJoinType = JOIN_PUBLIC_USER;
    Type mType = PUBLIC;
    NetMatchPeerState mStatus = PEER_UNKNOWN;
    TeamState mTeamStatus = TEAM_OFF;
    NetOnlineId mTeamPartnerOnlineId = 0;
    uint32_t mNumPlayers = 0;
    NetMatchPlayer mPlayers[kMaxPlayers];
    NetAddr mAddr;
    uint8_t mGameLogicState = 0;
    bool mJoinedGameLogic = false;
    bool m_bIsPlaying = false;
    bool m_bLobbyReady = false;
    bool m_bLobbyReturnRequest = false;
    bool m_bQuitting = false;
    eMigrationState m_eMigrationState = kMigration_Off;
    bool m_bFinishMigration = false;
};
