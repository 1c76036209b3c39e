#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"

class NetMatch;

enum eNetNotifications : uint32_t {
    kNotify_PlayersJoined = 0,
    kNotify_PlayersLeftGame,
    kNotify_PlayersLeftLobby,
    kNotify_HostEndedMatch,
    kNotify_PlayerReturnedToLobby,
    kNotify_HostChanged,
};

// One on-screen notice about a player.
struct sNotification {
    int32_t iNotificationID = 0;
    eNetNotifications kType = kNotify_PlayersJoined;
    char mName[22] = {};
    uint32_t timer = 0; // frames left on screen; 0: not shown
};

// What the notices remembered of one peer at the end of the last frame.
struct sPeerStatuc {
    char mName[22] = {}; // its first player's
    NetId m_Id;
    bool m_bLobbyReturn = false; // it had asked to return to the lobby
    bool m_bInGame = false;      // its game logic was playing
    bool m_bInSetup = false;     // a player of it held a setup slot
};

// Short notices about the match's players ("%s has joined the match") that
// stay on screen for a fixed time. The match owns one and updates it once
// per network frame, when it also watches the peers come and go and tells
// the race of a racing player's console that is gone.
class NetNotifications {
public:
    static constexpr uint32_t kMaxNotifications = 16;
    static constexpr uint32_t kShowFrames = 200;

    NetNotifications() { Reset(); }
    void Reset();
    // Counts every shown notice down by one frame; while `match` runs,
    // compares its peers with the last frame's.
    void Update(const NetMatch& match);
    // The shown notices in the debug text from row 50 up, newest lowest.
    void Render() const;

    // Drops the oldest notice and adds one with the next id, shown for 200
    // frames.
    void AddNotification(eNetNotifications type, const char* name);
    // Searching from the newest; cleared entries carry id 0.
    const sNotification* GetNotificationFromID(uint32_t id) const;
    int32_t GetCurrentID() const { return m_iCurrentID; } // the newest's; -1 before any
    const sNotification& GetNotification(uint32_t index) const { return m_Notifications[index]; }

private:
    void WatchPeers(const NetMatch& match);

    int32_t m_iCurrentID = -1;
    sNotification m_Notifications[kMaxNotifications]; // oldest first
    uint32_t m_uNumPeers = 0;
    sPeerStatuc m_PeerStatus[13];
};
