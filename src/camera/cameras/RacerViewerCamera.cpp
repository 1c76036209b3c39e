/*
 * Orbits the centre of the racer's collision sphere, with yaw, pitch and distance measured in the
 * vehicle's frame. Update saves the last pose, applies the controller's input and the limits, and
 * builds a new pose; PrepareForRendering blends the two and writes the view matrix. The height
 * offset is kept apart from the pose until rendering. In the car viewer the projection is rebuilt
 * at each rendering too.
 */
#include "camera/cameras/RacerViewerCamera.h"

#include <algorithm>

#include "camera/CameraGameServices.h"
#include "camera/KoCameraManager.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMathsConstants.h"
#include "racer/Racer.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

constexpr float kDefaultDistance = 8.0f;
constexpr float kMinDistance = 2.0f;
constexpr float kMaxDistance = 128.0f;
constexpr float kMaxHeightOffset = 16.0f;
// The approval viewer keeps the pitch from under the car to just above level.
constexpr float kApprovalMinPitch = -1.5f;
constexpr float kApprovalMaxPitch = 1.0f / 16.0f;
// The car viewer's half-height of its orthographic views, metres.
constexpr float kOrthographicHalfHeight = 4.0f;

// The master controller's inputs the orbit reads.
constexpr int32_t kInputLeftShoulderTop = 1;
constexpr int32_t kInputLeftStickX = 9;
constexpr int32_t kInputLeftStickY = 10;

// One turn brought back into [-pi, pi] after a small step.
float WrapOnce(float angle)
{
    // One turn is enough only while the angle is less than a full turn past the limit: 3.15
    // becomes about -3.133.
    if (angle < -kPi)
        return angle + kTwoPi;
    if (angle > kPi)
        return angle - kTwoPi;
    return angle;
}

struct FixedView {
    float pitch, yaw;
};
// The car viewer's fixed views 1 to 6: front, side, back, other side, top
// and bottom.
constexpr FixedView kFixedViews[] = {
    {0.0f, 0.0f}, {0.0f, kHalfPi}, {0.0f, kPi}, {0.0f, -kHalfPi}, {-kHalfPi, 0.0f}, {kHalfPi, 0.0f},
};

} // namespace

RacerViewerCamera::RacerViewerCamera() : KoCamera(Hash("RacerViewerCamera"))
{
    Reset();
    m_fFar = 10000.0f;
    m_fNear = 0.1f;
    m_fFov = 0.8f;
    m_projectDirty = true;
}

RacerViewerCamera::~RacerViewerCamera() { KoCameraManager::Remove(this); }

void RacerViewerCamera::SetTarget(Racer* racer)
{
    m_pRacer = racer;
    m_vLocalOffset = KoVector3(0.0f, 0.0f, 0.0f);
}

void RacerViewerCamera::Reset()
{
    m_Target = m_vOldTargetPosition = KoVector3(0.0f, 0.0f, 0.0f);
    m_Position = m_vOldPosition = KoVector3(1.0f, 1.0f, 1.0f);
    m_vUp = m_vOldUp = KoVector3(0.0f, 1.0f, 0.0f);
    m_vOffset = m_vOldOffset = m_vLocalOffset = KoVector3(0.0f, 0.0f, 0.0f);
    m_fDistance = kDefaultDistance;
    m_fYaw = 0.0f;
    m_fPitch = 0.0f;
}

void RacerViewerCamera::Update(unsigned int)
{
    if (m_pRacer == nullptr || m_pRacer->m_pVehicle == nullptr)
        return;
    m_vOldTargetPosition = m_Target;
    m_vOldPosition = m_Position;
    m_vOldOffset = m_vOffset;
    m_vOldUp = m_vUp;

    // A racer without collision objects is a point at its position.
    KoVector3 centre = m_pRacer->m_vPosition;
    float radius = m_pRacer->EstimateCollisionSphere(centre).v;
    const KoMatrix44& base = m_pRacer->m_pVehicle->m_mBaseTransform;
    m_Target = centre;
    // Kept out of m_Target and m_Position; PrepareForRendering adds it to both ends, which raises
    // the view without tilting it.
    m_vOffset = m_vLocalOffset.MatrixMultiply33(base);

    const CameraGameServices& race = CameraGameServices::Get();
    const bool approval = race.IsApprovalViewerActive();
    const bool carViewer = race.IsCarViewerActive();
    if (approval) {
        m_vOffset = KoVector3(0.0f, 0.0f, 0.0f);
        // The radius is the lower limit of the distance below, so a sphere of 3 m keeps this
        // viewer at least 6 m away.
        radius *= 2.0f;
    }

    // Outside the car viewer and video capture these stay 0, and the orbit holds its angles and
    // distance apart from the limits below.
    float a = 0.0f, b = 0.0f, c = 0.0f;
    if (carViewer || race.IsVideoCaptureMode()) {
        const VehicleInputHooks& input = VehicleInputHooks::Get();
        a = input.GetMasterValue(kInputLeftStickY);
        b = input.GetMasterValue(kInputLeftShoulderTop);
        c = input.GetMasterValue(kInputLeftStickX);
    }
    // With the shoulder held the stick raises the whole view instead of
    // pulling the camera in.
    if (b > 0.0f && !approval)
        m_vLocalOffset.y = std::clamp(m_vLocalOffset.y + a / 16.0f, 0.0f, kMaxHeightOffset);
    else
        m_fDistance -= a * 0.25f;
    // Applied on every step, so changing to a racer with a larger sphere pushes the camera out of
    // it even without input.
    m_fDistance = std::clamp(m_fDistance.v, std::max(radius, kMinDistance), kMaxDistance);

    // The same stick value tilts the orbit whether or not the shoulder is held: at 1 it takes 1/32
    // radian off the pitch.
    m_fPitch = WrapOnce(m_fPitch.v - a / 32.0f);
    if (approval)
        m_fPitch = std::clamp(m_fPitch.v, kApprovalMinPitch, kApprovalMaxPitch);
    m_fYaw = WrapOnce(m_fYaw.v + c / 32.0f);
    if (carViewer) {
        // View 0 is the free orbit. View 2 reads entry 1, a yaw of a quarter turn. The fixed
        // angles overwrite the controller's, and the free orbit later goes on from them.
        const uint32_t fixed = race.GetCarViewerOrthogonalView();
        if (fixed >= 1 && fixed <= std::size(kFixedViews)) {
            m_fPitch = kFixedViews[fixed - 1].pitch;
            m_fYaw = kFixedViews[fixed - 1].yaw;
        }
    }

    KoMatrix44 pitch, yaw, frame;
    pitch.SetToXRotation(m_fPitch.v);
    yaw.SetToYRotation(m_fYaw.v);
    // Pitch, then yaw, then the vehicle's own frame, so the camera turns and rolls with the
    // vehicle. With both angles 0 the frame is the vehicle's, and the camera stands along its z
    // row at m_fDistance.
    frame.SetMul(pitch, yaw);
    frame.Mul(base);
    m_Position = m_Target + frame.GetRowZ().AsKoVector3() * m_fDistance;
    m_vUp = frame.GetRowY().AsKoVector3();

    // On the first step the saved pose is only the starting one, so the new pose replaces it and
    // the blend has nothing to sweep across.
    if (!m_bUseInterpolation) {
        m_vOldTargetPosition = m_Target;
        m_vOldPosition = m_Position;
        m_vOldOffset = m_vOffset;
        m_vOldUp = m_vUp;
        m_bUseInterpolation = true;
    }
}

void RacerViewerCamera::PrepareForRendering(const KoFloatInVec& fraction)
{
    if (m_pRacer == nullptr || m_pRacer->m_pVehicle == nullptr)
        return;
    KoVector3 position, target, offset, up;
    KoVector3Lerp(position, m_vOldPosition, m_Position, fraction);
    KoVector3Lerp(target, m_vOldTargetPosition, m_Target, fraction);
    KoVector3Lerp(offset, m_vOldOffset, m_vOffset, fraction);
    KoVector3Lerp(up, m_vOldUp, m_vUp, fraction);
    const KoVector3 eye = position + offset;
    const KoVector3 lookAt = target + offset;
    // Blending two unit vectors shortens them: halfway between two at right angles the length is
    // about 0.71.
    up.SafeNormalise();

    const CameraGameServices& race = CameraGameServices::Get();
    if (race.IsCarViewerActive()) {
        SetFarPlane(10000.0f);
        if (m_Dirty)
            Clean();
        // Has to come before the orthographic matrix, which replaces its result in the fixed
        // views. With an aspect of 16:9 the half-width there is 4 * 16 / 9, about 7.1 m.
        UpdateProjection();
        if (race.GetCarViewerOrthogonalView() != 0) {
            const float h = kOrthographicHalfHeight;
            m_ProjMat.SetOrthographic(h, -h, -h * m_fAspect, h * m_fAspect, m_fNear, m_fFar);
        }
    }
    // When the two points coincide there is no direction to look in, so the last view matrix
    // stays.
    if (eye != lookAt)
        m_ViewMat.SetLookAt(eye, lookAt, up);
}
