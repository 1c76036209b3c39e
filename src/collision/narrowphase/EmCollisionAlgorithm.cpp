/*
 * Turns one pair of collision objects into contact points, or breaks it into simpler pairs. Groups
 * go child by child back through the world's algorithm table, and a mesh goes through a triangle
 * callback. Convex pairs end the descent: box contacts are tried first, then the GJK solver, and
 * both feed the same generator, which stores points in the pair's result. The code reads effective
 * shapes throughout, because a child may be standing in for its object's own shape.
 */
#include "collision/narrowphase/EmCollisionAlgorithm.h"

#include "collision/shapes/EmCollShape.h"
#include "collision/shapes/EmCollGroupChildren.h"
#include "collision/shapes/EmCollTriangleCallBack.h"
#include "collision/narrowphase/EmCollisionBoxContacts.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/shapes/TriangleSearchFlags.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

bool IsOfType(const EmCollisionObject* o, eEmCollShapeType type)
{
    return o->GetEffectiveShape()->GetType() == type;
}

// Each child of the group object's group against the other object, the
// group object passed first whichever it was in the world's call.
void ProcessChildren(EmCollisionObject* pObj1, EmCollisionObject* pObj2, EmCollisionWorld& world,
                     eEmCollShapeType groupType)
{
    // With two groups the first is taken apart here; the second still counts as `other`, and the
    // table lookup for each child decides how it is handled.
    const bool firstIsGroup = IsOfType(pObj1, groupType);
    EmCollisionObject* group = firstIsGroup ? pObj1 : pObj2;
    EmCollisionObject* other = firstIsGroup ? pObj2 : pObj1;
    const EmCollisionAlgorithm* algorithm = nullptr;
    ForEachGroupChild(
        group,
        [&](const EmCollShape& child) {
            // Looked up per child, since children may differ in type. The second lambda relies on
            // the pointer left here, so a child without an algorithm must return false.
            algorithm = world.FindAlgorithm(&child, other->GetEffectiveShape());
            return algorithm != nullptr;
        },
        [&](const EmCollShape&) { algorithm->ProcessCollision(group, other, world); });
}

} // namespace

void EmCollisionAlgorithmConvexConvex::ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                                        EmCollisionWorld& world) const
{
    EmCollisionResultCCGenerator generator(world, m_pUserData, m_pCallBack);
    const EmCollShape* shape1 = pObj1->GetEffectiveShape();
    const EmCollShape* shape2 = pObj2->GetEffectiveShape();
    EmCollisionContacts contacts;
    // True means the pair was of a kind handled here, not that it touches: separated boxes give
    // true with no contacts and must not fall through to the solver.
    if (FindBoxContacts(*shape1, pObj1->m_mWorldTransform, *shape2, pObj2->m_mWorldTransform, contacts)) {
        ++EmCollisionGJK::ms_uUpdatesThisFrame;
        for (uint32_t i = 0; i < contacts.m_uCount; ++i) {
            const EmCollisionContact& c = contacts.m_contacts[i];
            // The normal is the way the first object is pushed out. Boxes of half extent 1 centred
            // at x = 0 and x = 1.5 give normal -x, depth 0.5, onFirst at x = 1 and onSecond at x =
            // 0.5.
            generator.OnAddResult(shape1->m_pOwner, shape2->m_pOwner, c.normal, c.onFirst, c.onSecond, c.depth);
        }
        return;
    }
    m_gjkSolver.m_pShapeA = static_cast<const EmCollShapeConvex*>(pObj1->GetEffectiveShape());
    m_gjkSolver.m_pShapeB = static_cast<const EmCollShapeConvex*>(pObj2->GetEffectiveShape());
    m_gjkSolver.m_transA = &pObj1->m_mWorldTransform;
    m_gjkSolver.m_transB = &pObj2->m_mWorldTransform;
    m_gjkSolver.SolveClosestPoints(generator);
}

void EmCollisionResultCCGenerator::OnAddResult(const EmCollisionObject* a, const EmCollisionObject* pShapeB,
                                               const KoVector3& normalToB, const KoVector3& pointOnA,
                                               const KoVector3& pointOnB, float fDepth)
{
    auto* objA = const_cast<EmCollisionObject*>(a);
    auto* objB = const_cast<EmCollisionObject*>(pShapeB);
    EmCollisionResult* result = m_world.FindResult(objA, objB, m_pUserData);
    if (result == nullptr)
        return; // no result could be made for the pair
    // Lent to the result only while the point is added, then cleared, so a later add cannot reach
    // a callback from this pair.
    result->m_pCurrCallback = m_pCallback;
    result->AddNewPoint(objB, normalToB, pointOnA, pointOnB, fDepth);
    result->m_pCurrCallback = nullptr;
}

void EmCollisionAlgorithmConvexConcave::ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                                         EmCollisionWorld& world) const
{
    const bool firstIsMesh = IsOfType(pObj1, eMESH_TYPE);
    EmCollisionObject* concave = firstIsMesh ? pObj1 : pObj2;
    EmCollisionObject* convex = firstIsMesh ? pObj2 : pObj1;
    const auto* concaveShape = static_cast<const EmCollShapeConcave*>(concave->GetEffectiveShape());
    // A track's whole mesh, which its node shapes stand in for, stays in the
    // broad phase and meets every body: its pairs stop here.
    if (concaveShape->HandsOutNothing())
        return;
    MemoryLibDebug::PushDebugAnnotation("::ProcessCollision");
    EmCollTriangleCallBack callback(world, convex, concave);
    // The union of both objects' types, so the flags come out the same whichever object is the
    // mesh.
    callback.m_searchFlags = TriangleSearchFlags(pObj1->GetPhysCollideTypes() | pObj2->GetPhysCollideTypes());
    const EmCollShape* convexShape = convex->GetEffectiveShape();
    // The triangle search needs the convex shape's cached box; a shape without a slot tests no
    // triangles and makes no contact.
    if (convexShape->HasAABBSlot()) {
        const EmAABB& box = EmCollisionCache::ms_pInstance->GetAABB(convexShape->GetAABBIndex());
        concaveShape->ProcessTriangles(box, callback);
    }
    // Pairs with the push above; the early return for an empty mesh comes before the push, so the
    // annotations stay balanced.
    MemoryLibDebug::PopDebugAnnotation();
}

void EmCollisionAlgorithmGroup::ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                                 EmCollisionWorld& world) const
{
    ProcessChildren(pObj1, pObj2, world, eGROUP_TYPE);
}

void EmCollisionAlgorithmAttachedGroup::ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                                         EmCollisionWorld& world) const
{
    ProcessChildren(pObj1, pObj2, world, eATTACHED_GROUP_TYPE);
}
