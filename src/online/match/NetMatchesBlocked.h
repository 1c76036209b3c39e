#pragma once

#include <cstdint>

#include "online/NetTypes.h"

// The matches this console failed in, so that a search does not offer them
// again: a ring of the ten most recent distinct ids.
class NetMatchesBlocked {
public:
    static constexpr uint8_t kMaxMatches = 10;

    // Remembers `id`, overwriting the oldest when ten are kept; an id
    // already kept changes nothing.
    void Add(NetMatchId id);
    bool IsBlocked(NetMatchId id) const;

    uint8_t GetNum() const { return m_uMatchNum; }

private:
    NetMatchId m_Ids[kMaxMatches] = {};
    uint8_t m_uMatchNum = 0;
    uint8_t m_uMatchPos = 0; // where the next new id goes
};
