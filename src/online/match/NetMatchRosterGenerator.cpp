#include "online/match/NetMatchRosterGenerator.h"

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
    m_uHumanCharacterNum = 0;
    m_uPendingHumanNum = 0;
}

bool NetMatchRosterGenerator::IsCharacterAvailable(const NetCharacter& character, const NetMatchSetup& setup,
                                                   NetId myPeerId) const
{
    const uint32_t hash = character.GetPlayerHash();
    if (hash == kRosterMii || hash == kRosterAvatar)
        return true;
    for (uint32_t i = 0; i < m_uHumanCharacterNum; ++i) {
        const Held& held = m_HumanPlayers[i];
        const uint32_t heldHash = held.m_Character.GetPlayerHash();
        if (heldHash == hash)
            return false;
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
    if (m_uPendingHumanNum >= kMaxPending)
        return false;
    m_PendingHumanPlayers[m_uPendingHumanNum++] = Pending{frame, character};
    return true;
}

void NetMatchRosterGenerator::RemovePending(uint32_t index)
{
    DebugTTYPrint(tty::kGame, "Removing a pending human player\n");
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
            break;
        }
    }
    for (uint32_t i = 0; i < m_uPendingHumanNum; ++i) {
        if (frame - m_PendingHumanPlayers[i].m_uTime <= expiryFrames)
            continue;
        RemovePending(i);
        break;
    }
}
