/*
 * Stores the race's slots and derives each one's kind from which of its two parts is initialised,
 * with no separate type field. Setters ignore a slot past the last, and slot getters answer it
 * with an empty value, so callers may pass an unchecked index. The whole table travels through
 * write and read, which must keep the same field order.
 */
#include "online/match/NetMatchSetup.h"

#include "online/match/NetMatchPeer.h"

void NetMatchSetup::Reset()
{
    for (uint32_t slot = 0; slot < kMaxPlayers; ++slot)
        ClearPlayer(slot);
}

void NetMatchSetup::write(NetOutPacket& packet) const
{
    for (const Player& player : m_Players) {
        player.m_PlayerId.Write(packet);
        player.m_PlayerCharacter.Write(packet);
    }
}

// Overwrites ids and characters in place; the latencies noted on this console stay as they were.
void NetMatchSetup::read(NetInPacket& packet)
{
    for (Player& player : m_Players) {
        player.m_PlayerId.Read(packet);
        player.m_PlayerCharacter.Read(packet);
    }
}

void NetMatchSetup::ClearPlayer(uint32_t slot)
{
    if (slot < kMaxPlayers)
        m_Players[slot] = Player{};
}

// The slot is replaced whole, so a latency noted for its former player goes back to 0.
void NetMatchSetup::SetHumanPlayer(uint32_t slot, NetId id, const NetCharacter& character)
{
    if (slot < kMaxPlayers)
        m_Players[slot] = Player{id, character, 0};
}

void NetMatchSetup::SetComPlayer(uint32_t slot, const NetCharacter& character)
{
    // An id left uninitialised is what makes the slot a computer player's.
    SetHumanPlayer(slot, NetId(), character);
}

bool NetMatchSetup::IsHumanPlayer(uint32_t slot) const
{
    return slot < kMaxPlayers && m_Players[slot].m_PlayerId.IsInitialised() &&
           m_Players[slot].m_PlayerCharacter.IsInitialised();
}

bool NetMatchSetup::IsComPlayer(uint32_t slot) const
{
    return slot < kMaxPlayers && !m_Players[slot].m_PlayerId.IsInitialised() &&
           m_Players[slot].m_PlayerCharacter.IsInitialised();
}

void NetMatchSetup::SetLatency(uint32_t slot, uint32_t latency)
{
    if (slot < kMaxPlayers)
        m_Players[slot].m_Latency = latency;
}

NetCharacter NetMatchSetup::GetCharacter(uint32_t slot) const
{
    return slot < kMaxPlayers ? m_Players[slot].m_PlayerCharacter : NetCharacter();
}

uint32_t NetMatchSetup::GetHumanPlayerNumber() const
{
    uint32_t humans = 0;
    for (uint32_t slot = 0; slot < kMaxPlayers; ++slot)
        humans += IsHumanPlayer(slot) ? 1 : 0;
    return humans;
}

bool NetMatchSetup::IsEmpty() const
{
    // Only ids count: a setup filled with computer players alone is still empty.
    for (const Player& player : m_Players)
        if (player.m_PlayerId.IsInitialised())
            return false;
    return true;
}

NetId NetMatchSetup::GetPlayerId(uint32_t slot) const { return slot < kMaxPlayers ? m_Players[slot].m_PlayerId : NetId(); }

// Slots without a player are compared too, so callers test IsInitialised first, lest a "none" id
// match one of them.
int32_t NetMatchSetup::GetPlayerIndexFromID(NetId id) const
{
    for (uint32_t slot = 0; slot < kMaxPlayers; ++slot)
        if (static_cast<uint16_t>(m_Players[slot].m_PlayerId) == static_cast<uint16_t>(id))
            return static_cast<int32_t>(slot);
    return -1;
}

bool NetMatchSetup::IsPeerPlayerPresent(const NetMatchPeer& peer) const
{
    for (uint32_t p = 0; p < peer.GetNumPlayers(); ++p)
        if (const NetId id = peer.GetPlayer(p).GetId(); id.IsInitialised() && GetPlayerIndexFromID(id) >= 0)
            return true;
    return false;
}
