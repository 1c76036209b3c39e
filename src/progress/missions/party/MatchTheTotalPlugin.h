#pragma once

#include "progress/missions/party/MemoryGamePlugin.h"

// Match the total: values are collected one by one until their running
// total equals a target, the sum of some of the values shown.
class MatchTheTotalPlugin final : public MemoryGameBase<16, 24, int> {
public:

    void ResetState() override {}
    void InitState() override;
    void DebugRender(int x, int y) override;

    // Judges the running total against the target.
    void SolutionTriggered(int value);
    // A value collected; the values offered move on by one.
    void TriggeredEvent(int value);
    // The value arch `arch` offers: the first arch the value on offer, the
    // others nothing (they leave it), so any of the values can make up the
    // total. The values come round in turn (`iCurrentSolution` names the
    // one on offer), one per gate entered.
    int ArchValue(int arch) const;

    int iRunningTotal = 0;
};
