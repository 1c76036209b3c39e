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
class NetMatchRosterGenerator {
public:
    static constexpr uint32_t kMaxHumans = 8;
    static constexpr uint32_t kMaxPending = 7;

    void Reset();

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

    uint8_t m_uHumanCharacterNum = 0;
    uint8_t m_uPendingHumanNum = 0;
    Held m_HumanPlayers[kMaxHumans];
    Pending m_PendingHumanPlayers[kMaxHumans];
};
