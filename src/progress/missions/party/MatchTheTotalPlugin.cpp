/*
 * Draws five values and a target, then adds up what the racer collects. InitState fills the pool,
 * the values on show and the target, in that order. TriggeredEvent adds a collected value and
 * moves the offer on, ArchValue tells what is on offer, and SolutionTriggered only reports whether
 * total and target agree.
 */
#include "progress/missions/party/MatchTheTotalPlugin.h"

#include <algorithm>

#include "foundation/DebugTTY.h"
#include "foundation/random/MTRandom.h"

namespace {

constexpr int kTotalValues = 5;
constexpr int kTotalSolutions = 3;
// The developer channel the running total is reported on.
constexpr uint32_t kTotalChannel = 0x100;

} // namespace

void MatchTheTotalPlugin::InitState()
{
    eType = eMatchTheTotal_Plugin;
    iCurrentSolution = 0;
    iRunningTotal = 0;
    iThisMissionMaxPuzzleObjects = kTotalValues;
    iThisMissionMaxSolutions = kTotalSolutions;
    for (int i = 0; i < kTotalValues; ++i)
        MyEntityPool[i] = MemoryGame::SignedDigit();
    Solutions[0] = 0;
    for (int i = 0; i < kTotalValues; ++i) {
        // Drawn with replacement, so a value can show up more than once.
        const int value = MyEntityPool[MemoryGame::Pick(kTotalValues)];
        PuzzleObjects[i] = {nullptr, value, i};
        // A coin toss per shown value keeps the target reachable. From 3, -7, 5, 5, 0 with the
        // first and third taken it is 8; with none taken it is 0.
        if (RandGame.getRandMT_uint32_t() % 2 == 0)
            Solutions[0] += value;
    }
}

void MatchTheTotalPlugin::TriggeredEvent(int value)
{
    // A value of 0 leaves the total alone, yet the offer still moves on. After index 4 comes 0
    // again.
    iRunningTotal += value;
    // The value on offer moves on, round the values shown.
    iCurrentSolution = (iCurrentSolution + 1) % std::max(iThisMissionMaxPuzzleObjects, 1);
    DebugTTYPrint(kTotalChannel, "Match the Total Memory Game registed a score change of : %d , total now = %d", value,
                  iRunningTotal);
}

void MatchTheTotalPlugin::SolutionTriggered(int)
{
    // The argument is not read; the running total alone decides.
    DebugTTYPrint(tty::kGame, iRunningTotal == Solutions[0] ? " MatchTheTotalPlugin Memory Game Solution = CORRECT ! "
                                                            : "MatchTheTotalPlugin Memory Game Solution = INCORRECT ! ");
}

int MatchTheTotalPlugin::ArchValue(int arch) const
{
    if (arch != 0 || iThisMissionMaxPuzzleObjects <= 0)
        return 0;
    return PuzzleObjects[iCurrentSolution].iValue;
}

void MatchTheTotalPlugin::DebugRender(int x, int y)
{
    int row = 0;
    MemoryGame::Line(x, y, row, "Target Solution : %d", Solutions[0]);
    MemoryGame::Line(x, y, row, "Current Solution : %d", iRunningTotal);
    for (int i = 0; i < iThisMissionMaxPuzzleObjects; ++i)
        MemoryGame::Line(x, y, row, "gate %d: %d", i, PuzzleObjects[i].iValue);
}
