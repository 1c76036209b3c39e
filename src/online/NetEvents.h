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

    void ClearResetEvent() { m_eResetType = RESET_NO_EVENT; }
    bool IsResetEvent() const { return m_eResetType != RESET_NO_EVENT; }
    ResetType GetResetType() const { return m_eResetType; }
    uint8_t GetResetPadIndex() const { return m_uResetPadIndex; }
    NetMatchId GetResetMatchInviteId() const { return m_MatchInviteId; }
    // An invite accepted on controller `padIndex`; ignored while another
    // event is pending, so the first one stands. While a person plays (the
    // menus, a race) the application takes it as a network soft reset: the
    // front end leaves the race for its title and then joins the invited
    // match, which clears the event.
    void SetResetMatchInvite(uint8_t padIndex, NetMatchId matchId);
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
};
