#pragma once

#include <cstdint>

#include "online/NetLocals.h"
#include "online/match/NetMatchFilters.h"
#include "online/match/NetMatchOptions.h"
#include "online/match/NetMatchSearch.h"

class NetMatch;
class NetMatchesBlocked;

// Searches, joins the first match found and, for a search among friends,
// hosts a match of its own when nothing is found or the join fails. Owns
// its search; the match and the blocked list are the network manager's.
class NetQuickMatch {
public:
    enum StateType : uint32_t {
        STATE_IDLE = 0,
        STATE_SEARCHING,
        STATE_JOINING,
        STATE_HOSTING,
        STATE_DONE,
        STATE_ERROR,
    };

    NetQuickMatch(NetMatchesBlocked* blocked, NetMatch* match);
    // Unless idle or done, the match is left without the quit broadcast.
    ~NetQuickMatch();
    NetQuickMatch(const NetQuickMatch&) = delete;
    NetQuickMatch& operator=(const NetQuickMatch&) = delete;

    // Starts the search; `options` are what this console hosts with.
    bool Start(const NetMatchFilters& filters, const NetMatchOptions& options, const NetLocals& locals);
    void Update();

    StateType GetState() const { return m_eState; }
    NetMatchSearch& GetSearch() { return m_MatchSearch; }

private:
    void UpdateSearching();
    void UpdateJoining();
    void UpdateHosting();
    void HostInstead();

    NetMatchesBlocked* m_pMatchesBlocked;
    NetMatch* m_pMatch;
    StateType m_eState = STATE_IDLE;
    NetLocals m_Locals;
    NetMatchFilters m_Filters;
    NetMatchOptions m_Options;
    NetMatchSearch m_MatchSearch;
};
