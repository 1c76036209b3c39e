/*
 * Implements the cylinder trigger, whose axis and height are not stored but derived from
 * m_Position and m_EndPoint whenever they are needed. The hit test first limits the point to the
 * stretch between the end discs, then compares its distance from the axis with the radius. Moving
 * shifts both points, while resizing and rotating change only the end point and radius.
 */
#include "track/triggers/TriggerCylinder.h"

#include <cmath>

#include "engine/debug/KoDebugPrims.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoTrigLookup.h"

namespace {

constexpr float kCylinderRadius = 5.0f;
constexpr float kCylinderHeight = 20.0f;
constexpr float kCylinderMinRadius = 0.5f;
constexpr int kCylinderSegments = 10;
constexpr float kCylinderStep = 0.628319f; // a tenth of a turn
constexpr unsigned int kCylinderColour = 0x00FF00FF;

} // namespace

bool TriggerCylinder::GetShapeRecord(TriggerShapeRecord& record)
{
    // The image fields end at 40 + 16 + 4 = 60; the record is 64 long, so four more bytes are
    // skipped.
    record = {{&m_EndPoint}, 1, &m_Radius, 48, 64, true};
    return true;
}

void TriggerCylinder::Create(const KoVector3* position)
{
    m_Position = *position;
    KoVector3 dir, up;
    if (!WaypointFrameAt(m_Position, dir, up))
        return;
    m_Radius = kCylinderRadius;
    m_EndPoint = m_Position + Unit(up) * kCylinderHeight;
}

bool TriggerCylinder::Hit(const KoVector3& p, const KoVector3&)
{
    SetHit(false);
    const KoVector3 axis = Unit(m_EndPoint - m_Position);
    // Without this, a zero axis would pass both disc tests and the cylinder would act as a sphere
    // round its position.
    if (axis == KoVector3(0.0f, 0.0f, 0.0f))
        return false;
    const float along = (p - m_Position).DotProduct(axis).v;
    // The second test looks back from the end point. For an axis from y = 0 to 20, a point at y =
    // 25 gives 5 * -1 = -5 and misses.
    if (along < 0.0f || (p - m_EndPoint).DotProduct(-axis).v < 0.0f)
        return false;
    const KoVector3 off = p - axis * along - m_Position;
    // Negated so that a NaN distance or radius counts as a miss.
    if (!(std::sqrt(off.DotProduct(off).v) <= m_Radius))
        return false;
    SetHit(true);
    return true;
}

// Both end circles, square to the axis, and the lines joining them.
void TriggerCylinder::Draw()
{
    const KoVector3 axis = Unit(m_EndPoint - m_Position);
    // Any direction not along the axis gives the circles' plane.
    const KoVector3 other = std::fabs(axis.y) < 0.9f ? KoVector3(0.0f, 1.0f, 0.0f) : KoVector3(1.0f, 0.0f, 0.0f);
    const KoVector3 u = Unit(axis.CrossProduct(other)) * m_Radius;
    const KoVector3 v = Unit(axis.CrossProduct(u)) * m_Radius;
    auto rim = [&](int k) {
        const float angle = kCylinderStep * static_cast<float>(k);
        return u * KoCosLookup(angle) + v * KoSinLookup(angle);
    };
    for (int k = 0; k < kCylinderSegments; ++k) {
        // The last b is rim(10), at about a full turn, which closes the circle onto rim(0).
        const KoVector3 a = rim(k), b = rim(k + 1);
        Debug_DrawLine3D(m_Position + a, m_Position + b, kCylinderColour, kCylinderColour);
        Debug_DrawLine3D(m_EndPoint + a, m_EndPoint + b, kCylinderColour, kCylinderColour);
        Debug_DrawLine3D(m_Position + a, m_EndPoint + a, kCylinderColour, kCylinderColour);
    }
}

void TriggerCylinder::Move(float dx, float dy, float dz)
{
    const KoVector3 step(dx, dy, dz);
    m_Position += step;
    m_EndPoint += step;
}

void TriggerCylinder::ReSize(float sx, float sy, float sz)
{
    // There is one radius for both directions, so the two amounts add up: 5 with -3 and -2 gives
    // 0, raised to 0.5.
    m_Radius += sx + sz;
    if (m_Radius < kCylinderMinRadius)
        m_Radius = kCylinderMinRadius;
    // A cylinder of height 0 keeps it, since Unit then gives no direction to grow in.
    m_EndPoint += Unit(m_EndPoint - m_Position) * sy;
}

void TriggerCylinder::Rotate(const KoMatrix33* rotation) { m_EndPoint = RotateAboutPosition(m_EndPoint, *rotation); }
