#pragma once

#include <cstdint>

#include "progress/missions/MissionPlugin.h"

class Item;

// One value of a puzzle or of its answers.
struct MemorySpawnObject {
    Item* lpItem = nullptr; // no world item is attached
    int iValue = 0;
    int TriggerSolutionMapping = 0; // its index, or the pool entry it was drawn from
};

// What the puzzle kinds share: their draws and their developer text.
namespace MemoryGame {

// A pick among `n` (1 to 16) from the game's generator: a draw's low byte
// modulo n.
int Pick(int n);
// A value 0 to 9, negative when a second draw is even.
int SignedDigit();
// Writes a developer text line at the character cell (x, y + row), then
// moves to the next row.
void Line(int x, int y, int& row, const char* format, ...) __attribute__((format(printf, 4, 5)));
// The answer arches across the track: each puzzle offers one value at each.
inline constexpr int kArches = 3;
// The developer banners of an answer.
void ReportCorrect();
void ReportIncorrect(const char* wording);

} // namespace MemoryGame

// What every puzzle kind holds: the puzzle's values, the answers offered,
// the solutions and the pool the values are drawn from. Nothing runs each
// step and nothing is allocated.
template <int SolutionObjectCount, int SolutionCount, class PoolEntry>
class MemoryGameBase : public MissionPlugin {
public:
    static constexpr int kPuzzleObjects = 16;
    static constexpr int kSolutionObjects = SolutionObjectCount;
    static constexpr int kSolutions = SolutionCount;

    void UpdateState() override {}
    void DestructState() override {}

    MemorySpawnObject PuzzleObjects[kPuzzleObjects] = {};
    MemorySpawnObject SolutionObjects[kSolutionObjects] = {};
    int Solutions[kSolutions] = {};
    int iCurrentSolution = 0;
    int iThisMissionMaxSolutions = 0;
    int iThisMissionMaxPuzzleObjects = 0;
    PoolEntry MyEntityPool[kPuzzleObjects] = {};
};

// Do the math: six values are shown; the answer is their sum, offered with
// two other values.
class MemoryGamePlugin final : public MemoryGameBase<16, 8, int> {
public:
    // A decoy is redrawn at most this often before the values after the
    // last one drawn are taken in turn.
    static constexpr int kMaxDecoyDraws = 64;

    void ResetState() override {}
    void InitState() override;
    void DebugRender(int x, int y) override;

    virtual void CalculateSolution();
    virtual void SpawnAllMemoryObjects();
    virtual void SpawnMemoryObject() {}
    virtual void SpawnSolutionObjects();
    virtual void SolutionTriggered(int value);
    virtual void OnCorrectSolution();
    virtual void OnIncorrectSolution();

    // The value arch `arch` (0 to kArches - 1) offers: the answers in turn.
    int ArchValue(int arch) const { return SolutionObjects[arch].iValue; }

private:
    // Whether `value` is the sum or one of the first `answers` answers.
    bool Taken(int value, int answers) const;
};
