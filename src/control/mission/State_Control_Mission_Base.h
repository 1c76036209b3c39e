#pragma once

#include <cstdint>

#include "control/ai/State_Control_AIRacing.h"

class Item;

// The computer driver of a mission: the full AI driver with the mission's
// bookkeeping of the items on the track added by the states derived from
// it. Mission drivers leave the grid at once: no start delay, flat-out or
// straight-ahead period.
class State_Control_Mission_Base : public State_Control_AIRacing {
public:
    // Tree-name hash of the items the avoid and shoot drivers look for.
    static constexpr uint32_t kMissionTargetHash = 0x7D674C19u;

    void SetStartingControlOverrides() override {}

protected:
    // How the developer sees the items a mission driver watches, with the
    // drivers' steering targets ("Show steer target"): drawn always, the
    // spheres and lines would cover a person's view of the mission.
    static constexpr uint32_t kDebugColour = 0xFFFFFFFFu;
    static constexpr float kDebugRadius = 10.0f;

    // Writes the active items of tree-name hash `hash` to `items`, at most
    // `capacity`; a mission with more than that has the rest ignored, with a
    // debug line naming `who`.
    static uint32_t GatherItems(uint32_t hash, Item** items, uint32_t capacity, const char* who);
    // The item's place along the track (its tracker's; 0 without one).
    static float ItemTrackDist(const Item& item);
    static bool IsItemActive(const Item& item);
    // How far ahead of the racer a track distance lies (no lap wrap).
    float DistanceAhead(float trackDist) const;
};
