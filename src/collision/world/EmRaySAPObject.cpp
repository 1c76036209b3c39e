/*
 * Puts a ray-like object into a world's broad phase, takes it out again, and picks the candidate
 * object from a pair. Entering stores the world and handle that leaving needs.
 */
#include "collision/world/EmRaySAPObject.h"

#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"

EmRaySAPObject::EmRaySAPObject() : EmSAPObject(kSAPRayLike)
{
    m_pairs.GrowTo(kPairCapacity);
}

EmRaySAPObject::~EmRaySAPObject()
{
    LeaveBroadPhase();
}

void EmRaySAPObject::EnterBroadPhase(EmCollisionWorld* world)
{
    m_pWorld = world;
    m_uSAPHandle = world->GetSweepAndPrune().AddObject(nullptr, this);
}

void EmRaySAPObject::LeaveBroadPhase()
{
    // A second call does nothing, so the destructor may follow an explicit leave.
    if (!IsInBroadPhase() || m_pWorld == nullptr)
        return;
    m_pWorld->GetSweepAndPrune().RemoveObject(m_uSAPHandle);
    m_uSAPHandle = kNoSAPHandle;
}

EmCollisionObject* EmRaySAPObject::CandidateOf(const EmCollisionPair& pair) const
{
    auto* one = static_cast<EmSAPObject*>(pair.m_pObj1);
    auto* other = one == this ? static_cast<EmSAPObject*>(pair.m_pObj2) : one;
    if (other == nullptr || !other->HasSAPType(kSAPCollisionObject))
        return nullptr;
    return static_cast<EmCollisionObject*>(other);
}
