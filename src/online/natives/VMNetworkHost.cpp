// The Network group's local users, hosting and joining any match, the round
// lifecycle, host migration and the match options.

#include <cstdio>

#include "engine/debug/KoDebugPrint.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "online/NetGameLogic.h"
#include "online/NetStrings.h"
#include "online/match/NetMatch.h"
#include "online/natives/VMNetworkGroup.h"
#include "progress/VexaMilesTracker.h"
#include "race/manager/RaceManager.h"
#include "resources/setup/TrackSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace VM::network {

namespace {

// The options array: players, private slots, track, laps, AI, items,
// catch-up.
enum OptionsElement : int { kPlayers, kPrivate, kTrack, kLaps, kAi, kItems, kCatchUp, kOptionsElements };

// The way back from TrackIdOf: a stage and difficulty pair becomes the name hash the scripts use.
// A pair with no track gives 0, so a script has to read 0 as "no track".
uint32_t TrackHashOf(uint32_t stage, uint32_t difficulty)
{
    const TrackSetup* track = TrackOf(stage, difficulty);
    return track != nullptr ? Hash(track->m_sTrackName) : 0;
}

// Must run before a match is hosted or joined: OfferOptions takes the lobby name and nationality
// from local user 0, and EnterMatch hands the same g_Locals to the match. The reset comes first,
// so calling it again leaves one user, not two. Without a master controller callback pad 0 is
// used.
void Network_SetupLocalUsers(ScriptVM*, Args*)
{
    g_Locals.Reset();
    const int32_t pad = RaceManager::ms_pfnMasterController != nullptr ? RaceManager::ms_pfnMasterController() : 0;
    g_Locals.Add(static_cast<uint8_t>(pad));
}

// Fills the offered options from the script's array, as a host offers them.
void OfferOptions(const int32_t (&e)[kOptionsElements])
{
    // The name is copied through "%s", so a percent sign in it is plain text, and a name longer
    // than the buffer is cut and still terminated.
    char name[NetLocals::kNameChars];
    std::snprintf(name, sizeof name, "%s", g_Locals.GetName(0));
    // The size passed is that of the whole g_LobbyName array, 23 characters and the terminator.
    utf2unicode(name, g_LobbyName, kLobbyNameChars + 1);
    // A hash that names no track comes back as stage 0 and difficulty 0, so the offer is still
    // made, with those two values.
    const TrackId track = TrackIdOf(static_cast<uint32_t>(e[kTrack]));
    g_MatchOptions.SetLobbyName(g_LobbyName);
    g_MatchOptions.SetNationality(g_Locals.GetNationality(0));
    // One script element feeds both totals: with 8 in the players element, users and players are
    // both 8. SetMatchOptions later changes the player total alone.
    g_MatchOptions.SetTotalUsers(static_cast<uint32_t>(e[kPlayers]));
    g_MatchOptions.SetTotalPlayers(static_cast<uint32_t>(e[kPlayers]));
    g_MatchOptions.SetTotalPrivate(static_cast<uint32_t>(e[kPrivate]));
    g_MatchOptions.SetTotalSpectators(0);
    g_MatchOptions.SetRanked(false);
    g_MatchOptions.SetMatchMode(NetMatchOptions::MATCH_MODE_SINGLE_RACE);
    g_MatchOptions.SetMatchDifficulty(static_cast<NetMatchOptions::MatchDifficulty>(track.difficulty));
    g_MatchOptions.SetLaps(static_cast<uint32_t>(e[kLaps]));
    g_MatchOptions.SetAiEnabled(static_cast<uint32_t>(e[kAi]));
    g_MatchOptions.SetItemsEnabled(e[kItems] != 0);
    g_MatchOptions.SetCatchupEnabled(e[kCatchUp] != 0);
    g_MatchOptions.SetStage(track.stage);
    // The tracker may not exist; the host then offers 0 miles.
    const VexaMilesTracker* miles = VexaMilesTracker::s_pInstance;
    g_MatchOptions.SetVexaMiles(miles != nullptr ? miles->GetMiles().m_uCurrentTotalMiles : 0);
    // Each offer draws a new seed, and Network_EndMatch draws the one for the race after, so
    // successive races do not share a seed by design of the options.
    g_MatchOptions.SetRandomSeed(RandGame.getRandMT_uint32_t());
}

} // namespace

// ArrayArg checks the whole array before OfferOptions writes anything, so a bad argument leaves
// both g_MatchOptions and g_LobbyName as they were. It sits outside the unnamed namespace because
// the group's header declares it for the other source files.
bool OfferOptionsArg(const Args* args, int arg)
{
    int32_t options[kOptionsElements];
    if (!ArrayArg(args, arg, options, kOptionsElements))
        return false;
    OfferOptions(options);
    return true;
}

namespace {

// Hosting and joining any match: -1 while a match is under way, 0 when a
// failed match was reset (the script may try again) or nothing could start.
template <void (NetMatch::*enter)(const NetMatchOptions&, const NetLocals&, NetTeam*, uint32_t)>
void EnterMatch(ScriptVM*, Args* args)
{
    // The result starts at 0 and changes only on the two paths that mean something else, so each
    // early return below reports "nothing started".
    args->result = 0;
    NetMatch* match = Match();
    if (match == nullptr)
        return;
    // The error test comes before the busy test. A failed match is reset and the call ends there
    // with 0; the script's next call then finds a match without the error and can go on to enter.
    if (match->IsError()) {
        match->Reset(false);
        return;
    }
    if (match->IsBusy() || match->IsRunning()) {
        args->result = -1;
        return;
    }
    // Being offline is tested first, so an offline call does not overwrite the offered options.
    // OfferOptionsArg has to succeed before the call below, which passes the g_MatchOptions it
    // fills.
    if (NetLocals::AreOffline() || !OfferOptionsArg(args, 0))
        return;
    (match->*enter)(g_MatchOptions, g_Locals, nullptr, 0);
    // The entering method returns nothing, so 1 says that the request was made, not that the match
    // is up. Scripts follow the progress with Network_IsMatchCreated and Network_GetMatchStatus.
    args->result = 1;
}

// Fills the whole setup table for a new race and gives it to the match: -1 for a match in error, 0
// when there is none or it is not running, 1 when the setup was handed over.
void Network_SetupHost(ScriptVM*, Args* args)
{
    NetMatch* match = Match();
    if (match != nullptr && match->IsError()) {
        args->result = -1;
        return;
    }
    args->result = 0;
    if (match == nullptr || !match->IsRunning())
        return;
    const NetMatchPeer* mine = match->GetMyPeer();
    // Without a peer of its own the count is 0, and the loop below makes each slot a computer
    // player.
    const uint32_t humans = mine != nullptr ? mine->GetNumPlayers() : 0;
    NetMatchSetup setup;
    const NetCharacter none;
    // My peer's players take the first slots and computers the rest. With 2 players on the peer,
    // slots 0 and 1 are human with their ids, and slots 2 to kMaxPlayers - 1 are computers. No
    // slot gets a character here: each receives the same default NetCharacter.
    for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot) {
        if (slot < humans)
            setup.SetHumanPlayer(slot, mine->GetPlayer(slot).GetId(), none);
        else
            setup.SetComPlayer(slot, none);
    }
    // The table is built locally and handed over once, so the match does not see a half-filled
    // setup.
    match->SetSetup(setup);
    args->result = 1;
}

// 0 without a match, -1 for a failed one; else the match.
NetMatch* LifecycleMatch(Args* args)
{
    NetMatch* match = Match();
    // The result is written here even when null is returned, so the callers can simply return.
    // They need no result of their own on success either, since it is already 1.
    args->result = match == nullptr ? 0 : match->IsError() ? -1 : 1;
    return match != nullptr && !match->IsError() ? match : nullptr;
}

// The round's start: a new game and fresh notices on every console; the
// host moves the options to play and starts the round; my peer is then
// neither ready nor asking for the lobby. StartRound may refuse: the
// scripts are told 1 all the same.
void StartRound(Args* args, bool host)
{
    NetMatch* match = LifecycleMatch(args);
    if (match == nullptr)
        return;
    g_NetGameLogic.Reset(true);
    match->GetNotifications().Reset();
    if (host) {
        // The options are copied, changed and set back as a whole. This comes before the match's
        // StartRound, so the round state already reads PLAY when the round starts.
        NetMatchOptions options = match->GetOptions();
        options.SetRoundState(NetMatchOptions::ROUND_STATE_PLAY);
        match->SetOptions(options);
        match->StartRound();
    }
    // Done on host and client alike. A flag left set would still show in the lobby roster and in
    // Network_IsPeerReady after the race.
    if (NetMatchPeer* mine = match->GetMyPeer()) {
        mine->SetLobbyReady(false);
        mine->SetLobbyReturnRequest(false);
    }
}

void Network_StartMatchHost(ScriptVM*, Args* args) { StartRound(args, true); }

// The client's side does the local resets only: it neither changes the options nor starts the
// round on the match, which are the host's steps.
void Network_StartMatchClient(ScriptVM*, Args* args) { StartRound(args, false); }

// After every race the host draws the next race's shared seed.
void Network_EndMatch(ScriptVM*, Args* args)
{
    NetMatch* match = LifecycleMatch(args);
    if (match == nullptr)
        return;
    match->EndRound();
    // The seed is changed after EndRound because, by the note at ChangeOptions, the match refuses
    // new options in the middle of a round. A client skips this, so the seed has one source.
    if (match->IsHost()) {
        NetMatchOptions options = match->GetOptions();
        options.SetRandomSeed(RandGame.getRandMT_uint32_t());
        match->SetOptions(options);
    }
}

void Network_GetMatchStatus(ScriptVM*, Args* args)
{
    const NetMatch* match = SoundMatch();
    args->result = match != nullptr && match->IsRunning() ? 1 : 0;
}

// Unlike most status natives this one asks Match(), not SoundMatch(), so an error alone does not
// turn the answer to 0; it needs a match that is initialised and no longer busy.
void Network_IsMatchCreated(ScriptVM*, Args* args)
{
    const NetMatch* match = Match();
    args->result = match != nullptr && match->IsInitialised() && !match->IsBusy() ? 1 : 0;
}

void Network_IsMatchInitialised(ScriptVM*, Args* args)
{
    const NetMatch* match = SoundMatch();
    args->result = match != nullptr && match->IsInitialised() ? 1 : 0;
}

// Judged by the round state in the options, not by IsRunning: any state other than the lobby
// counts as started.
void Network_IsMatchStarted(ScriptVM*, Args* args)
{
    const NetMatch* match = SoundMatch();
    args->result =
        match != nullptr && match->GetOptions().GetRoundState() != NetMatchOptions::ROUND_STATE_LOBBY ? 1 : 0;
}

// Not the plain opposite of Network_IsMatchStarted. A match in error counts as ended, whatever its
// round state, and with no match at all both natives answer 0.
void Network_IsMatchEnded(ScriptVM*, Args* args)
{
    const NetMatch* match = Match();
    args->result = match != nullptr && (match->IsError() ||
                                        match->GetOptions().GetRoundState() == NetMatchOptions::ROUND_STATE_LOBBY)
                       ? 1
                       : 0;
}

// 0 stands both for "no match" and for "no error".
void Network_MatchGetError(ScriptVM*, Args* args)
{
    const NetMatch* match = Match();
    args->result = match != nullptr && match->IsError() ? static_cast<int>(match->GetError()) : 0;
}

void Network_IsHost(ScriptVM*, Args* args)
{
    const NetMatch* match = SoundMatch();
    args->result = match != nullptr && match->IsRunning() && match->IsHost() ? 1 : 0;
}

// Looser than Network_IsHost, which also wants the match running and without error. This one
// answers from the match's host flag alone, so the two can differ while a match is starting or has
// failed.
void Network_IsLocalTheHost(ScriptVM*, Args* args)
{
    const NetMatch* match = Match();
    args->result = match != nullptr && match->IsHost() ? 1 : 0;
}

// Only raises a flag on my own peer; the lobby roster shows it as element 4. StartRound and
// Network_ResetLobbyState lower it again.
void Network_RequestReturnToLobby(ScriptVM*, Args*)
{
    NetMatch* match = SoundMatch();
    if (match != nullptr && match->IsRunning() && match->GetMyPeer() != nullptr)
        match->GetMyPeer()->SetLobbyReturnRequest(true);
}

// Works on a match in error too, as it asks Match(). The ready flag is left alone; only the return
// request is cleared.
void Network_ResetLobbyState(ScriptVM*, Args*)
{
    NetMatch* match = Match();
    if (match == nullptr)
        return;
    g_NetGameLogic.Reset(true);
    if (NetMatchPeer* mine = match->GetMyPeer())
        mine->SetLobbyReturnRequest(false);
}

// "Manual" asks for reason 1, anything else for a hand-over (2).
void Network_StartMigration(ScriptVM*, Args* args)
{
    NetMatch* match = Match();
    // At least two peers are needed, since with one there is nobody else to take the match over.
    if (match != nullptr && match->GetNumPeers() >= 2)
        match->StartMigration(Arg<uint32_t>(args, 0) == Hash("Manual") ? 1 : 2, false);
}

// Any of three signs is enough: either of the two migrating statuses, or a migration state other
// than off. Without a match or a peer of its own the answer is 0.
void Network_IsMigration(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetMatch* match = Match();
    const NetMatchPeer* mine = match != nullptr ? match->GetMyPeer() : nullptr;
    if (mine != nullptr)
        args->result = mine->GetStatus() == PEER_START_MIGRATING || mine->GetStatus() == PEER_MIGRATING ||
                               mine->GetMigrationState() != NetMatchPeer::kMigration_Off
                           ? 1
                           : 0;
}

// The elements follow the same order that Network_SetMatchOptions reads, so a script can take this
// array, change an element and hand it back. When there is no sound match or no array can be made,
// the result is not touched.
void Network_GetMatchOptions(ScriptVM*, Args* args)
{
    const NetMatch* match = SoundMatch();
    VrnScriptVM::VMValue array;
    if (match == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&array, 9))
        return;
    const NetMatchOptions& options = match->GetOptions();
    SetElement(array, kPlayers, static_cast<int>(options.GetTotalPlayers()));
    SetElement(array, kPrivate, static_cast<int>(options.GetTotalPrivate()));
    // The track goes out as its name hash, not as stage and difficulty, because SetTrack expects a
    // hash when the array comes back.
    SetElement(array, kTrack, TrackHashOf(options.GetStage(), options.GetMatchDifficulty()));
    SetElement(array, kLaps, static_cast<int>(options.GetLaps()));
    SetElement(array, kAi, options.GetAiEnabled());
    SetElement(array, kItems, options.GetItemsEnabled() ? 1 : 0);
    SetElement(array, kCatchUp, options.GetCatchupEnabled() ? 1 : 0);
    args->result = array;
}

// The host's changed copy of the options; the match refuses what it may not
// take (a client's, mid-round, or another ranked flag).
template <typename Change>
void ChangeOptions(NetMatch& match, Change change)
{
    // The change is made on a copy and set once, so what the caller leaves out keeps its value and
    // the match takes or refuses the set as one.
    NetMatchOptions options = match.GetOptions();
    change(options);
    match.SetOptions(options);
}

// Difficulty and stage together identify a track, so both are set from one lookup. An unknown hash
// sets both to 0.
void SetTrack(NetMatchOptions& options, uint32_t trackHash)
{
    const TrackId track = TrackIdOf(trackHash);
    options.SetMatchDifficulty(static_cast<NetMatchOptions::MatchDifficulty>(track.difficulty));
    options.SetStage(track.stage);
}

// Changes only what the script's array holds. Lobby name, ranked flag, match mode, total users and
// seed stay as they were offered, unlike in OfferOptions, which sets them too.
void Network_SetMatchOptions(ScriptVM*, Args* args)
{
    NetMatch* match = SoundMatch();
    int32_t e[kOptionsElements];
    if (match == nullptr || !ArrayArg(args, 0, e, kOptionsElements))
        return;
    // The array may be captured by reference because ChangeOptions calls the change before it
    // returns.
    ChangeOptions(*match, [&e](NetMatchOptions& options) {
        options.SetTotalPlayers(static_cast<uint32_t>(e[kPlayers]));
        options.SetTotalPrivate(static_cast<uint32_t>(e[kPrivate]));
        SetTrack(options, static_cast<uint32_t>(e[kTrack]));
        options.SetLaps(static_cast<uint32_t>(e[kLaps]));
        options.SetAiEnabled(static_cast<uint32_t>(e[kAi]));
        options.SetItemsEnabled(e[kItems] != 0);
        options.SetCatchupEnabled(e[kCatchUp] != 0);
    });
}

// The result is 0 whether or not the track was set, so a script learns nothing about success from
// it.
void Network_SetRaceTrack(ScriptVM*, Args* args)
{
    args->result = 0;
    if (NetMatch* match = SoundMatch())
        ChangeOptions(*match, [args](NetMatchOptions& options) { SetTrack(options, Arg<uint32_t>(args, 0)); });
}

// Takes the track from the match's own options, not from an argument, so host and clients add the
// one they agreed on. The result is that track's name, and is not touched when there is no sound
// match, no such track or no race manager.
void Network_AddCircuit(ScriptVM*, Args* args)
{
    const NetMatch* match = SoundMatch();
    const TrackSetup* track =
        match != nullptr ? TrackOf(match->GetOptions().GetStage(), match->GetOptions().GetMatchDifficulty()) : nullptr;
    if (track == nullptr || RaceManager::s_pInstance == nullptr)
        return;
    RaceManager::s_pInstance->AddCircuit(track->m_sTrackName);
    args->result = static_cast<const char*>(track->m_sTrackName);
}

// Takes stage and difficulty as two arguments, not the packed id: the track with packed id 23 is
// asked for as stage 3, difficulty 2.
void Network_GetTrackHashFromNetworkID(ScriptVM*, Args* args)
{
    args->result = TrackHashOf(Arg<uint32_t>(args, 0), Arg<uint32_t>(args, 1));
}

// Gives back the pair Network_GetTrackHashFromNetworkID takes, stage first. An unknown hash gives
// 0 and 0, not a missing array.
void Network_GetNetworkIDFromTrackHash(ScriptVM*, Args* args)
{
    VrnScriptVM::VMValue id;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&id, 2))
        return;
    const TrackId track = TrackIdOf(Arg<uint32_t>(args, 0));
    SetElement(id, 0, track.stage);
    SetElement(id, 1, track.difficulty);
    args->result = id;
}

void Network_GetMatchModeString(ScriptVM*, Args* args)
{
    if (const NetMatch* match = Match())
        args->result = VrnScriptVM::CreateRefString(match->GetOptions().GetMatchModeString());
}

void Network_GetMatchTypeString(ScriptVM*, Args* args)
{
    if (const NetMatch* match = Match())
        args->result = VrnScriptVM::CreateRefString(match->GetOptions().GetMatchTypeString());
}

void Network_ToggleMatchType(ScriptVM*, Args*)
{
    if (NetMatch* match = Match())
        ChangeOptions(*match, [](NetMatchOptions& options) { options.SetRanked(!options.IsRanked()); });
}

// Modes run 0 to 3 and wrap.
template <uint32_t step>
void StepMatchMode(ScriptVM*, Args*)
{
    if (NetMatch* match = Match())
        ChangeOptions(*match, [](NetMatchOptions& options) {
            // The step is unsigned, so going back is done by adding one less than the number of
            // modes. Forward from 3 gives (3 + 1) % 4 = 0; back from 0 gives (0 + 3) % 4 = 3, and
            // back from 2 gives 5 % 4 = 1.
            options.SetMatchMode(static_cast<NetMatchOptions::MatchMode>((options.GetMatchMode() + step) %
                                                                         NetMatchOptions::MATCH_MODE_MAX));
        });
}

const char* Enabled(bool on) { return on ? "Enabled" : "Disabled"; }

void Network_ShowMatchOptions(ScriptVM*, Args* args)
{
    NetMatch* match = SoundMatch();
    if (match == nullptr)
        return;
    NetMatchOptions options = match->GetOptions();
    const int x = Arg<int32_t>(args, 0);
    // The panel moves down one row for each player place, leaving room above it. With row 2 from
    // the script and 8 players r is 10, and the first line lands on row 16.
    const int r = Arg<int32_t>(args, 1) + static_cast<int>(options.GetTotalPlayers());
    // The string can be null, which "%s" must not be given, hence the "?" below.
    const char* difficulty = options.GetMatchDifficultyString();
    KoDebugPrint(x, r + 6, "Round State : %d", static_cast<int>(options.GetRoundState()));
    KoDebugPrint(x, r + 7, "Max Players : %d/%d", static_cast<int>(match->GetUserNum(nullptr)),
                 static_cast<int>(options.GetTotalPlayers()));
    KoDebugPrint(x, r + 8, "Difficulty  : %s", difficulty != nullptr ? difficulty : "?");
    KoDebugPrint(x, r + 9, "Stage       : %s", options.GetStageString());
    KoDebugPrint(x, r + 10, "Laps        : %d", static_cast<int>(options.GetLaps()));
    // The AI option is a number, not a flag: only the value 1 is shown as enabled.
    KoDebugPrint(x, r + 11, "Ai          : %s", Enabled(options.GetAiEnabled() == 1));
    KoDebugPrint(x, r + 12, "Items       : %s", Enabled(options.GetItemsEnabled()));
    KoDebugPrint(x, r + 13, "Catch up    : %s", Enabled(options.GetCatchupEnabled()));
}

// The strings are the names scripts call by, so they must stay as they are even if a function is
// renamed. The functions are local to this source file and reach the scripts only through this
// table. Two templates serve two rows each: EnterMatch differs in the match method it calls,
// StepMatchMode in its step.
constexpr NativeBinding kHostNatives[] = {
    {"Network_SetupLocalUsers", Network_SetupLocalUsers},
    {"Network_CreateMatchHost", EnterMatch<&NetMatch::Host>},
    {"Network_WiiJoinAnyone", EnterMatch<&NetMatch::JoinAnyone>},
    {"Network_SetupHost", Network_SetupHost},
    {"Network_StartMatchHost", Network_StartMatchHost},
    {"Network_StartMatchClient", Network_StartMatchClient},
    {"Network_EndMatch", Network_EndMatch},
    {"Network_GetMatchStatus", Network_GetMatchStatus},
    {"Network_IsMatchCreated", Network_IsMatchCreated},
    {"Network_IsMatchInitialised", Network_IsMatchInitialised},
    {"Network_IsMatchStarted", Network_IsMatchStarted},
    {"Network_IsMatchEnded", Network_IsMatchEnded},
    {"Network_MatchGetError", Network_MatchGetError},
    {"Network_IsHost", Network_IsHost},
    {"Network_IsLocalTheHost", Network_IsLocalTheHost},
    {"Network_RequestReturnToLobby", Network_RequestReturnToLobby},
    {"Network_ResetLobbyState", Network_ResetLobbyState},
    {"Network_StartMigration", Network_StartMigration},
    {"Network_IsMigration", Network_IsMigration},
    {"Network_GetMatchOptions", Network_GetMatchOptions},
    {"Network_SetMatchOptions", Network_SetMatchOptions},
    {"Network_SetRaceTrack", Network_SetRaceTrack},
    {"Network_AddCircuit", Network_AddCircuit},
    {"Network_GetTrackHashFromNetworkID", Network_GetTrackHashFromNetworkID},
    {"Network_GetNetworkIDFromTrackHash", Network_GetNetworkIDFromTrackHash},
    {"Network_GetMatchModeString", Network_GetMatchModeString},
    {"Network_GetMatchTypeString", Network_GetMatchTypeString},
    {"Network_ToggleMatchType", Network_ToggleMatchType},
    {"Network_IncrementMatchMode", StepMatchMode<1>},
    {"Network_DecrementMatchMode", StepMatchMode<NetMatchOptions::MATCH_MODE_MAX - 1>},
    {"Network_ShowMatchOptions", Network_ShowMatchOptions},
};

} // namespace

void InstallHostNatives() { InstallNativeFunctions(kHostNatives); }

} // namespace VM::network
