#pragma once

#include "collision/narrowphase/EmCollisionGJK.h"

class EmCollisionObject;
class EmCollisionResultCallback;
class EmCollisionWorld;

// Turns a pair of collision objects into contact points in the pair's
// result. Group and mesh algorithms take one object apart, stand each child
// (or triangle) in for it as its override shape, hand the child pair back to
// the world's table, and restore the object before returning.
class EmCollisionAlgorithm {
public:
    virtual ~EmCollisionAlgorithm() = default;

    // `pObj1` and `pObj2` are different objects; the points land in their
    // result.
    virtual void ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                  EmCollisionWorld& world) const = 0;

    void* m_pUserData = nullptr; // the results' user data (null in this game)
    // Told of every point added; set only while a triangle callback drives
    // the algorithm.
    EmCollisionResultCallback* m_pCallBack = nullptr;
};

// Two convex primitives: a box against a box or a mesh triangle gets its
// whole manifold at once; any other pair one penetration query, at most one
// point.
class EmCollisionAlgorithmConvexConvex final : public EmCollisionAlgorithm {
public:
    void ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2, EmCollisionWorld& world) const override;

private:
    // Reloaded for every pair; scratch, even in a const call.
    mutable EmCollisionGJK m_gjkSolver;
};

// A convex primitive against a mesh: every mesh triangle near the convex
// object's box, through the triangle callback.
class EmCollisionAlgorithmConvexConcave final : public EmCollisionAlgorithm {
public:
    void ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2, EmCollisionWorld& world) const override;
};

// A group against anything: each child in turn, placed by its transform in
// the group.
class EmCollisionAlgorithmGroup final : public EmCollisionAlgorithm {
public:
    void ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2, EmCollisionWorld& world) const override;
};

// An attached group: the same, a child with its own world transform placed
// by that.
class EmCollisionAlgorithmAttachedGroup final : public EmCollisionAlgorithm {
public:
    void ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2, EmCollisionWorld& world) const override;
};

// Receives the penetration solver's contact for the convex-convex
// algorithm and stores it in the pair's result.
class EmCollisionResultCCGenerator final : public EmCollisionGJKCallback {
public:
    EmCollisionResultCCGenerator(EmCollisionWorld& world, void* userData, EmCollisionResultCallback* callback)
        : m_world(world), m_pUserData(userData), m_pCallback(callback)
    {
    }

    void OnAddResult(const EmCollisionObject* a, const EmCollisionObject* pShapeB, const KoVector3& normalToB,
                     const KoVector3& pointOnA, const KoVector3& pointOnB, float fDepth) override;

    EmCollisionWorld& m_world;
    void* m_pUserData;
    EmCollisionResultCallback* m_pCallback;
};
