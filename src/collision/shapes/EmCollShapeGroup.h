#pragma once

#include <cstdint>

#include "collision/body/BktVector.h"
#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShape.h"

// One child of a group: its transform relative to the group, and the child.
struct EmCollShapeGroupEntry {
    KoMatrix44 m_mLocalTransform;
    EmCollShape* m_pShape;
};
using EmCollAttachedShapeGroupEntry = EmCollShapeGroupEntry;

// What both groups share: an owned, growable list of children, the group's
// box in its own frame (only ever grown by children, or replaced), and the
// centre of mass as the plain average of the children's.
class EmCollShapeGroupBase : public EmCollShape {
public:
    ~EmCollShapeGroupBase() override;

    // Appends `child` (owned from now on; null is refused through the
    // assertion handler), writes the child's box into its cache slot, grows
    // the group's box by it and recomputes the centre of mass unless it is
    // overridden.
    void AddShape(const KoMatrix44& localTransform, EmCollShape* child);

    // The group's box under `transform`, no margin; the children are not
    // consulted.
    void UpdateAABB(const KoMatrix44& transform, EmAABB& box) const override;
    // That of a solid box the size of the group's box.
    void GetLocalInertia(float mass, KoVector3& inertia) const override;
    void DebugRender(uint32_t, const KoMatrix44&) const override {}

    uint32_t GetNumShapes() const { return m_shapes.Size(); }
    uint32_t GetCapacity() const { return m_shapes.Capacity(); }
    const EmCollShapeGroupEntry& GetEntry(uint32_t i) const { return m_shapes[i]; }

protected:
    // Exactly `capacity` entries reserved; a negative capacity is refused
    // through the assertion handler and reserves none.
    explicit EmCollShapeGroupBase(int32_t capacity);

    // The transform under which a child's box is computed.
    virtual KoMatrix44 ChildBoundsTransform(const KoMatrix44& localTransform) const = 0;

    BktVector<EmCollShapeGroupEntry> m_shapes;
    EmAABB m_vGroupAABB;
};

// A rigid compound: each child sits at a fixed transform in the group.
class EmCollShapeGroup final : public EmCollShapeGroupBase {
public:
    explicit EmCollShapeGroup(int32_t capacity) : EmCollShapeGroupBase(capacity) {}

    eEmCollShapeType GetType() const override { return eGROUP_TYPE; }
    const EmAABB& GetLocalAABB() const { return m_vGroupAABB; }

private:
    KoMatrix44 ChildBoundsTransform(const KoMatrix44& localTransform) const override { return localTransform; }
};

// A compound whose children follow animated matrices (a child with the
// transform-override bit takes its world transform from its override
// matrix). Each child is bounded at twice its size about the group's origin,
// whatever its offset, so the box holds the child wherever the animation
// takes it nearby; SetOOBB usually replaces that box by the model's own.
class EmCollAttachedShapeGroup final : public EmCollShapeGroupBase {
public:
    explicit EmCollAttachedShapeGroup(int32_t capacity) : EmCollShapeGroupBase(capacity) {}

    eEmCollShapeType GetType() const override { return eATTACHED_GROUP_TYPE; }
    // Replaces the group's box by the box around the oriented box of half
    // extents `halfExtents` (x, y, z) placed by `transform`; no margin.
    void SetOOBB(const KoMatrix44& transform, const KoVector4& halfExtents);
    const EmAABB& GetOverallAABB() const { return m_vGroupAABB; }

private:
    KoMatrix44 ChildBoundsTransform(const KoMatrix44& localTransform) const override;
};
