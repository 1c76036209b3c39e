// The match's side of character arbitration and the player list.
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "online/transport/NetRejectCounters.h"
#include "online/match/NetMatch.h"
#include "platform/DebugChannels.h"

namespace {

// A client's choice travels to the host on the first channel and its verdict returns on the
// second, both through the reliable managers. SetLocalCharacter sends the request,
// ProcessCharSelect answers it on the host, and ProcessCharSelectResult applies the answer on the
// client.
constexpr uint8_t kCharsRequestChannel = 8;
constexpr uint8_t kCharsResultChannel = 9;
constexpr uint32_t kCharsResultSetting = Hash("CharArbitrationResult");

// A grant no player data confirms runs out after two seconds of logic frames.
uint32_t CharsGrantFrames() { return 2 * GameTime::GetBaseLogicRate(); }

} // namespace

// The local index plays no part in the answer, which rests on the roster, the current setup and
// this console's own peer id.
bool NetMatch::IsCharacterAvailable(uint32_t, const NetCharacter& character) const
{
    return m_Roster.IsCharacterAvailable(character, m_Setup, GetMyPeerId());
}

void NetMatch::SetLocalCharacter(uint32_t localIndex, const NetCharacter& character)
{
    // The state is tested first, so the peer pointer is read only in an active match.
    if (m_eState != STATE_ACTIVE || localIndex >= m_pMyPeer->GetNumPlayers())
        return;
    if (m_bHost) {
        if (!IsCharacterAvailable(localIndex, character))
            return;
        // The locals are indexed by pad and the peer's players by local index, hence the
        // conversion; both records must change together.
        m_Locals.SetCharacter(m_Locals.GetPadIndex(localIndex), character);
        m_pMyPeer->GetPlayer(localIndex).set_character(character, HasRoundStarted());
        return;
    }
    NetCharacter request = character;
    // The host sends this index back with its verdict, and that is how the client finds the player
    // the answer belongs to.
    request.SetLocalPlayerIdx(localIndex);
    NetSizedOutPacket<8> packet;
    request.Write(packet);
    m_pHostPeer->GetReliableOutManager().SendPacket(packet, kCharsRequestChannel, nullptr, nullptr);
    m_bArbitratingChar = true;
}

void NetMatch::ProcessCharSelect(NetInPacket& payload, NetMatchPeer& peer)
{
    if (!m_bHost || &peer == m_pMyPeer)
        return;
    NetCharacter character;
    character.Read(payload);
    if (payload.GetBitsLeft() < 0) {
        ++g_NetRejectCounters.truncated;
        return;
    }
    // A grant is only made when it can be recorded: an unrecorded one could
    // go to a second console too.
    const bool available = IsCharacterAvailable(character.GetLocalPlayerIdx(), character) &&
                           m_Roster.AddPendingHumanPlayer(character, GameTime::GetLogicFrameCount());
    // The request itself becomes the reply, so its local index goes back unchanged. A refused
    // character has reserved nothing, because the pending entry is tried only after the
    // availability test passes.
    character.SetAvailable(available);
    DebugTTYPrint(tty::kGame, available ? "The host says..... <AVAILABLE>\n" : "The host says..... <NOT AVAILABLE>\n");
    NetSizedOutPacket<8> reply;
    character.Write(reply);
    peer.GetReliableOutManager().SendPacket(reply, kCharsResultChannel, nullptr, nullptr);
}

void NetMatch::ProcessCharSelectResult(NetInPacket& payload, NetMatchPeer& peer)
{
    if (m_bHost || &peer != m_pHostPeer || m_pMyPeer == nullptr)
        return;
    DebugTTYPrint(tty::kGame, "The peer has got a Character Select Result message\n");
    NetCharacter character;
    character.Read(payload);
    const uint32_t localIndex = character.GetLocalPlayerIdx();
    // Four bits could name a player this console does not have.
    if (payload.GetBitsLeft() < 0 || localIndex >= m_pMyPeer->GetNumPlayers()) {
        ++g_NetRejectCounters.forged;
        return;
    }
    if (character.IsAvailable()) {
        DebugTTYPrint(tty::kGame, "And The peer reckons it's available\n");
        m_Locals.SetCharacter(m_Locals.GetPadIndex(localIndex), character);
        m_pMyPeer->GetPlayer(localIndex).set_character(character, HasRoundStarted());
        g_GameSettings.Set(kCharsResultSetting, true);
    } else {
        g_GameSettings.Set(kCharsResultSetting, false);
        DebugTTYPrint(tty::kGame, "And The peer reckons it's not available\n");
    }
    // Either verdict ends the wait that SetLocalCharacter began; the rejected payloads above
    // return before this point.
    m_bArbitratingChar = false;
}

void NetMatch::UpdateRosterChars()
{
    if (!HasRoundStarted())
        m_Roster.UpdateChars(m_Setup, *this, GameTime::GetLogicFrameCount(), CharsGrantFrames());
}

void NetMatch::GenerateRoster()
{
    // Unlike UpdateRosterChars, this does not test for a started round, so that is left to the
    // caller.
    m_Roster.GenerateRoster(m_Setup, *this, GameTime::GetLogicFrameCount(), CharsGrantFrames());
}

void NetMatch::UpdatePlayerList()
{
    if (m_eState != STATE_ACTIVE)
        return;
    NetMatchSetup setup;
    uint32_t slots = 0;
    // Survivors keep their order but close up over gaps: if the peer of slot 1 has gone, the
    // players of slots 0 and 2 land in 0 and 1. The test is for the player's peer, not the player.
    for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot)
        if (m_Setup.IsHumanPlayer(slot) && BinarySearchPeer(m_Setup.GetPlayerId(slot).GetPeerId()) != nullptr)
            setup.SetHumanPlayer(slots++, m_Setup.GetPlayerId(slot), m_Setup.GetCharacter(slot));
    NetCharacter none;
    none.SetPlayerHash(0);
    // Walks the table from its end, so newcomers join from the smallest peer id upwards. With 3
    // peers, i is 2, 1, 0 in the body; with none, the loop does not run.
    for (uint32_t i = m_uNumPeers; i-- > 0 && slots < NetMatchSetup::kMaxPlayers;) {
        const NetMatchPeer& peer = *m_pPeers[i];
        for (uint32_t p = 0; p < peer.GetNumPlayers() && slots < NetMatchSetup::kMaxPlayers; ++p) {
            const NetId id = peer.GetPlayer(p).GetId();
            // Skips players the first pass has already placed, so nobody takes two slots.
            if (id.IsInitialised() && !setup.IsPlayer(id))
                setup.SetHumanPlayer(slots++, id, none);
        }
    }
    // Works on m_Setup, which still holds the old list here, and runs on clients as well as the
    // host.
    UpdateRosterChars();
    while (slots < NetMatchSetup::kMaxPlayers)
        setup.SetComPlayer(slots++, none);
    // On a client, or once a round has started, the rebuilt list is dropped and m_Setup stays as
    // it was.
    if (m_bHost && !IsError() && !HasRoundStarted())
        m_Setup = setup;
}
