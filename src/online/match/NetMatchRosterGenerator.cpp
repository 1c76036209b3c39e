/*
 * Decides who sits in which slot of a match setup and which characters are taken. GenerateRoster
 * keeps the humans still present, refreshes the held characters through UpdateChars, seats
 * newcomers and fills the rest with computer players. Team n owns the consecutive slots from n
 * times the team size, so a slot number gives its team. A pending character becomes held once
 * UpdateChars finds it on a seated player, or lapses with time; both lists block it in
 * IsCharacterAvailable. Team sizes and computer characters must be set before generating.
 */
#include "online/match/NetMatchRosterGenerator.h"

#include <algorithm>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "online/match/NetMatch.h"
#include "platform/DebugChannels.h"

namespace {

constexpr uint32_t kRosterMii = Hash("mii");
constexpr uint32_t kRosterAvatar = Hash("avatar");
constexpr uint32_t kRosterBike = Hash("sorelbike");
constexpr uint32_t kRosterForklift = Hash("sorelforklift");

// One roster character drives either of two vehicles, never both at once.
bool RosterVehicleTwins(uint32_t held, uint32_t wanted)
{
    return (held == kRosterBike && wanted == kRosterForklift) || (held == kRosterForklift && wanted == kRosterBike);
}

} // namespace

void NetMatchRosterGenerator::Reset()
{
    m_eCoOp = CO_OP_ANYWHERE;
    m_eGender = GENDER_UNRESTRICTED;
    m_uMaxHumanPlayers = 0;
    m_uTeamNum = 0;
    m_uTeamSize = 0;
    // Zeroing the counts empties the lists; old array entries stay behind but are not read.
    m_uComCharacterNum = 0;
    m_uHumanCharacterNum = 0;
    m_uPendingHumanNum = 0;
}

void NetMatchRosterGenerator::SetTeamNumAndSize(uint32_t maxHumanPlayers, uint32_t teamNum, uint32_t teamSize)
{
    // Clamped before narrowing to 8 bits, where a plain 256 would turn into 0.
    m_uMaxHumanPlayers = static_cast<uint8_t>(std::min<uint32_t>(maxHumanPlayers, NetMatchSetup::kMaxPlayers));
    m_uTeamNum = static_cast<uint8_t>(std::min<uint32_t>(teamNum, NetMatchSetup::kMaxPlayers));
    m_uTeamSize = static_cast<uint8_t>(std::min<uint32_t>(teamSize, NetMatchSetup::kMaxPlayers));
}

void NetMatchRosterGenerator::SetComCharacters(const NetCharacter* characters, uint32_t count)
{
    m_uComCharacterNum = static_cast<uint8_t>(std::min(count, kMaxComCharacters));
    std::copy(characters, characters + m_uComCharacterNum, m_ComCharacters);
}

uint32_t NetMatchRosterGenerator::SlotCount() const
{
    // Each factor is clamped on its own, so the product needs its own limit. With no teams or a
    // team size of 0 there are no slots, and the roster comes out empty.
    return std::min<uint32_t>(uint32_t{m_uTeamNum} * m_uTeamSize, NetMatchSetup::kMaxPlayers);
}

// Returns the lowest slot with neither a human nor a computer player, or -1. A negative team
// searches every slot in use; with teams of 2, team 1 searches slots 2 and 3, as far as the slot
// count reaches.
int32_t NetMatchRosterGenerator::FreeSlot(const NetMatchSetup& setup, int32_t team) const
{
    const uint32_t first = team < 0 ? 0 : static_cast<uint32_t>(team) * m_uTeamSize;
    const uint32_t end = team < 0 ? SlotCount() : std::min(first + m_uTeamSize, SlotCount());
    for (uint32_t slot = first; slot < end; ++slot)
        if (!setup.IsHumanPlayer(slot) && !setup.IsComPlayer(slot))
            return static_cast<int32_t>(slot);
    return -1;
}

// Takes the first team with enough free slots, not the emptiest, and gives -1 when none has room
// for the whole group.
int32_t NetMatchRosterGenerator::RoomyTeam(const NetMatchSetup& setup, uint32_t players) const
{
    for (uint32_t team = 0; team < m_uTeamNum && m_uTeamSize > 0; ++team) {
        uint32_t free = 0;
        for (uint32_t slot = team * m_uTeamSize; slot < std::min((team + 1) * m_uTeamSize, SlotCount()); ++slot)
            free += !setup.IsHumanPlayer(slot) && !setup.IsComPlayer(slot) ? 1 : 0;
        if (free >= players)
            return static_cast<int32_t>(team);
    }
    return -1;
}

void NetMatchRosterGenerator::GenerateRoster(NetMatchSetup& setup, const NetMatch& match, uint32_t frame,
                                             uint32_t expiryFrames)
{
    // Humans whose player is still in the match keep their slots; computer
    // players are dealt again below.
    uint32_t humans = 0;
    // Runs over all slots, not just those in use, so a human left beyond a smaller team layout is
    // cleared too and seated again below if there is room.
    for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot) {
        const bool kept = slot < SlotCount() && setup.IsHumanPlayer(slot) &&
                          match.GetPlayer(setup.GetPlayerId(slot)) != nullptr;
        if (!kept)
            setup.ClearPlayer(slot);
        humans += kept ? 1 : 0;
    }
    // Must follow the clearing, so that departed players hold nothing, and come before
    // AddComPlayers, which reads the held list.
    UpdateChars(setup, match, frame, expiryFrames);
    NetCharacter none;
    none.SetPlayerHash(0);
    // Peers are taken from last to first, so the highest indices get seats first when places run
    // short.
    for (uint32_t i = match.GetNumPeers(); i-- > 0 && humans < m_uMaxHumanPlayers;) {
        const NetMatchPeer& peer = *match.GetPeer(i);
        if (peer.IsDying())
            continue;
        // Under CO_OP_SAME_TEAM a console's players race in one team: the
        // team of one already placed, else the first with room for all.
        int32_t team = -1;
        uint32_t missing = 0;
        for (uint32_t p = 0; p < peer.GetNumPlayers(); ++p) {
            const NetId id = peer.GetPlayer(p).GetId();
            const int32_t placed = setup.GetPlayerIndexFromID(id);
            // With teams of 2, slot 5 gives team 2. If the console's players already sit in
            // different teams, the last one looked at decides.
            if (placed >= 0 && m_uTeamSize > 0)
                team = placed / m_uTeamSize;
            missing += id.IsInitialised() && placed < 0 ? 1 : 0;
        }
        if (m_eCoOp == CO_OP_SAME_TEAM && team < 0)
            team = RoomyTeam(setup, missing);
        for (uint32_t p = 0; p < peer.GetNumPlayers() && humans < m_uMaxHumanPlayers; ++p) {
            const NetMatchPlayer& player = peer.GetPlayer(p);
            const NetId id = player.GetId();
            if (!id.IsInitialised() || setup.GetPlayerIndexFromID(id) >= 0)
                continue;
            // A full team, or no team with room for the group, does not keep a player out: the
            // first free slot anywhere is used instead.
            int32_t slot = m_eCoOp == CO_OP_SAME_TEAM && team >= 0 ? FreeSlot(setup, team) : -1;
            if (slot < 0)
                slot = FreeSlot(setup, -1);
            if (slot < 0)
                break;
            // A player without a character still takes the slot, under a character whose hash is
            // 0.
            setup.SetHumanPlayer(static_cast<uint32_t>(slot), id, player.is_character() ? player.get_character() : none);
            ++humans;
        }
    }
    AddComPlayers(setup);
}

void NetMatchRosterGenerator::AddComPlayers(NetMatchSetup& setup) const
{
    NetCharacter none;
    none.SetPlayerHash(0);
    uint32_t next = 0;
    // Each pass must fill the slot just found, or the loop would not end.
    for (int32_t slot; (slot = FreeSlot(setup, -1)) >= 0;) {
        // The index never goes back, so a skipped character is out for this deal. With unique
        // racers, characters A, B, C and B held by a human, three free slots get A, C and none.
        while (next < m_uComCharacterNum && m_bUniqueRacers && IsHeld(m_ComCharacters[next].GetPlayerHash()))
            ++next;
        setup.SetComPlayer(static_cast<uint32_t>(slot), next < m_uComCharacterNum ? m_ComCharacters[next++] : none);
    }
}

bool NetMatchRosterGenerator::IsHeld(uint32_t hash) const
{
    for (uint32_t i = 0; i < m_uHumanCharacterNum; ++i)
        if (m_HumanPlayers[i].m_Character.GetPlayerHash() == hash)
            return true;
    return false;
}

bool NetMatchRosterGenerator::IsCharacterAvailable(const NetCharacter& character, const NetMatchSetup& setup,
                                                   NetId myPeerId) const
{
    const uint32_t hash = character.GetPlayerHash();
    // These two can be shared by any number of players, so neither list is consulted for them.
    if (hash == kRosterMii || hash == kRosterAvatar)
        return true;
    for (uint32_t i = 0; i < m_uHumanCharacterNum; ++i) {
        const Held& held = m_HumanPlayers[i];
        const uint32_t heldHash = held.m_Character.GetPlayerHash();
        if (heldHash == hash)
            return false;
        // A twin vehicle blocks only when another console holds it, so the holder of the bike can
        // still change to the forklift. The slot stored with the held character leads to its
        // console, which needs the setup that UpdateChars last saw.
        if (setup.GetPlayerId(held.m_uSlot).GetPeerId() != myPeerId && RosterVehicleTwins(heldHash, hash))
            return false;
    }
    for (uint32_t i = 0; i < m_uPendingHumanNum; ++i)
        if (m_PendingHumanPlayers[i].m_Character.GetPlayerHash() == hash)
            return false;
    return true;
}

bool NetMatchRosterGenerator::AddPendingHumanPlayer(const NetCharacter& character, uint32_t frame)
{
    DebugTTYPrint(tty::kGame, "Adding a pending human player\n");
    // A full list refuses the entry, and the character is then not reserved.
    if (m_uPendingHumanNum >= kMaxPending)
        return false;
    m_PendingHumanPlayers[m_uPendingHumanNum++] = Pending{frame, character};
    return true;
}

void NetMatchRosterGenerator::RemovePending(uint32_t index)
{
    DebugTTYPrint(tty::kGame, "Removing a pending human player\n");
    // The last entry fills the gap, so order is not kept, and a loop that went on after a removal
    // would miss the moved entry. The index must be below the count.
    m_PendingHumanPlayers[index] = m_PendingHumanPlayers[--m_uPendingHumanNum];
}

void NetMatchRosterGenerator::UpdateChars(const NetMatchSetup& setup, const NetMatch& match, uint32_t frame,
                                          uint32_t expiryFrames)
{
    m_uHumanCharacterNum = 0;
    const uint32_t users = match.GetUserNum(nullptr);
    for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers && slot < users; ++slot) {
        if (!setup.IsPlayer(slot))
            continue;
        const NetMatchPlayer* player = match.GetPlayer(setup.GetPlayerId(slot));
        if (player == nullptr || !player->is_character())
            continue;
        const uint32_t hash = player->get_character().GetPlayerHash();
        m_HumanPlayers[m_uHumanCharacterNum++] = Held{player->get_character(), static_cast<uint8_t>(slot)};
        for (uint32_t i = 0; i < m_uPendingHumanNum; ++i) {
            if (m_PendingHumanPlayers[i].m_Character.GetPlayerHash() != hash)
                continue;
            RemovePending(i);
            // One held character settles one pending entry; leaving the loop also avoids walking a
            // list that has just been reordered.
            break;
        }
    }
    for (uint32_t i = 0; i < m_uPendingHumanNum; ++i) {
        // An entry exactly at the limit stays: with 60 expiry frames, one added at frame 100 is
        // kept at 160 and can go from 161.
        if (frame - m_PendingHumanPlayers[i].m_uTime <= expiryFrames)
            continue;
        RemovePending(i);
        // At most one entry lapses per call, so several overdue ones take as many calls.
        break;
    }
}
