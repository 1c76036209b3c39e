/*
 * Provides the random draws, debug lines and reports the memory games share, and a sum game built
 * on them. In that game the racer sees several signed digits and has to pick their sum among three
 * answers. InitState depends on its order: the pool feeds the puzzle objects, these give the sum,
 * and the sum is needed to choose wrong answers that differ from it.
 */
#include "progress/missions/party/MemoryGamePlugin.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "foundation/random/MTRandom.h"

namespace MemoryGame {

// Needs n above zero, as it divides by it. Only the low 8 bits are used, so the spread is slightly
// uneven: for n = 6, results 0 to 3 each come from 43 of the 256 bytes, 4 and 5 from 42.
int Pick(int n) { return static_cast<int>((RandGame.getRandMT_uint32_t() & 0xFFu) % static_cast<uint32_t>(n)); }

int SignedDigit()
{
    const int value = static_cast<int>(RandGame.getRandMT_uint32_t() % 10);
    // A second draw picks the sign, giving -9 to 9. Zero comes up twice as often as any other
    // result, since both signs lead to it.
    return RandGame.getRandMT_uint32_t() % 2 == 0 ? -value : value;
}

void Line(int x, int y, int& row, const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 127 characters and stays terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    KoDebugPrint(x, y + row, KoDebugPrintColour::stdColours[7], "%s", text);
    ++row;
}

void ReportCorrect() { DebugTTYPrint(tty::kGame, "\n ******************\nMemory Game Solution = CORRECT ! ****************\n "); }

void ReportIncorrect(const char* wording)
{
    DebugTTYPrint(tty::kGame, "\n ******************\nMemory Game Solution = %s ! ****************\n ", wording);
}

} // namespace MemoryGame

namespace {

constexpr int kMathValues = 6;
constexpr int kMathAnswers = 3;

} // namespace

void MemoryGamePlugin::InitState()
{
    eType = eDoTheMath_Plugin;
    iCurrentSolution = 0;
    iThisMissionMaxPuzzleObjects = std::min(kMathValues, kPuzzleObjects);
    iThisMissionMaxSolutions = kMathAnswers;
    for (int i = 0; i < iThisMissionMaxPuzzleObjects; ++i)
        MyEntityPool[i] = MemoryGame::SignedDigit();
    SpawnAllMemoryObjects();
    CalculateSolution();
    SpawnSolutionObjects();
}

void MemoryGamePlugin::SpawnAllMemoryObjects()
{
    for (int i = 0; i < iThisMissionMaxPuzzleObjects; ++i)
        PuzzleObjects[i] = {nullptr, MyEntityPool[MemoryGame::Pick(iThisMissionMaxPuzzleObjects)], i};
}

void MemoryGamePlugin::CalculateSolution()
{
    Solutions[0] = 0;
    // Sums the objects drawn, not the pool: a pool value may have been drawn twice or not at all.
    for (int i = 0; i < iThisMissionMaxPuzzleObjects; ++i)
        Solutions[0] += PuzzleObjects[i].iValue;
}

bool MemoryGamePlugin::Taken(int value, int answers) const
{
    if (value == Solutions[0])
        return true;
    // Looks only at the answers already placed; later slots are not filled yet.
    for (int k = 0; k < answers; ++k)
        if (SolutionObjects[k].iValue == value)
            return true;
    return false;
}

void MemoryGamePlugin::SpawnSolutionObjects()
{
    SolutionObjects[0] = {nullptr, Solutions[0], 0};
    for (int i = 1; i < iThisMissionMaxSolutions; ++i) {
        int value = MyEntityPool[MemoryGame::Pick(iThisMissionMaxPuzzleObjects)];
        // Redraws are limited because a pool can lack enough different values. If all are 0 the
        // sum is 0, the first wrong answer climbs to 1 and the second to 2. The climb ends, as
        // only the sum and the few earlier answers are taken.
        for (int draw = 1; draw < kMaxDecoyDraws && Taken(value, i); ++draw)
            value = MyEntityPool[MemoryGame::Pick(iThisMissionMaxPuzzleObjects)];
        // The pool may hold too few other values: the next ones up serve.
        while (Taken(value, i))
            ++value;
        SolutionObjects[i] = {nullptr, value, i};
    }
}

void MemoryGamePlugin::SolutionTriggered(int value)
{
    if (value == Solutions[0])
        OnCorrectSolution();
    else
        OnIncorrectSolution();
}

void MemoryGamePlugin::OnCorrectSolution() { MemoryGame::ReportCorrect(); }

void MemoryGamePlugin::OnIncorrectSolution() { MemoryGame::ReportIncorrect(" IN CORRECT"); }

void MemoryGamePlugin::DebugRender(int x, int y)
{
    int row = 0;
    for (int i = 0; i < iThisMissionMaxPuzzleObjects; ++i)
        MemoryGame::Line(x, y, row, "puzzle option %d: %d", i, PuzzleObjects[i].iValue);
    MemoryGame::Line(x, y, row, "Correct Solution: %d", Solutions[0]);
    for (int i = 0; i < iThisMissionMaxSolutions; ++i)
        MemoryGame::Line(x, y, row, "solution option %d: %d", i, SolutionObjects[i].iValue);
}
