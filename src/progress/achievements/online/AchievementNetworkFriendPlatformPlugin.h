#pragma once

#include <cstdint>

// How the friend achievement asks the online layer about the running
// match: its players by index, and whether one is on this console's friend
// list. The online layer sets the hooks; unset, there is nobody to ask and
// no friend.
class AchievementNetworkFriendPlatformPlugin {
public:
    using NumPlayersHook = uint32_t (*)();
    using IsFriendHook = bool (*)(uint32_t player);
    static void SetHooks(NumPlayersHook numPlayers, IsFriendHook isFriend);

    virtual ~AchievementNetworkFriendPlatformPlugin() = default;

    // True when a player of the running match is a friend.
    virtual bool SetupRace();
    virtual void Reset() {}
    // Asked each step of a network race; the friend list is read only at
    // set-up, so no later answer completes it.
    virtual bool IsAchievementComplete() { return false; }
    virtual bool IsPlayerAFriend(uint32_t player);

private:
    static inline NumPlayersHook ms_pfnNumPlayers = nullptr;
    static inline IsFriendHook ms_pfnIsFriend = nullptr;
};
