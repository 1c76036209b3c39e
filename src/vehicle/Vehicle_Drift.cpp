// The drift: entering (the kart swings out toward a target angle), drifting
// (the angle held and trimmed by the steering) and exiting (the angle let
// go). A spring-damper yaw rate drives the angle; the steering adds a drift
// turn; the body yaws about the ground normal with its front axle still.
#include <cmath>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleMaths.h"

using namespace vehicle_maths;

namespace {

enum DriftPhase : uint32_t { kIdle = 0, kEntering = 1, kDrifting = 2, kExiting = 3 };

// Flags of m_uDriftCount above the step count.
constexpr uint32_t kShortOfTarget = 0x1000;
constexpr uint32_t kWrongSide = 0x2000;
// Slower than this (squared, per step over the ground or of travel) a
// drift ends.
constexpr float kMinDriftSpeedSquared = 1.0f / 256.0f;
// Below this angle a drift charges no mini-boost and a collision ends it.
constexpr float kSmallDriftAngle = 0.25f;
constexpr float kSideEpsilon = 0.001f;
constexpr float kMaxDriftSpeed = 0.1f;
// A drift has ended when its angle and drift speed fall below these.
constexpr float kEndAngle = 0.0625f;
constexpr float kEndSpeed = 0.03125f;
// The travel direction snaps to the travel once they part by more than
// this cosine.
constexpr float kTravelSnap = 1.0f - 1.0f / 128.0f;
// Asked every step for every racer: the setting's name is hashed when the
// program is built, not on each ask.
constexpr uint32_t kDisableDrifting = Hash("DisableDrifting");

bool SameSign(float a, float b) { return (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f); }

} // namespace

void Vehicle::UpdateDrifting()
{
    if (g_GameSettings.Get(kDisableDrifting).get<int>() == 1 || m_pVehicleParams == nullptr ||
        m_pOnWheelsParams == nullptr)
        return;
    RacerBody& racer = *m_pRacer;
    const VehicleParams& p = *m_pVehicleParams;
    const KoFloatInVec t = GameTime::ms_fLogicTime;
    uint32_t phase = m_eDriftState;

    if (phase == kIdle) {
        m_fDriftTime = 0.0f;
    } else {
        m_fDriftTime += t.v;
        if (m_fDriftTime > m_fLongestDrift)
            m_fLongestDrift = m_fDriftTime;
    }
    const uint32_t phaseBefore = phase;
    if (phase != kEntering && RaceSwitches::g_bEnableDrifting && EnterDriftCheck()) {
        if (phase == kIdle)
            ResetDrift();
        phase = kEntering;
        m_bAudioDriftEntered = true;
        m_fDriftEnteringSteer = 0.0f;
        m_fDriftEnteringStartSteer = 0.0f;
        m_fDriftEnteringStartRawSteer = 0.0f;
        m_uDriftCount = 0;
        if (racer.IsInOnlineMatch())
            racer.SetNetDrifting(true);
    }
    m_eDriftState = static_cast<DriftState_t>(phase);
    if (phase == kIdle)
        return;
    ++m_uDriftCount;

    const KoVector3 up = m_mBaseTransform.GetRowY().AsKoVector3();
    const KoVector3 step = racer.m_vLinearVelocity * t;
    const KoVector3 ground = step - up * step.DotProduct(up);
    if (ground.GetLengthSquared() < kMinDriftSpeedSquared ||
        racer.m_vTravelVelocity.GetLengthSquared() < kMinDriftSpeedSquared) {
        ResetDrift();
        if (m_pCarEngine != nullptr)
            m_pCarEngine->ResetMiniBoost();
        return;
    }
    const KoVector3 d = ground.GetNormalised();
    float angle = Acos(d.DotProduct(m_mBaseTransform.GetRowZ().AsKoVector3()));
    if (d.DotProduct(m_mBaseTransform.GetRowX().AsKoVector3()) > 0.0f)
        angle = -angle;
    m_fDriftAngle = angle;

    const KoFloatInVec steer = racer.m_fSteering;
    const KoFloatInVec raw = m_pControlData != nullptr ? -m_pControlData->GetLeftRight() : KoFloatInVec(0.0f);
    const KoFloatInVec maxTurn = CalcMaxTurn();
    const bool reentry = (phaseBefore == kDrifting || phaseBefore == kExiting) && phase == kEntering;
    const KoFloatInVec limit = p.fDriftAngleLimit;
    KoFloatInVec turn = 0.0f;
    KoFloatInVec target = 0.0f;
    KoFloatInVec spring = p.fDriftDriftingSpring;
    KoFloatInVec damping = p.fDriftDriftingDampening;
    KoFloatInVec multiplier = p.fDriftDriftingMultiplier;
    const bool holdToDrift = RaceSwitches::g_bHoldToDrift;

    if (phase == kEntering) {
        // The first steer fixes the side; a remote or a wheel may still
        // change it until the angle nears the limit.
        if (raw.GetAbs() > m_fDriftEnteringSteer.GetAbs()) {
            const KoFloatInVec side = m_fDriftEnteringSteer;
            const KoFloatInVec changeUpTo = limit - 2.0f * p.fDriftAngleInnerAdjust;
            const bool analogue = racer.IsMotionControlled() || racer.IsSteeringWheel();
            const bool beforeLimit = side > 0.0f ? angle < changeUpTo.v : angle > -changeUpTo.v;
            if (side == 0.0f || reentry) {
                m_fDriftEnteringSteer = raw;
                m_fDriftEnteringStartSteer = steer;
                m_fDriftEnteringStartRawSteer = raw;
            } else if (SameSign(raw.v, side.v) || (analogue && beforeLimit)) {
                m_fDriftEnteringSteer = raw;
            }
        }
        target = m_fDriftEnteringSteer > kSideEpsilon    ? limit
                 : m_fDriftEnteringSteer < -kSideEpsilon ? -limit
                                                         : KoFloatInVec(0.0f);
        turn = steer * maxTurn * p.fDriftEnteringMultiplier * 0.8f;
        m_fDriftOppositeLock = 0.0f;
        m_fDriftEnteringTime = reentry ? KoFloatInVec(0.0f) : m_fDriftEnteringTime + t;
        if (m_fDriftEnteringTime >= p.fDriftEnteringTime) {
            phase = kDrifting;
        } else {
            spring = p.fDriftEnteringSpring;
            damping = p.fDriftEnteringDampening;
        }
    } else {
        const bool smallAngle = std::fabs(angle) < kSmallDriftAngle;
        if (smallAngle && m_pCarEngine != nullptr)
            m_pCarEngine->SetMiniBoostScore(BKTCarEngine::kMiniBoost_Drift, 0.0f);
        if (racer.GetRevengeMode() > kRevengeIdle || (racer.m_fCollisionTimer > 0.0f && smallAngle))
            phase = kExiting;
        if (holdToDrift && m_fBrakeHeldTime == 0.0f) {
            phase = kExiting;
            spring = p.fDriftExitingSpring;
            damping = p.fDriftExitingDampening;
        }
        if (phase == kExiting)
            multiplier = p.fDriftExitingMultiplier;
        // Counter-steering into a curve that bends against the drift.
        m_fDriftOppositeLock = 0.0f;
        const KoFloatInVec counter = steer * m_fDriftCurveFactor * p.fSteeringInertia;
        if (m_fDriftEnteringSteer < 0.0f) {
            target = -limit;
            if (steer > 0.0f && m_fCurrentCurve < 0.0f)
                m_fDriftOppositeLock = counter;
        } else {
            target = limit;
            if (steer < 0.0f && m_fCurrentCurve > 0.0f)
                m_fDriftOppositeLock = counter;
        }
        turn = m_fDriftOppositeLock * m_fDriftOppositeLock.GetAbs() * maxTurn * multiplier;
    }

    // The steering trims the target while drifting; exiting lets it go.
    KoFloatInVec ratio = 1.0f;
    if (phase == kDrifting) {
        const bool against = (angle > 0.0f && steer < 0.0f) || (angle < 0.0f && steer > 0.0f);
        const KoFloatInVec adjust =
            against ? -p.fDriftAngleInnerAdjust * steer.GetAbs() : p.fDriftAngleOuterAdjust * steer.GetAbs();
        target = target > 0.0f ? target + adjust : target - adjust;
        ratio = (limit + adjust) / limit;
    } else if (phase == kExiting) {
        const KoFloatInVec s = angle > 0.0f ? KoFloatInVec::GetMax(0.0f, steer) : KoFloatInVec::GetMin(0.0f, steer);
        target = racer.m_fSpeed < p.fDriftExitingMinSpeed ? KoFloatInVec(0.0f) : target * 0.5f * s * s;
    }

    m_fDriftDelta = turn / 3.0f;
    m_fDriftSpeed += m_fDriftDelta;
    m_fDriftPeakOppositeLock = KoFloatInVec::GetMax(m_fDriftSpeed.GetAbs(), m_fDriftPeakOppositeLock);
    m_fDriftTurn = (Clamp(KoFloatInVec(angle) / limit, -ratio, ratio) * p.fDriftAngleTurn +
                    steer * p.fDriftSteeringFactor + Clamp(m_fDriftOppositeLock, -1.0f, 1.0f) * p.fDriftOppositeLockFactor) *
                   maxTurn;

    // The angle spring, softer while the angle is short of its target.
    KoFloatInVec a = angle;
    if (a.GetAbs() < target.GetAbs()) {
        if (!SameSign(a.v, target.v) && a != 0.0f) {
            a = 0.0f;
            m_uDriftCount |= kWrongSide;
        }
        const KoFloatInVec soft = p.fSteeringInertia + 0.125f;
        spring = spring / 3.0f * soft * soft;
        m_uDriftCount |= kShortOfTarget;
    } else {
        m_uDriftCount &= ~kShortOfTarget;
    }
    m_fDriftSpeed += (target - a) * spring;
    m_fDriftSpeed -= m_fDriftSpeed * damping;
    m_fDriftSpeed = Clamp(m_fDriftSpeed, -kMaxDriftSpeed, kMaxDriftSpeed);

    // On wheels the kart yaws about its front axle.
    const KoFloatInVec yaw = m_fDriftSpeed + m_fDriftTurn;
    const KoVector3 pivot = m_eMode == kInAir ? KoVector3(0.0f, 0.0f, 0.0f)
                                              : KoVector3(0.0f, 0.0f, m_pOnWheelsParams->vAxlePosition[kWheelFL].z);
    AddTurn(m_vGroundNormal, yaw, pivot);

    if ((phase == kDrifting && racer.m_fSpeed < p.fDriftExitingMinSpeed) || racer.GetRevengeMode() > kRevengeIdle)
        phase = kExiting;
    m_eDriftState = static_cast<DriftState_t>(phase);
    if (phase == kExiting) {
        const float steerShare = holdToDrift ? 0.0f : steer.GetAbs().v;
        if (std::fabs(angle) < kEndAngle - steerShare / 32.0f &&
            m_fDriftSpeed.GetAbs() < kEndSpeed - steerShare / 64.0f) {
            ResetDrift();
            return;
        }
    }
    UpdateDriftTravelDirection();
}

void Vehicle::UpdateDriftTravelDirection()
{
    const KoVector3& n = m_vGroundNormal;
    m_vDriftTravelDir = RotateAbout(m_vDriftTravelDir, n, m_fDriftTurn.v);
    const KoVector3 v = m_pRacer->m_vTravelVelocity.GetNormalised();
    const KoFloatInVec c = m_vDriftTravelDir.DotProduct(v);
    if (c.GetAbs() < kTravelSnap) {
        const float apart = Acos(c);
        m_vDriftTravelDir = RotateAbout(v, n, m_fDriftAngle > 0.0f ? apart : -apart);
    }
}
