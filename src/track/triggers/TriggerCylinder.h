#pragma once

#include "foundation/maths/KoVector3.h"
#include "track/triggers/TriggerBase.h"

// A cylinder round the axis from m_Position to m_EndPoint: hit on every
// check that ends inside, end discs and mantle included. Its records: the
// radius at offset 12 and the end point (compact 48 bytes); image: the end
// point, then the radius (64).
class TriggerCylinder final : public TriggerBase {
public:
    TriggerCylinder() : TriggerBase(kKindCylinder) {}

    // Radius 5, 20 high along the closest waypoint's up; without one only
    // the position moves.
    void Create(const KoVector3* position) override;
    // Uses the new position only; clears the hit bit first and sets it on a
    // hit. A cylinder whose end point is its position is never hit.
    // m_bForwards is not touched.
    bool Hit(const KoVector3& newPosition, const KoVector3& oldPosition) override;
    void Draw() override;
    void Move(float dx, float dy, float dz) override;
    // The radius grows by sx + sz (not below 0.5), the axis by sy.
    void ReSize(float sx, float sy, float sz) override;
    void Rotate(const KoMatrix33* rotation) override;

    KoVector3 m_EndPoint{0.0f, 0.0f, 0.0f};
    float m_Radius = 0.0f;

private:
    bool GetShapeRecord(TriggerShapeRecord& record) override;
};
