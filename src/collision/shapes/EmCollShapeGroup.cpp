/*
 * Keeps a list of owned child shapes and sums them up as one box and one centre of mass in the
 * group's frame. AddShape does this as each child arrives; bounds and inertia queries then read
 * only the stored box, so a later change to a child does not reach them. The attached group bounds
 * its children differently and can swap the whole box through SetOOBB.
 */
#include "collision/shapes/EmCollShapeGroup.h"

#include "collision/narrowphase/EmCollisionCache.h"
#include "foundation/Assert.h"

EmCollShapeGroupBase::EmCollShapeGroupBase(int32_t capacity) : EmCollShape(true)
{
    KART_ASSERT(capacity >= 0);
    if (capacity > 0)
        m_shapes.Reserve(static_cast<uint32_t>(capacity));
}

EmCollShapeGroupBase::~EmCollShapeGroupBase()
{
    for (EmCollShapeGroupEntry& entry : m_shapes)
        delete entry.m_pShape;
    m_shapes.Clear();
}

void EmCollShapeGroupBase::AddShape(const KoMatrix44& localTransform, EmCollShape* child)
{
    KART_ASSERT(child != nullptr);
    if (child == nullptr)
        return;
    // The entry goes in first so that the average below counts the new child and never divides by
    // zero.
    m_shapes.PushBack(EmCollShapeGroupEntry{localTransform, child});

    EmAABB childBox;
    child->UpdateAABB(ChildBoundsTransform(localTransform), childBox);
    if (child->HasAABBSlot())
        EmCollisionCache::ms_pInstance->GetAABB(child->GetAABBIndex()) = childBox;

    m_vGroupAABB.m_Min = KoVector3::GetMin(m_vGroupAABB.m_Min, childBox.m_Min);
    m_vGroupAABB.m_Max = KoVector3::GetMax(m_vGroupAABB.m_Max, childBox.m_Max);
    m_vGroupAABB.CopyLocalToWorld();

    if (IsCOMOverridden())
        return;
    KoVector3 sum(0.0f, 0.0f, 0.0f);
    for (const EmCollShapeGroupEntry& entry : m_shapes)
        sum += entry.m_pShape->m_vLocalCOM.MatrixMultiply(entry.m_mLocalTransform);
    // Children weigh the same whatever their size: centres at x = 0 and x = 3 give 1.5.
    m_vLocalCOM = sum / static_cast<float>(m_shapes.Size());
}

void EmCollShapeGroupBase::UpdateAABB(const KoMatrix44& transform, EmAABB& box) const
{
    box.SetFromTransformedBox(transform, m_vGroupAABB);
}

void EmCollShapeGroupBase::GetLocalInertia(float mass, KoVector3& inertia) const
{
    inertia = SolidBoxInertia(mass, m_vGroupAABB.m_Max - m_vGroupAABB.m_Min);
}

KoMatrix44 EmCollAttachedShapeGroup::ChildBoundsTransform(const KoMatrix44& localTransform) const
{
    KoMatrix44 t = localTransform;
    const KoVector4 doubled(2.0f, 2.0f, 2.0f, 1.0f);
    t.m_vRowX *= doubled;
    t.m_vRowY *= doubled;
    t.m_vRowZ *= doubled;
    // With the offset dropped, an unrotated box child of half extent 1 placed at x = 5 is bounded
    // from -2.001 to 2.001 about the group's origin.
    t.m_vTran = KoVector4(0.0f);
    return t;
}

void EmCollAttachedShapeGroup::SetOOBB(const KoMatrix44& transform, const KoVector4& h)
{
    for (uint32_t i = 0; i < 8; ++i) {
        const KoVector3 corner((i & 1) != 0 ? -h.x : h.x, (i & 2) != 0 ? -h.y : h.y, (i & 4) != 0 ? -h.z : h.z);
        const KoVector3 placed = corner.MatrixMultiply(transform);
        const KoVector3 p(placed.x, placed.y, placed.z);
        if (i == 0) {
            // The first corner overwrites the old box, so nothing of the children's bounds
            // survives.
            m_vGroupAABB.m_Min = p;
            m_vGroupAABB.m_Max = p;
        } else {
            m_vGroupAABB.IncludeLocal(p);
        }
    }
    m_vGroupAABB.CopyLocalToWorld();
}
