#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"
#include "online/match/NetCharacter.h"

class NetInPacket;
class NetMatchPeer;
class NetOutPacket;

// The racers of the next race: 8 slots, each a human player (an id and a
// character), a computer player (a character only) or empty. The host owns
// it and sends it in its match state.
class NetMatchSetup {
public:
    static constexpr uint32_t kMaxPlayers = 8;

    struct Player {
        NetId m_PlayerId;
        NetCharacter m_PlayerCharacter;
        uint32_t m_Latency = 0; // noted by the race logic; not sent
    };

    NetMatchSetup() { Reset(); }
    void Reset();

    // Per slot: the id (16 bits) and the character (8 bytes).
    void write(NetOutPacket& packet) const;
    void read(NetInPacket& packet);

    void ClearPlayer(uint32_t slot);
    void SetHumanPlayer(uint32_t slot, NetId id, const NetCharacter& character);
    void SetComPlayer(uint32_t slot, const NetCharacter& character);
    void SetLatency(uint32_t slot, uint32_t latency);

    bool IsPlayer(uint32_t slot) const { return IsHumanPlayer(slot); }
    bool IsHumanPlayer(uint32_t slot) const;
    bool IsComPlayer(uint32_t slot) const;
    // Some slot holds `id`, which is not "none".
    bool IsPlayer(NetId id) const { return id.IsInitialised() && GetPlayerIndexFromID(id) >= 0; }
    NetId GetPlayerId(uint32_t slot) const;
    NetCharacter GetCharacter(uint32_t slot) const;
    uint32_t GetLatency(uint32_t slot) const { return slot < kMaxPlayers ? m_Players[slot].m_Latency : 0; }
    uint32_t GetHumanPlayerNumber() const;
    // No slot holds a player's id.
    bool IsEmpty() const;
    // The first slot whose id equals `id` (compared whole), or -1.
    int32_t GetPlayerIndexFromID(NetId id) const;
    // Some player of `peer` with an id holds a slot.
    bool IsPeerPlayerPresent(const NetMatchPeer& peer) const;

private:
    Player m_Players[kMaxPlayers];
};
