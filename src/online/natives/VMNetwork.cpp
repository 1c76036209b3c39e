/*
 * Holds the state and helpers shared by the network natives and installs their five groups. The
 * filters, options and local players are globals so that separate script calls can build up one
 * request. The accessors ask the network manager each time instead of keeping pointers.
 */
#include "online/natives/VMNetwork.h"

#include "online/NetManager.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchesBlocked.h"
#include "online/natives/VMNetworkGroup.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace VM::network {

NetMatchFilters g_searchFilters;
NetMatchOptions g_searchOptions;
NetMatchOptions g_MatchOptions;
NetLocals g_Locals;
char16_t g_LobbyName[kLobbyNameChars + 1] = {};

NetMatch* Match() { return g_NetManager.GetMatch(); }

NetMatchSearch* Search() { return g_NetManager.GetMatchSearch(); }

const NetMatchesBlocked* Blocked() { return g_NetManager.GetMatchesBlocked(); }

NetMatch* SoundMatch()
{
    NetMatch* match = Match();
    return match != nullptr && !match->IsError() ? match : nullptr;
}

// Both checks come before any write, so a refused array leaves `out` untouched; elements beyond
// `count` are ignored.
bool ArrayArg(const Args* args, int arg, int32_t* out, int count)
{
    if (ArgType(args, arg) != SCVT_SARRAY)
        return false;
    const VrnScriptVM::VMValue array = ArgValue(args, arg);
    if (VrnScriptVMArrayTypeHandler::GetSize(array) < count)
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = VrnScriptVMArrayTypeHandler::Get(array, i)->get<int32_t>();
    return true;
}

// Splits the network id by decimal digit: 23 becomes {3, 2}, and TrackOf(3, 2) looks up 3 + 10 * 2
// = 23. An unknown hash gives a default TrackId.
TrackId TrackIdOf(uint32_t trackHash)
{
    const TrackSetup* track = SetupManager::FindTrackSetup(trackHash);
    if (track == nullptr)
        return {};
    return {track->m_uNetworkId % 10, track->m_uNetworkId / 10};
}

const TrackSetup* TrackOf(uint32_t stage, uint32_t difficulty)
{
    return SetupManager::FindTrackSetupByUniqueId(stage + 10 * difficulty);
}

} // namespace VM::network

void InstallNetworkNatives()
{
    VM::network::InstallStatusNatives();
    VM::network::InstallSearchNatives();
    VM::network::InstallHostNatives();
    VM::network::InstallLobbyNatives();
    VM::network::InstallFriendNatives();
}
