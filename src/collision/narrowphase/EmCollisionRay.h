#pragma once

#include "collision/world/EmRaySAPObject.h"

// A ray-like object that game code keeps in the broad phase for its own
// casts: the broad phase keeps its pair list current; what the owner does
// with the list and the cached result is the owner's business.
class EmCollisionRay final : public EmRaySAPObject {
public:
    // Stores `world`; with a world, `inside` enters the broad phase (once),
    // and !`inside` leaves it.
    void UpdateInSweepAndPrune(EmCollisionWorld* world, bool inside);

    bool m_bAllowQuickTest = false;
};
