#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"
#include "online/match/NetCharacter.h"

class NetMatch;
class NetMatchSetup;

// The characters the match's human players hold or have been promised, so
// that no two consoles race with one character. The host grants a client's
// request as pending until the client's player data shows it held; an
// unconfirmed grant runs out.
//
// It also builds the roster automatically when the match asks it to: the
// slots form teams of a size (one player each unless the players race in
// teams); every peer's players are placed (a console's second player in
// its first's team under CO_OP_SAME_TEAM), up to the humans the roster aims
// at, and the rest are computer players from the characters it was given.
class NetMatchRosterGenerator {
public:
    static constexpr uint32_t kMaxHumans = 8;
    static constexpr uint32_t kMaxPending = 7;
    static constexpr uint32_t kMaxComCharacters = 25;

    enum CoOpType : uint32_t {
        CO_OP_ANYWHERE = 0,
        CO_OP_SAME_TEAM,
    };
    enum GenderType : uint32_t {
        GENDER_UNRESTRICTED = 0,
        GENDER_MALE,
        GENDER_FEMALE,
        GENDER_MIXED,
    };

    // Co-op type and gender back to their firsts, every count 0.
    void Reset();
    void SetCoOpType(CoOpType coOp) { m_eCoOp = coOp; }
    // The humans the roster aims at, the teams and their size.
    void SetTeamNumAndSize(uint32_t maxHumanPlayers, uint32_t teamNum, uint32_t teamSize);
    // The characters of the computer players, in the order they are used
    // (at most kMaxComCharacters): nothing in the match gives them.
    void SetComCharacters(const NetCharacter* characters, uint32_t count);
    CoOpType GetCoOpType() const { return m_eCoOp; }
    uint32_t GetTeamNum() const { return m_uTeamNum; }
    uint32_t GetTeamSize() const { return m_uTeamSize; }

    // The roster rebuilt in `setup` from the match's peers: slots whose
    // player is gone are cleared, the held characters refreshed, the players
    // missing placed, and the free slots up to the teams' count filled with
    // computer players (AddComPlayers).
    void GenerateRoster(NetMatchSetup& setup, const NetMatch& match, uint32_t frame, uint32_t expiryFrames);
    // Every free slot of the teams' count a computer player: the next of the
    // given characters not held by a human (all of them, in order, unless
    // racers must be unique), or the empty character once they run out.
    void AddComPlayers(NetMatchSetup& setup) const;

    // Avatar characters are everyone's; any other is free unless held, or
    // promised, or its vehicle's twin is held by another console's player.
    bool IsCharacterAvailable(const NetCharacter& character, const NetMatchSetup& setup, NetId myPeerId) const;
    // False, with nothing recorded, while kMaxPending grants are pending.
    bool AddPendingHumanPlayer(const NetCharacter& character, uint32_t frame);
    // Rebuilds the held characters from the setup's players as the match
    // knows them, drops the pending ones now held, and lets the first grant
    // older than `expiryFrames` run out.
    void UpdateChars(const NetMatchSetup& setup, const NetMatch& match, uint32_t frame, uint32_t expiryFrames);

    uint32_t GetHumanCharacterNum() const { return m_uHumanCharacterNum; }
    uint32_t GetPendingHumanNum() const { return m_uPendingHumanNum; }

private:
    struct Held {
        NetCharacter m_Character;
        uint8_t m_uSlot = 0;
    };
    struct Pending {
        uint32_t m_uTime = 0;
        NetCharacter m_Character;
    };

    void RemovePending(uint32_t index);
    // A human player holds a character of this hash.
    bool IsHeld(uint32_t hash) const;
    // The slots the teams fill, at most the setup's.
    uint32_t SlotCount() const;
    // The first team with `players` free slots, or -1.
    int32_t RoomyTeam(const NetMatchSetup& setup, uint32_t players) const;
    // The first free slot of team `team` (any team: -1), or -1.
    int32_t FreeSlot(const NetMatchSetup& setup, int32_t team) const;

    CoOpType m_eCoOp = CO_OP_ANYWHERE;
    GenderType m_eGender = GENDER_UNRESTRICTED; // the match does not use it
    uint8_t m_uMaxHumanPlayers = 0;
    uint8_t m_uTeamNum = 0;
    uint8_t m_uTeamSize = 0;
    uint8_t m_uComCharacterNum = 0;
    uint8_t m_uHumanCharacterNum = 0;
    uint8_t m_uPendingHumanNum = 0;
    NetCharacter m_ComCharacters[kMaxComCharacters];
    Held m_HumanPlayers[kMaxHumans];
    Pending m_PendingHumanPlayers[kMaxHumans];
    bool m_bUniqueRacers = true;
};
