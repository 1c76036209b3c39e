/*
 * Finds the contacts of two collision objects according to the shapes they wear. Convex pairs go
 * to the GJK solver, and the generator files what it finds in the pair's result. A mesh is broken
 * into triangles near the convex object's box, and a group into its children; each piece gets its
 * own algorithm from the world and is worn by the outer object as a shape override, so nested
 * shapes unwind to convex pairs. Objects are changed while this runs, and their overrides and
 * transforms are restored afterwards.
 */
#include "collision/EmCollisionAlgorithm.h"

#include "collision/EmCollShape.h"
#include "collision/EmCollShapeGroup.h"
#include "collision/EmCollTriangleCallBack.h"
#include "collision/EmCollisionCache.h"
#include "collision/EmCollisionObject.h"
#include "collision/EmCollisionResult.h"
#include "collision/EmCollisionWorld.h"
#include "foundation/memory/MemoryLibDebug.h"
#include "resources/CollidableBodySetup.h"

namespace {

// Collide-type bits and the triangle flags they select.
struct TriangleSelection {
    uint32_t collideType;
    uint16_t triangleFlag;
};
constexpr TriangleSelection kTriangleSelections[] = {
    {0x1, 0x0001},
    {0x800, 0x0002},
    {0x1000, 0x0004},
    {0x2000, 0x0008},
};
// The triangle flag searched when no collide type selects any.
constexpr uint16_t kUnselectedTriangles = 0x8000;

uint32_t CollideTypes(const EmCollisionObject* o)
{
    // An object without a set-up adds no collide types, leaving the choice to the other one.
    return o->m_pSetupObj != nullptr ? o->m_pSetupObj->m_uPhysCollideTypesFlag : 0;
}

uint16_t TriangleSearchMask(const EmCollisionObject* a, const EmCollisionObject* b)
{
    // Types from either object count: 0x1 on one and 0x2000 on the other give 0x0001 | 0x0008 =
    // 0x0009. The result is never 0, which would match no triangle.
    const uint32_t types = CollideTypes(a) | CollideTypes(b);
    uint16_t mask = 0;
    for (const TriangleSelection& s : kTriangleSelections)
        if ((types & s.collideType) != 0)
            mask = static_cast<uint16_t>(mask | s.triangleFlag);
    return mask != 0 ? mask : kUnselectedTriangles;
}

// Each child of the group object's group against the other object, the
// group object standing in for the child. Override, owner and transform are
// put back as they were, so a group inside a group (or a mesh) unwinds.
template <typename Group>
void ProcessChildren(EmCollisionObject* groupObject, EmCollisionObject* other, EmCollisionWorld& world,
                     KoMatrix44 (*childTransform)(const EmCollShapeGroupEntry&, const KoMatrix44&))
{
    // Fetched before the loop, because setting an override changes what GetEffectiveShape returns.
    // The cast is unchecked, so the caller must pass the object that holds a Group.
    const auto* group = static_cast<const Group*>(groupObject->GetEffectiveShape());
    // A copy, since the object's own transform is overwritten for each child and the next one is
    // still placed from the original.
    const KoMatrix44 oldWorld = groupObject->m_mWorldTransform;
    EmCollShape* oldOverride = groupObject->m_pShapeOverride;
    for (uint32_t i = 0; i < group->GetNumShapes(); ++i) {
        const EmCollShapeGroupEntry& entry = group->GetEntry(i);
        const EmCollisionAlgorithm* algorithm = world.FindAlgorithm(entry.m_pShape, other->GetEffectiveShape());
        if (algorithm == nullptr)
            continue;
        EmCollisionObject* oldOwner = entry.m_pShape->m_pOwner;
        // Contacts are reported by shape owner, so this credits the child's contacts to the group
        // object.
        entry.m_pShape->m_pOwner = groupObject;
        groupObject->m_pShapeOverride = entry.m_pShape;
        groupObject->SetWorldTransform(childTransform(entry, oldWorld), false);
        algorithm->ProcessCollision(groupObject, other, world);
        groupObject->m_pShapeOverride = oldOverride;
        entry.m_pShape->m_pOwner = oldOwner;
    }
    // Once after the loop is enough, as no child is placed from the one before it.
    groupObject->SetWorldTransform(oldWorld, false);
}

KoMatrix44 InGroup(const EmCollShapeGroupEntry& entry, const KoMatrix44& world)
{
    KoMatrix44 m;
    // The local placement applies first, then the group's: a child at (1, 0, 0) in an unturned
    // group at (5, 0, 0) lands at (6, 0, 0).
    m.SetMul(entry.m_mLocalTransform, world);
    return m;
}

KoMatrix44 InAttachedGroup(const EmCollShapeGroupEntry& entry, const KoMatrix44& world)
{
    const EmCollShape* child = entry.m_pShape;
    // A child with its own world matrix is placed by it outright, ignoring the entry and the
    // group. With the flag but no matrix it falls back to its place in the group.
    if (child->HasTransformOverride() && child->m_pWorldTransformOverrideMatrix != nullptr)
        return *child->m_pWorldTransformOverrideMatrix;
    return InGroup(entry, world);
}

bool IsOfType(const EmCollisionObject* o, eEmCollShapeType type)
{
    return o->GetEffectiveShape()->GetType() == type;
}

} // namespace

void EmCollisionAlgorithmConvexConvex::ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                                        EmCollisionWorld& world) const
{
    // The solver borrows pointers to the shapes and transforms and is refilled on each call, so it
    // holds one pair at a time. Both effective shapes must be convex, as the casts do not check.
    m_gjkSolver.m_pShapeA = static_cast<const EmCollShapeConvex*>(pObj1->GetEffectiveShape());
    m_gjkSolver.m_pShapeB = static_cast<const EmCollShapeConvex*>(pObj2->GetEffectiveShape());
    m_gjkSolver.m_transA = &pObj1->m_mWorldTransform;
    m_gjkSolver.m_transB = &pObj2->m_mWorldTransform;
    EmCollisionResultCCGenerator generator(world, m_pUserData, m_pCallBack);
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
    // Set only around AddNewPoint, so a point from a mesh run can be tied to its triangle. The
    // result is kept for the contact solver after the callback is gone, hence the clearing.
    result->m_pCurrCallback = m_pCallback;
    result->AddNewPoint(objB, normalToB, pointOnA, pointOnB, fDepth);
    result->m_pCurrCallback = nullptr;
}

void EmCollisionAlgorithmConvexConcave::ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                                         EmCollisionWorld& world) const
{
    MemoryLibDebug::PushDebugAnnotation("::ProcessCollision");
    // When the first object is not the mesh, the second is taken to be one without a test.
    const bool firstIsMesh = IsOfType(pObj1, eMESH_TYPE);
    EmCollisionObject* concave = firstIsMesh ? pObj1 : pObj2;
    EmCollisionObject* convex = firstIsMesh ? pObj2 : pObj1;
    EmCollTriangleCallBack callback(world, convex, concave);
    callback.m_searchFlags = TriangleSearchMask(pObj1, pObj2);
    const EmCollShape* convexShape = convex->GetEffectiveShape();
    // Without a slot there is no box to search the mesh with, and the pair makes no contacts.
    if (convexShape->HasAABBSlot()) {
        const EmAABB& box = EmCollisionCache::ms_pInstance->GetAABB(convexShape->GetAABBIndex());
        static_cast<const EmCollShapeConcave*>(concave->GetEffectiveShape())->ProcessTriangles(box, callback);
    }
    // Pairs with the push at the top, so an early return in between would leave the annotation
    // open.
    MemoryLibDebug::PopDebugAnnotation();
}

void EmCollisionAlgorithmGroup::ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                                 EmCollisionWorld& world) const
{
    // With two groups the first is opened here, and its children then meet the second, which is
    // opened in its turn: 2 children against 3 make 6 pairs.
    const bool firstIsGroup = IsOfType(pObj1, eGROUP_TYPE);
    ProcessChildren<EmCollShapeGroup>(firstIsGroup ? pObj1 : pObj2, firstIsGroup ? pObj2 : pObj1, world, InGroup);
}

void EmCollisionAlgorithmAttachedGroup::ProcessCollision(EmCollisionObject* pObj1, EmCollisionObject* pObj2,
                                                         EmCollisionWorld& world) const
{
    // The type tested has to match the template argument below, since ProcessChildren casts to it.
    const bool firstIsGroup = IsOfType(pObj1, eATTACHED_GROUP_TYPE);
    ProcessChildren<EmCollAttachedShapeGroup>(firstIsGroup ? pObj1 : pObj2, firstIsGroup ? pObj2 : pObj1, world,
                                              InAttachedGroup);
}
