/*
 * Implements the axis-aligned box trigger: a point is tested against the world corners, and edits
 * compute new corners from them. The edits go through SetCorners, which writes both corner pairs,
 * so the pairs agree afterwards even if a loaded record held different ones.
 */
#include "track/triggers/TriggerBox.h"

#include "engine/debug/KoDebugPrims.h"
#include "foundation/maths/KoMatrix33.h"

namespace {

constexpr float kBoxHalfWidth = 15.0f;
constexpr float kBoxHalfLength = 15.0f;
constexpr float kBoxHeight = 20.0f;
constexpr unsigned int kBoxColour = 0x00FF00FF;

} // namespace

bool TriggerBox::GetShapeRecord(TriggerShapeRecord& record)
{
    // The sizes are 32 + 4 * 16 = 96 and 40 + 4 * 16 = 104; the null says there is no radius.
    record = {{&m_aabb.m_Min, &m_aabb.m_Max, &m_aabb.m_WorldMin, &m_aabb.m_WorldMax}, 4, nullptr, 96, 104, true};
    return true;
}

void TriggerBox::SetCorners(const KoVector3& a, const KoVector3& b)
{
    m_aabb.m_Min = m_aabb.m_WorldMin = KoVector3::GetMin(a, b);
    m_aabb.m_Max = m_aabb.m_WorldMax = KoVector3::GetMax(a, b);
}

void TriggerBox::Create(const KoVector3* position)
{
    m_Position = *position;
    KoVector3 dir, up;
    if (!WaypointFrameAt(m_Position, dir, up))
        return;
    const KoVector3 side = Unit(up.CrossProduct(dir));
    const KoVector3 ahead = Unit(dir);
    // At the origin with dir along z and up along y, the corners are (15, 20, 15) and (-15, 0,
    // -15).
    SetCorners(m_Position + side * kBoxHalfWidth + Unit(up) * kBoxHeight + ahead * kBoxHalfLength,
               m_Position - side * kBoxHalfWidth - ahead * kBoxHalfLength);
}

bool TriggerBox::Hit(const KoVector3& p, const KoVector3& q)
{
    if (Inside(p)) {
        SetHit(true);
        return true;
    }
    // With both ends outside, the hit bit keeps its earlier value.
    if (Inside(q))
        SetHit(false);
    return false;
}

void TriggerBox::Draw() { Debug_DrawAabb3D(m_aabb.m_WorldMin, m_aabb.m_WorldMax, kBoxColour); }

void TriggerBox::Move(float dx, float dy, float dz)
{
    const KoVector3 step(dx, dy, dz);
    SetCorners(m_aabb.m_WorldMin + step, m_aabb.m_WorldMax + step);
}

void TriggerBox::ReSize(float sx, float sy, float sz)
{
    // Negative amounts shrink the box, and SetCorners sorts corners that cross: x from 0 to 2 with
    // sx = -3 becomes -1 to 3.
    SetCorners(m_aabb.m_WorldMin + KoVector3(-sx, 0.0f, -sz), m_aabb.m_WorldMax + KoVector3(sx, sy, sz));
}

void TriggerBox::Rotate(const KoMatrix33* rotation)
{
    SetCorners(RotateAboutPosition(m_aabb.m_WorldMin, *rotation), RotateAboutPosition(m_aabb.m_WorldMax, *rotation));
}
