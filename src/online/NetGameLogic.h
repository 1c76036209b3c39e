#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"
#include "online/match/NetMatchSetup.h"
#include "online/transport/NetSequencePacket.h"

class NetInPacket;
class NetMatch;
class NetMatchPeer;

// The race itself between the consoles of a match: which console drives
// which racer, the common race clock (the network time, in logic ticks)
// and the start of the race on every console. One instance for the run,
// g_NetGameLogic. Outside an online race every racer is this console's.
// Main thread only.
class NetGameLogic {
public:
    // A peer's game-logic state as this console sees it.
    enum GameLogicState : uint8_t {
        kGameLogicState_Lobby = 0,
        kGameLogicState_Waiting = 1,
        kGameLogicState_Synchronising = 2,
        kGameLogicState_Playing = 3,
    };
    // Game-logic message kinds (the top 4 bits of a message's header).
    enum MessageKind : uint32_t {
        kGameLogicMsg_PlayCheck = 0,
        kGameLogicMsg_Playing = 1,
        kGameLogicMsg_Ping = 2,
        kGameLogicMsg_NetworkTime = 3,
        kGameLogicMsg_PingAck = 4,
        kGameLogicMsg_RacerStates = 5,
        kGameLogicMsg_LobbyRaceState = 6,
    };
    static constexpr uint32_t kMaxPeers = 13;
    static constexpr uint32_t kNumPingSlots = 16;
    static constexpr uint32_t kPacketBytes = 256;
    static constexpr uint32_t kPacketCopies = 8;
    static constexpr int32_t kSyncTicks = 160;
    static constexpr uint32_t kPingsBeforeStart = 10;
    static constexpr uint32_t kMaxLatencyMs = 300;

    NetGameLogic();

    // From the race's track intro: racer states may go out, and who drives
    // which racer is the match's setup as it stands now until the next game.
    void Init();
    // Back to the lobby; a new game also forgets who joined and clears the
    // initialised flag until the next track intro.
    void Reset(bool bNewGame);
    // The local peer, in the lobby, joins the race and waits for its start.
    void SetWaiting();
    bool IsPlaying() const;
    // Racer `iPlayer` belongs to this console.
    bool IsLocal(int32_t iPlayer) const;
    // This console drives racer `iPlayer`: a person's racer driven here, or
    // a computer player or traffic car of a person driven here.
    bool IsLocalControl(int32_t iPlayer) const;
    // The peer part of the id of the console that drives racer `iPlayer` in
    // an online race with a running match; empty otherwise, or when no
    // person races.
    NetId DrivingPeer(int32_t iPlayer) const;
    // The same from the race's setup (`match`'s own before the race's track
    // intro), for racer id `racerId` (0-7 the setup's slots, 8 and up
    // traffic).
    NetId DrivingPeer(const NetMatch& match, uint32_t racerId) const;
    // `peer` is the console that drives racer `iPlayer`, and so the only one
    // whose records and events of it are taken.
    bool DrivesRacer(const NetMatchPeer& peer, int32_t iPlayer) const;
    // Once per logic tick while the match is active.
    void Update();
    // A type-26 sub-packet; a type-25 or 28 one through the sender's
    // receive sequence.
    void UpdatePacketsIn(NetInPacket* pPacket, NetMatchPeer* pFromPeer);
    void UpdatePacketsInSequence(int type, NetInPacket& packet, NetMatchPeer* pPeer);
    // The racer states (and, on the host, the lobby views); answers false.
    bool CreatePlayingPackets();
    void Render();
    // The race-time pair (types 29 and 30).
    void SendLobbyRaceTime(NetMatchPeer* pPeer);
    void ReceieveLobbyRaceTime(NetInPacket* pPacket);

    NetSizedOutSequencePacket<kPacketBytes> m_PacketOut{NetSequencePacket::MATCH_GAME_LOGIC_UPDATE};
    NetSizedOutSequencePacket<kPacketBytes> m_PlayingPacketOut[kPacketCopies]{
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_GAME_LOGIC_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_GAME_LOGIC_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_GAME_LOGIC_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_GAME_LOGIC_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_GAME_LOGIC_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_GAME_LOGIC_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_GAME_LOGIC_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_GAME_LOGIC_UPDATE}};
    NetSizedOutSequencePacket<kPacketBytes> m_RaceStatePacketOut[kPacketCopies]{
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_RACE_STATE_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_RACE_STATE_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_RACE_STATE_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_RACE_STATE_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_RACE_STATE_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_RACE_STATE_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_RACE_STATE_UPDATE},
        NetSizedOutSequencePacket<kPacketBytes>{NetSequencePacket::MATCH_RACE_STATE_UPDATE}};
    uint8_t m_uTick = 0; // 0, 1, 2: packets go out at 0
    bool m_bNetInitialised = false;
    // The match's setup at the race's track intro: the lobby may rebuild the
    // match's own once its round ends, while the race's last racer states
    // and events are still on their way.
    NetMatchSetup m_RaceSetup;
    bool m_bLocalPlaying = false; // IsPlaying's answer without a match
    bool m_bRacerInterpolationEnabled = false;
    NetId m_PeersAtStart[kMaxPeers];
    uint32_t m_uPingTimes[kNumPingSlots] = {}; // milliseconds, per ping slot
    uint8_t m_uPingTimeIndex = 0;
    int32_t m_iNetworkTime = 0; // logic ticks
    int32_t m_iSyncTime = 0;    // logic ticks left before the network time starts
    float m_fRaceStatePacketTimer = 0.0f;

private:
    void HandleMessage(NetInPacket& packet, NetMatchPeer* sender);
    void ReadRacerStates(NetInPacket& packet, uint32_t players, NetMatchPeer* sender);
    uint32_t LocalRacerBits() const;
    // An online race of a running match (`match` set to it).
    static bool IsOnlineRace(const NetMatch*& match);
    // Without a running match: the racer of the person (a racer people drive
    // here or remotely) whose console drives racer `iPlayer`; -1 without one.
    static int32_t OwnerPerson(int32_t iPlayer);
    void CopyPlayerLatencies();
    void UpdateWaiting();
    void SendStep();
};

extern NetGameLogic g_NetGameLogic;
