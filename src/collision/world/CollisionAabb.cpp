/*
 * Builds boxes by growing an empty one, and supplies the maths for turning, clamping and weighing
 * them. SetFromTransformedBox moves the centre, turns the half extent with RotatedExtent and lets
 * SetFromCentreAndExtent write both pairs. IncludeLocal touches the local pair alone, so
 * CopyLocalToWorld has to follow it.
 */
#include "collision/world/CollisionAabb.h"

namespace {

float Smaller(float a, float b) { return b < a ? b : a; }
float Larger(float a, float b) { return b > a ? b : a; }

} // namespace

void EmAABB::IncludeLocal(const KoVector3& p)
{
    m_Min.x = Smaller(m_Min.x, p.x);
    m_Min.y = Smaller(m_Min.y, p.y);
    m_Min.z = Smaller(m_Min.z, p.z);
    m_Max.x = Larger(m_Max.x, p.x);
    m_Max.y = Larger(m_Max.y, p.y);
    m_Max.z = Larger(m_Max.z, p.z);
}

void EmAABB::SetFromCentreAndExtent(const KoVector3& centre, const KoVector3& extent)
{
    Reset();
    // Including both corners keeps minimum and maximum in order even for a negative extent: centre
    // 5 with extent -2 still gives 3 to 7.
    IncludeLocal(centre + extent);
    IncludeLocal(centre - extent);
    CopyLocalToWorld();
}

void EmAABB::SetFromTransformedBox(const KoMatrix44& m, const EmAABB& local)
{
    const KoVector3 centre = (local.m_WorldMin + local.m_WorldMax) * 0.5f;
    const KoVector3 half = (local.m_Max - local.m_Min) * 0.5f;
    SetFromCentreAndExtent(centre.MatrixMultiply(m), RotatedExtent(m, half));
}

KoVector3 RotatedExtent(const KoMatrix44& m, const KoVector3& h)
{
    // Absolute values pick the farthest corner on each axis without transforming all eight: a
    // quarter turn about Z makes (1, 2, 3) into (2, 1, 3).
    const KoVector4 ax = m.m_vRowX.GetAbs();
    const KoVector4 ay = m.m_vRowY.GetAbs();
    const KoVector4 az = m.m_vRowZ.GetAbs();
    return KoVector3(ax.x * h.x + ay.x * h.y + az.x * h.z, ax.y * h.x + ay.y * h.y + az.y * h.z,
                     ax.z * h.x + ay.z * h.y + az.z * h.z);
}

KoVector3 SolidBoxInertia(float mass, const KoVector3& l)
{
    // Mass 12 with sides (1, 2, 3) gives k = 1 and the diagonal (13, 10, 5).
    const float k = mass / 12.0f;
    return KoVector3(k * (l.y * l.y + l.z * l.z), k * (l.x * l.x + l.z * l.z), k * (l.x * l.x + l.y * l.y));
}

KoVector3 ClampToWorldLimit(const KoVector3& v)
{
    auto clamp = [](float f) { return f < -kEmWorldLimit ? -kEmWorldLimit : f > kEmWorldLimit ? kEmWorldLimit : f; };
    return KoVector3(clamp(v.x), clamp(v.y), clamp(v.z));
}
