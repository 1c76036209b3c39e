/*
 * Adds up the bits sent in a frame by kind, then measures the frame's total and moves round a ring
 * of records.
 */
#include "online/NetGraph.h"

void NetGraph::IncrementTypeBitsUsed(eNetGraphDataType type, uint32_t bits)
{
    tNetGraphStats& s = *m_pCurrentStats;
    // Indexed by the type's value, so the order must match eNetGraphDataType.
    uint32_t* const counters[kNumTypes] = {&s.uiNumUnknownBits, &s.uiNumVoiceBits, &s.uiNumEventsBits,
                                           &s.uiNumItemsBits, &s.uiNumRacersBits};
    if (type < kNumTypes)
        *counters[type] += bits;
}

void NetGraph::OnStatsFrameEnd()
{
    const tNetGraphStats& s = *m_pCurrentStats;
    const uint32_t bits =
        s.uiNumUnknownBits + s.uiNumVoiceBits + s.uiNumEventsBits + s.uiNumItemsBits + s.uiNumRacersBits;
    uint32_t total = (bits + 7) / 8;
    total = total < 1 ? 1 : total;
    if (total > m_uiLargestPacketSize)
        m_uiLargestPacketSize = total;
    ++m_uiCurrentStatsFrame;
    // After a wrap this record keeps its old counts until OnStatsFrameStart clears it.
    m_pCurrentStats = &m_NetUseStats[m_uiCurrentStatsFrame % kFrames];
}
