#include "collision/narrowphase/EmCollisionRay.h"

void EmCollisionRay::UpdateInSweepAndPrune(EmCollisionWorld* world, bool inside)
{
    // A box leaves the broad phase of the world that holds it, whatever
    // world is passed now.
    if (!inside)
        LeaveBroadPhase();
    m_pWorld = world;
    if (world != nullptr && inside && !IsInBroadPhase())
        EnterBroadPhase(world);
}
