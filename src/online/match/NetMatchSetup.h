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

    bool IsPlayer(uint32_t slot) const { return IsHumanPlayer(slot); }
    bool IsHumanPlayer(uint32_t slot) const;
    bool IsComPlayer(uint32_t slot) const;
    NetId GetPlayerId(uint32_t slot) const;
    // The first slot whose id equals `id` (compared whole), or -1.
    int32_t GetPlayerIndexFromID(NetId id) const;
    // Some player of `peer` with an id holds a slot.
    bool IsPeerPlayerPresent(const NetMatchPeer& peer) const;

private:
    Player m_Players[kMaxPlayers];
};
