#include <algorithm>
#include <cmath>

#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "objects/BKTDynamicObject.h"

namespace {

constexpr float kStartPitch = 0.1f;
constexpr float kPitchStep = 0.0025f; // radians a step, rising
constexpr float kYawStep = 0.005f;    // radians a step
constexpr float kFinalDistance = 64.0f;
constexpr float kDistanceRate = 0.0625f;
constexpr float kPositionRate = 1.0f / 16.0f;
constexpr float kTargetRate = 0.1f;

// The robot's "Pelvis" branch, or its own place when it has none.
KoVector3 RobotCentre(const BKTDynamicObject& robot)
{
    if (const KoMatrix44* pelvis = robot.GetWorldMatrixPtrByName(Hash("Pelvis")))
        return pelvis->GetRowW().AsKoVector3();
    return robot.GetWorldTransform()->GetRowW().AsKoVector3();
}

} // namespace

void RacerCamera::SetRobotTarget(const BKTDynamicObject* robot)
{
    m_pRobot = robot;
    m_fRobotX = kStartPitch;
    m_fRobotY = 0.0f;
    m_bRobotInit = false;
}

void RacerCamera::UpdateRobotOrbit()
{
    const KoVector3 centre = RobotCentre(*m_pRobot);
    if (!m_bRobotInit) {
        // The orbit starts where the camera stands.
        const KoVector3 d = m_Position - centre;
        m_fRobotY = std::atan2(d.x, d.z);
        m_fRobotDist = d.GetLength().v;
        m_bRobotInit = true;
    }
    m_fRobotX -= kPitchStep;
    m_fRobotY += kYawStep;
    m_fRobotDist += (kFinalDistance - m_fRobotDist) * kDistanceRate;
    const float cosPitch = KoCosLookup(m_fRobotX);
    KoVector3 orbit = centre + KoVector3(KoSinLookup(m_fRobotY) * cosPitch, -KoSinLookup(m_fRobotX),
                                         KoCosLookup(m_fRobotY) * cosPitch) *
                                   m_fRobotDist;
    orbit.y *= 0.5f;
    // Where the orbit would dip under the robot, the camera would film from
    // under the ground or the sea: it circles level with the robot instead.
    orbit.y = std::max(orbit.y, centre.y);
    m_Position += (orbit - m_Position) * kPositionRate;
    m_Target += (centre - m_Target) * kTargetRate;
}
