/*
 * Draws four groups of three values once in InitState and then checks the answers against them in
 * order. iCurrentSolution is the shared position: SolutionTriggered judges against it and advances
 * it, and ArchValue uses it to choose the group on offer.
 */
#include "progress/missions/party/OddOneOutPlugin.h"

#include <algorithm>

namespace {

// Counts both the different values in the pool and the slots filled, three for each group, so it
// must stay at 3 * kOddGroups and within kPuzzleObjects.
constexpr int kOddValues = 12;
constexpr int kOddGroups = 4;

} // namespace

void OddOneOutPlugin::InitState()
{
    eType = eOddOneOut_Plugin;
    iCurrentSolution = 0;
    iThisMissionMaxPuzzleObjects = kOddValues;
    iThisMissionMaxSolutions = kOddGroups;
    for (int i = 0; i < kOddValues; ++i)
        MyEntityPool[i][0] = MyEntityPool[i][1] = i;
    for (int g = 0; g < kOddGroups; ++g) {
        const int alike = MemoryGame::Pick(kOddValues);
        int odd = MemoryGame::Pick(kOddValues);
        // An equal pair would leave the group without an odd value.
        while (odd == alike)
            odd = MemoryGame::Pick(kOddValues);
        // For group 1 with alike 5 and odd 9, slots 3 and 4 hold 5, slot 5 holds 9 and
        // Solutions[1] is 9.
        PuzzleObjects[3 * g] = {nullptr, MyEntityPool[alike][0], alike};
        PuzzleObjects[3 * g + 1] = {nullptr, MyEntityPool[alike][1], alike};
        PuzzleObjects[3 * g + 2] = {nullptr, MyEntityPool[odd][0], odd};
        Solutions[g] = odd;
    }
}

void OddOneOutPlugin::SolutionTriggered(int value)
{
    // Past the last group nothing is left to answer: the entries there were
    // never drawn.
    if (iCurrentSolution < iThisMissionMaxSolutions && value == Solutions[iCurrentSolution])
        MemoryGame::ReportCorrect();
    else
        MemoryGame::ReportIncorrect("INCORRECT");
    // Advances after a wrong answer too: a group gets one try.
    ++iCurrentSolution;
}

int OddOneOutPlugin::ArchValue(int arch) const
{
    // After the fourth answer the index is 4 and is held at 3, giving slots 9 to 11. The inner max
    // keeps the upper bound from being -1 before InitState.
    const int group = std::clamp(iCurrentSolution, 0, std::max(iThisMissionMaxSolutions - 1, 0));
    return PuzzleObjects[3 * group + arch].iValue;
}

void OddOneOutPlugin::DebugRender(int x, int y)
{
    int row = 0;
    for (int i = 0; i < iThisMissionMaxPuzzleObjects; ++i) {
        MemoryGame::Line(x, y, row, "puzzle option %d: %d", i, PuzzleObjects[i].iValue);
        if (i % 3 == 2)
            MemoryGame::Line(x, y, row, "--------------------------");
    }
    for (int i = 0; i < iThisMissionMaxSolutions; ++i)
        MemoryGame::Line(x, y, row, "usr solution %d: %d", i, Solutions[i]);
}
