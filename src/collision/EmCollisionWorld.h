#pragma once

#include <cstdint>

#include "collision/EmCollisionPairManager.h"
#include "collision/EmCollisionSimpleStack.h"
#include "collision/EmCollisionSweepAndPrune.h"

class EmCollisionObject;
class EmCollisionResult;
class EmCollisionResultPairManager;

using EmCollisionPtrArray = EmCollisionSimpleArray<EmCollisionObject*>;

// Routes the broad phase's pairs: pairs of two collision objects go to the
// broad phase's table (unless both are of a kind never paired with itself),
// and a ray-like object's pairs to that object's own list.
class EmCollisionWorldSAPAddPairs : public EmCollisionSAPPairAddInterface {
public:
    void AddPair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b) override;
    void RemovePair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b) override;
};

// The race's collision world: every collision object, the broad phase over
// them, and the collision pass of each physics step.
class EmCollisionWorld {
public:
    static constexpr uint32_t kReservedObjects = 256;
    static constexpr uint32_t kReservedUserObjects = 16;
    static constexpr uint32_t kReservedRayCastPairs = 64;
    static constexpr uint32_t kReservedResults = 256;

    // Makes the bounding-box cache if the program has none yet.
    EmCollisionWorld();
    // Objects still in the world are let go of (no world, no broad-phase
    // box), so that deleting them later touches nothing freed.
    virtual ~EmCollisionWorld();
    EmCollisionWorld(const EmCollisionWorld&) = delete;
    EmCollisionWorld& operator=(const EmCollisionWorld&) = delete;

    // Takes the object in, outside the broad phase until its body makes it
    // visible.
    void Add(EmCollisionObject* o);
    // Lets the object go: out of the object list, its contact results
    // deleted, out of the broad phase. An object not in this world changes
    // nothing.
    void Remove(EmCollisionObject* o);

    // The pair filter: two different bodies' objects, both with a shape,
    // neither under network control, not both resting (unless one is a
    // static collider), neither ghosted, both bodies active with active
    // collisions, both objects active, and each object's type among the
    // types the other collides with.
    bool CanObjectsCollide(const EmCollisionObject* a, const EmCollisionObject* b) const;
    // The contact result of the pair, made when absent; null when the pair
    // cannot be made (equal ids, or a store that cannot grow).
    EmCollisionResult* FindResult(EmCollisionObject* a, EmCollisionObject* b, void* userData);
    EmCollisionResultPairManager& GetResults() { return *m_pCollisionPairs; }

    EmCollisionSweepAndPrune& GetSweepAndPrune() { return *m_pSweepAndPrune; }
    uint32_t GetNumObjects() const { return m_pCollisionObjects.Size(); }
    EmCollisionObject* GetObject(uint32_t i) const { return m_pCollisionObjects[i]; }

private:
    EmCollisionSweepAndPrune* m_pSweepAndPrune;
    EmCollisionPtrArray m_pCollisionObjects;
    EmCollisionPtrArray m_pUserCollisionObjects; // stays empty: no object detects for itself
    EmCollisionPairManager m_pRayCastPairs;
    EmCollisionResultPairManager* m_pCollisionPairs;
    EmCollisionWorldSAPAddPairs m_pairInterface;
};

// The one world of the running race, published by its owner; null between
// races.
extern EmCollisionWorld* g_pCollisionWorld;
