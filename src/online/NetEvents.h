#pragma once

#include <cstdint>

#include "online/NetTypes.h"

// Console events that ask the game to reset into an invited match. At most
// one is pending, from its report until the front end clears it.
class NetEvents {
public:
    enum ResetType : uint32_t {
        RESET_NO_EVENT = 0,
        RESET_MATCH_INVITE,
        RESET_TEAM_INVITE,
        RESET_VIEW_LAST_MATCH,
    };

    NetEvents();
    ~NetEvents();
    NetEvents(const NetEvents&) = delete;
    NetEvents& operator=(const NetEvents&) = delete;

    // Polls the console for invites, once a frame.
    void Update() { PlatformUpdate(); }

    void ClearResetEvent()
    {
        m_eResetType = RESET_NO_EVENT;
        m_bAccepted = false;
    }
    bool IsResetEvent() const { return m_eResetType != RESET_NO_EVENT; }
    ResetType GetResetType() const { return m_eResetType; }
    uint8_t GetResetPadIndex() const { return m_uResetPadIndex; }
    NetMatchId GetResetMatchInviteId() const { return m_MatchInviteId; }
    // A friend's invite for controller `padIndex`; ignored while another
    // event is pending, so the first one stands. The console's own screen
    // asked the player before it raised the event; this host has none, so
    // the event waits (the front end shows a band) until the person takes
    // it: on the online page, which joins the match at once, or while
    // playing from the HOME menu or a race's pause menu (Accept), which the
    // application takes as a network soft reset: the front end leaves the
    // race for its title and then joins the invited match, which clears the
    // event.
    void SetResetMatchInvite(uint8_t padIndex, NetMatchId matchId);
    // The person took the waiting invite from the HOME or pause menu.
    void AcceptResetEvent()
    {
        if (IsResetEvent())
            m_bAccepted = true;
    }
    bool IsResetEventAccepted() const { return m_bAccepted; }

    // A friend's game message of another kind than an invite, taken off the
    // shared queue here, is kept for the front end: false when none waits.
    bool TakeFriendMessage(int32_t& sender, int32_t& kind, int32_t& a, int32_t& b, int32_t& c);
    static constexpr uint32_t kMaxFriendMessages = 8;
    // Whether the invite is for another match than the one running; with no
    // match running, always.
    bool IsMatchInviteIdChanged() const { return true; }

private:
    // The console half: a friend's match invite becomes a reset event.
    void PlatformClear() {}
    void PlatformInit();
    void PlatformUpdate();
    void PlatformRelease() {}

    ResetType m_eResetType = RESET_NO_EVENT;
    uint8_t m_uResetPadIndex = 0;
    NetMatchId m_MatchInviteId = 0;
    bool m_bAccepted = false;
    struct FriendMessage {
        int32_t sender, kind, a, b, c;
    };
    FriendMessage m_FriendMessages[kMaxFriendMessages] = {};
    uint32_t m_uFriendMessageNum = 0;
};
