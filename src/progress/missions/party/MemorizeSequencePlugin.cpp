/*
 * Builds a random sequence of five digits, records the racer's entries and compares the two.
 * PuzzleObjects holds the sequence, Solutions the entries, and SolutionObjects three answers for
 * each place. iCurrentSolution ties them together: TriggeredEvent writes at it and moves it on,
 * and ArchValue reads the answers for it.
 */
#include "progress/missions/party/MemorizeSequencePlugin.h"

#include <algorithm>

#include "foundation/random/MTRandom.h"

namespace {

constexpr int kSequenceLength = 5;

} // namespace

void MemorizeSequencePlugin::InitState()
{
    eType = eMemorizeSequence_Plugin;
    eMode = eGraphicGates_Mode;
    iCurrentSolution = 0;
    iThisMissionMaxPuzzleObjects = kSequenceLength;
    iThisMissionMaxSolutions = kSequenceLength;
    for (int i = 0; i < kSequenceLength; ++i)
        MyEntityPool[i] = static_cast<int>(RandGame.getRandMT_uint32_t() % 10);
    for (int i = 0; i < kSequenceLength; ++i) {
        PuzzleObjects[i] = {nullptr, MyEntityPool[MemoryGame::Pick(kSequenceLength)], i};
        // Sequence values run from 0 to 9, so a place still holding this marker can never pass as
        // right.
        Solutions[i] = kNoEntry;
    }
    // Each value of the sequence among two others.
    for (int i = 0; i < kSequenceLength; ++i) {
        // Place i owns the answers 3i to 3i + 2, with the right one first: place 2 has 6, 7 and 8,
        // and its value sits at 6.
        SolutionObjects[3 * i] = {nullptr, PuzzleObjects[i].iValue, 3 * i};
        SolutionObjects[3 * i + 1] = {nullptr, MemoryGame::Pick(kSequenceLength), 3 * i + 1};
        SolutionObjects[3 * i + 2] = {nullptr, MemoryGame::Pick(kSequenceLength), 3 * i + 2};
    }
}

void MemorizeSequencePlugin::TriggeredEvent(int value)
{
    // Entries beyond the array are dropped but still counted, so readers of iCurrentSolution have
    // to bound it themselves.
    if (iCurrentSolution < kSolutions)
        Solutions[iCurrentSolution] = value;
    ++iCurrentSolution;
}

void MemorizeSequencePlugin::SolutionTriggered(int)
{
    bool correct = true;
    // Compares the full length, not just the places entered.
    for (int i = 0; i < iThisMissionMaxSolutions; ++i)
        correct = correct && Solutions[i] == PuzzleObjects[i].iValue;
    if (correct)
        MemoryGame::ReportCorrect();
    else
        MemoryGame::ReportIncorrect("IN-CORRECT");
}

int MemorizeSequencePlugin::ArchValue(int arch) const
{
    // After five entries the index stays on place 4, answers 12 to 14. The arch must be 0 to 2; it
    // is not checked.
    const int entry = std::clamp(iCurrentSolution, 0, std::max(iThisMissionMaxSolutions - 1, 0));
    return SolutionObjects[3 * entry + arch].iValue;
}

void MemorizeSequencePlugin::DebugRender(int x, int y)
{
    int row = 0;
    for (int i = 0; i < iCurrentSolution && i < kSolutions; ++i)
        MemoryGame::Line(x, y, row, "gate %d: %d", i, Solutions[i]);
    for (int i = 0; i < iThisMissionMaxPuzzleObjects; ++i)
        MemoryGame::Line(x, y, row, "solution option %d: %d", i, PuzzleObjects[i].iValue);
    MemoryGame::Line(x, y, row, "--------------------------");
    for (int i = 0; i < 3 * iThisMissionMaxPuzzleObjects; ++i)
        MemoryGame::Line(x, y, row, "usr solution %d: %d", i, SolutionObjects[i].iValue);
}
