#pragma once

#include <cstdint>

#include "collision/world/EmRaySAPObject.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

// A cached ray for short casts repeated every step (wheels, items on the
// ground, cameras). The broad phase keeps its candidates; the ray's box is
// refreshed only every m_uSAPTestInterval casts, and all candidates are
// tested only every m_uFullTestInterval casts: the casts between re-test
// just the triangle hit last.
class BktSuspensionRay final : public EmRaySAPObject {
public:
    // Always adds a box: owners remove the ray first when it may be in.
    void AddToSweepAndPrune(EmCollisionWorld* world);
    void RemoveFromSweepAndPrune();
    // Owners stagger their rays by their start counts.
    void SetTestCounter(uint32_t n) { m_uTestCounter = n; }
    // An interval of 0 is refused through the assertion handler; the
    // previous one stays.
    void SetFullTestInterval(uint32_t n);
    void SetSAPTestInterval(uint32_t n);

    // Casts from `start` along `dir` for `length`, against objects whose
    // collide types share a bit with `mask` (and whose types pass the
    // world's test), never `ignore`. On a hit m_lastResult holds it, its
    // distance measured along the ray.
    bool RayCast(const KoVector3& start, const KoVector3& dir, const KoFloatInVec& length, uint32_t mask,
                 EmCollisionObject* ignore, bool allowDoubleSided, bool ignored);

    uint32_t m_uTestCounter = 0;
    uint32_t m_uFullTestInterval = 1;
    uint32_t m_uSAPTestInterval = 1;
    int32_t m_iTestSAPEveryNumberOfTests = 0;
    // The last scan found an object near the ray that forbids re-using the
    // cached triangle.
    bool m_bSAPTestFoundObjectsThatPreventQuickTest = false;

private:
    // Moves the ray's box to span the segment.
    void MoveBox(const KoVector3& start, const KoVector3& seg);
    bool Accepts(EmCollisionObject* o, EmCollisionObject* ignore, uint32_t mask) const;
    bool QuickTest(const KoVector3& start, const KoVector3& seg, const KoFloatInVec& length, uint32_t mask,
                   EmCollisionObject* ignore);
};
