#include "collision/world/EmCollisionWorld.h"

#include <initializer_list>

#include "collision/body/CollidableBody.h"
#include "collision/narrowphase/EmCollisionAlgorithm.h"
#include "collision/shapes/EmCollShape.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/world/EmSAPObject.h"
#include "resources/setup/CollidableBodySetup.h"

EmCollisionWorld* g_pCollisionWorld = nullptr;

namespace {

// Two collision objects whose set-ups do not touch each other never collide
// (the collision pass skips them), so they need no pair: many items in one
// place then cost their boxes' passes and no table searches. A set-up never
// changes, so a pair left out is left out alike when it would be removed.
// A racer's pairs all stay: its queries read them whether or not they
// collide.
bool CanEverMeet(const SAPPairKey& a, const SAPPairKey& b)
{
    return ((a.m_uObjectType | b.m_uObjectType) & EmCollisionObject::kRacerObjectType) != 0 ||
           ((b.m_uCollideTypes & a.m_uObjectType) != 0 && (b.m_uObjectType & a.m_uCollideTypes) != 0);
}

// A ray-like object's pair with `other`: only with what its casts may take.
bool RayMayTake(const SAPPairKey& ray, const SAPPairKey& other)
{
    return (other.m_uCollideTypes & ray.m_uCollideTypes) != 0;
}

// Both are collision objects of kinds that may pair.
bool PairsWithin(uint32_t typeA, uint32_t typeB)
{
    const uint32_t both = typeA & typeB;
    return (both & EmSAPObject::kSAPCollisionObject) != 0 && (both & EmSAPObject::kSAPNoPairWithSameKind) == 0;
}

bool IsRayLike(const SAPPairKey& key)
{
    return (key.m_uSAPType & EmSAPObject::kSAPRayLike) != 0;
}

} // namespace

// Two collision objects that may collide, or a ray-like object and what its
// casts may take.
bool EmCollisionWorldSAPAddPairs::MayPair(const SAPPairKey& a, const SAPPairKey& b) const
{
    const bool rayA = IsRayLike(a);
    const bool rayB = IsRayLike(b);
    if (!rayA && !rayB)
        return PairsWithin(a.m_uSAPType, b.m_uSAPType) && CanEverMeet(a, b);
    if (rayA == rayB)
        return false;
    return rayA ? RayMayTake(a, b) : RayMayTake(b, a);
}

// The table a pair goes to: a ray-like object's own list for its pairs,
// the broad phase's for two collision objects. The broad phase reports only
// pairs MayPair allows, so neither object is null and at most one is
// ray-like.
EmCollisionPairManager* EmCollisionWorldSAPAddPairs::TableFor(EmSAPObject* a, EmSAPObject* b) const
{
    if (a->HasSAPType(EmSAPObject::kSAPRayLike))
        return a->GetPairManager();
    if (b->HasSAPType(EmSAPObject::kSAPRayLike))
        return b->GetPairManager();
    return m_pPairManager;
}

void EmCollisionWorldSAPAddPairs::AddPair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b)
{
    if (EmCollisionPairManager* table = TableFor(a, b))
        table->AddPair(static_cast<uint16_t>(idA), static_cast<uint16_t>(idB), a, b, nullptr);
}

// A pair can only be in the table AddPair routes it to, so only that table
// is searched. A pair's boxes always overlap on two axes (it is added so,
// and losing overlap on an axis removes it), so a box leaving the broad
// phase, whose minimum then passes the maximum of every box it overlaps,
// takes all its pairs with it: an index handed out again names no old pair.
void EmCollisionWorldSAPAddPairs::RemovePair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b)
{
    if (EmCollisionPairManager* table = TableFor(a, b))
        table->RemovePair(static_cast<uint16_t>(idA), static_cast<uint16_t>(idB), nullptr);
}

EmCollisionWorld::EmCollisionWorld()
{
    EmCollisionCache::CreateCache();
    m_pCollisionObjects.Reserve(kReservedObjects);
    m_pUserCollisionObjects.Reserve(kReservedUserObjects);
    m_pRayCastPairs.GrowTo(kReservedRayCastPairs);
    CreateAlgorithms();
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
    for (EmCollisionAlgorithm* algorithm : m_pAlgorithms)
        delete algorithm;
    delete m_pSweepAndPrune;
    delete m_pCollisionPairs;
}

// Convex with convex, convex with mesh, then anything with a group or an
// attached group; nothing else (mesh with mesh, anything with an infinite
// shape).
void EmCollisionWorld::CreateAlgorithms()
{
    EmCollisionAlgorithm* convexConvex = new EmCollisionAlgorithmConvexConvex();
    EmCollisionAlgorithm* convexConcave = new EmCollisionAlgorithmConvexConcave();
    EmCollisionAlgorithm* group = new EmCollisionAlgorithmGroup();
    EmCollisionAlgorithm* attachedGroup = new EmCollisionAlgorithmAttachedGroup();
    m_pAlgorithms[0] = convexConvex;
    m_pAlgorithms[1] = convexConcave;
    m_pAlgorithms[2] = group;
    m_pAlgorithms[3] = attachedGroup;
    auto convex = [](uint32_t t) { return t <= eCYLINDER_TYPE; };
    for (uint32_t i = 0; i < eNUM_TYPES; ++i) {
        for (uint32_t j = 0; j < eNUM_TYPES; ++j) {
            EmCollisionAlgorithm*& entry = m_pAlgorithmTable[i][j];
            if (convex(i) && convex(j))
                entry = convexConvex;
            else if ((convex(i) && j == eMESH_TYPE) || (i == eMESH_TYPE && convex(j)))
                entry = convexConcave;
            else if (i == eGROUP_TYPE || j == eGROUP_TYPE)
                entry = group;
            else if (i == eATTACHED_GROUP_TYPE || j == eATTACHED_GROUP_TYPE)
                entry = attachedGroup;
            else
                entry = nullptr;
        }
    }
}

EmCollisionAlgorithm* EmCollisionWorld::FindAlgorithm(const EmCollShape* a, const EmCollShape* b) const
{
    return FindAlgorithm(a->GetType(), b);
}

EmCollisionAlgorithm* EmCollisionWorld::FindAlgorithm(eEmCollShapeType typeA, const EmCollShape* b) const
{
    const eEmCollShapeType typeB = b->GetType();
    if (typeA >= eNUM_TYPES || typeB >= eNUM_TYPES)
        return nullptr;
    return m_pAlgorithmTable[typeA][typeB];
}

void EmCollisionWorld::Setup(bool)
{
    m_pCollisionPairs->ForgetAllResults();
}

void EmCollisionWorld::Add(EmCollisionObject* o)
{
    m_pCollisionObjects.Push(o);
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

bool EmCollisionWorld::RestingTogether(const EmCollisionObject* a, const EmCollisionObject* b)
{
    const CollidableBody* bodyA = a->m_pBody;
    const CollidableBody* bodyB = b->m_pBody;
    if (bodyA == nullptr || bodyB == nullptr)
        return false;
    const auto resting = [](const CollidableBody* body) {
        return body->IsSleeping() || body->GetFlag(CollidableBody::kIsStatic);
    };
    return resting(bodyA) && resting(bodyB) && (bodyA->IsSleeping() || bodyB->IsSleeping());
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
    return (setupB.m_uPhysCollideTypesFlag & setupA.m_uPhysObjectType) != 0 &&
           (setupB.m_uPhysObjectType & setupA.m_uPhysCollideTypesFlag) != 0;
}

EmCollisionResult* EmCollisionWorld::FindResult(EmCollisionObject* a, EmCollisionObject* b, void* userData)
{
    bool isNew = false;
    return m_pCollisionPairs->AddResult(a, b, this, userData, isNew);
}
