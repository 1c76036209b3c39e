/*
 * Tests whether a step passes through a four-cornered gate, and places, edits and draws that gate.
 * Hit works from the vertices and the normal, not from m_Position, so Create and the editing
 * methods must keep the vertex order and turn the normal with the corners.
 */
#include "track/triggers/TriggerPlane.h"

#include "engine/debug/KoDebugPrims.h"
#include "foundation/maths/KoMatrix33.h"

namespace {

constexpr float kPlaneHalfWidth = 20.0f;
constexpr float kPlaneHeight = 22.0f;
constexpr float kPlaneNormalLength = 8.0f;
constexpr unsigned int kPlaneEdgeColour = 0x00FF00FF;
constexpr unsigned int kPlaneDiagonalColour = 0x8080FFFF;
constexpr unsigned int kPlaneNormalColour = 0x0000FFFF;

} // namespace

bool TriggerPlane::GetShapeRecord(TriggerShapeRecord& record)
{
    record = {{&m_Vertices[0], &m_Vertices[1], &m_Vertices[2], &m_Vertices[3], &m_Normal}, 5, nullptr, 112, 120, true};
    return true;
}

void TriggerPlane::Create(const KoVector3* position)
{
    m_Position = *position;
    KoVector3 dir, up;
    if (!WaypointFrameAt(m_Position, dir, up))
        return;
    m_Normal = Unit(dir);
    // With dir (0, 0, 1) and up (0, 1, 0) side is (20, 0, 0): vertices 0 to 3 lie at x -20, 20, 20
    // and -20 from the position, the last two 22 higher.
    const KoVector3 side = Unit(up.CrossProduct(dir)) * kPlaneHalfWidth;
    const KoVector3 height = Unit(up) * kPlaneHeight;
    m_Vertices[0] = m_Position - side;
    m_Vertices[1] = m_Position + side;
    m_Vertices[2] = m_Vertices[1] + height;
    m_Vertices[3] = m_Vertices[0] + height;
}

bool TriggerPlane::Hit(const KoVector3& p, const KoVector3& q)
{
    m_bForwards = false;
    SetHit(false);
    // Almost every test is a step that stays on one side: that is the
    // cheaper refusal, so it comes before the check for a degenerate plane.
    const float dp = m_Normal.DotProduct(p - m_Vertices[0]).v;
    const float dq = m_Normal.DotProduct(q - m_Vertices[0]).v;
    // From dq -1 to dp 0 is a crossing, from 0 on to 1 is not, so a step that stops on the plane
    // is not counted twice.
    if (!((dq >= 0.0f && dp < 0.0f) || (dp >= 0.0f && dq < 0.0f)))
        return false;
    // An edge of no length would pass any point in the side test below.
    for (int i = 0; i < 4; ++i)
        if (m_Vertices[i] == m_Vertices[(i + 1) % 4])
            return false;
    // N.(p - q) is dp - dq, which a crossing never makes 0.
    const KoVector3 crossing = p - (p - q) * KoFloatInVec(dp / (dp - dq));
    // With dp 3 and dq -1 the crossing lies 3/4 of the way from p back to q.
    bool inside = true;
    for (int i = 0; i < 4 && inside; ++i) {
        const KoVector3 edge = m_Vertices[i] - m_Vertices[(i + 1) % 4];
        inside = edge.CrossProduct(m_Normal).DotProduct(crossing - m_Vertices[i]).v >= 0.0f;
    }
    // Set even when the crossing misses the quadrilateral, so read it together with the result.
    m_bForwards = dp >= 0.0f;
    SetHit(inside);
    return inside;
}

void TriggerPlane::Draw()
{
    for (int i = 0; i < 4; ++i)
        Debug_DrawLine3D(m_Vertices[i], m_Vertices[(i + 1) % 4], kPlaneEdgeColour, kPlaneEdgeColour);
    Debug_DrawLine3D(m_Vertices[0], m_Vertices[2], kPlaneDiagonalColour, kPlaneDiagonalColour);
    Debug_DrawLine3D(m_Vertices[1], m_Vertices[3], kPlaneDiagonalColour, kPlaneDiagonalColour);
    const KoVector3 centre = (m_Vertices[0] + m_Vertices[1] + m_Vertices[2] + m_Vertices[3]) * KoFloatInVec(0.25f);
    Debug_DrawLine3D(centre, centre + Unit(m_Normal) * kPlaneNormalLength, kPlaneNormalColour, kPlaneNormalColour);
}

void TriggerPlane::Move(float dx, float dy, float)
{
    // Taken before the vertices move, since Across and Upward read them.
    const KoVector3 step = Across() * (dx * 0.5f) + Upward() * (dy * 0.5f);
    for (KoVector3& v : m_Vertices)
        v += step;
    m_Position += step;
}

void TriggerPlane::ReSize(float sx, float sy, float)
{
    // With sx 4 each side moves out by 2. Both vectors are taken first, because the edits below
    // change the corners they come from.
    const KoVector3 a = Across() * (sx * 0.5f);
    const KoVector3 b = Upward() * (sy * 0.5f);
    m_Vertices[0] -= a;
    m_Vertices[1] += a;
    m_Vertices[2] += a + b;
    m_Vertices[3] += b - a;
}

void TriggerPlane::Rotate(const KoMatrix33* rotation)
{
    for (KoVector3& v : m_Vertices)
        v = RotateAboutPosition(v, *rotation);
    // A direction, so it is turned without regard to m_Position.
    m_Normal = m_Normal.MatrixMultiply(*rotation);
}
