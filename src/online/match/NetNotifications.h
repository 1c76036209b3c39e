#pragma once

#include <cstdint>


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

// Short notices about the match's players ("%s has joined the match") that
// stay on screen for a fixed time. The match owns one and updates it once
// per network frame.
class NetNotifications {
public:
    static constexpr uint32_t kMaxNotifications = 16;
    static constexpr uint32_t kShowFrames = 200;

    NetNotifications() { Reset(); }
    void Reset();
    // Counts every shown notice down by one frame.
    void Update();
    // The shown notices in the debug text from row 50 up, newest lowest.
    void Render() const;

    // Drops the oldest notice and adds one with the next id, shown for 200
    // frames.
    void AddNotification(eNetNotifications type, const char* name);
    // Searching from the newest; cleared entries carry id 0.
    const sNotification* GetNotificationFromID(uint32_t id) const;
    const sNotification& GetNotification(uint32_t index) const { return m_Notifications[index]; }

private:
    int32_t m_iCurrentID = -1;
    sNotification m_Notifications[kMaxNotifications]; // oldest first
};
