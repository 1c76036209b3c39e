#pragma once

#include <cstdint>

// Bits of each kind of outgoing content per network frame.
struct tNetGraphStats {
    uint32_t uiNumUnknownBits = 0;
    uint32_t uiNumVoiceBits = 0;
    uint32_t uiNumEventsBits = 0;
    uint32_t uiNumItemsBits = 0;
    uint32_t uiNumRacersBits = 0;
};

// The outgoing bandwidth of the last 200 network frames, by kind. The
// network manager brackets every frame with OnStatsFrameStart/End.
class NetGraph {
public:
    enum eNetGraphDataType : uint32_t { kUnknown = 0, kVoice, kEvents, kItems, kRacers, kNumTypes };
    static constexpr uint32_t kFrames = 200;

    NetGraph() = default;
    NetGraph(const NetGraph&) = delete;
    NetGraph& operator=(const NetGraph&) = delete;

    void OnStatsFrameStart() { *m_pCurrentStats = tNetGraphStats{}; }
    // Types outside the five kinds change nothing.
    void IncrementTypeBitsUsed(eNetGraphDataType type, uint32_t bits);
    // Takes the frame's total in bytes (at least 1) into the largest seen
    // and moves to the next record.
    void OnStatsFrameEnd();

    const tNetGraphStats& GetStats(uint32_t frame) const { return m_NetUseStats[frame % kFrames]; }
    uint32_t GetCurrentStatsFrame() const { return m_uiCurrentStatsFrame; }
    uint32_t GetLargestPacketSize() const { return m_uiLargestPacketSize; }

private:
    tNetGraphStats m_NetUseStats[kFrames];
    uint32_t m_uiCurrentStatsFrame = 0;
    tNetGraphStats* m_pCurrentStats = m_NetUseStats;
    uint32_t m_uiLargestPacketSize = 0;
};
