// Sideways grip, spin damping, the turning radius and the drift entry test.
#include <cmath>

#include "framework/GameTime.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleMaths.h"

using namespace vehicle_maths;

namespace {

// The shape of the turning circle's fall-off with speed: a logistic rise
// from about a tenth at the fall-off start to 1 at its end.
constexpr float gga = 1.0f;
constexpr float ggb = 0.6f;
constexpr float ggc = 2.2f;
constexpr float ggd = 0.6f;
// Super steering keeps the circle at most this far toward its widest.
constexpr float kSuperSteeringCap = 0.3f;
// The sideways grip step is on.
constexpr bool l_bSidewaysOn = true;
// The grip reference: the tightest turn at this share over the top speed.
constexpr float kReferenceSpeed = 1.25f;
// Sideways metres per step the grip may take while a special-move boost
// or a ticking bomb runs.
constexpr float kBoostGrip = 8.0f;
constexpr float kShunterFade = 0.5f;
// Yaw damping while colliding and on sticky track.
constexpr float kCollisionSpinCorrection = 0.5f;
constexpr float kStickySpinCorrection = 0.25f;
// Raw steering needed to drift with a motion-controlled remote or a wheel.
constexpr float kMotionSteerForDrift = 0.5f;
constexpr float kWheelSteerForDrift = 1.0f / 3.0f;

// The turning-circle share 0 (tightest) to 1 (widest) at `speed` metres per
// step, with the accelerator term when `accelerator` is given.
KoFloatInVec TurningCircleShare(const VehicleParams& p, const KoFloatInVec& speed, const KoFloatInVec* accelerator,
                                bool superSteering)
{
    const KoFloatInVec toMph = KoFloatInVec(kMpsToMph) / GameTime::ms_fLogicTime;
    const KoFloatInVec s = speed.GetAbs() * toMph;
    const KoFloatInVec a = p.fTurnFallOffStart * toMph;
    const KoFloatInVec b = p.fTurnFallOffEnd * toMph;
    const KoFloatInVec x = KoFloatInVec::GetMax(0.0f, s - a);
    const KoFloatInVec w = (b - a) / 3.0f;
    KoFloatInVec k = KoFloatInVec::GetMin(1.0f, gga / (1.0f + ggb * std::exp(-((x / w).v - ggc) / ggd)));
    if (accelerator != nullptr)
        k *= 1.0f - p.fTurnAcceleratorProportion * (1.0f - *accelerator);
    if (superSteering)
        k = KoFloatInVec::GetMin(k, kSuperSteeringCap);
    return k;
}

KoFloatInVec TurningRadius(const VehicleParams& p, const KoFloatInVec& share)
{
    return p.fMinTurningCircle + (p.fMaxTurningCircle - p.fMinTurningCircle) * share;
}

} // namespace

KoFloatInVec Vehicle::CalcMaxTurn() const
{
    if (m_pVehicleParams == nullptr)
        return 0.0f;
    const RacerBody& racer = *m_pRacer;
    const bool superSteering = m_pControlData != nullptr && m_pControlData->m_bSuperSteeringEnabled;
    const KoFloatInVec share = TurningCircleShare(*m_pVehicleParams, racer.m_fSpeed, &racer.m_fAccelerator, superSteering);
    return racer.m_fSpeed / TurningRadius(*m_pVehicleParams, share);
}

void Vehicle::ApplySidewaysFriction(bool)
{
    m_fSlipAngleFactor = 0.0f;
    m_fSkidSpeedFactor = 0.0f;
    if (!m_bOnGround || !l_bSidewaysOn || m_pVehicleParams == nullptr)
        return;
    RacerBody& racer = *m_pRacer;
    const VehicleParams& p = *m_pVehicleParams;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    const KoVector3 r = m_mTravelTransform.GetRowX().AsKoVector3();

    const KoFloatInVec sideways = racer.m_vScaledLinearVelocity.DotProduct(r);
    const KoFloatInVec base =
        sideways.GetAbs() > p.fSidewaysFrictionThreshold ? m_fCurrentSidewaysFriction : KoFloatInVec(1.0f);
    KoFloatInVec grip = base + (1.0f - m_fGroundSpeed);
    const KoFloatInVec looseGround = (1.0f - m_fGroundGrip) * p.fAffectedByGround;
    if (RaceSwitches::g_bEnableSlipAngle && m_eMode != kInAir) {
        // Grip peaks at the peak slip angle and falls away past it. A racer
        // without travel has no slip.
        const KoVector3 travel = racer.m_vTravelVelocity.SafeGetNormalised();
        const KoFloatInVec slip =
            travel.AllEqual(KoVector3(0.0f, 0.0f, 0.0f))
                ? KoFloatInVec(0.0f)
                : KoFloatInVec(Acos(travel.DotProduct(m_mBaseTransform.GetRowZ().AsKoVector3()))).GetAbs();
        const KoFloatInVec peak = p.fPeakSlipAngle + (0.5f - p.fPeakSlipAngle) * looseGround;
        const KoFloatInVec quarter = kPi * 0.5f;
        m_fSlipAngleFactor = KoSinLookup(KoFloatInVec::GetMin(slip / peak * quarter, quarter).v);
        const KoFloatInVec excess = Clamp((slip - peak) / p.fLimitSlipAngle, 0.0f, 1.0f);
        grip *= 0.5f + 0.5f * m_fSlipAngleFactor - p.fLimitSlipLoss * excess;
    }
    grip *= 1.0f - 0.5f * looseGround;
    if (m_pControlData != nullptr && !m_pControlData->m_bSlidingEnabled)
        grip = 2.0f;

    // The sideways step of the tightest turn at a quarter over top speed.
    const KoFloatInVec v = p.fApproxMaxSpeed * kReferenceSpeed;
    const bool superSteering = m_pControlData != nullptr && m_pControlData->m_bSuperSteeringEnabled;
    const KoFloatInVec radius = TurningRadius(p, TurningCircleShare(p, v, nullptr, superSteering));
    const KoFloatInVec reference = v * KoSinLookup((v / radius).v);
    KoFloatInVec limit = grip * reference;
    m_fSkidSpeedFactor = Clamp(sideways.GetAbs() / reference.GetAbs(), 0.0f, 1.0f);

    const bool revengeBoost = m_pCarEngine != nullptr && m_pCarEngine->m_bRevengeDashActive;
    if (revengeBoost || (racer.m_uStatusEffectFlag & (1u << RacerBody::kStatusTickingBomb)) != 0)
        limit = kBoostGrip;
    const float shunt = racer.m_fShunterPushTimer;
    if (racer.m_eCollisionType == RacerBody::kGlance && racer.m_fCollisionTimer > 0.0f)
        limit = 0.0f;
    else if (shunt > kShunterFade)
        limit = 0.0f;
    else if (shunt > 0.0f)
        limit *= (kShunterFade - shunt) / kShunterFade;

    const KoFloatInVec taken = Clamp(sideways, -limit, limit);
    m_fCurrentSidewaysFriction += (p.fSidewaysFriction - m_fCurrentSidewaysFriction) * 0.1f;
    racer.m_vLinearVelocity -= r * taken / dt;
}

void Vehicle::LimitRotationalSpin()
{
    RacerBody& racer = *m_pRacer;
    const KoVector3 up = m_mBaseTransform.GetRowY().AsKoVector3();
    const KoFloatInVec yaw = racer.m_vRotationalVelocity.DotProduct(up);
    KoFloatInVec rate = m_pVehicleParams != nullptr ? m_pVehicleParams->fSpinCorrectionRate : KoFloatInVec(0.0f);
    if (racer.m_fCollisionTimer > 0.0f)
        rate = kCollisionSpinCorrection;
    else if (racer.IsOnStickyTrack())
        rate = kStickySpinCorrection;
    racer.m_vRotationalVelocity += up * (-yaw * rate);
}

bool Vehicle::EnterDriftCheck() const
{
    const RacerBody& racer = *m_pRacer;
    if (racer.m_bIsInWheely || racer.m_bIsInEndo || racer.m_uWheelieStuntCount != 0)
        return false;
    const eRevengeMode_t revenge = racer.GetRevengeMode();
    if (revenge != kRevengeOff && revenge != kRevengeIdle)
        return false;
    if (m_bForceDrift)
        return true;
    if (m_pVehicleParams == nullptr || m_pOnWheelsParams == nullptr || m_pControlData == nullptr)
        return false;
    const ControlData& control = *m_pControlData;
    if (!(racer.m_fSpeed > m_pVehicleParams->fDriftEnteringMinSpeed) || !control.m_bDriftingEnabled ||
        m_eDriftState == 2 || !(control.GetAccelerator() > 0.0f) || !(m_fBrakeHeldTime > 0.0f))
        return false;
    const KoFloatInVec threshold = racer.IsMotionControlled() ? KoFloatInVec(kMotionSteerForDrift)
                                   : racer.IsSteeringWheel()  ? KoFloatInVec(kWheelSteerForDrift)
                                                              : m_pOnWheelsParams->fSteerAmountForDrift;
    const KoFloatInVec raw = control.GetLeftRight().GetAbs();
    if (!(raw > threshold))
        return false;
    if (m_eDriftState == kNoDrift && raw < racer.m_fSteering.GetAbs())
        return false;
    return racer.m_vTravelVelocity.GetLength() > kEpsilon;
}
