#pragma once

#include <vector>

#include "collision/shapes/EmCollShape.h"
#include "collision/narrowphase/EmCollisionGJK.h"

// One contact the penetration query reported.
struct GjkContact {
    const EmCollisionObject* a;
    const EmCollisionObject* b;
    KoVector3 normal, onA, onB;
    float depth;
};

// The penetration query of two placed shapes, owned by `ownerA` and
// `ownerB`: the contacts it reports (none or one).
inline std::vector<GjkContact> SolvePenetration(EmCollShapeConvex& a, const KoMatrix44& ta, EmCollisionObject* ownerA,
                                                EmCollShapeConvex& b, const KoMatrix44& tb, EmCollisionObject* ownerB)
{
    class Recorder final : public EmCollisionGJKCallback {
    public:
        void OnAddResult(const EmCollisionObject* a, const EmCollisionObject* b, const KoVector3& normal,
                         const KoVector3& onA, const KoVector3& onB, float depth) override
        {
            contacts.push_back({a, b, normal, onA, onB, depth});
        }
        std::vector<GjkContact> contacts;
    } recorder;
    a.m_pOwner = ownerA;
    b.m_pOwner = ownerB;
    EmCollisionGJK gjk;
    gjk.m_pShapeA = &a;
    gjk.m_pShapeB = &b;
    gjk.m_transA = &ta;
    gjk.m_transB = &tb;
    gjk.SolveClosestPoints(recorder);
    return recorder.contacts;
}
