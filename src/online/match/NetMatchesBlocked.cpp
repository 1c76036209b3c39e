/*
 * Keeps the ids in a ring: with slots 0 to 9 filled, the next new id replaces slot 0, the oldest.
 */
#include "online/match/NetMatchesBlocked.h"

void NetMatchesBlocked::Add(NetMatchId id)
{
    if (IsBlocked(id))
        return;
    m_Ids[m_uMatchPos] = id;
    if (m_uMatchNum < kMaxMatches)
        ++m_uMatchNum;
    m_uMatchPos = static_cast<uint8_t>((m_uMatchPos + 1) % kMaxMatches);
}

bool NetMatchesBlocked::IsBlocked(NetMatchId id) const
{
    for (uint8_t i = 0; i < m_uMatchNum; ++i)
        if (m_Ids[i] == id)
            return true;
    return false;
}
