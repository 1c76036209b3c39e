// The rails modes a special move puts the vehicle in: the autopilot that
// follows the racing line (with a faked arc over jumps and a catch-up bonus
// for a racer far behind), the held mode, and the ball mode.
#include <algorithm>
#include <cmath>

#include "collision/world/EmCollisionWorld.h"
#include "framework/GameTime.h"
#include "resources/setup/RacerSetup.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleMaths.h"

using namespace vehicle_maths;

namespace {

using Viff::NavData::NavRacingLine;
using Viff::NavData::NavRacingLineSeg;
using Viff::NavData::NavTrackMarker;

constexpr uint32_t kHistoryCode = 0xFFFF;
constexpr float kHistoryValue = 0.5f;
constexpr uint32_t kPathRayMask = 0x60000001u;

// The look-ahead covers this many seconds of travel, within these bounds.
constexpr float kLookAheadTime = 0.2f;
constexpr float kTargDistMax = 80.0f;
constexpr float kTargDistMin = 10.0f;
// The slowest autopilot speed off a jump, metres per step.
constexpr float kMinRailsSpeed = 1.5f;
// Jump progress past which the landing is steered for (flying moves later).
constexpr float kLandingThreshold = 0.75f;
constexpr float kInAirLandingThreshold = 0.725f;
// Before this progress the jump is steered like the road.
constexpr float kEarlyJump = 0.25f;
// The faked arc's gravity; short jumps fall 2.5 times as hard.
constexpr float kArcGravity = -19.6f;
constexpr float kShortJumpGravityScale = 2.5f;
constexpr float kShortJump = 100.0f;
// The arc is sampled this far ahead of the racer; outside this progress
// band the jump counts as crossed.
constexpr float kArcSampleAhead = 4.0f;
constexpr float kArcProgressMin = -0.05f;
constexpr float kArcProgressMax = 1.05f;
// The path ray starts above and behind the racer, clear of the road.
constexpr float kRayRise = 1.0f;
constexpr float kRayBack = 2.0f;
// Pursuit: the heading closes this share of its error per second, turning
// at most this many radians per second; the up vector follows the track's
// at its own rate (slower while flying).
constexpr float kTurnGain = 20.0f;
constexpr float kMaxTurnRate = 3.0f;
constexpr float kUpRateGround = 4.0f;
constexpr float kUpRateAir = 2.0f;

// The across band of `seg` (0 to 1 without one).
void AcrossBand(const NavRacingLineSeg* seg, float bandMin, float bandMax, float* lo, float* hi)
{
    float a = 0.0f, b = 1.0f;
    if (seg != nullptr && seg->m_pLink) {
        a = seg->m_pLink->m_fRacingLineLimitLeft;
        b = seg->m_pLink->m_fRacingLineLimitRight;
    }
    *lo = a + bandMin * (b - a);
    *hi = a + bandMax * (b - a);
}

// `from` turned toward `to` by at most `limit` radians, both unit vectors.
KoVector3 TurnToward(const KoVector3& from, const KoVector3& to, float share, float limit)
{
    const float angle = Acos(from.DotProduct(to));
    const KoVector3 axis = from.CrossProduct(to);
    if (!(angle > 0.0f) || axis.GetLengthSquared() == 0.0f)
        return from;
    return RotateAbout(from, axis, std::min(angle * share, limit)).SafeGetNormalised();
}

} // namespace

void Vehicle::StartRailsMode(const _RailsMode& mode)
{
    if (mode == m_eRailsMode)
        return;
    if (m_eRailsMode == RM_OFF) {
        m_eRailsMode = mode;
        m_pRacer->AddHistoryEvent("Rails-Mode Started", m_pRacer->m_vPosition, kHistoryCode, kHistoryValue);
        m_pRailsJump = nullptr;
        m_fvRailsSteeringDampener = 0.0f;
        m_fTargetDistExtra = 0.0f;
        m_fJumpProgress = 0.0f;
        m_bRailsLandTarget = false;
        m_ActualRailSpeedForCoolDown = 0.0f;
        m_fvRailsCatchUpTimer = 0.0f;
        m_fvCatchUpCoolDownTime = 0.0f;
        m_RailsCatchUpState = kRailsCatchUpIdle;
    }
    // Another mode asked for while one is on only cancels a pending stop.
    m_bRailsModeWaitingToEnd = false;
}

void Vehicle::StopRailsMode()
{
    RacerBody& racer = *m_pRacer;
    if (m_pRailsJump == nullptr || m_eRailsMode == RM_STATIC) {
        racer.AddHistoryEvent("Rails-Mode Ended", racer.m_vPosition, kHistoryCode, kHistoryValue);
        m_pRailsJump = nullptr;
        m_eRailsMode = RM_OFF;
        m_bRailsModeWaitingToEnd = false;
        return;
    }
    // Mid-jump the rails carry the racer to the landing first.
    racer.AddHistoryEvent("Rails-Mode Ending", racer.m_vPosition, kHistoryCode, kHistoryValue);
    m_bRailsModeWaitingToEnd = true;
}

bool Vehicle::IsRailsAutopilotCatchUpValid() const
{
    const RacerBody& racer = *m_pRacer;
    const uint32_t active = racer.GetNumActiveRacers();
    if (active == 0 || racer.GetRacePosition() < active - 1)
        return false;
    const float threshold = m_pRacerSetup != nullptr ? m_pRacerSetup->m_RevengeParams.fMinimumCatchUpThreshold : 0.0f;
    return std::fabs(racer.GetLeaderTrackDistance() - racer.GetCurrentTrackDistance()) > threshold &&
           racer.IsAllowedToHaveRevenge();
}

void Vehicle::UpdateRailsCatchUp()
{
    const float extra = m_pRacerSetup != nullptr ? m_pRacerSetup->m_RevengeParams.fExtraCatchUpSpeedMps : 0.0f;
    const KoFloatInVec coolDown =
        m_pRacerSetup != nullptr ? m_pRacerSetup->m_RevengeParams.fvCatchUpCoolDownTime : KoFloatInVec(0.0f);
    const float bonus = extra * GameTime::ms_fLastFrameTime;
    switch (m_RailsCatchUpState) {
    case kRailsCatchUpIdle:
        if (m_pRacer->GetNumActiveRacers() > 1 && IsRailsAutopilotCatchUpValid())
            m_RailsCatchUpState = kRailsCatchUpOn;
        else
            m_ActualRailsMaxSpeed = m_RailsMaxSpeed;
        break;
    case kRailsCatchUpOn:
        if (IsRailsAutopilotCatchUpValid()) {
            m_ActualRailsMaxSpeed = m_RailsMaxSpeed + bonus;
        } else {
            m_fvRailsCatchUpTimer = coolDown;
            m_ActualRailSpeedForCoolDown = m_ActualRailsMaxSpeed;
            m_RailsCatchUpState = kRailCatchUpCoolDown;
        }
        break;
    case kRailCatchUpCoolDown:
        // A cool-down of no length ends at once rather than dividing by it.
        if (!(coolDown > kEpsilon)) {
            m_ActualRailsMaxSpeed = m_RailsMaxSpeed;
            m_RailsCatchUpState = kRailsCatchUpIdle;
            break;
        }
        // The bonus fades out: full while the whole cool-down is left,
        // the cruising speed when it has run out.
        m_ActualRailsMaxSpeed = m_RailsMaxSpeed +
                                (m_ActualRailSpeedForCoolDown - m_RailsMaxSpeed) * (m_fvRailsCatchUpTimer / coolDown);
        m_fvRailsCatchUpTimer = Clamp(m_fvRailsCatchUpTimer - GameTime::ms_fLastFrameTime, kEpsilon, coolDown);
        if (m_fvRailsCatchUpTimer == kEpsilon)
            m_RailsCatchUpState = kRailsCatchUpIdle;
        break;
    }
}

KoFloatInVec Vehicle::RailsLookAheadDistance(const KoFloatInVec& speed)
{
    const KoFloatInVec d = speed / GameTime::ms_fLogicTime * kLookAheadTime;
    return Clamp(d, kTargDistMin, kTargDistMax);
}

float Vehicle::RailsJumpGravity(float length)
{
    return length < kShortJump ? kArcGravity * kShortJumpGravityScale : kArcGravity;
}

void Vehicle::UpdateRailsAutopilot()
{
    RacerBody& racer = *m_pRacer;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    UpdateDrivingForces(true);
    NavRacingLineTracker* tracker = m_pControlData != nullptr ? racer.GetRacingLineTracker() : nullptr;
    if (tracker == nullptr) {
        CalcBodyCoreTransforms();
        return;
    }

    // Where the racer is across the road now, and the surface under it.
    const NavRacingLineLocation& here = tracker->m_locationCurrent;
    KoVector3 hereNormal;
    const KoVector3 hereSurface = here.GetPointOnCrossSection(here.m_fAcrossSeg, &hereNormal);
    if (hereNormal.GetLengthSquared() == 0.0f)
        hereNormal = Row(racer.GetWorldTransform(), 1);
    const float offset = m_eRailsMode == RM_UNIT_OFFSET ? m_fRailsOffset : 0.0f;

    UpdateRailsCatchUp();
    KoFloatInVec speed = racer.m_fSpeed + (m_ActualRailsMaxSpeed - racer.m_fSpeed) * m_RailsAccelMul;
    speed = KoFloatInVec::GetMin(speed, m_ActualRailsMaxSpeed);
    const KoFloatInVec lookAhead = RailsLookAheadDistance(speed);
    const float threshold = m_bRailsInAirMode ? kInAirLandingThreshold : kLandingThreshold;

    const NavTrackMarker* jump = m_pRailsJump;
    const NavTrackMarker* landing = jump != nullptr && jump->m_pLinkedTrackMarker ? jump->m_pLinkedTrackMarker.get()
                                                                                   : nullptr;
    const float jumpLength = landing != nullptr ? (landing->m_vPos.Get() - jump->m_vPos.Get()).GetLength().v : 0.0f;
    float distance = lookAhead.v;
    if (jump != nullptr) {
        speed = KoFloatInVec::GetMax(speed, m_RailsMaxSpeed);
        distance += jumpLength;
    } else {
        speed = KoFloatInVec::GetMax(speed, kMinRailsSpeed);
    }

    NavRacingLineLocation ahead;
    tracker->GetPointDownRacingLine(distance, &ahead, nullptr, nullptr, false);
    if (jump != nullptr) {
        const float p = m_fJumpProgress;
        if (p >= threshold && m_RailsLandingLocation.m_pRacingLine != nullptr) {
            const float past = (p - threshold) / (1.0f - threshold) * lookAhead.v;
            m_RailsLandingLocation.GetPointDownRacingLine(std::clamp(past, 0.1f * jumpLength, kTargDistMax), &ahead,
                                                          nullptr);
        } else if (p > kEarlyJump && p < threshold) {
            tracker->GetPointDownRacingLine(jumpLength * (1.0f - p), &m_RailsLandingLocation, nullptr, nullptr, false);
            m_bRailsLandTarget = true;
            ahead = m_RailsLandingLocation;
        }
    } else {
        m_bRailsLandTarget = false;
        m_fJumpProgress = 0.0f;
    }

    // The target across value, kept inside the band of the look-ahead
    // segment and of the one after it.
    float across = ahead.GetRacingLineOffset(true) + offset;
    const NavRacingLine* line = ahead.m_pRacingLine;
    for (int k = 0; k < 2; ++k) {
        const NavRacingLineSeg* seg = nullptr;
        if (line != nullptr) {
            const int index = k == 0 ? static_cast<int>(ahead.m_uiSeg) : line->GetNext(static_cast<int>(ahead.m_uiSeg));
            seg = index >= 0 ? line->GetSegment(static_cast<unsigned>(index)) : nullptr;
        }
        float lo, hi;
        AcrossBand(seg, m_fRailsAcrossMin, m_fRailsAcrossMax, &lo, &hi);
        across = std::clamp(across, lo, std::max(lo, hi));
    }

    KoVector3 trackUp = hereNormal;
    if (line != nullptr)
        ahead.GetTrackUp(&trackUp);
    trackUp = trackUp.SafeGetNormalised();
    const KoVector3 travel = racer.m_vTravelDirection.SafeGetNormalised();
    KoVector3 target = ahead.GetPositionOnRacinglineSurface(across, nullptr);
    bool onArc = false;
    float arcHeight = 0.0f;
    if (jump != nullptr && landing != nullptr && m_fJumpProgress < 1.0f) {
        float progress = 0.0f;
        jump->GetFakedJumpArc(racer.m_vPosition + travel * kArcSampleAhead, RailsJumpGravity(jumpLength), &arcHeight,
                              &progress);
        onArc = progress > kArcProgressMin && progress < kArcProgressMax;
        m_fJumpProgress = onArc ? std::clamp(progress, 0.0f, 1.0f) : 1.0f;
    } else if (jump == nullptr && g_pCollisionWorld != nullptr) {
        // A wall across the path shortens it to the clear part.
        const KoVector3 from = racer.m_vPosition + trackUp * kRayRise - travel * kRayBack;
        const KoVector3 path = target - from;
        const KoFloatInVec length = path.GetLength();
        if (length > 0.0f && IsFinite(path) &&
            m_heightRay.RayCast(from, path / length, length, kPathRayMask, nullptr, false, false))
            target = m_heightRay.m_lastResult.m_vContactPoint;
    }

    // Pursuit: head for the target in the road's plane, turning smoothly.
    KoVector3 toTarget = target - racer.m_vPosition;
    toTarget -= trackUp * toTarget.DotProduct(trackUp);
    const KoVector3 heading = travel - trackUp * travel.DotProduct(trackUp);
    KoVector3 dir = heading.SafeGetNormalised();
    if (toTarget.GetLengthSquared() > 0.0f && dir.GetLengthSquared() > 0.0f)
        dir = TurnToward(dir, toTarget.SafeGetNormalised(), std::min(1.0f, (kTurnGain * dt).v), (kMaxTurnRate * dt).v);
    else if (dir.GetLengthSquared() == 0.0f)
        dir = toTarget.SafeGetNormalised();

    // Height: the ride height (wheel radius over the middle of the
    // suspension) plus the move's offset, above the road or the arc.
    float ride = 0.0f;
    for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
        const float radius = m_pVehicleParams != nullptr ? m_pVehicleParams->fWheelRadius[i].v : 0.0f;
        ride += radius - (m_fMinSuspensionPos[i] + (m_fMaxSuspensionPos[i] - m_fMinSuspensionPos[i]) * 0.5f).v;
    }
    ride = ride / static_cast<float>(kMaxNumWheels) + m_fvRailsVerticalOffset.v;
    KoVector3 position = racer.m_vPosition;
    if (onArc)
        position.y = arcHeight + ride;
    else
        position += trackUp * (ride - (position - hereSurface).DotProduct(trackUp));
    racer.SetPosition(position);

    KoVector3 up = Row(racer.GetWorldTransform(), 1);
    const float upRate = m_bRailsInAirMode ? kUpRateAir : kUpRateGround;
    up = (up + (trackUp - up) * std::min(1.0f, (upRate * dt).v)).SafeGetNormalised();
    const KoVector3 forward = (dir - up * dir.DotProduct(up)).SafeGetNormalised();
    KoQuaternion rotation;
    rotation.SetTo(KoMatrix33(up.CrossProduct(forward), up, forward));
    racer.m_qRotation = rotation;
    racer.m_bWorldTransformDirty = true;
    // The placement is where the racer starts the step: a contact puts it
    // back here and moves it on with the solved velocity, rather than back
    // to where it stood before the rails set it on the road.
    racer.StartLogic();

    racer.m_fSpeed = speed;
    racer.m_fSpeedMPH = speed / dt * kMpsToMph;
    racer.m_vLinearVelocity = FiniteOrZero(dir * speed / dt);
    racer.m_vTravelDirection = dir;
    racer.CalcNewPosition();
    racer.m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);

    UpdateWheelPositions();
    if (m_bRailsInAirMode)
        UpdateInAirRoll();
    else
        UpdateOnWheelsOrientation();
    CalcBodyCoreTransforms();
}

void Vehicle::UpdateRailsOrbitop()
{
    UpdateDrivingForces(false);
    UpdateSteeringBookkeeping();
    UpdateDrivingMode();
}
