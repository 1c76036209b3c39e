#pragma once

#include <cstdint>

class EmCollisionResultPairManager;

// The groups of moving bodies that this step's contacts join: bodies in
// contact, and the bodies in contact with those, through anything but a
// static body (the ground under two stacks does not make them one group).
// Each body keeps its link in its group (CollidableBody's island fields)
// until the next pass; only the bodies of results with a point in contact
// take part.
namespace ContactIslands {

// Wakes, before the solver runs, every sleeping group that a moving body
// touches: a blow on the top of a sleeping stack reaches the crates under
// it in the same step, instead of one crate a step as each wakes the next.
void WakeStruckGroups(EmCollisionResultPairManager& results);

// Groups the bodies of every result in contact that is not between two
// sleepers, and gives each result the height of its group when that group
// is a stack (m_uStackHeight): bodies resting on one another three high or
// more above what is static, and no racer among them (racers' contacts
// keep the race's own solving); 0 otherwise. Each body of a group learns
// the least time at rest among its members (m_fGroupAtRestTime), so that the
// group falls asleep together.
void MarkStacks(EmCollisionResultPairManager& results);

} // namespace ContactIslands
