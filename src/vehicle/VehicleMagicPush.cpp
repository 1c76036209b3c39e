/*
 * Fills in the three probe rays once, as the object is built: one pointing ahead along Z and one
 * to each side along X. The forward ray answers with equal linear and rotational scales of 1,
 * while the side rays carry a linear scale of 2 and no rotation.
 */
#include "vehicle/VehicleMagicPush.h"

namespace {

void SetUpRay(VehicleMagicPush::Ray& ray, VehicleMagicPush* outer, const KoVector3& origin, int32_t axis,
              bool negative, float linearScale, float rotationalScale)
{
    // The probes reach 5 m, half a default ray.
    constexpr float kProbeLength = 5.0f;
    ray.m_pOuter = outer;
    ray.m_vCarSpaceUnscaledOrigin = origin;
    ray.m_iWorldSpaceAxis = axis;
    ray.m_bWorldSpaceAxisNegative = negative;
    ray.m_fvLinearResponseScale = linearScale;
    ray.m_fvRotationalResponseScale = rotationalScale;
    ray.m_fvRayLength = kProbeLength;
}

} // namespace

VehicleMagicPush::VehicleMagicPush(Vehicle* vehicle, EmCollisionWorld* world)
    : m_pVehicle(vehicle), m_pCollisionWorld(world)
{
    SetUpRay(m_forwardRay, this, KoVector3(0.0f, 0.0f, 1.0f), 2, false, 1.0f, 1.0f);
    SetUpRay(m_leftRay, this, KoVector3(-1.0f, 0.0f, 0.0f), 0, true, 2.0f, 0.0f);
    SetUpRay(m_rightRay, this, KoVector3(1.0f, 0.0f, 0.0f), 0, false, 2.0f, 0.0f);
}
