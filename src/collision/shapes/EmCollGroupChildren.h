#pragma once

#include <cstdint>

#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/world/EmCollisionObject.h"

// The world transform of a group child: its place in the group times the
// group's, or, for an attached group's child that carries its own world
// matrix, that matrix.
inline KoMatrix44 GroupChildWorldTransform(const EmCollShapeGroupEntry& entry, const KoMatrix44& groupWorld,
                                           bool attached)
{
    const EmCollShape* child = entry.m_pShape;
    if (attached && child->HasTransformOverride() && child->m_pWorldTransformOverrideMatrix != nullptr)
        return *child->m_pWorldTransformOverrideMatrix;
    KoMatrix44 m;
    m.SetMul(entry.m_mLocalTransform, groupWorld);
    return m;
}

// Stands each child of the object's group (its effective shape, a group or
// an attached group) in for the group in turn: the child becomes the
// object's override shape and is owned by it, and the object is placed at
// the child's transform without touching the broad phase or its centre of
// mass. `visit(child)` runs for each child that `take(child)` accepts.
// Override, owner and transform are put back as they were, so a group
// inside a group unwinds level by level.
template <typename Take, typename Visit>
void ForEachGroupChild(EmCollisionObject* object, Take take, Visit visit)
{
    const auto* group = static_cast<const EmCollShapeGroupBase*>(object->GetEffectiveShape());
    const bool attached = group->GetType() == eATTACHED_GROUP_TYPE;
    const KoMatrix44 oldWorld = object->m_mWorldTransform;
    EmCollShape* oldOverride = object->m_pShapeOverride;
    for (uint32_t i = 0; i < group->GetNumShapes(); ++i) {
        const EmCollShapeGroupEntry& entry = group->GetEntry(i);
        if (!take(*entry.m_pShape))
            continue;
        EmCollisionObject* oldOwner = entry.m_pShape->m_pOwner;
        entry.m_pShape->m_pOwner = object;
        object->m_pShapeOverride = entry.m_pShape;
        object->SetWorldTransform(GroupChildWorldTransform(entry, oldWorld, attached), false);
        visit(*entry.m_pShape);
        object->m_pShapeOverride = oldOverride;
        entry.m_pShape->m_pOwner = oldOwner;
    }
    object->SetWorldTransform(oldWorld, false);
}
