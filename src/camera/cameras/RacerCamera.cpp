#include "camera/cameras/RacerCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMathsConstants.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoTrigLookup.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/TrackGameServices.h"
#include "track/triggers/TriggerEvent.h"
#include "track/triggers/TriggerManager.h"
#include "vehicle/Vehicle.h"

bool RacerCamera::ms_bUsePredictiveTilt = true;
float RacerCamera::ms_fFOVOverride = 1.0f;
float RacerCamera::g_fOverideFarZ = RacerCamera::kNoFarPlaneOverride;

namespace {

// Per number of players (1 to 4; any other count uses one player's): the
// field of view's scale, and how much of the narrower view's lost width the
// camera makes up by standing farther back.
constexpr float kFovScale[] = {1.0f, 0.75f, 1.0f, 1.0f};
constexpr float kDistanceStretch[] = {1.0f, 0.5f, 1.0f, 1.0f};

// The probes' collision masks: walls the camera keeps in front of it, and
// the track between camera and racer.
constexpr uint32_t kCameraWallMask = 0x800;
constexpr uint32_t kTrackMask = 0x1;

// The wanted distance's smoothing rate per settings step: towards a wall
// hit, along the averaged history, and without probing.
constexpr float kWallRate = 0.1f;
constexpr float kAveragedRate = 0.01f;
constexpr float kUnprobedRate = 0.05f;

// Steps through the set-up's camera sets (only the first is cycled).
constexpr uint32_t kCycledCameraSets = 1;
// The racing-line segments sampled ahead for the slope, from the current one.
constexpr int kSlopeSamples = 10;
// Of the slope difference taken each step.
constexpr float kAngleChangeRate = 0.5f;
// The target follows the wanted target by this much each step.
constexpr float kTargetInertia = 0.5f;
// The ground looked for under a racer off its wheels: from this far above
// it, this far down.
constexpr float kVoidProbeLift = 1.0f;
constexpr float kVoidProbeDepth = 100.0f;
// Respot freeze: the spring's stiffness falls to 0 over this many steps.
constexpr float kFreezeSteps = 20.0f;
// A roll that ends within 0.001 of a full turn, or beyond, is taken back by
// one turn.
constexpr float kFullTurn = 6.28219f;

constexpr float kDegreesToRadians = kPi / 180.0f;

bool IsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Normalised when long enough to have a direction; short vectors are left
// as they are.
KoVector3 DirectionOf(const KoVector3& v)
{
    return v.GetLengthSquared().v > 1e-7f ? v.GetNormalised() : v;
}

// The angle brought into [-pi, pi] by whole turns.
float WrapPi(float angle) { return std::remainder(angle, kTwoPi); }

float Clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

// A rotation about x by the x offset after one about z by the z offset.
KoMatrix44 WobbleRotation(const KoVector3& offsets)
{
    KoMatrix44 x, z, xz = KoMatrix44Constants::IDENTITY();
    x.SetToXRotation(offsets.x);
    z.SetToZRotation(offsets.z);
    xz.Multiply33(x, z);
    return xz;
}

float Mean(const KoFloatInVec* samples, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += samples[i].v;
    return sum / static_cast<float>(count);
}

} // namespace

RacerCamera::RacerCamera() : KoCamera(Hash("RacerCamera")) { m_chaseMatrix.SetToIdentity(); }

RacerCamera::~RacerCamera()
{
    if (m_bHaveSetWobbleParamsFromSpreadsheet && ms_pEffectsMenuHook != nullptr)
        ms_pEffectsMenuHook(*this, false);
    delete[] m_pWobblerEffects;
    KoCameraManager::Remove(this);
}

bool RacerCamera::SpecialMoveHoldsCamera(const Racer& racer)
{
    const eRevengeMode_t mode = racer.GetRevengeMode();
    return mode == kRevengeCutscene || mode == kRevengePlaying || mode == kRevengeEnding;
}

const CameraParams* RacerCamera::CurrentParams() const
{
    if (m_pRacer == nullptr || m_pRacer->m_pVehicle == nullptr || m_pRacer->m_pVehicle->m_pRacerSetup == nullptr)
        return nullptr;
    return &m_pRacer->m_pVehicle->m_pRacerSetup->m_CameraParams[m_currentCameraSet % kNumCameraSets][0];
}

void RacerCamera::GetCurrentParams(void*)
{
    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[0];
    const CameraParams* params = camera != nullptr ? camera->CurrentParams() : nullptr;
    if (params == nullptr)
        return;
    const CameraParams& p = *params;
    g_fMinDistance = p.fDistance.v;
    g_fMinElevation = p.fAngle.v;
    g_fTargetX = p.vTargetOffset.x;
    g_fTargetY = p.vTargetOffset.y;
    g_fTargetZ = p.vTargetOffset.z;
    g_fMinFOVAngle = p.fFov.v / kDegreesToRadians;
    g_fDriftAngle = p.fDriftAngle.v;
    g_fDriftSpeed = p.fDriftSpeed.v;
    g_fBoostFOV = p.fBoostFov.v;
    g_fBoostCameraMoveForward = p.fBoostCamForward.v;
    g_fBoostDownSpeed = p.fBoostDownSpeed.v;
    g_fMaxPredictiveAngle = p.fMaxPredictiveAngle.v;
    g_fMinPredictiveAngle = p.fMinPredictiveAngle.v;
    g_fSpringStiffness = p.fSpringStiffness.v;
    g_fSpringResponce = p.fSpringResponce.v;
}

void RacerCamera::SetTarget(Racer* racer)
{
    m_pRacer = racer;
    if (racer == nullptr || racer->m_pVehicle == nullptr)
        return;
    UpdateCameraSettings(true);
    m_chaseMatrix = racer->GetWorldTransform();
}

void RacerCamera::Reset()
{
    m_iFreeze = -1;
    m_fDistMinOffset = m_fDistMinOffsetCurrent = m_fElevationOffset = 0.0f;
    m_boostEffectMagnitude = 0.0f;
    m_fDriftAmount = 0.0f;
    m_fRotationPrev = m_fRotationCurrent = m_fRotationTarget = 0.0f;
    m_fRotationStart = m_fRotationTimer = m_fRotationDuration = 0.0f;
    if (m_fIntroRotationDuration <= 0.0f) {
        m_fIntroRotationPrev = m_fIntroRotationCurrent = m_fIntroRotationTarget = 0.0f;
        m_fIntroRotationStart = m_fIntroRotationTimer = m_fIntroRotationDuration = 0.0f;
    }
    m_fCurrentPredictiveAngle = 0.0f;
    m_fVoidFloor = -std::numeric_limits<float>::infinity();
    m_CurrentElevation = m_CameraSet.m_elevation;
    for (KoFloatInVec& sample : das)
        sample = 0.0f;
    for (float& distance : m_TargetDistances)
        distance = 0.0f;
    if (m_bHaveSetWobbleParamsFromSpreadsheet && ms_pEffectsMenuHook != nullptr) {
        ms_pEffectsMenuHook(*this, false);
        if (BKTCameraManager::ms_uNumPlayers == 1)
            ms_pEffectsMenuHook(*this, true);
    }
    RestartEffects();
    m_bUseInterpolation = false;
}

RacerCamera::DistanceProbe RacerCamera::ProbeDistance(float wanted) const
{
    float rate = kAveragedRate;
    bool average = true;
    if (g_pCollisionWorld != nullptr) {
        // A wall the camera would stand behind: along the ground from above
        // the racer towards the camera.
        const KoVector3 up = m_pRacer->m_pVehicle->m_mBaseTransform.GetRowY().AsKoVector3();
        const KoVector3 start = m_pRacer->m_vPosition + up;
        KoVector3 across = m_Position - start;
        across -= up * across.DotProduct(up);
        EmCollisionRayCastResult wall;
        if (g_pCollisionWorld->RayCast(wall, start, across.SafeGetNormalised() * wanted, kCameraWallMask)) {
            wanted *= std::max(wall.m_fIntersectDistance.v, 0.5f);
            rate = kWallRate;
            average = false;
        } else {
            // The track between the camera and what it looks at.
            EmCollisionRayCastResult ground;
            const KoVector3 back = (m_Position - m_Target).SafeGetNormalised() * wanted;
            if (g_pCollisionWorld->RayCast(ground, m_Target, back, kTrackMask))
                wanted *= 0.5f;
        }
    }
    // Boost pulls the camera in.
    return {wanted - m_boostEffectMagnitude * m_boost_move_cam_forward, rate, average};
}

void RacerCamera::UpdateCameraSettings(bool fullReset, std::optional<DistanceProbe>* probe)
{
    const CameraParams* params = CurrentParams();
    if (params == nullptr)
        return;
    const CameraParams& p = *params;
    const uint32_t players = BKTCameraManager::ms_uNumPlayers;
    const uint32_t column = players >= 1 && players <= 4 ? players - 1 : 0;
    const float fovScale = kFovScale[column];
    const float stretch = kDistanceStretch[column];

    m_boost_move_cam_forward = p.fBoostCamForward.v;
    m_boost_up_speed = p.fBoostUpSpeed.v;
    m_boost_down_speed = p.fBoostDownSpeed.v;
    m_driftAngle = p.fDriftAngle.v;
    m_driftSpeed = p.fDriftSpeed.v;
    m_fSpringStiffness = p.fSpringStiffness.v;
    m_fSpringResponce = p.fSpringResponce.v;
    const float fov = g_bUseDebugValues ? g_fMinFOVAngle * kDegreesToRadians : p.fFov.v;
    const float angle = g_bUseDebugValues ? g_fMinElevation : p.fAngle.v;
    m_race_fov = fovScale * fov;
    m_boost_fov = fovScale * p.fBoostFov.v;

    // Above 1 when the view narrows the field of view: the camera then keeps
    // the racer the size it was by standing farther back at a flatter angle.
    const float k = std::tan(0.5f * ms_fFOVOverride * fov) / std::tan(0.5f * m_race_fov);
    const float distance = p.fDistance.v;
    m_CameraSet.m_elevation = std::atan2(distance * std::tan(angle * kDegreesToRadians), k * distance);
    const float nominal = (1.0f + std::max(k - 1.0f, 0.0f) * stretch) * distance;
    float wanted = nominal;

    for (uint32_t i = 1; i < kNumTargetDistances; ++i)
        m_TargetDistances[i] = m_TargetDistances[0];
    float rate = kUnprobedRate;
    bool average = false;
    if (fullReset || m_fIntroRotationDuration > 0.0f || SpecialMoveHoldsCamera(*m_pRacer)) {
        m_CameraSet.m_distance = wanted;
    } else {
        const DistanceProbe probed = probe != nullptr && probe->has_value() ? **probe : ProbeDistance(wanted);
        if (probe != nullptr)
            *probe = probed;
        wanted = probed.distance;
        rate = probed.rate;
        average = probed.average;
    }
    if (wanted < 0.5f * nominal)
        wanted = nominal;
    m_TargetDistances[0] = wanted;
    if (average) {
        float sum = 0.0f;
        for (float d : m_TargetDistances)
            sum += d;
        wanted = sum / static_cast<float>(kNumTargetDistances);
    }
    m_CameraSet.m_distance += (wanted - m_CameraSet.m_distance.v) * rate;
    m_CameraSet.m_distance = Clamp(m_CameraSet.m_distance.v, 0.5f * nominal, nominal);

    m_CurrentTargetOffset = g_bUseDebugValues ? KoVector3(g_fTargetX, g_fTargetY, g_fTargetZ) : p.vTargetOffset;
    m_CurrentTargetOffset.y += m_pRacer->m_pVehicle->m_fCurrentFlightHeight.v;
    const float d = m_CameraSet.m_distance.v;
    const float e = m_CameraSet.m_elevation.v;
    m_CameraSet.m_lookAtUS = m_CurrentTargetOffset;
    m_CameraSet.m_positionUS = m_CurrentTargetOffset + KoVector3(0.0f, d * std::sin(e), -d * std::cos(e));
    m_fMaxPredictiveAngle = d / nominal * p.fMaxPredictiveAngle.v;
    m_fMinPredictiveAngle = d / nominal * p.fMinPredictiveAngle.v;
    if (fullReset) {
        m_CurrentLookAt = m_CurrentTargetOffset;
        m_current_fov = m_race_fov;
    }
    if (m_uLookDirection == kLookBack) {
        m_CameraSet.m_positionUS *= KoVector3(-1.0f, 1.0f, -1.0f);
        m_CameraSet.m_lookAtUS *= KoVector3(-1.0f, 1.0f, -1.0f);
    }
}

void RacerCamera::CalculateVerticalAngleChange()
{
    float v = m_fCurrentPredictiveAngle.v;
    const Vehicle& vehicle = *m_pRacer->m_pVehicle;
    NavRacingLineTracker* tracker = m_pRacer->GetRacingLineTracker();
    if (!ms_bUsePredictiveTilt || Circuit::ms_bIsArena || m_pRacer->IsReversing() || m_pRacer->m_bWrongWay) {
        v = 0.0f;
    } else if (vehicle.IsAirborne()) {
        // Falling along gravity tilts the camera down ahead of the landing.
        const KoVector3 velocity = DirectionOf(m_pRacer->m_vLinearVelocity * GameTime::ms_fLogicTime);
        const KoVector3 gravity = DirectionOf(m_pRacer->m_vMyGravity * 100.0f);
        const float d = velocity.DotProduct(gravity).v;
        v = d > 0.0f ? 0.2f * d : 0.0f;
    } else if (m_bVaryElevation && tracker != nullptr) {
        // The slope of the road ahead: the racing line's waypoints' up
        // vectors against the racer's forward axis.
        const KoVector3 forward = m_pRacer->GetWorldTransform().GetRowZ().AsKoVector3();
        for (int i = 0; i < kSlopeSamples; ++i) {
            const Viff::NavData::NavRacingLineSeg* seg = tracker->GetOffsetSegFromCurrent(i);
            const Viff::NavData::NavWaypointLink* link = seg != nullptr ? seg->m_pLink.get() : nullptr;
            const Viff::NavData::NavWaypoint* from = link != nullptr ? link->m_pFrom.get() : nullptr;
            das[i] = from != nullptr ? from->m_vUp.Get().DotProduct(forward) : KoFloatInVec(0.0f);
        }
        const float f = tracker->m_locationCurrent.m_fThroughSeg;
        v = Mean(das, kSlopeSamples - 1) * (1.0f - f) + Mean(das + 1, kSlopeSamples - 1) * f;
    }
    const float current = m_fCurrentPredictiveAngle.v;
    const float angle = m_bUseInterpolation ? current + (v - current) * kAngleChangeRate : v;
    m_fCurrentPredictiveAngle = Clamp(angle, -1.0f, 1.0f);
}

void RacerCamera::ApplyElevationEffects(bool reset)
{
    const float dt = GameTime::ms_fLastFrameTime;
    const bool jump = reset || !m_bUseInterpolation;
    if (m_bUseInterpolation) {
        m_vTargetOffsetCurrent += (m_vTargetOffset - m_vTargetOffsetCurrent) * (0.75f * dt);
        m_fDistMinOffsetCurrent += (m_fDistMinOffset - m_fDistMinOffsetCurrent) * (1.5f * dt);
    } else {
        m_vTargetOffsetCurrent = m_vTargetOffset;
        m_fDistMinOffsetCurrent = m_fDistMinOffset;
    }
    const KoVector3 lookAt = m_CurrentTargetOffset + m_vTargetOffsetCurrent;
    m_CurrentLookAt = jump ? lookAt : m_CurrentLookAt + (lookAt - m_CurrentLookAt) * (0.75f * dt);

    const float elevation = m_CameraSet.m_elevation.v;
    if (IsLookingForward()) {
        const float v = m_fCurrentPredictiveAngle.v;
        const float wanted =
            elevation + m_fElevationOffset + std::fabs(v) * (v < 0.0f ? m_fMinPredictiveAngle : m_fMaxPredictiveAngle);
        const float current = m_CurrentElevation.v;
        m_CurrentElevation = jump ? wanted : current + 1.15f * dt * WrapPi(wanted - current);
        m_CurrentElevation = Clamp(m_CurrentElevation.v, elevation + m_fMinPredictiveAngle,
                                   elevation + m_fMaxPredictiveAngle);
    } else {
        m_CurrentElevation = elevation;
    }

    const float d = m_CameraSet.m_distance.v + m_fDistMinOffsetCurrent;
    const float e = m_CurrentElevation.v;
    m_CameraSet.m_lookAtUS = m_CurrentLookAt;
    m_CameraSet.m_positionUS = m_CurrentLookAt + KoVector3(0.0f, d * std::sin(e), -d * std::cos(e));
    if (m_uLookDirection == kLookBack) {
        m_CameraSet.m_positionUS *= KoVector3(-1.0f, 1.0f, -1.0f);
        m_CameraSet.m_lookAtUS *= KoVector3(-1.0f, 1.0f, -1.0f);
    }
}

void RacerCamera::ApplyCollisionLeanEffects(KoVector4& basePoint)
{
    const KoMatrix44& world = m_pRacer->GetWorldTransform();
    const Vehicle& vehicle = *m_pRacer->m_pVehicle;
    KoMatrix44 frame = world;
    KoMatrix44 lean = KoMatrix44Constants::IDENTITY();
    if (IsLookingForward()) {
        // The racer's steering, collision and drift leans roll the view.
        lean.SetToZRotation(m_pRacer->m_fSteeringLean.v + m_pRacer->m_fCollisionLean.v + m_pRacer->m_fDriftLean.v);
        m_fDriftAmount = m_pRacer->m_fDriftAmount.v;
        if (m_fDriftAmount > 0.0f) {
            // Drifting, the camera looks between where the kart travels and
            // where it points.
            KoMatrix44 travel = vehicle.m_mTravelTransform;
            KoMatrix44 facing = world;
            travel.Orthonormalise();
            facing.Orthonormalise();
            KoQuaternion qTravel, qFacing, between, drift;
            qTravel.SetTo(travel.AsKoMatrix33());
            qFacing.SetTo(facing.AsKoMatrix33());
            qTravel.Slerp(qFacing, m_driftAngle, between);
            qTravel.Slerp(between, m_fDriftAmount * m_driftSpeed, drift);
            frame.SetToRotation(drift);
        }
    }
    KoMatrix44 leaned = KoMatrix44Constants::IDENTITY();
    leaned.Multiply33(lean, frame);
    KoMatrix44 rotation = KoMatrix44Constants::IDENTITY();
    rotation.Multiply33(WobbleRotation(UpdateEffects(RacerCameraEffect::kTypeWobble)), leaned);

    const KoVector4& racerPosition = world.GetRowW();
    const KoVector4& vehicleBase = vehicle.m_mBaseTransform.GetRowW();
    if (m_bUseInterpolation) {
        KoVector4* rows[] = {&m_chaseMatrix.m_vRowX, &m_chaseMatrix.m_vRowY, &m_chaseMatrix.m_vRowZ};
        const KoVector4* wanted[] = {&rotation.m_vRowX, &rotation.m_vRowY, &rotation.m_vRowZ};
        for (int i = 0; i < 3; ++i)
            *rows[i] += (*wanted[i] - *rows[i]) * KoVector4(0.1f);
        m_chaseMatrix.m_vTran += (racerPosition - m_chaseMatrix.m_vTran) * KoVector4(0.1f);
        basePoint = m_chaseMatrix.m_vTran + (vehicleBase - m_chaseMatrix.m_vTran) * KoVector4(m_fCollisionInterp);
    } else {
        m_chaseMatrix.m_vRowX = rotation.m_vRowX;
        m_chaseMatrix.m_vRowY = rotation.m_vRowY;
        m_chaseMatrix.m_vRowZ = rotation.m_vRowZ;
        m_chaseMatrix.m_vTran = racerPosition;
        basePoint = vehicleBase;
    }
    // The noise shakes the kept frame, so it feeds the next step's smoothing.
    const KoMatrix44 chase = m_chaseMatrix;
    m_chaseMatrix.Multiply33(WobbleRotation(UpdateEffects(RacerCameraEffect::kTypeNoise)), chase);
}

void RacerCamera::Update(unsigned int)
{
    m_vOldPosition = m_Position;
    m_vOldTarget = m_Target;
    if (m_pRacer == nullptr || m_pRacer->m_pVehicle == nullptr)
        return;
    // Handed back to its view after another camera filmed it for a while (a
    // special move's cut-scene), the camera starts again at its racer
    // rather than sweeping there from where it was left.
    const uint32_t step = GameTime::GetLogicFrameCount();
    if (step > m_uLastUpdateStep + 1)
        m_bUseInterpolation = false;
    m_uLastUpdateStep = step;
    if (m_pRobot != nullptr) {
        UpdateRobotOrbit();
        return;
    }
    if (m_iFreeze >= 0)
        ++m_iFreeze;
    // Twice, with the road wobble's step between them: each runs the
    // smoothing once. The wobble's step moves neither camera nor racer, so
    // both passes share one run of the distance probes.
    std::optional<DistanceProbe> probe;
    UpdateCameraSettings(false, &probe);
    DriveRoadEffects();
    UpdateCameraSettings(false, &probe);
    CalculateVerticalAngleChange();
    ApplyElevationEffects(false);
    KoVector4 basePoint;
    ApplyCollisionLeanEffects(basePoint);
    const KoVector3 base = basePoint.AsKoVector3();

    KoVector3 localOffset(0.0f, 0.0f, 0.0f);
    if (m_currentCameraSet == 0 && IsLookingForward())
        localOffset = m_bUseInterpolation ? m_vOldLocalPosOffset + (m_vLocalPosOffset - m_vOldLocalPosOffset) * 0.05f
                                          : m_vLocalPosOffset;
    m_vOldLocalPosOffset = localOffset;
    m_Position = (m_CameraSet.m_positionUS + localOffset).MatrixMultiply33(m_chaseMatrix) + base;
    if (!IsFinite(m_Position) || !IsFinite(m_vOldPosition)) {
        m_Position = m_vOldPosition = KoVector3(0.0f, 0.0f, 0.0f);
        m_chaseMatrix.SetToIdentity();
    }

    // The look-at point sits over the rear axle, or the front one while
    // drifting, so a drift swings the view into the bend.
    KoVector3 lookAt = m_CameraSet.m_lookAtUS;
    const RacerSetup& setup = *m_pRacer->m_pVehicle->m_pRacerSetup;
    if (setup.m_eVehicleIdleMode != kInAir) {
        const bool drifting = m_pRacer->m_eDriftState != kNoDrift && IsLookingForward();
        lookAt.z = setup.m_VehicleOnWheelsParams.vAxlePosition[drifting ? 0 : 1].z;
    }
    m_Target = lookAt.MatrixMultiply33(m_chaseMatrix) + base;
    // A racer with no finite position gives no look-at point: the camera
    // looks ahead from where it was reset.
    if (!IsFinite(m_Target) || !IsFinite(m_vOldTarget))
        m_Target = m_vOldTarget = m_Position + KoVector3(0.0f, 0.0f, 1.0f);

    UpdateFieldOfView();
    ApplyPullOut();
    UpdateIntroOrbit();
    ApplySpring(m_Position, m_Target);
    KeepAboveTheVoid();
    if (TriggerManager* triggers = TrackGameServices::Get().GetTriggerManager())
        triggers->CheckTriggers(m_vOldPosition, m_Position, TriggerCallback, this);
    UpdateRoll();
    ApplySinWaveEffects();
}

void RacerCamera::ApplyPullOut()
{
    if (!Racer::g_bParticleTestButtonActive)
        return;
    constexpr float kMostPull = 3.0f, kPullStep = 0.05f, kEaseBack = 0.95f;
    if (ms_pPullOutHeld != nullptr && ms_pPullOutHeld())
        ms_fPullOutScale = std::min(ms_fPullOutScale + kPullStep, kMostPull);
    else
        ms_fPullOutScale = 1.0f + (ms_fPullOutScale - 1.0f) * kEaseBack;
    m_Position = m_Target - (m_Target - m_Position) * ms_fPullOutScale;
}

void RacerCamera::TriggerCallback(TriggerEvent* event, void* camera, TriggerBase*)
{
    if (event->m_Type == TriggerEventStickyTrack::kType)
        static_cast<RacerCamera*>(camera)->m_bVaryElevation = static_cast<TriggerEventStickyTrack*>(event)->m_bEnable;
}

void RacerCamera::UpdateFieldOfView()
{
    if (!IsLookingForward()) {
        m_boostEffectMagnitude = 0.0f;
        m_current_fov = m_race_fov;
    } else {
        const bool boosting = m_pRacer->GetIsBoosting() || m_pRacer->GetIsMiniBoosting();
        const bool specialMove = m_pRacer->GetRevengeMode() == kRevengePlaying;
        float& m = m_boostEffectMagnitude;
        float boostFov = m_boost_fov;
        if (specialMove) {
            boostFov = m_race_fov * m_pRacer->m_pRevengeManager->GetRevengeBoostFOVMul();
            m += (1.0f - m) * m_boost_up_speed;
        } else if (boosting) {
            m += (1.0f - m) * m_boost_up_speed;
        } else {
            m -= m * m_boost_down_speed;
        }
        const float wanted = m_race_fov * (1.0f - m) + boostFov * m;
        if ((!boosting && m_bUseInterpolation) || specialMove)
            m_current_fov += 2.0f * (wanted - m_current_fov) * GameTime::ms_fLastFrameTime;
        else
            m_current_fov = wanted;
    }
    m_fFov = m_current_fov;
    m_projectDirty = true;
}

void RacerCamera::UpdateIntroOrbit()
{
    if (m_fIntroRotationDuration <= 0.0f) {
        m_fIntroRotationCurrent = m_fIntroRotationTarget;
        return;
    }
    if (m_bIntroCameraAutoUpdate)
        m_fIntroRotationTimer = std::min(m_fIntroRotationTimer + GameTime::ms_fLastFrameTime, m_fIntroRotationDuration);
    const float t = m_fIntroRotationTimer / m_fIntroRotationDuration;
    const float e = 1.0f - KoCosLookup(kHalfPi * KoSinLookup(kHalfPi * t));
    m_fIntroRotationCurrent = m_fIntroRotationPrev * (1.0f - e) + m_fIntroRotationTarget * e;

    KoMatrix44 orbit;
    orbit.SetToYRotation(m_fIntroRotationCurrent);
    orbit.Mul(m_pRacer->m_pVehicle->m_mBaseTransform);
    const float radius = (m_Position - m_Target).GetLength().v;
    const KoVector3 around = orbit.GetRowX().AsKoVector3() * KoCosLookup(m_fIntroRotationStart) +
                             orbit.GetRowZ().AsKoVector3() * KoSinLookup(m_fIntroRotationStart);
    const KoVector3 onOrbit = m_Target + around * radius;
    m_Position = onOrbit * (1.0f - e) + m_Position * e;
    m_Target.y = m_Target.y - 1.0f + e;
    if (m_fIntroRotationTimer == m_fIntroRotationDuration)
        m_fIntroRotationDuration = m_fIntroRotationTimer = 0.0f;
}

void RacerCamera::ApplySpring(const KoVector3& position, const KoVector3& target)
{
    if (!m_bUseInterpolation) {
        m_vOldPosition = position;
        m_vOldTarget = target;
        m_bUseInterpolation = true;
        return;
    }
    // A respot freezes the camera: the stiffness falls to nothing over the
    // first steps; the longer the kart falls, and the more it speeds up
    // (its average change of speed above a half), the looser the spring.
    float stiffness = m_fSpringStiffness;
    if (m_iFreeze >= 0)
        stiffness *= 1.0f - std::min(static_cast<float>(m_iFreeze) / kFreezeSteps, 1.0f);
    const float a = std::max(stiffness - m_fSpringResponce * m_pRacer->m_pVehicle->m_fFallTime.v / 100.0f, 0.0f);
    const float b = std::min(m_fSpringResponce * (m_pRacer->m_fCurrentAverageDV.v - 0.5f), a);
    const float alpha = a - b;
    m_Position = m_vOldPosition + (position - m_vOldPosition) * alpha;
    m_Target = m_vOldTarget + (target - m_vOldTarget) * kTargetInertia;
}

bool RacerCamera::RacerOverTheVoid() const
{
    if (g_pCollisionWorld == nullptr || m_pRacer->m_pVehicle->m_bOnGround)
        return false;
    EmCollisionRayCastResult ground;
    const KoVector3 above = m_pRacer->m_vPosition + KoVector3(0.0f, kVoidProbeLift, 0.0f);
    return !g_pCollisionWorld->RayCast(ground, above, KoVector3(0.0f, -kVoidProbeDepth, 0.0f), kTrackMask);
}

void RacerCamera::KeepAboveTheVoid()
{
    // Followed down, the camera would film from under the surface the racer
    // went through (the sea has nothing beneath it) until the racer is put
    // back: it keeps the height it had, looking down after the racer.
    if (!RacerOverTheVoid()) {
        m_fVoidFloor = -std::numeric_limits<float>::infinity();
        return;
    }
    if (std::isinf(m_fVoidFloor))
        m_fVoidFloor = m_vOldPosition.y;
    m_Position.y = std::max(m_Position.y, m_fVoidFloor);
}

void RacerCamera::UpdateRoll()
{
    if (m_fRotationDuration <= 0.0f) {
        m_fRotationCurrent = m_fRotationTarget;
        return;
    }
    m_fRotationTimer += GameTime::ms_fLastFrameTime;
    if (m_fRotationTimer >= m_fRotationDuration) {
        m_fRotationDuration = 0.0f;
        if (m_fRotationTarget >= kFullTurn)
            m_fRotationTarget -= kTwoPi;
        else if (m_fRotationTarget <= -kFullTurn)
            m_fRotationTarget += kTwoPi;
        m_fRotationCurrent = m_fRotationTarget;
        return;
    }
    const float e = 0.5f * (1.0f - KoCosLookup(kPi * m_fRotationTimer / m_fRotationDuration));
    m_fRotationCurrent = m_fRotationPrev * (1.0f - e) + m_fRotationTarget * e;
}

void RacerCamera::PrepareForRendering(const KoFloatInVec& t)
{
    if (m_pRacer == nullptr || m_pRacer->m_pVehicle == nullptr)
        return;
    const float farPlane =
        g_fOverideFarZ != kNoFarPlaneOverride ? g_fOverideFarZ : KoGlobalRenderState::ms_fFarClipPlaneDistance;
    if (farPlane != m_fFar)
        SetFarPlane(farPlane);
    KoVector3 target;
    KoVector3Lerp(m_vInterpolatedPosition, m_vOldPosition, m_Position, t);
    KoVector3Lerp(target, m_vOldTarget, m_Target, t);
    if (m_vInterpolatedPosition == target)
        return;
    m_ViewMat.SetLookAt(m_vInterpolatedPosition, target, m_chaseMatrix.GetRowY().AsKoVector3());
    if (m_fRotationCurrent != 0.0f) {
        KoMatrix44 roll;
        roll.SetToZRotation(m_fRotationCurrent);
        m_ViewMat.Mul(roll);
    }
}

void RacerCamera::ToggleLookDirection(uint32_t direction, bool resetInterpolation)
{
    if (m_bSuspendViewControl)
        return;
    m_uLookDirection = direction == m_uLookDirection ? kLookForward : direction;
    if (resetInterpolation)
        m_bUseInterpolation = false;
}

void RacerCamera::SetRotation(float target, float duration)
{
    m_fRotationPrev = m_fRotationCurrent;
    m_fRotationTarget = target;
    m_fRotationDuration = duration;
    m_fRotationTimer = 0.0f;
}

void RacerCamera::StartCameraIntroEffect(float startAngle, float targetAngle, float duration, bool autoUpdate)
{
    m_fIntroRotationStart = startAngle;
    m_fIntroRotationPrev = m_fIntroRotationCurrent = 0.0f;
    m_fIntroRotationTarget = targetAngle;
    m_fIntroRotationDuration = duration;
    m_fIntroRotationTimer = 0.0f;
    m_bIntroCameraAutoUpdate = autoUpdate;
    m_bUseInterpolation = false;
}

void RacerCamera::UpdateIntroCameraEffect(float time)
{
    m_fIntroRotationTimer = time < 0.0f ? m_fIntroRotationTimer + GameTime::ms_fLastFrameTime : time;
    m_fIntroRotationTimer = std::min(m_fIntroRotationTimer, m_fIntroRotationDuration);
}

void RacerCamera::ForceEndIntroCameraEffect() { m_fIntroRotationDuration = m_fIntroRotationTimer = 0.0f; }

uint32_t RacerCamera::CycleRacerCamera()
{
    m_currentCameraSet = (m_currentCameraSet + 1) % kCycledCameraSets;
    UpdateCameraSettings(true);
    return m_currentCameraSet;
}
