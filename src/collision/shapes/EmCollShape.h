#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "resources/setup/CollidableBodySetup.h" // eEmCollShapeType

struct EmAABB;
class EmCollisionObject;
class EmTriangleCallBack;
class EmRayCastTriangleCallBack;

// Types 0 to 3 are convex (support vertices), 4 on concave (triangles).
inline constexpr eEmCollShapeType eCONVEX_START = eBOX_TYPE;
inline constexpr eEmCollShapeType eCONCAVE_START = eMESH_TYPE;

// The geometry of a collision object, always in its own frame: the owner
// passes the world transform to UpdateAABB, and the narrow phase transforms
// support vertices itself. A shape's world box lives in a collision-cache
// slot (EmCollisionCache); the shape keeps the slot's index.
class EmCollShape {
public:
    // The slot index of a shape that took none.
    static constexpr uint32_t kNoAABBIndex = 0x0FFFFFFFu;

    // With `takeCacheSlot` the shape takes a box slot from the collision
    // cache (which must exist) for its lifetime.
    explicit EmCollShape(bool takeCacheSlot);
    virtual ~EmCollShape();
    EmCollShape(const EmCollShape&) = delete;
    EmCollShape& operator=(const EmCollShape&) = delete;

    // Writes the shape's box under `transform` into both pairs of `box`.
    virtual void UpdateAABB(const KoMatrix44& transform, EmAABB& box) const = 0;
    // The diagonal of the inertia tensor in the shape's frame.
    virtual void GetLocalInertia(float mass, KoVector3& inertia) const = 0;
    virtual eEmCollShapeType GetType() const = 0;
    // Draws the shape's outline, placed by `transform`, in the engine's
    // debug lines.
    virtual void DebugRender(uint32_t colour, const KoMatrix44& transform) const = 0;

    uint32_t GetAABBIndex() const { return m_uFlagsAndAABBIndex & kAABBIndexMask; }
    bool HasAABBSlot() const { return GetAABBIndex() != kNoAABBIndex; }
    // Set: the centre of mass is fixed from outside; groups leave it alone.
    bool IsCOMOverridden() const { return (m_uFlagsAndAABBIndex & kOverrideCOMBit) != 0; }
    void SetOverrideCOM(bool on) { SetBit(kOverrideCOMBit, on); }
    // Set: the attached-group algorithm takes this shape's world transform
    // from m_pWorldTransformOverrideMatrix.
    bool HasTransformOverride() const { return (m_uFlagsAndAABBIndex & kTransformOverrideBit) != 0; }
    void SetTransformOverride(bool on) { SetBit(kTransformOverrideBit, on); }

    EmCollisionObject* m_pOwner = nullptr;
    KoVector3 m_vLocalCOM{0.0f, 0.0f, 0.0f};
    KoMatrix44* m_pWorldTransformOverrideMatrix = nullptr;

private:
    // One word, most significant bit first: override-COM (1 bit),
    // transform-override (1 bit), cache slot index (30 bits).
    static constexpr uint32_t kOverrideCOMBit = 0x80000000u;
    static constexpr uint32_t kTransformOverrideBit = 0x40000000u;
    static constexpr uint32_t kAABBIndexMask = 0x3FFFFFFFu;

    void SetBit(uint32_t bit, bool on)
    {
        m_uFlagsAndAABBIndex = on ? m_uFlagsAndAABBIndex | bit : m_uFlagsAndAABBIndex & ~bit;
    }

    uint32_t m_uFlagsAndAABBIndex;
};

// Shapes the convex solver handles through support vertices.
class EmCollShapeConvex : public EmCollShape {
public:
    explicit EmCollShapeConvex(bool takeCacheSlot) : EmCollShape(takeCacheSlot) {}

    // The box of the transformed explicit vertices, no margin; a shape
    // without vertices leaves the box empty.
    void UpdateAABB(const KoMatrix44& transform, EmAABB& box) const override;

    virtual uint32_t GetNumVerts() const = 0;
    virtual void GetLocalVertex(uint32_t index, KoVector3& vertex) const = 0;
    // The shape's point farthest along `direction`.
    virtual void GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const = 0;
};

// Shapes that hand out triangles: meshes and mesh nodes.
class EmCollShapeConcave : public EmCollShape {
public:
    EmCollShapeConcave() : EmCollShape(true) {}

    // Whether the shape hands out no triangles whatever the query, so that
    // a pair with it needs no set-up.
    virtual bool HandsOutNothing() const { return false; }
    // Hands the triangles near `queryBox` to `callback`.
    virtual void ProcessTriangles(const EmAABB& queryBox, EmTriangleCallBack& callback) const = 0;
    // Casts the callback's segment against the triangles near `queryBox`,
    // keeping the nearest hit in the callback's result.
    virtual void RayCast(const EmAABB& queryBox, EmRayCastTriangleCallBack& callback) const = 0;
};
