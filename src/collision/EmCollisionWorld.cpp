/*
 * Keeps the list of live collision objects and decides which pairs go on to contact handling.
 * Pairs reported through the pair interface are sorted by type bits into the broad phase's table
 * or a ray-like object's own list. CanObjectsCollide is a separate, finer test on bodies, flags
 * and set-up records, and FindResult gives a pair its contact result. The world owns the broad
 * phase and the result store, but not the objects.
 */
#include "collision/EmCollisionWorld.h"

#include <initializer_list>

#include "collision/CollidableBody.h"
#include "collision/EmCollisionCache.h"
#include "collision/EmCollisionObject.h"
#include "collision/EmCollisionResultPairManager.h"
#include "collision/EmSAPObject.h"
#include "resources/CollidableBodySetup.h"

EmCollisionWorld* g_pCollisionWorld = nullptr;

namespace {

// A null object has no type bits, so it counts as neither ray-like nor a collision object.
uint32_t SAPType(const EmSAPObject* o)
{
    return o != nullptr ? o->m_uSAPType : 0;
}

} // namespace

void EmCollisionWorldSAPAddPairs::AddPair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b)
{
    const uint32_t typeA = SAPType(a);
    const uint32_t typeB = SAPType(b);
    const bool rayA = (typeA & EmSAPObject::kSAPRayLike) != 0;
    const bool rayB = (typeB & EmSAPObject::kSAPRayLike) != 0;
    if (!rayA && !rayB) {
        const uint32_t both = typeA & typeB;
        // The same-kind bit blocks a pair only when both sides carry it; one side alone still
        // pairs.
        if ((both & EmSAPObject::kSAPCollisionObject) != 0 && (both & EmSAPObject::kSAPNoPairWithSameKind) == 0)
            EmCollisionSAPPairAddInterface::AddPair(idA, idB, a, b);
    } else if (rayA != rayB) {
        // Exactly one side is ray-like here. Two ray-like objects match neither branch, so their
        // pair is dropped.
        EmSAPObject* ray = rayA ? a : b;
        ray->GetPairManager()->AddPair(static_cast<uint16_t>(idA), static_cast<uint16_t>(idB), a, b, nullptr);
    }
}

void EmCollisionWorldSAPAddPairs::RemovePair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b)
{
    // AddPair's choice is not repeated: the table is asked first, then the list of each ray-like
    // side.
    EmCollisionSAPPairAddInterface::RemovePair(idA, idB, a, b);
    for (EmSAPObject* o : {a, b})
        if ((SAPType(o) & EmSAPObject::kSAPRayLike) != 0)
            o->GetPairManager()->RemovePair(static_cast<uint16_t>(idA), static_cast<uint16_t>(idB), nullptr);
}

EmCollisionWorld::EmCollisionWorld()
{
    EmCollisionCache::CreateCache();
    m_pCollisionObjects.Reserve(kReservedObjects);
    m_pUserCollisionObjects.Reserve(kReservedUserObjects);
    m_pRayCastPairs.GrowTo(kReservedRayCastPairs);
    m_pSweepAndPrune = new EmCollisionSweepAndPrune(&m_pairInterface);
    m_pCollisionPairs = new EmCollisionResultPairManager();
    m_pCollisionPairs->GrowResults(kReservedResults);
}

EmCollisionWorld::~EmCollisionWorld()
{
    for (uint32_t i = 0; i < m_pCollisionObjects.Size(); ++i) {
        m_pCollisionObjects[i]->m_pWorld = nullptr;
        m_pCollisionObjects[i]->m_uSAPHandle = EmCollisionObject::kNoSAPHandle;
    }
    delete m_pSweepAndPrune;
    delete m_pCollisionPairs;
}

void EmCollisionWorld::Add(EmCollisionObject* o)
{
    m_pCollisionObjects.Push(o);
    // The world pointer is set before the visibility update and, in Remove, cleared after it, so
    // the object has its world during both calls.
    o->m_pWorld = this;
    o->UpdateSAPVisibility(false);
}

void EmCollisionWorld::Remove(EmCollisionObject* o)
{
    const uint32_t i = m_pCollisionObjects.IndexOf(o);
    if (i == m_pCollisionObjects.Size())
        return;
    m_pCollisionObjects.RemoveAt(i);
    m_pCollisionPairs->RemoveAllResults(o);
    o->UpdateSAPVisibility(false);
    o->m_pWorld = nullptr;
}

bool EmCollisionWorld::CanObjectsCollide(const EmCollisionObject* a, const EmCollisionObject* b) const
{
    const CollidableBody* bodyA = a->m_pBody;
    const CollidableBody* bodyB = b->m_pBody;
    if (bodyA == nullptr || bodyB == nullptr || a == b || bodyA == bodyB)
        return false;
    if (a->GetEffectiveShape() == nullptr || b->GetEffectiveShape() == nullptr)
        return false;
    if (bodyA->GetFlag(CollidableBody::kCollisionUnderNetControl) ||
        bodyB->GetFlag(CollidableBody::kCollisionUnderNetControl))
        return false;
    auto resting = [](const CollidableBody* body) {
        return body->GetFlag(CollidableBody::kIsStatic) || body->GetFlag(CollidableBody::kAtRest);
    };
    // A body at rest on a static one is skipped, for example, unless either is a static collider.
    if (resting(bodyA) && resting(bodyB) && !bodyA->GetFlag(CollidableBody::kIsStaticCollider) &&
        !bodyB->GetFlag(CollidableBody::kIsStaticCollider))
        return false;
    for (const CollidableBody* body : {bodyA, bodyB})
        if (body->GetFlag(CollidableBody::kGhosted) || !body->GetFlag(CollidableBody::kActive) ||
            !body->GetFlag(CollidableBody::kHasActiveCollisions))
            return false;
    if (!a->m_bIsActive || !b->m_bIsActive)
        return false;
    // An object without a set-up record has no type and collides with none.
    if (a->m_pSetupObj == nullptr || b->m_pSetupObj == nullptr)
        return false;
    const EmCollisionObjSetup& setupA = *a->m_pSetupObj;
    const EmCollisionObjSetup& setupB = *b->m_pSetupObj;
    // Both sides must accept each other. If A has type 0x2 and accepts 0x4, while B has type 0x4
    // and accepts 0x1, the first test gives 0 and they do not collide.
    return (setupB.m_uPhysCollideTypesFlag & setupA.m_uPhysObjectType) != 0 &&
           (setupB.m_uPhysObjectType & setupA.m_uPhysCollideTypesFlag) != 0;
}

EmCollisionResult* EmCollisionWorld::FindResult(EmCollisionObject* a, EmCollisionObject* b, void* userData)
{
    bool isNew = false;
    return m_pCollisionPairs->AddResult(a, b, this, userData, isNew);
}
