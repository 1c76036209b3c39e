#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

class EmCollShapeConvex;
class EmCollisionObject;

// Told of the one contact a penetration query finds.
class EmCollisionGJKCallback {
public:
    virtual ~EmCollisionGJKCallback() = default;
    // `normal` points from `pointOnA` towards `pointOnB`; `depth` > 0.001.
    virtual void OnAddResult(const EmCollisionObject* a, const EmCollisionObject* b, const KoVector3& normal,
                             const KoVector3& pointOnA, const KoVector3& pointOnB, float depth) = 0;
};

// Two placed convex shapes through the GJK/EPA penetration solver. Load the
// four fields before every solve.
class EmCollisionGJK {
public:
    // Overlaps no deeper than this make no contact, metres.
    static constexpr float kMinDepth = 0.001f;

    // Calls `callback` once when the shapes overlap deeper than kMinDepth,
    // with the shapes' owners, the unit normal between the solver's witness
    // points (its own normal is not used), the witnesses and the depth. A
    // mesh triangle whose plane leaves the other shape surely apart decides
    // the pair without the solver; one the solver finds overlapping pushes
    // the other shape out through its front, along its face normal.
    void SolveClosestPoints(EmCollisionGJKCallback& callback);

    const EmCollShapeConvex* m_pShapeA = nullptr;
    const EmCollShapeConvex* m_pShapeB = nullptr;
    const KoMatrix44* m_transA = nullptr;
    const KoMatrix44* m_transB = nullptr;

    // Solves since the collision world last reset it; a statistic.
    static uint32_t ms_uUpdatesThisFrame;
};
