#pragma once

#include <cstdint>
#include <vector>

#include "foundation/maths/KoVector3.h"

namespace Viff::NavData {

struct Navigation;

// The racing-line calculator: every racing line of the current navigation
// as a rope of points, one across the start of each segment's link,
// relaxed a step at a time (NavBuild3DRacingLine's settings):
//
// - link tension pulls each point towards the line through its neighbours
//   (Range segments either way), straightening the rope: the shortest,
//   smoothest way round;
// - centre tension pulls it towards the middle of the road;
// - side tension pulls it out to the side of the road it is on;
// - the side constraint keeps it that many metres inside the racing-line
//   limits of its link.
//
// A line that does not loop keeps its two end points. The computed lines
// are the developer's to look at: the game's own racing lines stay as the
// track data has them.
class NavRacingLineRelaxation {
public:
    static NavRacingLineRelaxation& Get();

    // Every line back to the track data's racing line.
    void Reset(const Navigation& nav);
    // `iterations` steps for every line from the next Update on; the lines
    // are made first when they are not there for `nav`.
    void Run(const Navigation& nav, int32_t iterations);
    // One step of every line that has steps left.
    void Update(const Navigation& nav);
    // The lines as they stand, orange, over the road. Nothing for another
    // navigation than the one the lines were made for (the pointer is
    // only compared: that navigation may be gone).
    void Render(const Navigation& nav) const;

    // The points of line `line` (empty when there is none).
    std::vector<KoVector3> Points(const Navigation& nav, uint32_t line) const;
    int32_t StepsLeft(uint32_t line) const;
    float Across(uint32_t line, uint32_t segment) const;

private:
    struct Line {
        std::vector<float> across; // per segment, 0 left edge to 1 right edge of its link
        int32_t stepsLeft = 0;
    };

    // Whether the lines are those of `nav` (the same counts as its lines);
    // made afresh when not.
    void Ensure(const Navigation& nav);
    void Step(const Navigation& nav, uint32_t index);

    const Navigation* m_pNavigation = nullptr;
    std::vector<Line> m_lines;
};

} // namespace Viff::NavData
