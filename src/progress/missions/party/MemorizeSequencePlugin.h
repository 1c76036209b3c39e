#pragma once

#include "progress/missions/party/MemoryGamePlugin.h"

// Memorize sequence: a sequence of five values is shown; the racer enters
// it by driving through gates in that order.
class MemorizeSequencePlugin final : public MemoryGameBase<48, 8, int> {
public:
    enum MemoryMode : uint32_t { eGraphicGates_Mode = 0, eWhatsTheSound_Mode = 1 };
    // An entry not yet made.
    static constexpr int kNoEntry = 999;

    void ResetState() override { iCurrentSolution = 0; }
    void InitState() override;
    void DebugRender(int x, int y) override;

    // Judges the sequence entered so far.
    void SolutionTriggered(int value);
    // The racer drove through a gate of `value`: the next entry.
    void TriggeredEvent(int value);
    // The value arch `arch` offers: the three answers for the next entry
    // (the last entry's once the sequence is entered).
    int ArchValue(int arch) const;

    MemoryMode eMode = eGraphicGates_Mode;
};
