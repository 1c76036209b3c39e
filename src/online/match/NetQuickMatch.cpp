/*
 * Runs a one-way state machine that gets the player into a match with a single request. Start
 * stores the request and begins the search; each Update then advances the search and polls
 * whichever step is current, so results are picked up by polling and not by callbacks. The match
 * object is shared by joining and hosting, one after the other.
 */
#include "online/match/NetQuickMatch.h"

#include "online/NetLog.h"
#include "online/match/NetMatch.h"

NetQuickMatch::NetQuickMatch(NetMatchesBlocked* blocked, NetMatch* match) : m_pMatchesBlocked(blocked), m_pMatch(match)
{
}

NetQuickMatch::~NetQuickMatch()
{
    if (m_eState != STATE_IDLE && m_eState != STATE_DONE && m_pMatch != nullptr)
        m_pMatch->Reset(false);
}

bool NetQuickMatch::Start(const NetMatchFilters& filters, const NetMatchOptions& options, const NetLocals& locals)
{
    // Nothing sets the state back to idle, so an object serves one successful Start; a refused
    // call leaves the state unchanged.
    if (m_eState != STATE_IDLE || m_pMatch == nullptr || locals.GetNumLocals() == 0) {
        net_printf("NetQuickMatch::Init error\n");
        return false;
    }
    // Copies are kept because joining and hosting happen in later updates.
    m_Locals = locals;
    m_Filters = filters;
    m_Options = options;
    m_MatchSearch.Search(filters, options, locals, m_pMatchesBlocked);
    m_eState = STATE_SEARCHING;
    return true;
}

void NetQuickMatch::Update()
{
    m_MatchSearch.Update();
    switch (m_eState) {
    case STATE_SEARCHING:
        UpdateSearching();
        break;
    case STATE_JOINING:
        UpdateJoining();
        break;
    case STATE_HOSTING:
        UpdateHosting();
        break;
    default:
        break;
    }
}

// Start has already refused a null match, so the pointer needs no check here or in the update
// steps.
void NetQuickMatch::HostInstead()
{
    m_pMatch->Host(m_Options, m_Locals, nullptr, 0);
    m_eState = STATE_HOSTING;
}

void NetQuickMatch::UpdateSearching()
{
    if (!m_MatchSearch.IsInitialised()) {
        net_printf("NetQuickMatch::UpdateSearching error 1\n");
        m_eState = STATE_ERROR;
    } else if (m_MatchSearch.IsError()) {
        net_printf("NetQuickMatch::UpdateSearching error 2\n");
        m_eState = STATE_ERROR;
    } else if (!m_MatchSearch.IsDone()) {
        return;
    } else if (m_MatchSearch.GetFoundNum() > 0) {
        const NetMatchFound& found = *m_MatchSearch.GetMatchFound(0);
        m_pMatch->Join(found.id, found.options, m_Locals, nullptr, 0);
        m_eState = STATE_JOINING;
    } else if (m_Filters.GetFriends()) {
        HostInstead();
    } else {
        m_eState = STATE_ERROR;
    }
}

void NetQuickMatch::UpdateJoining()
{
    // An uninitialised match ends in an error even for a search among friends; only a match that
    // reports an error itself leads to hosting.
    if (!m_pMatch->IsInitialised()) {
        net_printf("NetQuickMatch::UpdateJoining error\n");
        m_eState = STATE_ERROR;
    } else if (m_pMatch->IsError()) {
        if (m_Filters.GetFriends()) {
            // The failed join still occupies the match, so it is reset before the same object is
            // asked to host.
            m_pMatch->Reset(false);
            HostInstead();
        } else {
            m_eState = STATE_ERROR;
        }
    } else if (m_pMatch->IsRunning()) {
        m_eState = STATE_DONE;
    }
}

// Hosting is the last resort: a failure here is final.
void NetQuickMatch::UpdateHosting()
{
    if (!m_pMatch->IsInitialised()) {
        net_printf("NetQuickMatch::UpdateHosting error 1\n");
        m_eState = STATE_ERROR;
    } else if (m_pMatch->IsError()) {
        net_printf("NetQuickMatch::UpdateHosting error 2\n");
        m_eState = STATE_ERROR;
    } else if (m_pMatch->IsRunning()) {
        m_eState = STATE_DONE;
    }
}
