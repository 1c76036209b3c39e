#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

class EmCollShapeTriangle;
class EmCollisionObject;
struct EmCollisionRayCastResult;

// What a mesh query does with the triangles it finds: the mesh walks its
// octree and hands each overlapped leaf's run of triangles to the callback,
// which filters and uses them.
class EmTriangleCallBack {
public:
    virtual ~EmTriangleCallBack() = default;

    // One triangle, unfiltered.
    virtual void ProcessTriangle(EmCollShapeTriangle& triangle) = 0;
    // `count` triangles of the mesh's array `triangles`, named by index.
    virtual void ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const uint16_t* indices,
                                      uint16_t searchFlags) = 0;
    virtual void ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const int32_t* indices,
                                      uint16_t searchFlags) = 0;

    // The triangle flags a query selects (a triangle takes part when its
    // flags share a bit with these).
    uint16_t m_searchFlags = 0;
};

// Intersects a segment with triangles, keeping the nearest hit in a result.
// The caller sets the result's distance first (the miss value for a fresh
// query); only strictly nearer hits replace it, so of two hits at the same
// t the first tested stays.
class EmRayCastTriangleCallBack final : public EmTriangleCallBack {
public:
    EmRayCastTriangleCallBack(const KoVector3& start, const KoVector3& dir, EmCollisionRayCastResult& result,
                              EmCollisionObject* owner, bool singleSided)
        : m_start(start), m_dir(dir), m_result(result), m_pOwner(owner), m_bSingleSided(singleSided)
    {
    }

    void ProcessTriangle(EmCollShapeTriangle& triangle) override;
    // Every listed triangle, whatever its flags.
    void ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const uint16_t* indices,
                              uint16_t searchFlags) override;
    void ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const int32_t* indices,
                              uint16_t searchFlags) override;

    // Where the segment from `start` along `dir` (its whole length) meets
    // the triangle p0 p1 p2, as t in [0, 1]; false when it misses or lies
    // (nearly) in the triangle's plane (|det| < 0.001).
    static bool IntersectSegment(const KoVector3& start, const KoVector3& dir, const KoVector3& p0,
                                 const KoVector3& p1, const KoVector3& p2, float* t);
    // Keeps a hit at `t` when it is strictly nearer than the result's.
    void TakeHit(float t, EmCollShapeTriangle& triangle, const KoVector3& normal);

    KoVector3 m_start;
    KoVector3 m_dir; // the segment ends at m_start + m_dir
    EmCollisionRayCastResult& m_result;
    EmCollisionObject* m_pOwner;
    bool m_bSingleSided; // only faces turned against the segment are hit
};
