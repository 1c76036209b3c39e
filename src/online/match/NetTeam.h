#pragma once

#include <cstdint>

#include "online/NetTypes.h"
#include "online/match/NetCharacter.h"
#include "online/transport/NetAddr.h"

// A pair of consoles, a leader and its partner, that join matches together.
// The match accepts one; any misuse of the lobby sequence (entering the
// lobby, locking the characters, taking a match) puts it in STATE_ERROR.
class NetTeam {
public:
    enum StateType : uint32_t {
        STATE_IDLE = 0,
        STATE_LEAD_BUSY,
        STATE_JOINING,
        STATE_LEAD_WAITING,
        STATE_RUNNING,
        STATE_ERROR,
    };
    enum MemberState : uint32_t { MEMBER_STATE_IDLE = 0, MEMBER_STATE_LOBBY, MEMBER_STATE_MATCH };

    struct Member {
        MemberState eState = MEMBER_STATE_IDLE;
        NetAddr addr; // the member's console in the match
        NetOnlineId onlineId = 0;
        char name[22] = {};
        NetCharacter character;
        bool bCharacterSelected = false;
    };

    // The pair is formed: this console (`me`) and its partner run as a
    // team, led by this console when `leader`.
    void Start(bool leader, const Member& me, const Member& partner);

    bool IsError() const { return m_eState == STATE_ERROR; }
    bool IsLeader() const { return IsRunning() && m_bLeader; }
    // Of the partner when `partner`, else of this console.
    bool IsInLobby(bool partner) const { return IsRunning() && GetMember(partner).eState == MEMBER_STATE_LOBBY; }
    const NetAddr& GetAddr(bool partner) const { return GetMember(partner).addr; }
    NetOnlineId GetOnlineId(bool partner) const { return GetMember(partner).onlineId; }
    const NetCharacter& GetCharacter(bool partner) const { return GetMember(partner).character; }

    // This console is back in the lobby: a leader unlocks the characters.
    void EnterLobby();
    // A leader in the lobby locks the characters for both members.
    void SetCharacterLock();
    // A locked team in the lobby takes a new match.
    void SetMatchId(NetMatchId matchId);

    StateType GetState() const { return m_eState; }
    bool AreCharactersLocked() const { return m_bCharactersLocked; }
    bool HasMatchId() const { return m_bMatchId; }
    NetMatchId GetMatchId() const { return m_MatchId; }

private:
    bool IsRunning() const { return m_eState == STATE_RUNNING; }
    const Member& GetMember(bool partner) const { return partner ? m_Partner : m_Me; }

    StateType m_eState = STATE_IDLE;
    Member m_Me;
    Member m_Partner;
    NetMatchId m_MatchId = 0;
    bool m_bLeader = false;
    bool m_bCharactersLocked = false;
    bool m_bMatchId = false;
};
