/*
 * Looks for a friend among the match's players through two hooks shared by all instances, which
 * must be set before race set-up to have effect.
 */
#include "progress/achievements/online/AchievementNetworkFriendPlatformPlugin.h"

#include "foundation/DebugTTY.h"

void AchievementNetworkFriendPlatformPlugin::SetHooks(NumPlayersHook numPlayers, IsFriendHook isFriend)
{
    ms_pfnNumPlayers = numPlayers;
    ms_pfnIsFriend = isFriend;
}

bool AchievementNetworkFriendPlatformPlugin::SetupRace()
{
    const uint32_t players = ms_pfnNumPlayers != nullptr ? ms_pfnNumPlayers() : 0;
    for (uint32_t i = 0; i < players; ++i) {
        DebugTTYPrint(tty::kGame, "----> ANF <------ Checking Peer <%d> \n", static_cast<int>(i));
        // The first friend settles it, so later players are not asked about.
        if (IsPlayerAFriend(i))
            return true;
    }
    return false;
}

bool AchievementNetworkFriendPlatformPlugin::IsPlayerAFriend(uint32_t player)
{
    return ms_pfnIsFriend != nullptr && ms_pfnIsFriend(player);
}
