#pragma once

#include "foundation/maths/KoVector3.h"
#include "track/triggers/TriggerBase.h"

// A quadrilateral gate: hit when a step crosses its plane inside the four
// edges. The vertices go round so that each edge's (edge x normal) points
// inward, edge i running from vertex i to vertex i + 1 taken backwards.
// Its records: the four vertices, then the normal (compact 112 bytes,
// image 120).
class TriggerPlane final : public TriggerBase {
public:
    TriggerPlane() : TriggerBase(kKindPlane) {}

    // A gate 40 wide and 22 high standing on the point, facing along the
    // track at the closest waypoint; without one only the position moves.
    void Create(const KoVector3* position) override;
    // A step crosses when its ends lie on opposite sides, a value of 0
    // counting as the front: from the front to behind, or from behind to
    // the front. m_bForwards says whether it ended in front (false without a
    // crossing); the hit bit follows the result. A plane with an edge of no
    // length is never hit.
    bool Hit(const KoVector3& newPosition, const KoVector3& oldPosition) override;
    void Draw() override;
    // Within the plane: along the bottom edge by dx / 2 and up the side by
    // dy / 2; dz is ignored.
    void Move(float dx, float dy, float dz) override;
    // Wider by sx about the middle, the top edge higher by sy / 2.
    void ReSize(float sx, float sy, float sz) override;
    void Rotate(const KoMatrix33* rotation) override;

    KoVector3 m_Vertices[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    KoVector3 m_Normal{0.0f, 0.0f, 0.0f};

private:
    bool GetShapeRecord(TriggerShapeRecord& record) override;
    // Unit vectors along the bottom edge (vertex 0 to 1) and up the side (1 to 2).
    KoVector3 Across() const { return Unit(m_Vertices[1] - m_Vertices[0]); }
    KoVector3 Upward() const { return Unit(m_Vertices[2] - m_Vertices[1]); }
};
