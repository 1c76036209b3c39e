#pragma once

#include <cstdint>

#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "foundation/maths/KoVector3.h"

class EmCollisionAlgorithm;
class EmCollisionObject;
class EmCollisionWorld;

// Collides a convex object with the mesh triangles near it: the mesh object
// stands in for each triangle in turn (its override shape) and the
// triangle-versus-convex algorithm runs on the pair. Each point found is
// stamped with the triangle and takes the triangle's face normal, turned to
// push the convex object off the front face (off the back face when the
// object came from behind the triangle), as its impulse normal.
class EmCollTriangleCallBack final : public EmTriangleCallBack, public EmCollisionResultCallback {
public:
    EmCollTriangleCallBack(EmCollisionWorld& world, EmCollisionObject* convex, EmCollisionObject* concave);

    // One triangle, without the flag and box tests.
    void ProcessTriangle(EmCollShapeTriangle& triangle) override;
    // The listed triangles whose flags share a bit with `searchFlags` and
    // whose vertex box meets the convex object's box (touching counts).
    void ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const uint16_t* indices,
                              uint16_t searchFlags) override;
    void ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const int32_t* indices,
                              uint16_t searchFlags) override;
    void OnAddPoint(EmCollisionResult& result, EmCollisionPoint* point) override;

    EmCollShapeTriangle* m_pCurrTriangle = nullptr;
    uint32_t m_uCurrTriangleIndex = 0;
    EmCollisionWorld& m_world;
    EmCollisionObject* m_pConvex;
    EmCollisionObject* m_pConcave;

private:
    template <typename Index>
    void ProcessRun(int count, EmCollShapeTriangle* triangles, const Index* indices, uint16_t searchFlags);
    // Runs `algorithm` with the mesh object standing in for `triangle`.
    void Collide(const EmCollisionAlgorithm& algorithm, EmCollShapeTriangle& triangle);
    bool CameFromBehind(const EmCollShapeTriangle& triangle) const;

    KoVector3 m_vConvexMove{0.0f, 0.0f, 0.0f}; // how far the convex object's body has moved this step
};
