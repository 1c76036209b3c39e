#pragma once

#include "collision/world/CollisionAabb.h"
#include "track/triggers/TriggerBase.h"

// An axis-aligned box: hit on every check that ends inside its world pair
// of corners, bounds included. Its records: the four corners of m_aabb
// (compact 96 bytes, image 104).
class TriggerBox final : public TriggerBase {
public:
    TriggerBox() : TriggerBase(kKindBox) { m_aabb.m_WorldMin = m_aabb.m_WorldMax = KoVector3(0.0f, 0.0f, 0.0f); }

    // A box 30 wide, 30 long and 20 high round the point, set in the frame of
    // the closest waypoint; without one only the position moves.
    void Create(const KoVector3* position) override;
    // Ending inside sets the hit bit and hits; leaving (the old position
    // inside, the new one not) clears it; otherwise the flags stay.
    // m_bForwards is not touched.
    bool Hit(const KoVector3& newPosition, const KoVector3& oldPosition) override;
    void Draw() override;
    // Both world corners move; m_Position does not.
    void Move(float dx, float dy, float dz) override;
    // The maximum corner grows by (sx, sy, sz), the minimum by (-sx, 0, -sz):
    // the height grows upwards only.
    void ReSize(float sx, float sy, float sz) override;
    void Rotate(const KoMatrix33* rotation) override;

    EmAABB m_aabb;

private:
    bool GetShapeRecord(TriggerShapeRecord& record) override;
    // Both pairs become the componentwise minimum and maximum of a and b.
    void SetCorners(const KoVector3& a, const KoVector3& b);
    bool Inside(const KoVector3& p) const
    {
        return p.AllGreaterThanEqual(m_aabb.m_WorldMin) && p.AllLessThanEqual(m_aabb.m_WorldMax);
    }
};
