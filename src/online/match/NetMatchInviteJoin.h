#pragma once

#include <cstdint>

#include "online/NetLocals.h"
#include "online/NetTypes.h"
#include "online/match/NetMatchSearch.h"

class NetMatch;
class NetMatchesBlocked;

// Finds the match of an accepted invitation and joins it as a private
// user. Owns its search; the match and the blocked list are the network
// manager's.
class NetMatchInviteJoin {
public:
    enum StateType : uint32_t {
        STATE_IDLE = 0,
        STATE_SEARCHING,
        STATE_JOINING,
        STATE_DONE,
        STATE_ERROR,
    };
    enum ErrorType : uint32_t {
        ERROR_UNSPECIFIED = 0,
        ERROR_MATCH_NOT_FOUND,
        ERROR_MATCH_ERROR,
    };

    NetMatchInviteJoin(NetMatchesBlocked* blocked, NetMatch* match);
    // Unless idle or done, the match is left without the quit broadcast.
    ~NetMatchInviteJoin();
    NetMatchInviteJoin(const NetMatchInviteJoin&) = delete;
    NetMatchInviteJoin& operator=(const NetMatchInviteJoin&) = delete;

    // Starts looking for the invited match.
    bool Start(NetMatchId id, const NetLocals& locals);
    void Update();

    StateType GetState() const { return m_eState; }
    ErrorType GetError() const { return m_eError; }
    NetMatchSearch& GetSearch() { return m_MatchSearch; }

private:
    void UpdateSearching();
    void UpdateJoining();

    NetMatchesBlocked* m_pMatchesBlocked;
    NetMatch* m_pMatch;
    StateType m_eState = STATE_IDLE;
    ErrorType m_eError = ERROR_UNSPECIFIED;
    NetLocals m_Locals;
    NetMatchSearch m_MatchSearch;
};
