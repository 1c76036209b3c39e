#pragma once

#include <cstdint>

#include "collision/CollisionDebugSwitches.h"
#include "collision/world/EmCollisionPairManager.h"
#include "collision/world/EmCollisionSimpleStack.h"
#include "collision/world/EmCollisionSweepAndPrune.h"

#include "resources/setup/CollidableBodySetup.h" // eEmCollShapeType

class CollidableBody;
class EmCollisionAlgorithm;
class EmCollisionObject;
class EmCollisionResult;
class EmCollisionResultPairManager;
class EmCollShape;
struct EmCollisionPair;
struct EmCollisionRayCastResult;

// Who decides a new contact: this console, all consoles through a network
// event, or nobody.
enum ECollisionHandleMethod : uint32_t {
    kHandleLocally = 0,
    kHandleNetworkEvent = 1,
    kHandleIgnore = 2,
};

using EmCollisionPtrArray = EmCollisionSimpleArray<EmCollisionObject*>;

// A caller's list of objects for RayTestObjects.
struct EmCollisionRayCastList {
    EmCollisionPtrArray m_pObjects;
};

// Routes the broad phase's pairs: pairs of two collision objects go to the
// broad phase's table (unless both are of a kind never paired with itself,
// or neither collides with the other), and a ray-like object's pairs to
// that object's own list (only with objects its casts may take).
class EmCollisionWorldSAPAddPairs : public EmCollisionSAPPairAddInterface {
public:
    void AddPair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b) override;
    void RemovePair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b) override;
    bool MayPair(const SAPPairKey& a, const SAPPairKey& b) const override;

private:
    EmCollisionPairManager* TableFor(EmSAPObject* a, EmSAPObject* b) const;
};

// The race's collision world: every collision object, the broad phase over
// them, and the collision pass of each physics step.
// Its debug views follow the switches it derives (CollisionDebugSwitches).
class EmCollisionWorld : public CollisionDebugSwitches {
public:
    static constexpr uint32_t kReservedObjects = 256;
    static constexpr uint32_t kReservedUserObjects = 16;
    static constexpr uint32_t kReservedRayCastPairs = 64;
    static constexpr uint32_t kReservedResults = 256;
    static constexpr uint32_t kNumNetFrameCollidingPairs = 20;

    // A pair whose collision went out as a network event; empty when either
    // object is null.
    struct NetFrameCollidingPair {
        EmCollisionObject* pObject1 = nullptr;
        EmCollisionObject* pObject2 = nullptr;
        bool collidedThisFrame = false;
    };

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
    // Both objects' bodies at rest, asleep or static, and one of them
    // asleep: their contacts are kept as they were, neither tested nor
    // solved, so that when one moves the other wakes, and a blow that wakes
    // a sleeping stack finds the ground under it in the same step.
    static bool RestingTogether(const EmCollisionObject* a, const EmCollisionObject* b);
    // The contact result of the pair, made when absent; null when the pair
    // cannot be made (equal ids, or a store that cannot grow).
    EmCollisionResult* FindResult(EmCollisionObject* a, EmCollisionObject* b, void* userData);
    EmCollisionResultPairManager& GetResults() { return *m_pCollisionPairs; }

    // The collision pass of a physics step: sleeping bodies woken by the
    // moving bodies they touch, the narrow phase over the broad phase's
    // pairs, the results' refresh, then each new touching result
    // handled locally (the bodies' reactions), as a network event, or not
    // at all.
    void Update();
    // Forgets every contact result; at race set-up and clean-up.
    void Setup(bool);
    // Who handles a new contact between the two bodies' objects.
    ECollisionHandleMethod GetCollisionHandleMethod(CollidableBody* bodyA, CollidableBody* bodyB,
                                                    EmCollisionObject* a, EmCollisionObject* b) const;
    // Forgets every network pair naming `o`.
    void RemoveNetFrameCollidingPairsWith(EmCollisionObject* o);
    const NetFrameCollidingPair& GetNetFrameCollidingPair(uint32_t i) const { return m_netFrameCollidingPairs[i]; }

    // The algorithm for two shapes' types, or null when there is none
    // (mesh with mesh, anything with an infinite shape, ...).
    EmCollisionAlgorithm* FindAlgorithm(const EmCollShape* a, const EmCollShape* b) const;
    EmCollisionAlgorithm* FindAlgorithm(eEmCollShapeType typeA, const EmCollShape* b) const;

    // Segment queries from `start` to `start` + `dir`, against objects
    // whose type shares a bit with `mask`; the result keeps only hits nearer
    // than the distance it holds (the miss value for a fresh query), and
    // each returns whether one was taken. Mesh triangles are hit from the
    // front only, unless a single-object test's result allows both sides.
    //
    // Everything near the segment, through the broad phase.
    virtual bool RayCast(EmCollisionRayCastResult& result, const KoVector3& start, const KoVector3& dir,
                         uint32_t mask);
    // One object; with `testBoundsFirst` its cached box is tried first.
    virtual bool RayTestSingleObject(EmCollisionRayCastResult& result, EmCollisionObject* object,
                                     const KoVector3& start, const KoVector3& dir, bool testBoundsFirst,
                                     uint32_t mask);
    // The objects of `list`, each bounds first. True when the result holds
    // a hit afterwards.
    virtual bool RayTestObjects(EmCollisionRayCastResult& result, const EmCollisionRayCastList& list,
                                const KoVector3& start, const KoVector3& dir, uint32_t mask);
    // The worker: one object by its shape's kind (convex cast, mesh
    // triangles, each group child). True when the result holds a hit
    // afterwards.
    bool RayTestSingleObjectInternal(EmCollisionRayCastResult& result, EmCollisionObject* object,
                                     const KoVector3& start, const KoVector3& dir, uint32_t mask);
    // Ray casts since the start of the last Update.
    uint32_t GetNumRayCasts() const { return m_uNumRayCasts; }

    // Passes every object to DebugRender(object).
    void DebugRender() const;
    // Draws the object's shape (each child of a group) in its debug colour,
    // when object and body are active, its debug flag is set, it has a
    // shape, and a switch shows its type: track, items or racers.
    void DebugRender(EmCollisionObject* o) const;
    // Items' axes and cached boxes: for each object whose body's record is
    // an item's and whose body is static or active, its world transform's
    // three axes (red, green, blue) from its origin, and its shape's box.
    void DebugRenderExtra() const;

    EmCollisionSweepAndPrune& GetSweepAndPrune() { return *m_pSweepAndPrune; }
    uint32_t GetNumObjects() const { return m_pCollisionObjects.Size(); }
    EmCollisionObject* GetObject(uint32_t i) const { return m_pCollisionObjects[i]; }

private:
    void CreateAlgorithms();
    // A sleeping body in contact with a body that moves is woken.
    void WakeTouchedSleepers();
    // Step 4 of Update for one result pair.
    void HandleResult(EmCollisionPair& pair, EmCollisionResult& result, const KoFloatInVec& dt);
    void HandleLocally(EmCollisionPair& pair, EmCollisionResult& result, const KoVector3& vA, const KoVector3& vB);
    void HandleNetworkEvent(EmCollisionResult& result);
    void HandleIgnore(EmCollisionResult& result);

    EmCollisionSweepAndPrune* m_pSweepAndPrune;
    EmCollisionPtrArray m_pCollisionObjects;
    EmCollisionPtrArray m_pUserCollisionObjects; // stays empty: no object detects for itself
    EmCollisionAlgorithm* m_pAlgorithmTable[eNUM_TYPES][eNUM_TYPES];
    EmCollisionAlgorithm* m_pAlgorithms[4];
    EmCollisionPairManager m_pRayCastPairs;
    EmCollisionResultPairManager* m_pCollisionPairs;
    EmCollisionWorldSAPAddPairs m_pairInterface;
    NetFrameCollidingPair m_netFrameCollidingPairs[kNumNetFrameCollidingPairs];
    uint32_t m_uNumRayCasts = 0;
};

// The one world of the running race, published by its owner; null between
// races.
extern EmCollisionWorld* g_pCollisionWorld;
