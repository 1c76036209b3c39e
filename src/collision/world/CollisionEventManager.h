#pragma once

#include "foundation/maths/KoVector3.h"
#include "foundation/memory/VornSortList.h"

class CollidableBody;

// One pooled record of a collision between two bodies.
struct CollisionEvent {
    void Reset();

    VornSortListHook<CollisionEvent> m_VornListHook_CollisionEventListHook;
    bool m_bInUse = false;
    CollidableBody* m_pBodyA = nullptr;
    CollidableBody* m_pBodyB = nullptr;
    KoVector3 m_vVelocityBodyA{0.0f, 0.0f, 0.0f};
    KoVector3 m_vVelocityBodyB{0.0f, 0.0f, 0.0f};
};

// A pool of collision-event records that lives with the race manager. No
// record is ever taken: collisions reach bodies through the world's
// callbacks and the items' network events, so the pool only exists, resets
// and goes. One instance at a time, reached through s_pInstance.
class CollisionEventManager {
public:
    static constexpr int kNumEvents = 50;

    CollisionEventManager();
    ~CollisionEventManager();
    CollisionEventManager(const CollisionEventManager&) = delete;
    CollisionEventManager& operator=(const CollisionEventManager&) = delete;

    // Every record free again; the end marker back at the first.
    void CleanUp();
    void Update() {}
    void Render() {}

    VornSortList<CollisionEvent, &CollisionEvent::m_VornListHook_CollisionEventListHook> m_CollisionEventList;
    CollisionEvent* m_pCollisionEventListEnd = nullptr;

    static CollisionEventManager* s_pInstance;
};
