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
    // A value collected.
    void TriggeredEvent(int value);

    int iRunningTotal = 0;
};
