/*
 * Ties the pair table to the result array. AddResult finds or makes a pair and gives it a result
 * slot, new or from the free stack; removal hands the slot back before the pair goes. Results can
 * be marked dead and swept later by RemovedDeadResults, or removed at once by object.
 * UpdateResults refreshes and prunes the stored points and frees results left empty. These
 * removals share the walk in RemoveWhere.
 */
#include "collision/narrowphase/EmCollisionResultPairManager.h"

#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"

EmCollisionObject* EmCollisionResultPairManager::Object1(const EmCollisionPair& pair)
{
    return static_cast<EmCollisionObject*>(pair.m_pObj1);
}

EmCollisionObject* EmCollisionResultPairManager::Object2(const EmCollisionPair& pair)
{
    return static_cast<EmCollisionObject*>(pair.m_pObj2);
}

EmCollisionResult* EmCollisionResultPairManager::GetResult(const EmCollisionPair& pair)
{
    return pair.m_userIndex == EmCollisionPair::kNoUserIndex ? nullptr : &m_results[pair.m_userIndex];
}

EmCollisionResult* EmCollisionResultPairManager::AddResult(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                                           EmCollisionWorld* pWorld, void* pUserData,
                                                           bool& bNewResult)
{
    bNewResult = false;
    EmCollisionPair* pair = AddPair(pObj1->m_uUniqueId, pObj2->m_uUniqueId, pObj1, pObj2, pUserData);
    if (pair == nullptr)
        return nullptr;
    if (pair->m_userIndex == EmCollisionPair::kNoUserIndex) {
        uint32_t index;
        if (!m_freeResults.IsEmpty())
            index = m_freeResults.Pop();
        else
            index = m_results.PushBack(EmCollisionResult());
        pair->m_userIndex = index;
        EmCollisionResult& result = m_results[index];
        // A reused slot keeps whatever is not reset here, old points included, so the count must
        // be zeroed. A and B are fixed when the result is made; AddNewPoint copes with a caller
        // using the other order.
        result.m_uValidPoints = 0;
        result.m_pObjA = pObj1;
        result.m_pObjB = pObj2;
        result.m_pWorld = pWorld;
        result.m_bNewResult = true;
        bNewResult = true;
    }
    return &m_results[pair->m_userIndex];
}

void EmCollisionResultPairManager::MarkSingleResultDead(EmCollisionPair* pair)
{
    pair->m_bDead = true;
    // Marking one pair twice counts 2, so the count tells only whether a sweep may be needed, not
    // how many pairs will go.
    ++m_uNumDead;
}

void EmCollisionResultPairManager::MarkAllResultsDead(EmCollisionObject* o)
{
    for (EmCollisionPair& pair : *this)
        if (Object1(pair) == o || Object2(pair) == o)
            MarkSingleResultDead(&pair);
}

void EmCollisionResultPairManager::RemovePairAndResult(EmCollisionPair& pair)
{
    // The slot is freed first, because after RemovePair this reference may name the pair moved
    // into the gap.
    if (pair.m_userIndex != EmCollisionPair::kNoUserIndex)
        m_freeResults.Push(pair.m_userIndex);
    RemovePair(pair.m_pairId0, pair.m_pairId1, pair.m_pUserData);
}

template <typename Test>
void EmCollisionResultPairManager::RemoveWhere(Test test)
{
    // With pairs P0, P1, P2, removing slot 0 puts P2 there and the count falls to 2; slot stays 0,
    // so P2 is tested next. Each pair is tested once, which matters because UpdateResults changes
    // points inside its test.
    uint32_t slot = 0;
    while (slot < GetNumPairs()) {
        EmCollisionPair& pair = GetPair(slot);
        if (test(pair))
            RemovePairAndResult(pair);
        else
            ++slot;
    }
}

void EmCollisionResultPairManager::RemovedDeadResults()
{
    if (m_uNumDead == 0)
        return;
    RemoveWhere([](EmCollisionPair& pair) {
        if (!pair.m_bDead)
            return false;
        // Cleared while the reference still names this pair.
        pair.m_bDead = false;
        return true;
    });
    m_uNumDead = 0;
}

void EmCollisionResultPairManager::RemoveAllResults(EmCollisionObject* pObj)
{
    RemoveWhere([pObj](const EmCollisionPair& pair) { return Object1(pair) == pObj || Object2(pair) == pObj; });
}

void EmCollisionResultPairManager::ForgetAllResults()
{
    // The indices must be collected before Empty drops the pairs that hold them.
    for (EmCollisionPair& pair : *this)
        if (pair.m_userIndex != EmCollisionPair::kNoUserIndex)
            m_freeResults.Push(pair.m_userIndex);
    Empty();
    m_uNumDead = 0;
}

void EmCollisionResultPairManager::UpdateResults()
{
    RemoveWhere([this](const EmCollisionPair& pair) {
        EmCollisionResult* result = GetResult(pair);
        if (result == nullptr)
            return false;
        if (EmCollisionWorld::RestingTogether(result->m_pObjA, result->m_pObjB))
            return false; // kept as they were until one of them wakes
        const KoMatrix44& comA = result->m_pObjA->m_mCOMTransform;
        const KoMatrix44& comB = result->m_pObjB->m_mCOMTransform;
        uint32_t j = 0;
        while (j < result->m_uValidPoints) {
            EmCollisionPoint& point = result->m_points[j];
            bool dropped = !result->m_pWorld->CanObjectsCollide(result->m_pObjA, result->m_pObjB);
            // A point with zero life skips the refresh and both distance tests; it goes only if
            // its objects may not collide.
            if (!dropped && point.m_fLife > 0.0f) {
                if (point.GetFlag(EmCollisionPoint::kActiveOnlyThisUpdate)) {
                    dropped = true;
                } else {
                    point.m_vPointA = point.m_vLocalRelOnA.MatrixMultiply(comA);
                    point.m_vPointB = point.m_vLocalRelOnB.MatrixMultiply(comB);
                    const KoVector3 separation = point.m_vPointB - point.m_vPointA;
                    const KoVector3& normal = point.m_normal.m_vDir;
                    point.m_fPenetration = separation.DotProduct(normal).v;
                    point.m_vRawNormal.w = separation.DotProduct(point.m_vRawNormal.AsKoVector3()).v;
                    point.m_vRelOnA = point.m_vPointA - comA.GetRowW().AsKoVector3();
                    point.m_vRelOnB = point.m_vPointB - comB.GetRowW().AsKoVector3();
                    // The part of the gap across the normal. With normal (0,1,0) and separation
                    // (0.03,0.01,0), penetration is 0.01 and slide (-0.03,0,0); its square 0.0009
                    // exceeds 0.0004, so the point goes.
                    const KoVector3 slide = point.m_vPointA - (point.m_vPointB - normal * point.m_fPenetration);
                    dropped = point.m_fPenetration < -kBreakingDistance ||
                              slide.GetLengthSquared().v > kSlideDistanceSquared;
                }
            }
            // The last point fills the gap and j stays, so that the moved point is examined too.
            if (dropped)
                point = result->m_points[--result->m_uValidPoints];
            else
                ++j;
        }
        // Also frees a result that was made but holds no point by the time of this update.
        return result->m_uValidPoints == 0;
    });
}

void EmCollisionResultPairManager::GrowResults(uint32_t size)
{
    // All results may be free at once, so the free stack needs the same room as the array.
    m_freeResults.Reserve(size);
    m_results.Reserve(size);
    GrowTo(size);
}
