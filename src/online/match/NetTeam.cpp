/*
 * Tracks where a two-console team stands between lobby and match. The calls follow a cycle: Start,
 * EnterLobby, SetCharacterLock, SetMatchId, then EnterLobby again for the next match.
 */
#include "online/match/NetTeam.h"

void NetTeam::Start(bool leader, const Member& me, const Member& partner)
{
    *this = NetTeam{};
    m_eState = STATE_RUNNING;
    m_bLeader = leader;
    m_Me = me;
    m_Partner = partner;
}

void NetTeam::EnterLobby()
{
    if (!IsRunning()) {
        m_eState = STATE_ERROR;
        return;
    }
    m_Me.eState = MEMBER_STATE_LOBBY;
    if (m_bLeader)
        m_bCharactersLocked = false;
    m_bMatchId = false;
}

void NetTeam::SetCharacterLock()
{
    if (!IsRunning()) {
        m_eState = STATE_ERROR;
        return;
    }
    if (m_bLeader && m_Me.eState == MEMBER_STATE_LOBBY) {
        m_bCharactersLocked = true;
        m_Me.bCharacterSelected = false;
        m_Partner.bCharacterSelected = false;
    }
}

// EnterLobby clears m_bMatchId but keeps m_MatchId, so the previous match's id is still refused
// here, as is 0 straight after Start.
void NetTeam::SetMatchId(NetMatchId matchId)
{
    if (!IsRunning() || !m_bCharactersLocked || m_Me.eState != MEMBER_STATE_LOBBY || matchId == m_MatchId) {
        m_eState = STATE_ERROR;
        return;
    }
    m_Me.eState = MEMBER_STATE_MATCH;
    m_MatchId = matchId;
    m_bMatchId = true;
}
