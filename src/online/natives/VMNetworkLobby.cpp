// The Network group's peers and players: counts, the lobby roster, ready
// and computer-player flags, characters, avatar selections, voice mute, the
// host's kick and the standings of a race watched from the lobby.

#include "online/match/NetMatch.h"
#include "online/natives/VMNetworkGroup.h"
#include "progress/VexaMilesTracker.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace VM::network {

namespace {

// A match that runs and is not in error.
NetMatch* RunningMatch()
{
    // The stricter gate of the lobby natives. Those that must also work before the match runs,
    // such as the character natives, use SoundMatch() instead.
    NetMatch* match = SoundMatch();
    return match != nullptr && match->IsRunning() ? match : nullptr;
}

// The peer of lobby player `index`: first the players in the setup, slot by
// slot (a peer with two counts twice), then the peers not in it, last
// first.
NetMatchPeer* LobbyPeer(const NetMatch& match, int32_t index)
{
    // With peers 0 to 3, one player each, of which 0 and 2 are in the setup, indices 0 and 1
    // follow the setup's slots, index 2 is peer 3 and index 3 is peer 1. The numbering changes as
    // peers enter or leave the setup, so scripts should not keep an index for long.
    const NetMatchSetup& setup = match.GetSetup();
    int32_t inSetup = 0;
    for (uint32_t p = 0; p < match.GetNumPeers(); ++p)
        inSetup += setup.IsPeerPlayerPresent(*match.GetPeer(p)) ? 1 : 0;
    if (index < inSetup) {
        int32_t counted = 0;
        for (uint32_t slot = 0; slot < setup.GetHumanPlayerNumber(); ++slot) {
            // A slot that is not a player, or whose id belongs to no peer in the match, is passed
            // over without being counted.
            NetMatchPeer* peer = setup.IsPlayer(slot) ? match.GetPeer(setup.GetPlayerId(slot)) : nullptr;
            if (peer != nullptr && counted++ == index)
                return peer;
        }
    }
    // Counting goes on from the number of peers in the setup, so the second group's indices follow
    // the first's. The loop tests before it decrements, which lets the unsigned counter run down
    // to 0 and stop there.
    int32_t counted = inSetup;
    for (uint32_t p = match.GetNumPeers(); p-- > 0;) {
        NetMatchPeer* peer = match.GetPeer(p);
        if (!setup.IsPeerPlayerPresent(*peer) && counted++ == index)
            return peer;
    }
    // Reached for an index past the last peer, and for a negative one, which no count can equal.
    return nullptr;
}

// Argument 0 is a lobby index, as in Network_GetLobbyPlayerInfo. A peer returned here also means
// that a running match exists, which the callers rely on.
NetMatchPeer* LobbyPeerArg(const Args* args)
{
    const NetMatch* match = RunningMatch();
    return match != nullptr ? LobbyPeer(*match, Arg<int32_t>(args, 0)) : nullptr;
}

// Name, setup slot, ready, computer, lobby return, playing, character,
// miles, talking: of the peer's first player, named.
void SetPlayerInfo(const NetMatch& match, const NetMatchPeer& peer, Args* args)
{
    const NetMatchPlayer& player = peer.GetPlayer(0);
    VrnScriptVM::VMValue info;
    // The array is made last, so a peer without players or without a name costs nothing. The
    // result is then not touched.
    if (peer.GetNumPlayers() == 0 || player.GetName()[0] == '\0' || !VrnScriptVMArrayTypeHandler::CreateArray(&info, 9))
        return;
    SetElement(info, 0, player.GetName());
    SetElement(info, 1, static_cast<int>(match.GetSetup().GetPlayerIndexFromID(player.GetId())));
    SetElement(info, 2, peer.IsLobbyReady() ? 1 : 0);
    SetElement(info, 3, player.IsComPlayer() ? 1 : 0);
    SetElement(info, 4, peer.IsLobbyReturnRequested() ? 1 : 0);
    SetElement(info, 5, peer.IsPlaying() ? 1 : 0);
    // A player who has not chosen a character yet is reported with hash 0.
    SetElement(info, 6, player.is_character() ? player.get_character().GetPlayerHash() : 0u);
    SetElement(info, 7, player.GetVexaMiles());
    SetElement(info, 8, player.IsTalking() ? 1 : 0);
    args->result = info;
}

// Counts peers, not people: a peer with two players counts once. Network_GetNumPlayers gives the
// match's user count, and does not need the match to be running.
void Network_GetNumPeers(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    args->result = match != nullptr ? static_cast<int>(match->GetNumPeers()) : 0;
}

void Network_GetNumPlayers(ScriptVM*, Args* args)
{
    const NetMatch* match = SoundMatch();
    args->result = match != nullptr ? static_cast<int>(match->GetUserNum(nullptr)) : 0;
}

void Network_GetNumPlayersOnPeer(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetMatch* match = RunningMatch();
    if (match == nullptr)
        return;
    const NetMatchPeer* peer = match->GetPeer(Arg<uint32_t>(args, 0));
    // An index that names no peer falls back to my own peer, so the answer is then my player count
    // and not 0.
    if (peer == nullptr)
        peer = match->GetMyPeer();
    if (peer != nullptr)
        args->result = static_cast<int>(peer->GetNumPlayers());
}

// Unlike Network_GetNumPlayersOnPeer there is no fallback to my peer: an unknown peer, an index
// past its players or an unnamed player gives 0.
void Network_GetPlayerOnPeer(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetMatch* match = RunningMatch();
    const NetMatchPeer* peer = match != nullptr ? match->GetPeer(Arg<uint32_t>(args, 0)) : nullptr;
    const uint32_t index = Arg<uint32_t>(args, 1);
    VrnScriptVM::VMValue player;
    // The index is compared with the player count before the player is read, so the order of these
    // tests matters.
    if (peer == nullptr || index >= peer->GetNumPlayers() || peer->GetPlayer(index).GetName()[0] == '\0' ||
        !VrnScriptVMArrayTypeHandler::CreateArray(&player, 2))
        return;
    SetElement(player, 0, VrnScriptVM::CreateRefString(peer->GetPlayer(index).GetName()));
    // The player's number is the low sixteen bits of the peer's id plus the player's index: with
    // 256 for the peer, its players are 256 and 257.
    SetElement(player, 1, static_cast<int>(static_cast<uint16_t>(peer->GetId()) + index));
    args->result = player;
}

// Argument 0 is an index into the lobby order of LobbyPeer, not a setup slot.
// Network_GetMatchSetupPlayerInfo returns the same array by slot.
void Network_GetLobbyPlayerInfo(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    if (const NetMatchPeer* peer = match != nullptr ? LobbyPeer(*match, Arg<int32_t>(args, 0)) : nullptr)
        SetPlayerInfo(*match, *peer, args);
}

// The peer whose player holds a setup slot, character chosen or not.
NetMatchPeer* PeerOfSlot(const NetMatch& match, uint32_t slot)
{
    // A slot nobody holds has an uninitialised id, which must not be looked up among the peers.
    const NetId id = match.GetSetup().GetPlayerId(slot);
    return id.IsInitialised() ? match.GetPeer(id) : nullptr;
}

// The peer of a setup slot that is a player; null otherwise.
NetMatchPeer* SlotPeer(const NetMatch& match, uint32_t slot)
{
    // Stricter than PeerOfSlot: the setup must also count the slot as a player.
    return match.GetSetup().IsPlayer(slot) ? PeerOfSlot(match, slot) : nullptr;
}

void Network_GetMatchSetupPlayerInfo(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    if (const NetMatchPeer* peer = match != nullptr ? SlotPeer(*match, Arg<uint32_t>(args, 0)) : nullptr)
        SetPlayerInfo(*match, *peer, args);
}

// 1 needs both a player in the slot and that player's peer in the match, so a slot still listed
// for a peer that is gone answers 0.
void Network_PlayerIndexValidInSetup(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    args->result = match != nullptr && SlotPeer(*match, Arg<uint32_t>(args, 0)) != nullptr ? 1 : 0;
}

// Lists the setup slots held by my peer's players, in rising order: with players in slots 0 and 2
// the first two elements are 0 and 2. The elements after the last one found are not written.
void Network_GetMyPeersRacers(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    VrnScriptVM::VMValue racers;
    if (match == nullptr || match->GetMyPeer() == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&racers, 4))
        return;
    // Only the peer part of the ids is compared, so all players on my peer match, not just the
    // first.
    const NetId mine = match->GetMyPeer()->GetId().GetPeerId();
    const uint32_t users = match->GetUserNum(nullptr);
    uint32_t found = 0;
    // Three limits apply: the match's user count, the size of the setup table and the four
    // elements of the array.
    for (uint32_t slot = 0; slot < users && slot < NetMatchSetup::kMaxPlayers && found < 4; ++slot) {
        const NetId id = match->GetSetup().GetPlayerId(slot);
        if (id.IsInitialised() && id.GetPeerId() == mine)
            SetElement(racers, found++, static_cast<int>(slot));
    }
    args->result = racers;
}

void Network_IsLocalPlayer(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    const NetMatchPeer* peer = LobbyPeerArg(args);
    // The null test is needed before the comparison: without it, no peer found and no peer of my
    // own would compare as equal.
    args->result = peer != nullptr && peer == match->GetMyPeer() ? 1 : 0;
}

// The peer's user whose voice a local user mutes: its id's user number.
uint32_t RemoteUser(const NetMatchPeer& peer) { return peer.GetId().IsInitialised() ? peer.GetId().GetUserNum() : 0; }

void Network_SetMutePlayer(ScriptVM*, Args* args)
{
    NetMatchPeer* peer = LobbyPeerArg(args);
    if (peer == nullptr)
        return;
    const int32_t pad = RaceManager::ms_pfnMasterController != nullptr ? RaceManager::ms_pfnMasterController() : 0;
    // Voice is muted per local user 0 to 3; any other pad value, such as -1 or 4, is taken as user
    // 0.
    const uint32_t local = pad >= 0 && pad < 4 ? static_cast<uint32_t>(pad) : 0;
    if (Arg<int32_t>(args, 1) != 0)
        peer->GetVoice().DisableVoice(local, RemoteUser(*peer));
    else
        peer->GetVoice().EnableVoice(local, RemoteUser(*peer));
}

// Asks about the remote user only, without saying which local user did the muting.
void Network_GetPlayerMuted(ScriptVM*, Args* args)
{
    NetMatchPeer* peer = LobbyPeerArg(args);
    args->result = peer != nullptr && peer->GetVoice().IsMuted(RemoteUser(*peer)) ? 1 : 0;
}

void Network_KickPlayer(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    NetMatchPeer* peer = LobbyPeerArg(args);
    // The match is not tested for null here: LobbyPeerArg finds a peer only in a running match. On
    // a client the call does nothing.
    if (peer != nullptr && match->IsHost())
        peer->KickYou(5);
}

// The peer of local user `local` (by its online id); null when none.
NetMatchPeer* LocalUsersPeer(const NetMatch& match, int32_t local)
{
    // The sign is tested before the cast, as -1 would become a huge unsigned number. The peer is
    // found through the user's online id, not by position, so this depends on g_Locals holding the
    // local users.
    if (local < 0 || static_cast<uint32_t>(local) >= g_Locals.GetNumLocals())
        return nullptr;
    return match.GetPeerByOnlineId(g_Locals.GetOnlineId(static_cast<uint32_t>(local)));
}

// (pad, flag) sets the pad's peer ready or not, (pad) flips it; any more
// arguments clear it.
void Network_ToggleReadyState(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetMatch* match = RunningMatch();
    if (match == nullptr)
        return;
    const int32_t pad = Arg<int32_t>(args, 0);
    // Pads outside 0 to 255 are refused before the cast to a byte, which would turn 256 into pad
    // 0. The resulting -1 is then turned away by LocalUsersPeer.
    const int32_t local = pad >= 0 && pad < 256 ? match->GetLocals().GetPlayerIndexFromPadIndex(static_cast<uint8_t>(pad))
                                                : -1;
    NetMatchPeer* peer = LocalUsersPeer(*match, local);
    if (peer == nullptr)
        return;
    // The number of arguments chooses the action: (0) flips pad 0's peer, (0, 1) makes it ready
    // and (0, 0) clears it. The result stays 0 in each case.
    if (args->noArgs == 1)
        peer->SetLobbyReady(!peer->IsLobbyReady());
    else
        peer->SetLobbyReady(args->noArgs == 2 && Arg<int32_t>(args, 1) != 0);
}

// Sets or clears the ready flag on the peers whose status is lobby. One in another status keeps
// its flag and makes the result 0, but the loop still goes on to the rest, so a result of 0 does
// not mean that nothing changed.
void Network_SetReadyStateAllPlayers(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetMatch* match = RunningMatch();
    if (match == nullptr)
        return;
    const bool ready = Arg<int32_t>(args, 0) != 0;
    bool allInLobby = true;
    for (uint32_t p = 0; p < match->GetNumPeers(); ++p) {
        NetMatchPeer& peer = *match->GetPeer(p);
        if (peer.GetStatus() == PEER_LOBBY)
            peer.SetLobbyReady(ready);
        else
            allInLobby = false;
    }
    args->result = allInLobby ? 1 : 0;
}

// Argument 0 is a local user's index, not a pad as in Network_ToggleReadyState.
void Network_ToggleComStatus(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    const int32_t local = Arg<int32_t>(args, 0);
    NetMatchPeer* peer = match != nullptr ? LocalUsersPeer(*match, local) : nullptr;
    if (peer == nullptr)
        return;
    // The online id is needed a second time: the peer can hold more than one player, and only the
    // one with this user's id is flipped.
    const NetOnlineId id = g_Locals.GetOnlineId(static_cast<uint32_t>(local));
    for (uint32_t p = 0; p < peer->GetNumPlayers(); ++p) {
        NetMatchPlayer& player = peer->GetPlayer(p);
        if (player.GetOnlineId() == id) {
            player.SetComPlayer(!player.IsComPlayer());
            return;
        }
    }
}

// Argument 0 is the peer's own index in the match, not the lobby order of LobbyPeer.
void Network_IsPeerReady(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    const NetMatchPeer* peer = match != nullptr ? match->GetPeer(Arg<uint32_t>(args, 0)) : nullptr;
    args->result = peer != nullptr && peer->IsLobbyReady() ? 1 : 0;
}

// The match decides through CanStartRound, the ready flags are not walked here; a match that does
// not exist counts as not ready.
void Network_AreAllPeersReady(ScriptVM*, Args* args)
{
    const NetMatch* match = Match();
    args->result = match != nullptr && match->CanStartRound() ? 1 : 0;
}

void Network_IsLocalPeerReady(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    args->result = match != nullptr && match->GetMyPeer() != nullptr && match->GetMyPeer()->IsLobbyReady() ? 1 : 0;
}

// Without a match the answer is 0, as nothing is dying; a match in error or no longer running
// counts as dying. Only a running match asks the peer itself, and having no peer there gives 0.
void Network_IsMyPeerDying(ScriptVM*, Args* args)
{
    const NetMatch* match = Match();
    if (match == nullptr)
        args->result = 0;
    else if (match->IsError() || !match->IsRunning())
        args->result = 1;
    else
        args->result = match->GetMyPeer() != nullptr && match->GetMyPeer()->IsDying() ? 1 : 0;
}

void Network_IsMyPeerInMatchSetup(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    args->result = match != nullptr && match->GetMyPeer() != nullptr &&
                           match->GetSetup().IsPeerPlayerPresent(*match->GetMyPeer())
                       ? 1
                       : 0;
}

// Without a match the result is not touched, so it does not read as "empty".
void Network_IsMatchSetupEmpty(ScriptVM*, Args* args)
{
    if (const NetMatch* match = Match())
        args->result = match->GetSetup().IsEmpty() ? 1 : 0;
}

// 1 when each peer has a first player with a character. The loop stops at the first peer that
// lacks one, and the player count is tested before player 0 is read.
void Network_LobbyDataReceived(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    bool all = match != nullptr;
    for (uint32_t p = 0; all && p < match->GetNumPeers(); ++p) {
        const NetMatchPeer& peer = *match->GetPeer(p);
        all = peer.GetNumPlayers() > 0 && peer.GetPlayer(0).is_character();
    }
    args->result = all ? 1 : 0;
}

// Counts peers that are playing, so one with two players adds 1.
void Network_GetNumPlayersPlaying(ScriptVM*, Args* args)
{
    const NetMatch* match = RunningMatch();
    int playing = 0;
    for (uint32_t p = 0; match != nullptr && p < match->GetNumPeers(); ++p)
        playing += match->GetPeer(p)->IsPlaying() ? 1 : 0;
    args->result = playing;
}

void Network_UpdatePlayerList(ScriptVM*, Args*)
{
    if (NetMatch* match = Match())
        match->UpdatePlayerList();
}

void Network_UpdatePlayerRoster(ScriptVM*, Args*)
{
    if (NetMatch* match = Match())
        match->UpdateRosterChars();
}

// A local user index of the match's users, or -1 (also for the value -1,
// which the character natives ignore).
int32_t MatchLocal(const NetMatch& match, const Args* args)
{
    // The value is checked for its sign and then against the match's own locals, not g_Locals,
    // because the character calls below index the users of the match.
    const int32_t local = Arg<int32_t>(args, 0);
    return local >= 0 && static_cast<uint32_t>(local) < match.GetLocals().GetNumLocals() ? local : -1;
}

// A hash of -1 means "no choice" and is ignored. The local index goes both into the character and
// into the call, and the two must agree. The result is 0 even when the character was passed on;
// Network_GetLocalCharacter reads back what the match holds.
void Network_SetLocalCharacter(ScriptVM*, Args* args)
{
    args->result = 0;
    NetMatch* match = SoundMatch();
    const int32_t local = match != nullptr ? MatchLocal(*match, args) : -1;
    const int32_t hash = Arg<int32_t>(args, 1);
    if (local < 0 || hash == -1)
        return;
    NetCharacter character;
    character.SetPlayerHash(static_cast<uint32_t>(hash));
    character.SetLocalPlayerIdx(static_cast<uint32_t>(local));
    match->SetLocalCharacter(static_cast<uint32_t>(local), character);
}

void Network_GetLocalCharacter(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetMatch* match = SoundMatch();
    const int32_t local = match != nullptr ? MatchLocal(*match, args) : -1;
    if (local >= 0)
        args->result = match->GetLocals().GetCharacter(static_cast<uint32_t>(local)).GetPlayerHash();
}

// Builds the character just as Network_SetLocalCharacter does, so the answer is about the very
// choice that would be made. With a bad index or a hash of -1 the result is not touched.
void Network_IsCharacterAvailable(ScriptVM*, Args* args)
{
    const NetMatch* match = SoundMatch();
    const int32_t local = match != nullptr ? MatchLocal(*match, args) : -1;
    const int32_t hash = Arg<int32_t>(args, 1);
    if (local < 0 || hash == -1)
        return;
    NetCharacter character;
    character.SetPlayerHash(static_cast<uint32_t>(hash));
    character.SetLocalPlayerIdx(static_cast<uint32_t>(local));
    args->result = match->IsCharacterAvailable(static_cast<uint32_t>(local), character) ? 1 : 0;
}

void Network_IsArbitratingCharSelect(ScriptVM*, Args* args)
{
    if (const NetMatch* match = SoundMatch())
        args->result = match->IsArbitratingChar() ? 1 : 0;
}

// My peer's player `index` (0 or 1, one it has); null otherwise.
NetMatchPlayer* MyPlayer(const NetMatch& match, int32_t index)
{
    // The negative index is turned away before the cast, and the player count before the player is
    // read; having no peer of my own also gives null.
    NetMatchPeer* mine = match.GetMyPeer();
    return mine != nullptr && index >= 0 && static_cast<uint32_t>(index) < mine->GetNumPlayers()
               ? &mine->GetPlayer(static_cast<uint32_t>(index))
               : nullptr;
}

// The argument only picks which of my players to update; the miles come from this console's
// tracker, not from the script.
void Network_SetVexaMiles(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetMatch* match = SoundMatch();
    NetMatchPlayer* player = match != nullptr ? MyPlayer(*match, Arg<int32_t>(args, 0)) : nullptr;
    const VexaMilesTracker* miles = VexaMilesTracker::s_pInstance;
    if (player != nullptr && miles != nullptr)
        player->SetVexaMiles(miles->GetMiles().m_uCurrentTotalMiles);
}

void Network_Wii_SetMiiSelection(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetMatch* match = SoundMatch();
    // The selection goes to my first player, and both arguments are cut to a byte.
    if (NetMatchPlayer* player = match != nullptr ? MyPlayer(*match, 0) : nullptr)
        player->SetSelectedMii(static_cast<uint8_t>(Arg<uint32_t>(args, 0)), static_cast<uint8_t>(Arg<uint32_t>(args, 1)));
}

// Another console's avatar is shown from the default database's first.
void Network_Wii_GetMiiInfo(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetMatch* match = SoundMatch();
    VrnScriptVM::VMValue info;
    if (match == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&info, 2))
        return;
    // PeerOfSlot is used and not SlotPeer, so the avatar can be shown before the slot's character
    // is chosen.
    const NetMatchPeer* peer = PeerOfSlot(*match, Arg<uint32_t>(args, 0));
    // The stored selection is used only for my own peer and only when it has a player to read. Any
    // other slot, an empty one included, gives database 2 and index 0.
    const bool mine = peer != nullptr && peer == match->GetMyPeer() && peer->GetNumPlayers() > 0;
    SetElement(info, 0, mine ? static_cast<int>(peer->GetPlayer(0).GetSelectedDBIndex()) : 2);
    SetElement(info, 1, mine ? static_cast<int>(peer->GetPlayer(0).GetSelectedMiiIndex()) : 0);
    args->result = info;
}

// Points into the race manager, so it is good only as long as the manager lives. The natives fetch
// it anew on each call and do not keep it.
const NetworkLobbyRaceState* LobbyRace()
{
    return RaceManager::s_pInstance != nullptr ? &RaceManager::s_pInstance->m_netLobbyRaceState : nullptr;
}

// Position or racer, lap, predicted share and human flag of racer `racer`
// (nothing past the table).
void SetRacerState(const NetworkLobbyRaceState& race, uint32_t first, uint32_t racer, Args* args)
{
    VrnScriptVM::VMValue state;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&state, 4))
        return;
    // What the first element means depends on the caller: the racer when asked by position, the
    // position when asked by racer. The other three are the racer's own in both cases.
    SetElement(state, 0, first);
    // The three tables hold kMaxRacers entries. For a number past them only element 0 is written,
    // so a script should look at that one before it uses the rest.
    if (racer < NetworkLobbyRaceState::kMaxRacers) {
        SetElement(state, 1, race.m_playerRaceLap[racer]);
        SetElement(state, 2, race.m_playerRacePctPred[racer]);
        SetElement(state, 3, race.m_playerRaceHuman[racer] ? 1 : 0);
    }
    args->result = state;
}

// The position is turned into a racer number first, and that number both fills element 0 and picks
// the table entries.
void Network_GetPlayerRaceStateFromPos(ScriptVM*, Args* args)
{
    if (const NetworkLobbyRaceState* race = LobbyRace()) {
        const uint32_t racer = race->GetPlayerInPos(Arg<uint32_t>(args, 0));
        SetRacerState(*race, racer, racer, args);
    }
}

void Network_GetPlayerRaceStateFromIdx(ScriptVM*, Args* args)
{
    if (const NetworkLobbyRaceState* race = LobbyRace()) {
        const uint32_t racer = Arg<uint32_t>(args, 0);
        SetRacerState(*race, race->GetPlayerPosFromIdx(racer), racer, args);
    }
}

void Network_GetLobbyRaceState(ScriptVM*, Args* args)
{
    const NetworkLobbyRaceState* race = LobbyRace();
    VrnScriptVM::VMValue state;
    if (race == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&state, 4))
        return;
    // Element 0 says whether race data is available. The counts after it are written either way,
    // so a script must test the flag before it uses them.
    SetElement(state, 0, race->IsDataAvailable() ? 1 : 0);
    SetElement(state, 1, race->m_uNumLaps);
    SetElement(state, 2, race->m_uNumRacers);
    args->result = state;
}

void Network_IsFinisherHuman(ScriptVM*, Args* args)
{
    args->result = 0;
    if (RaceManager::s_pInstance == nullptr)
        return;
    // Goes from the finishing place to the finisher's id and from there to the racer; a place that
    // leads to no racer answers 0.
    const Racer* racer = RaceManager::s_pInstance->GetRacer(RaceHandler::GetFinisherId(Arg<uint32_t>(args, 0)));
    args->result = racer != nullptr && racer->IsControlType_Human() ? 1 : 0;
}

// Scripts find the natives by these strings, so a changed string breaks the scripts that use it. A
// new native needs a row here, as nothing else connects its function to the scripts.
constexpr NativeBinding kLobbyNatives[] = {
    {"Network_GetNumPeers", Network_GetNumPeers},
    {"Network_GetNumPlayers", Network_GetNumPlayers},
    {"Network_GetNumPlayersOnPeer", Network_GetNumPlayersOnPeer},
    {"Network_GetPlayerOnPeer", Network_GetPlayerOnPeer},
    {"Network_GetLobbyPlayerInfo", Network_GetLobbyPlayerInfo},
    {"Network_GetMatchSetupPlayerInfo", Network_GetMatchSetupPlayerInfo},
    {"Network_PlayerIndexValidInSetup", Network_PlayerIndexValidInSetup},
    {"Network_GetMyPeersRacers", Network_GetMyPeersRacers},
    {"Network_IsLocalPlayer", Network_IsLocalPlayer},
    {"Network_SetMutePlayer", Network_SetMutePlayer},
    {"Network_GetPlayerMuted", Network_GetPlayerMuted},
    {"Network_KickPlayer", Network_KickPlayer},
    {"Network_ToggleReadyState", Network_ToggleReadyState},
    {"Network_SetReadyStateAllPlayers", Network_SetReadyStateAllPlayers},
    {"Network_ToggleComStatus", Network_ToggleComStatus},
    {"Network_IsPeerReady", Network_IsPeerReady},
    {"Network_AreAllPeersReady", Network_AreAllPeersReady},
    {"Network_IsLocalPeerReady", Network_IsLocalPeerReady},
    {"Network_IsMyPeerDying", Network_IsMyPeerDying},
    {"Network_IsMyPeerInMatchSetup", Network_IsMyPeerInMatchSetup},
    {"Network_IsMatchSetupEmpty", Network_IsMatchSetupEmpty},
    {"Network_LobbyDataReceived", Network_LobbyDataReceived},
    {"Network_GetNumPlayersPlaying", Network_GetNumPlayersPlaying},
    {"Network_UpdatePlayerList", Network_UpdatePlayerList},
    {"Network_UpdatePlayerRoster", Network_UpdatePlayerRoster},
    {"Network_SetLocalCharacter", Network_SetLocalCharacter},
    {"Network_GetLocalCharacter", Network_GetLocalCharacter},
    {"Network_IsCharacterAvailable", Network_IsCharacterAvailable},
    {"Network_IsArbitratingCharSelect", Network_IsArbitratingCharSelect},
    {"Network_SetVexaMiles", Network_SetVexaMiles},
    {"Network_Wii_SetMiiSelection", Network_Wii_SetMiiSelection},
    {"Network_Wii_GetMiiInfo", Network_Wii_GetMiiInfo},
    {"Network_GetPlayerRaceStateFromPos", Network_GetPlayerRaceStateFromPos},
    {"Network_GetPlayerRaceStateFromIdx", Network_GetPlayerRaceStateFromIdx},
    {"Network_GetLobbyRaceState", Network_GetLobbyRaceState},
    {"Network_IsFinisherHuman", Network_IsFinisherHuman},
};

} // namespace

void InstallLobbyNatives() { InstallNativeFunctions(kLobbyNatives); }

} // namespace VM::network
