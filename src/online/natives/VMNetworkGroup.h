#pragma once

#include <cstdint>

#include "online/NetLocals.h"
#include "online/match/NetMatchFilters.h"
#include "online/match/NetMatchOptions.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

class NetMatch;
class NetMatchSearch;
class NetMatchesBlocked;
class TrackSetup;

// What the Network natives' source files share: the group's static records
// and the small steps most of its natives begin with.
namespace VM::network {

// The search's filters and template, the options a host or a join-anyone
// offers, the local users taking part and the hosted match's lobby name.
extern NetMatchFilters g_searchFilters;
extern NetMatchOptions g_searchOptions;
extern NetMatchOptions g_MatchOptions;
extern NetLocals g_Locals;
inline constexpr uint32_t kLobbyNameChars = 23;
extern char16_t g_LobbyName[kLobbyNameChars + 1];

// The group's log lines: the network and script channels.
inline constexpr uint32_t kLogChannels = 0x2200000u;

// The network manager's objects; null when it has none.
NetMatch* Match();
NetMatchSearch* Search();
// The matches searches skip: those the online layer blocked.
const NetMatchesBlocked* Blocked();

// A match that exists and is not in error.
NetMatch* SoundMatch();

// Element i of the script array in argument `arg` as an integer; 0 for a
// missing element or argument. False when the argument is not an array of
// at least `count` elements, which the callers treat as "change nothing".
bool ArrayArg(const Args* args, int arg, int32_t* out, int count);

// The options a host offers (g_MatchOptions), from the script's options
// array in argument `arg` (players, private slots, track, laps, AI, items,
// catch-up) and the first local user; false, changing nothing, when it is
// not such an array.
bool OfferOptionsArg(const Args* args, int arg);

// The track a script names by its set-up's name hash, and the stage and
// difficulty its network id packs (stage + 10 x difficulty); 0 and 0 for
// a track that is not known.
struct TrackId {
    uint32_t stage = 0;
    uint32_t difficulty = 0;
};
TrackId TrackIdOf(uint32_t trackHash);
// The track of that stage and difficulty; null when none.
const TrackSetup* TrackOf(uint32_t stage, uint32_t difficulty);

// Natives that only keep a row: no result, or a fixed one.
inline void DoesNothing(ScriptVM*, Args*) {}
template <int value>
void IntResult(ScriptVM*, Args* args)
{
    args->result = value;
}

void InstallStatusNatives();
void InstallSearchNatives();
void InstallHostNatives();
void InstallLobbyNatives();
void InstallFriendNatives();

} // namespace VM::network
