#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"
#include "online/transport/NetAddr.h"
#include "online/NetLocals.h"
#include "online/transport/NetSequencePacket.h"
#include "online/transport/NetSocket.h"
#include "online/NetTypes.h"
#include "online/match/NetMatchOptions.h"
#include "online/match/NetMatchPeer.h"
#include "online/match/NetMatchPresence.h"
#include "online/match/NetMatchRosterGenerator.h"
#include "online/match/NetMatchSetup.h"
#include "online/match/NetNotifications.h"
#include "platform/os/OSClock.h"

class NetInCoalescePacket;
class NetMatchPlayer;
class NetTeam;
class NetPlay;

// The online match: up to 13 consoles (peers) around one host, each with up
// to 2 players, racing in rounds. One object for the run, reused for every
// match: entered by Host, Join or JoinAnyone through the presence, then
// updated once per network frame, which reads every datagram, keeps the
// peer table, serves one peer with connection traffic, sends keep-alives
// and flushes every peer's datagram. Main thread only.
class NetMatch {
public:
    enum StateType : uint32_t {
        STATE_IDLE = 0,
        STATE_CONNECTING,
        STATE_PEER_SETUP,
        STATE_ACTIVE,
        STATE_ERROR,
    };
    enum ErrorType : uint32_t {
        ERROR_UNSPECIFIED = 0,
        ERROR_FULL,
        ERROR_DIFFERENT_FRAME_RATE,
        ERROR_CHARACTER_SET_MISMATCH,
        ERROR_STARTED,
        ERROR_HOST_KICK,
    };
    // The flags of Host, Join and JoinAnyone.
    enum : uint32_t {
        kFlagUserPlayer = 1u << 0,
        kFlagPrivate = 1u << 1,
        kFlagSpectator = 1u << 2,
        kFlagHidden = 1u << 3,
    };

    static constexpr uint32_t kMaxPeers = 13;
    static constexpr uint32_t kMaxRecentPlayers = 10;
    static constexpr uint32_t kMaxBannedPeers = 10;
    static constexpr uint32_t kHostTimeoutFrames = 300;
    static constexpr uint32_t kClientTimeoutFrames = 350;
    static constexpr uint32_t kTeamCheckFrames = 2000;
    static constexpr uint32_t kServeAfterFrames = 2;
    static constexpr uint32_t kKeepAliveFrames = 11;
    static constexpr uint32_t kQuitRepeats = 3;
    static constexpr uint32_t kPeerCheckFrames = 1000;
    static constexpr uint32_t kMigrateTimeoutFrames = 250;
    static constexpr uint32_t kMsPerFrame = 20; // one network update, at 50 a second
    // The migration reason of a host gone: 1 and 2 are the front end's.
    static constexpr uint32_t kMigrationHostLeft = 3;

    // The updates that last as long, on a clock run faster than the wall's,
    // as `frames` do at the console's own pace. The waits that judge a peer
    // lost are real seconds: at four times the pace a peer or this console
    // held up for a second by a busy machine has not left, and one that has
    // left is still found within the same seconds.
    static uint32_t RealTimeFrames(uint32_t frames);

    NetMatch();
    ~NetMatch();
    NetMatch(const NetMatch&) = delete;
    NetMatch& operator=(const NetMatch&) = delete;

    // Entry: each fails (STATE_ERROR) unless idle with a first local user
    // who is not a guest.
    void Host(const NetMatchOptions& options, const NetLocals& locals, NetTeam* team, uint32_t flags);
    void Join(NetMatchId id, const NetMatchOptions& options, const NetLocals& locals, NetTeam* team, uint32_t flags);
    void JoinAnyone(const NetMatchOptions& options, const NetLocals& locals, NetTeam* team, uint32_t flags);
    // Leaves the match (three QUITs to every other peer when `sendQuit`,
    // else a client asks its host to kick it) and returns to STATE_IDLE.
    void Reset(bool sendQuit);
    // The online service closed the connection: unless idle, STATE_ERROR.
    void TriggerError();
    // The online service says the host's console left the match. In a round
    // two or more others hand the match on among themselves (a migration
    // for kMigrationHostLeft, which ends with the elected console hosting);
    // otherwise the match fails, its host gone.
    void HostLeft();
    void Update();

    bool IsInitialised() const { return m_eState != STATE_IDLE; }
    bool IsBusy() const { return m_eState == STATE_CONNECTING || m_eState == STATE_PEER_SETUP; }
    bool IsRunning() const { return m_eState == STATE_ACTIVE; }
    bool IsError() const { return m_eState == STATE_ERROR; }
    StateType GetState() const { return m_eState; }
    ErrorType GetError() const { return m_eError; }
    // The host put this console out of the match, rather than leaving it:
    // it sent a KICK_YOU (whatever its reason), or this console stalled past
    // the time a host waits for a silent client.
    bool WasKickedOut() const { return m_bKickedOut; }
    bool IsUserPlayer() const { return m_bUserPlayer; }
    bool IsPrivate() const { return m_bPrivate; }
    bool IsSpectator() const { return m_bSpectator; }
    bool IsHost() const { return m_bHost; }
    const NetMatchSetup& GetSetup() const { return m_Setup; }
    const NetMatchOptions& GetOptions() const { return m_Options; }
    const NetLocals& GetLocals() const { return m_Locals; }
    NetTeam* GetTeam() const { return m_pTeam; }
    NetMatchId GetId() const { return m_Presence.GetId(); }
    NetMatchPresence& GetPresence() { return m_Presence; }
    NetMatchPeer* GetMyPeer() const { return m_pMyPeer; }
    NetId GetMyPeerId() const { return m_pMyPeer != nullptr ? m_pMyPeer->GetId() : NetId(); }
    NetMatchPeer* GetHostPeer() const { return m_pHostPeer; }
    NetMatchPeer* GetPeer(uint32_t index) const { return index < m_uNumPeers ? m_pPeers[index] : nullptr; }
    NetMatchPeer* GetPeer(NetId id) const { return BinarySearchPeer(id.GetPeerId()); }
    NetMatchPeer* GetPeerByOnlineId(NetOnlineId onlineId) const;
    // Null unless the peer is in the lobby or in the round.
    NetMatchPeer* GetPeerInRound(uint32_t index) const { return InRound(GetPeer(index)); }
    NetMatchPeer* GetPeerInRound(NetId id) const { return InRound(GetPeer(id)); }
    NetMatchPlayer* GetPlayer(NetId id) const;
    NetMatchPlayer* GetPlayer(NetOnlineId onlineId) const;
    uint32_t GetNumPeers() const { return m_uNumPeers; }
    NetSocket& GetSocket() { return m_Socket; }
    uint8_t GetRoundNum() const { return m_uRoundId; }
    bool HasRoundStarted() const;
    NetNotifications& GetNotifications() { return m_Notifications; }
    const NetNotifications& GetNotifications() const { return m_Notifications; }
    bool IsBannedPeer(const NetAddr& addr) const;
    // With a team: its partner's console is one of the peers (by address).
    bool IsTeamPresent() const;
    // A client's view of the join: peers the host listed that it has not
    // been told of yet, and peers it still has to reach directly.
    uint32_t GetNumUnknownPeers() const { return m_uNumUnknownPeers; }
    NetId GetUnknownPeer(uint32_t i) const { return i < m_uNumUnknownPeers ? m_UnknownPeers[i] : NetId(); }
    uint32_t GetNumCheckPeers() const { return m_uNumCheckPeers; }
    NetId GetCheckPeer(uint32_t i) const { return i < m_uNumCheckPeers ? m_CheckPeers[i] : NetId(); }

    // Free slots as `peer` sees them (the others are every peer but it and
    // the dying); 0 outside peer set-up and the active match.
    uint32_t GetUserNum(const NetMatchPeer* peer) const;
    uint32_t GetPublicUserSlots(const NetMatchPeer* peer) const;
    uint32_t GetPublicPlayerSlots(const NetMatchPeer* peer) const;
    uint32_t GetSpectatorSlots(const NetMatchPeer* peer) const;

    // The host's rounds and settings.
    bool CanStartRound() const;
    bool StartRound();
    void EndRound();
    bool SetOptions(const NetMatchOptions& options);
    bool SetSetup(const NetMatchSetup& setup);
    // The race's latency of setup slot `slot` (ms), on any console.
    void SetPlayerLatency(uint32_t slot, uint32_t latency) { m_Setup.SetLatency(slot, latency); }

    // Characters: the host decides at once for its own players and answers
    // its clients' requests (reliable channel 8) on channel 9; the verdict
    // reaches the front end through the setting "CharArbitrationResult".
    void SetLocalCharacter(uint32_t localIndex, const NetCharacter& character);
    bool IsCharacterAvailable(uint32_t localIndex, const NetCharacter& character) const;
    bool IsArbitratingChar() const { return m_bArbitratingChar; }
    void ProcessCharSelect(NetInPacket& payload, NetMatchPeer& peer);
    void ProcessCharSelectResult(NetInPacket& payload, NetMatchPeer& peer);
    void UpdateRosterChars();
    const NetMatchRosterGenerator& GetRoster() const { return m_Roster; }
    NetMatchRosterGenerator& GetRoster() { return m_Roster; }
    // The host regenerates the roster every update between rounds while
    // this is set. No operation of the match sets it: the automatic roster
    // is there for whoever asks for it (the front end builds its own).
    void SetAutoGenerateRoster(bool generate) { m_bAutoGenerateRoster = generate; }
    // The setup rebuilt from the peers: players still present keep their
    // slots, newcomers follow with no character, computer players fill the
    // rest; the host adopts it between rounds.
    void UpdatePlayerList();

    // Host migration: every console enters it, waits until all its peers
    // have, and elects the same new host from its own table.
    bool StartMigration(uint32_t reason, bool excludeHost);
    // Initialises `play` for this match (joining its turns) and attaches it;
    // null detaches. The match updates it each network update and hands it
    // the turn packets. Not owned.
    void SetPlay(NetPlay* play);
    NetPlay* GetPlay() const { return m_pPlay; }
    // The round's winner (racer index) to the rankings exchange, when it runs.
    void UpdateRankingsCheck(int32_t winner);
    void StartPeersMigrating(uint32_t reason);
    NetMatchPeer* GetNewHost() const { return m_pNewHost; }
    uint32_t GetMigrationReason() const { return m_MigrationReason; }

    void AddRecentPlayer(NetOnlineId onlineId);
    uint32_t GetRecentPlayerNum() const { return m_uRecentPlayerNum; }
    NetOnlineId GetRecentPlayer(uint32_t i) const { return m_RecentPlayers[i]; }
    void send_packet_to_all(uint8_t type, const NetOutPacket& packet);

    // The peer table, sorted by id, largest first.
    NetMatchPeer* AddPeer();
    void RemovePeer(NetMatchPeer* peer);
    void SortPeerList();
    NetMatchPeer* BinarySearchPeer(NetId id) const;

    // Every waiting datagram, dispatched.
    void read_input();
    // One datagram's sub-packets to their receivers; false when a connect
    // handler refused it (the rest is not read).
    bool split_input_packet(NetInCoalescePacket& datagram, const NetAddr& from, NetMatchPeer* sender);

private:
    void Enter(const NetMatchOptions& options, const NetLocals& locals, NetTeam* team, uint32_t flags);
    bool EntryRefused(const NetLocals& locals);
    void GotoError();
    void Connected();
    void UpdateActive();
    void NoteOwnStall();
    bool HasFailed() const;
    void UpdatePeers();
    void UpdateTeamCheck();
    void WriteMyStatePackets();
    void ServeOnePeer();
    void SendKeepAlives();
    void FlushPeers();
    bool talk_to_host();
    bool talk_to_client(NetMatchPeer& peer);
    bool connect_packet(uint8_t type, NetInPacket& payload, const NetAddr& from, NetMatchPeer* sender);
    bool host_got_packet(uint8_t type, NetInPacket& payload, NetMatchPeer& sender);
    bool client_got_packet(uint8_t type, NetInPacket& payload);
    void ReceiveKickYou(NetInPacket& payload);

    // The join protocol: the host admits joiners and introduces every peer
    // to the others; a client joins, learns the peers from the host's
    // streams and checks it reaches each one.
    bool host_got_connect(uint8_t type, NetInPacket& payload, const NetAddr& from);
    void read_join_request(NetInPacket& payload, NetMatchPeer& peer);
    void host_got_client_data(NetInPacket& payload, NetMatchPeer& sender);
    void client_got_host_data(NetInPacket& payload);
    void client_got_new_peer(NetInPacket& payload);
    void write_peers_list_packet(NetOutPacket& packet) const;
    void write_state_match_packet(NetOutPacket& packet) const;
    void fill_host_Sequence_packets();
    void ClientReadStatePeersList(NetInPacket& payload, NetMatchPeer& hostPeer);
    void ClientReadStateMatch(NetInPacket& payload, NetMatchPeer& hostPeer);
    void UpdatePeerToPeerCheck();
    void SetupStateInOutManagers(NetMatchPeer& peer);
    void Run();
    // The roster back to one player a team, anywhere, for the options'
    // players.
    void ResetRoster();
    void GenerateRoster();
    void ResetJoin();
    bool IsMigrating() const;
    void UpdateStartMigration();
    NetId ElectNewHost(bool playingOnly) const;
    // The elected console hosts from now on and the gone host's record goes.
    void FinishMigration();
    void ClientReadyToMigrate(NetMatchPeer* sender);
    static bool net_client_read_state_peers_list_callback(NetInPacket& payload, void* peer, void* match);
    static bool net_client_read_state_match_callback(NetInPacket& payload, void* peer, void* match);
    static bool net_peer_read_state_peer_callback(NetInPacket& payload, void* peer, void* match);
    static bool net_peer_read_player_peer_callback(NetInPacket& payload, void* peer, void* match);
    static bool net_peer_read_mii_data_peer_callback(NetInPacket& payload, void* peer, void* match);
    NetMatchPeer* FindPeerByAddr(const NetAddr& addr) const;
    // Users counted as the slot counts count them, over every peer but
    // `peer` and the dying.
    struct OtherUsers {
        uint32_t users = 0;      // not spectators
        uint32_t publicUsers = 0;
        uint32_t spectators = 0;
    };
    OtherUsers CountOthers(const NetMatchPeer* peer) const;
    static NetMatchPeer* InRound(NetMatchPeer* peer);
    // The race's game-logic sub-packets (types 25, 26, 28, 29, 30).
    static void ReceiveGameLogic(uint8_t type, NetInPacket& payload, NetMatchPeer* sender);

    StateType m_eState = STATE_IDLE;
    ErrorType m_eError = ERROR_UNSPECIFIED;
    bool m_bKickedOut = false;
    OSTime m_LastUpdateTime = 0; // the console's clock at the last active update
    NetMatchPresence m_Presence;
    NetMatchSetup m_Setup;
    NetMatchOptions m_Options;
    NetLocals m_Locals;
    NetTeam* m_pTeam = nullptr;
    NetPlay* m_pPlay = nullptr;
    bool m_bUserPlayer = false;
    bool m_bPrivate = false;
    bool m_bSpectator = false;
    bool m_bHost = false;
    // The host regenerates the roster between rounds while this is set.
    bool m_bAutoGenerateRoster = false;
    NetSizedOutSequencePacket<256> m_HostStatePeersListPacket{NetSequencePacket::MATCH_STATE_PEER_LIST};
    NetSizedOutSequencePacket<256> m_HostStateMatchPacket{NetSequencePacket::MATCH_STATE_MATCH};
    NetSizedOutSequencePacket<256> m_StatePeerPacket{NetSequencePacket::MATCH_STATE_PEER};
    NetSizedOutSequencePacket<256> m_PlayerPeerPacket{NetSequencePacket::MATCH_STATE_PEER};
    NetSizedOutSequencePacket<256> m_MiiDataPeerPacket{NetSequencePacket::MATCH_STATE_PEER};
    uint8_t m_uRoundId = 0;
    uint8_t m_uLastRoundId = 0;
    uint8_t m_uNumPeers = 0;
    NetMatchPeer* m_pPeers[kMaxPeers] = {};
    NetMatchPeer* m_pMyPeer = nullptr;
    NetMatchPeer* m_pHostPeer = nullptr;
    NetMatchPeer m_AvailablePeers[kMaxPeers];
    NetSocket m_Socket;
    NetOnlineId m_RecentPlayers[kMaxRecentPlayers] = {};
    uint8_t m_uRecentPlayerNum = 0;
    uint8_t m_uRecentPlayerPos = 0;
    NetAddr m_BannedPeers[kMaxBannedPeers];
    uint8_t m_uBannedPeerNum = 0;
    NetNotifications m_Notifications;
    NetMatchRosterGenerator m_Roster;
    uint32_t m_MigrationReason = 0;
    bool m_bHostLeft = false; // the service said the host left: a hand-over runs
    NetMatchPeer* m_pNewHost = nullptr;
    uint32_t m_uMigrationTimer = 0;
    bool m_bArbitratingChar = false;
    NetId m_UnknownPeers[kMaxPeers];
    uint8_t m_uNumUnknownPeers = 0;
    uint8_t m_uUnknownPeerRequest = 255;
    NetId m_CheckPeers[kMaxPeers];
    uint8_t m_uNumCheckPeers = 0;
    bool m_bCheckListBuilt = false;
};
