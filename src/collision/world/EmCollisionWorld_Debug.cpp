// Debug drawing of the collision objects.
#include "collision/body/CollidableBody.h"
#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"
#include "engine/debug/KoDebugPrims.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

constexpr uint32_t kAxisColours[3] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu};

// Object type bits as the debug switches group them.
constexpr uint32_t kTrackType = 0x1;
constexpr uint32_t kRacerType = 0x2;
// Bits 2 to 9, which overlap neither the track bit nor the racer bit.
constexpr uint32_t kItemTypes = 0x3FC;

// An object with bits from several groups is shown when the switch of at least one of them is on.
// A type with no bit in these groups is never shown.
bool Shown(const EmCollisionObject* o)
{
    const uint32_t type = o->GetPhysObjectType();
    return ((type & kTrackType) != 0 && EmCollisionWorld::g_bShowCollisionTrack) ||
           ((type & kItemTypes) != 0 && EmCollisionWorld::g_bShowCollisionItems) ||
           ((type & kRacerType) != 0 && EmCollisionWorld::g_bShowCollisionRacers);
}

} // namespace

void EmCollisionWorld::DebugRender() const
{
    EmCollShapeMesh::BeginDebugRenderPass();
    for (uint32_t i = 0; i < m_pCollisionObjects.Size(); ++i)
        DebugRender(m_pCollisionObjects[i]);
}

void EmCollisionWorld::DebugRender(EmCollisionObject* o) const
{
    const EmCollShape* shape = o->GetEffectiveShape();
    if (!o->m_bIsActive || o->m_pBody == nullptr || !o->m_pBody->GetFlag(CollidableBody::kActive) ||
        !o->GetDebugRender() || shape == nullptr || !Shown(o))
        return;
    const eEmCollShapeType type = shape->GetType();
    // Groups are drawn child by child below, because each child has its own placement. Other
    // shapes draw themselves at the object's transform.
    if (type != eGROUP_TYPE && type != eATTACHED_GROUP_TYPE) {
        shape->DebugRender(o->m_debugColor, o->m_mWorldTransform);
        return;
    }
    const auto* group = static_cast<const EmCollShapeGroupBase*>(shape);
    for (uint32_t i = 0; i < group->GetNumShapes(); ++i) {
        const EmCollShapeGroupEntry& entry = group->GetEntry(i);
        // A plain group's child is placed relative to the object, so its local matrix comes first
        // in the product: a child at x = 1 in an unrotated, unscaled object at x = 10 is drawn at
        // x = 11. An attached group's child uses only its own override matrix, and is skipped when
        // it has none.
        if (type == eGROUP_TYPE) {
            KoMatrix44 m;
            m.SetMul(entry.m_mLocalTransform, o->m_mWorldTransform);
            entry.m_pShape->DebugRender(o->m_debugColor, m);
        } else if (entry.m_pShape->m_pWorldTransformOverrideMatrix != nullptr) {
            entry.m_pShape->DebugRender(o->m_debugColor, *entry.m_pShape->m_pWorldTransformOverrideMatrix);
        }
    }
}

void EmCollisionWorld::DebugRenderExtra() const
{
    for (uint32_t i = 0; i < m_pCollisionObjects.Size(); ++i) {
        const EmCollisionObject* o = m_pCollisionObjects[i];
        const CollidableBody* body = o->m_pBody;
        // Unlike DebugRender, this pass ignores the type switches and the object's own active
        // flag. It asks for an item set-up on a body that is static or active.
        if (body == nullptr || body->m_pSetupObject == nullptr || !body->m_pSetupObject->IsA(kClass_ItemSetup) ||
            !(body->GetFlag(CollidableBody::kIsStatic) || body->GetFlag(CollidableBody::kActive)))
            continue;
        const KoMatrix44& m = o->m_mWorldTransform;
        const KoVector3 origin = m.GetRowW().AsKoVector3();
        const KoVector3 axes[3] = {m.GetRowX().AsKoVector3(), m.GetRowY().AsKoVector3(), m.GetRowZ().AsKoVector3()};
        // Each line is as long as its matrix row, so a scaled transform shows as longer or shorter
        // axes.
        for (int axis = 0; axis < 3; ++axis)
            Debug_DrawLine3D(origin, origin + axes[axis], kAxisColours[axis], kAxisColours[axis]);
        const EmCollShape* shape = o->GetEffectiveShape();
        // The box is looked up by the shape's slot in the cache, so a shape without a slot gets
        // its axes only.
        if (shape != nullptr && shape->HasAABBSlot()) {
            const EmAABB& box = EmCollisionCache::ms_pInstance->GetAABB(shape->GetAABBIndex());
            Debug_DrawAabb3D(box.m_WorldMin, box.m_WorldMax, o->m_debugColor);
        }
    }
}
