#pragma once

#include "progress/missions/party/MemoryGamePlugin.h"

// Odd one out: four groups of three values, two alike and one odd; each
// answer names a group's odd value and moves on to the next group.
class OddOneOutPlugin final : public MemoryGameBase<16, 8, int[2]> {
public:

    void ResetState() override { iCurrentSolution = 0; }
    void InitState() override;
    void DebugRender(int x, int y) override;

    void SolutionTriggered(int value);
    // The value arch `arch` offers: the current group's values in turn (the
    // last group's once all are answered).
    int ArchValue(int arch) const;
};
