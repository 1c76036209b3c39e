#pragma once

#include <cstdint>

#include "collision/world/EmCollisionPairManager.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmSAPObject.h"

class EmCollisionObject;
class EmCollisionWorld;
struct EmCollisionPair;

// A ray-like broad-phase object: the world puts the collision objects whose
// boxes overlap its box into its own pair list, so a cast tests only those.
// It keeps its last result and an optional candidate filter for its owner.
class EmRaySAPObject : public EmSAPObject {
public:
    static constexpr uint32_t kNoSAPHandle = 0xFFFFFFFFu;
    static constexpr uint32_t kPairCapacity = 16;
    // Accepts or refuses a candidate object; `userData` is m_pUserData.
    using TestCallBack = bool (*)(EmCollisionObject* object, void* userData);

    EmRaySAPObject();
    // Leaves the broad phase, then frees the pair list.
    ~EmRaySAPObject() override;

    EmCollisionPairManager* GetPairManager() override { return &m_pairs; }
    uint32_t GetPairCollideTypes() const override { return m_uPairTypesMask; }
    bool IsInBroadPhase() const { return m_uSAPHandle != kNoSAPHandle; }

    EmCollisionPairManager m_pairs;
    uint32_t m_uSAPHandle = kNoSAPHandle;
    EmCollisionWorld* m_pWorld = nullptr;
    EmCollisionRayCastResult m_lastResult;
    bool m_bLastResultValid = false;
    TestCallBack m_pTestCallBack = nullptr;
    void* m_pUserData = nullptr;
    // The collide types of the objects its casts may take: the broad phase
    // never pairs it with an object of none of them, so objects it cannot
    // hit cost its casts nothing.
    uint32_t m_uPairTypesMask = 0xFFFFFFFFu;

protected:
    // Adds a box to `world`'s broad phase (a zero box until it is moved).
    void EnterBroadPhase(EmCollisionWorld* world);
    // Takes the box out of the broad phase of the world that holds it.
    void LeaveBroadPhase();
    // The collision object of a pair of the list (the side that is not this
    // ray), or null when that side is not a collision object.
    EmCollisionObject* CandidateOf(const EmCollisionPair& pair) const;
};
