/*
 * Follows an accepted invitation from a match id to a joined match, one step at a time. Start
 * stores the local users and begins the search; repeated Update calls then poll the search, join
 * its first result and wait for the match to run. Failure at either stage ends in STATE_ERROR,
 * from which Start cannot begin again.
 */
#include "online/match/NetMatchInviteJoin.h"

#include "online/NetLog.h"
#include "online/match/NetMatch.h"

NetMatchInviteJoin::NetMatchInviteJoin(NetMatchesBlocked* blocked, NetMatch* match)
    : m_pMatchesBlocked(blocked), m_pMatch(match)
{
}

NetMatchInviteJoin::~NetMatchInviteJoin()
{
    // Start refuses a null match and stays idle, so m_pMatch is set whenever Reset is called here.
    if (m_eState != STATE_IDLE && m_eState != STATE_DONE)
        m_pMatch->Reset(false);
}

bool NetMatchInviteJoin::Start(NetMatchId id, const NetLocals& locals)
{
    if (m_eState != STATE_IDLE || m_pMatch == nullptr || locals.GetNumLocals() == 0) {
        net_printf("NetMatchInviteJoin::Init error\n");
        return false;
    }
    m_Locals = locals;
    m_MatchSearch.Search(id, locals, m_pMatchesBlocked);
    m_eState = STATE_SEARCHING;
    return true;
}

void NetMatchInviteJoin::Update()
{
    m_MatchSearch.Update();
    if (m_eState == STATE_SEARCHING)
        UpdateSearching();
    else if (m_eState == STATE_JOINING)
        UpdateJoining();
}

void NetMatchInviteJoin::UpdateSearching()
{
    // A failed search leaves m_eError unspecified; only a finished search with no result sets
    // ERROR_MATCH_NOT_FOUND.
    if (m_MatchSearch.IsError()) {
        net_printf("NetMatchInviteJoin::UpdateSearching error (1)\n");
        m_eState = STATE_ERROR;
    } else if (!m_MatchSearch.IsDone()) {
        return;
    } else if (m_MatchSearch.GetFoundNum() > 0) {
        const NetMatchFound& found = *m_MatchSearch.GetMatchFound(0);
        m_pMatch->Join(found.id, found.options, m_Locals, nullptr, NetMatch::kFlagPrivate);
        m_eState = STATE_JOINING;
    } else {
        net_printf("NetMatchInviteJoin::UpdateSearching error (2)\n");
        m_eState = STATE_ERROR;
        m_eError = ERROR_MATCH_NOT_FOUND;
    }
}

void NetMatchInviteJoin::UpdateJoining()
{
    if (!m_pMatch->IsInitialised()) {
        net_printf("NetMatchInviteJoin::UpdateJoining error (1)\n");
        m_eState = STATE_ERROR;
    } else if (m_pMatch->IsError()) {
        net_printf("NetMatchInviteJoin::UpdateJoining error (2)\n");
        m_eState = STATE_ERROR;
        m_eError = ERROR_MATCH_ERROR;
    } else if (m_pMatch->IsRunning()) {
        m_eState = STATE_DONE;
    }
}
