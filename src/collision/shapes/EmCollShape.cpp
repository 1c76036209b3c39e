/*
 * Ties a shape's lifetime to its slot in the collision cache, and boxes convex shapes from their
 * transformed vertices.
 */
#include "collision/shapes/EmCollShape.h"

#include "collision/world/CollisionAabb.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "foundation/Assert.h"

EmCollShape::EmCollShape(bool takeCacheSlot) : m_uFlagsAndAABBIndex(kNoAABBIndex)
{
    if (!takeCacheSlot)
        return;
    KART_ASSERT(EmCollisionCache::ms_pInstance != nullptr);
    // The mask clears both flag bits, so a new shape starts with no overrides set.
    m_uFlagsAndAABBIndex = EmCollisionCache::ms_pInstance->AddAABB() & kAABBIndexMask;
}

EmCollShape::~EmCollShape()
{
    if (HasAABBSlot())
        EmCollisionCache::ms_pInstance->RemoveAABB(GetAABBIndex());
}

void EmCollShapeConvex::UpdateAABB(const KoMatrix44& transform, EmAABB& box) const
{
    box.Reset();
    for (uint32_t i = 0; i < GetNumVerts(); ++i) {
        KoVector3 v;
        GetLocalVertex(i, v);
        box.IncludeLocal(v.MatrixMultiply(transform));
    }
    box.CopyLocalToWorld();
}
