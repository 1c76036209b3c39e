#pragma once

#include <cstdint>

#include "collision/body/BktVector.h"
#include "collision/world/EmCollisionPairManager.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/world/EmCollisionSimpleStack.h"

// The store of contact results: a pair table keyed by the two objects'
// unique ids (and a user pointer) whose pairs name their result by index
// (m_userIndex) in a dense array; freed result slots are reused last in,
// first out, and keep their old points until rewritten. Removing a pair
// moves the last pair into its slot, so the walks below look at the same
// slot again after a removal.
class EmCollisionResultPairManager : public EmCollisionPairManager {
public:
    // Contacts that separate by more than this are dropped, metres.
    static constexpr float kBreakingDistance = 0.02f;
    // Contacts whose points slide apart by more than 0.02 m are dropped.
    static constexpr float kSlideDistanceSquared = 0.0004f;

    EmCollisionResultPairManager() = default;

    // The result of (pObj1, pObj2, pUserData), made when absent (then
    // `bNewResult` is set and the result has no point). Null when the pair
    // cannot be made: equal ids, or a pair table that cannot grow.
    EmCollisionResult* AddResult(EmCollisionObject* pObj1, EmCollisionObject* pObj2, EmCollisionWorld* pWorld,
                                 void* pUserData, bool& bNewResult);
    // Marks for RemovedDeadResults; every call counts.
    void MarkSingleResultDead(EmCollisionPair* pair);
    void MarkAllResultsDead(EmCollisionObject* o);
    void RemovedDeadResults();
    // Removes at once every pair of `pObj` and frees their results.
    void RemoveAllResults(EmCollisionObject* pObj);
    // Forgets every pair and frees every result; the storage stays.
    void ForgetAllResults();
    // Once per step: moves the stored points with their objects and drops
    // points whose objects can no longer collide, that separated or slid
    // apart, or that lived only one update; frees results left without
    // points.
    void UpdateResults();
    // Room for `size` results and pairs.
    void GrowResults(uint32_t size);

    EmCollisionResult& GetResult(uint32_t index) { return m_results[index]; }
    // The result of the pair, or null when it has none.
    EmCollisionResult* GetResult(const EmCollisionPair& pair);
    uint32_t GetNumDead() const { return m_uNumDead; }
    uint32_t GetNumResultSlots() const { return m_results.Size(); }
    uint32_t GetResultCapacity() const { return m_results.Capacity(); }
    uint32_t GetNumFreeResults() const { return m_freeResults.Size(); }

    static EmCollisionObject* Object1(const EmCollisionPair& pair);
    static EmCollisionObject* Object2(const EmCollisionPair& pair);

private:
    // Frees the pair's result (if any) and removes the pair.
    void RemovePairAndResult(EmCollisionPair& pair);
    // Removes every pair for which `test` holds, re-examining each slot
    // after a removal.
    template <typename Test>
    void RemoveWhere(Test test);

    uint32_t m_uNumDead = 0;
    BktVector<EmCollisionResult> m_results;
    EmCollisionSimpleStack m_freeResults;
};
