// Drive and brake forces, the velocity step and the speed limiter.
#include <utility>

#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleMaths.h"

using namespace vehicle_maths;

namespace {

// Wheel speeds (metres per second) below which the car is held still and
// the wheel resistance fades.
constexpr float kHoldStillWheelSpeed = 5.0f;
constexpr float kResistanceFadeSpeed = 5.0f;
// A stalling engine delivers its drive one step in eight, up to 32 times.
constexpr float kStallSputter = 32.0f;
// Compared with m_fSpeed, which is distance per step, not per second: ApplySpeedLimiter divides it
// by the step time to get a speed. With steps of 1/60 s this is 20 metres per second.
constexpr float kStallBrakeSpeed = 1.0f / 3.0f;
// The stop rule: slower than this over the ground with the pedals off.
constexpr float kStopGroundSpeed = 1.0f / 8.0f;
constexpr float kPedalOff = 0.05f;
// The limiter's approach rate and the speed under which slow-downs fade.
constexpr float kLimiterRate = 1.0f / 16.0f;
// In metres per second, unlike m_fSpeed, which is converted before the comparison.
constexpr float kSlowDownFadeSpeed = 25.0f;

bool TickingBomb(const RacerBody& racer)
{
    return (racer.m_uStatusEffectFlag & (1u << RacerBody::kStatusTickingBomb)) != 0;
}

// Drive share of a wheel: the front ratio for a front wheel, the rest for
// a rear one.
KoFloatInVec DriveShare(const VehicleParams& p, uint32_t wheel)
{
    // The share goes to each wheel, not to each axle: at a ratio of 0.4 every front wheel takes
    // 0.4 of the drive and every rear wheel 0.6.
    return p.bIsFrontWheel[wheel] ? p.fFrontDriveRatio : 1.0f - p.fFrontDriveRatio;
}

// For a draw r between 0 and 1 the result is above zero only when r exceeds 7/8; r of 0.95 gives
// 0.6. The mean is 1/16, so after the factor of 32 a stalling engine averages about twice its
// pedal, in bursts.
KoFloatInVec SputterDraw() { return KoFloatInVec::GetMax(0.0f, 8.0f * RandGame.getRandMT_float() - 7.0f); }

} // namespace

KoFloatInVec Vehicle::GetMass() const
{
    // Without a setup the mass is 1, which keeps the division in UpdateVelocity valid.
    return m_pRacerSetup != nullptr ? m_pRacerSetup->m_fMass : KoFloatInVec(1.0f);
}

// Turns pedals and engine torque into force added to m_vForce, which UpdateVelocity then applies.
// The wheel speeds read here are the ones UpdateVelocity stored earlier, so the two form a loop
// from step to step.
void Vehicle::ApplyControlsToEngine(const KoFloatInVec&)
{
    if (m_pCarEngine == nullptr || m_pVehicleParams == nullptr)
        return;
    RacerBody& racer = *m_pRacer;
    BKTCarEngine& engine = *m_pCarEngine;
    const VehicleParams& p = *m_pVehicleParams;

    KoFloatInVec a = racer.m_fAccelerator;
    KoFloatInVec brake = racer.m_fBrake;
    // Kept before the boosts change the brake, because in reverse this pedal becomes the
    // accelerator and must arrive at full strength.
    const KoFloatInVec brakeAsRead = brake;
    if (engine.IsJoltBoosting() || engine.IsMiniJoltBoosting()) {
        a = 1.0f;
        brake = 0.0f;
    }
    const bool boosting = engine.IsDashing() || racer.GetIsMiniBoosting();
    if (boosting)
        brake *= 0.25f;
    // In reverse the pedals swap; a boost in reverse brakes instead.
    const bool forward = !(engine.m_uGearType == 0 && engine.m_uCurrentGear == 0);
    if (!forward) {
        brake = a;
        a = brakeAsRead;
        if (boosting) {
            a = 0.0f;
            brake = 1.0f;
        }
    }
    const KoFloatInVec w = m_fFastestDriveWheelAngVel * p.fWheelRadius[m_uFastestDriveWheel];
    // The accelerator beats the brake, and entering (1) or drifting (2) releases it as well. This
    // must come before the next test, which may put the full brake back.
    if (a > kEpsilon || m_eDriftState == 1 || m_eDriftState == 2)
        brake = 0.0f;
    // With both pedals idle and the wheels under 5 metres per second the car is held. The clutch
    // lock brakes fully even with the accelerator down.
    if ((a < kEpsilon && brake < kEpsilon && w.GetAbs() < kHoldStillWheelSpeed) || engine.m_bClutchLockOn)
        brake = 1.0f;

    const KoFloatInVec maxAV = engine.GetMaxAngularVelocityForCurrentGear();
    engine.m_fClutch = 0.0f;
    // Stored before the sputter below, so the engine sees a value from 0 to 1 while the local one
    // may rise to nearly 32.
    engine.m_fAccel = Clamp(a, 0.0f, 1.0f);
    // The direction and maxAV were read before this change, so the rest of the call still uses the
    // earlier gear's values for them; the torque is computed after it.
    if (engine.m_uGearType != 0)
        engine.ChangeGear(0);
    const KoFloatInVec torque = engine.CalculateCurrentTorque();
    if (engine.m_bStallActive) {
        a = a * kStallSputter * SputterDraw();
        if (racer.m_fSpeed > kStallBrakeSpeed)
            brake = kStallSputter * SputterDraw();
    }

    KoFloatInVec drive = torque * a;
    const bool moving = racer.m_vLinearVelocity.AnyNotEqual(KoVector3(0.0f, 0.0f, 0.0f));
    const bool engaged = engine.IsDriveEngaged();
    if (moving && engaged) {
        // The wheel's sign makes engine braking oppose the spin both forwards and in reverse.
        KoFloatInVec engineBraking = Sign(m_fFastestDriveWheelAngVel.v) * engine.m_fCurrRpm * p.fEngineBrakingCoefficient;
        // The extra braking grows as the pedal lifts. With an extra multiplier of 0.5 the factor
        // is 1.5 at no pedal, 1.25 at a quarter and 1 at half, so there is no jump where it ends.
        if (a < 0.5f)
            engineBraking *= 1.0f + p.fEngineBrakingExtraMultiplier * (0.5f - a) * 2.0f;
        drive -= engineBraking;
    }

    const KoVector3& direction = racer.m_vTravelDirection;
    const float fastest = m_fFastestDriveWheelAngVel.v;
    for (uint32_t i = 0; i < GetNumWheels(); ++i) {
        const KoFloatInVec radius = p.fWheelRadius[i];
        KoFloatInVec resistance = 0.0f;
        if (moving) {
            const KoFloatInVec v = (m_fWheelAngVel[i] * radius).GetAbs();
            const float s = Sign(m_fWheelAngVel[i].v);
            const KoFloatInVec rolling = v * p.fRollingFriction[i] * radius * s;
            const KoFloatInVec braking = brake * (forward ? p.fBrakingTorque[i] : p.fReverseBrakingTorque[i]) * s;
            resistance = braking + rolling;
            // Resistance shrinks with the wheel's speed, to 0.4 of its value at 2 metres per
            // second, so that it dies away near rest rather than pushing the car backwards.
            if (v < kResistanceFadeSpeed)
                resistance *= v / kResistanceFadeSpeed;
        }
        const KoFloatInVec net = drive * DriveShare(p, i) - resistance;
        // Past the gear's limit the drive stops pushing; the wheel only
        // resists.
        const bool drives = (maxAV <= 0.0f && fastest > maxAV.v) || Sign(net.v) != Sign(fastest) ||
                            (maxAV > 0.0f && fastest < maxAV.v);
        // With maxAV at 100 and the fastest wheel at 110 a positive net is dropped and just the
        // resistance acts, while a negative net still applies in full because it slows the wheel.
        if (drives)
            m_vForce += direction * (net / radius * m_fFrictionMul);
        else if (engaged)
            m_vForce += direction * (-resistance / radius * m_fFrictionMul);
    }
}

// The order matters: force, then limiter, then wheel speeds taken from the limited velocity, and
// the turn last, so that the turn's share does not spin the wheels.
void Vehicle::UpdateVelocity()
{
    RacerBody& racer = *m_pRacer;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    racer.m_vLinearVelocity += m_vForce / GetMass() * dt;
    ApplySpeedLimiter();

    const KoVector3 v = racer.m_vLinearVelocity;
    const KoFloatInVec forward = v.DotProduct(racer.m_vTravelDirection);
    const KoVector3& n = m_vGroundNormal;
    const KoFloatInVec ground = (v - n * v.DotProduct(n)).GetLength();
    const bool pedalsOff = racer.m_fAccelerator < kPedalOff && racer.m_fBrake < kPedalOff;
    const bool engaged = m_pCarEngine != nullptr && m_pCarEngine->IsDriveEngaged();
    // A disengaged drive lets the car come to rest even with a pedal down. Speed along the ground
    // normal survives, so vertical movement is not frozen.
    if (m_bOnGround && ground < kStopGroundSpeed && (pedalsOff || !engaged)) {
        // At rest: the wheels stop and only motion along the normal is kept.
        for (KoFloatInVec& w : m_fWheelAngVel)
            w = 0.0f;
        racer.m_vLinearVelocity = FiniteOrZero(n * v.DotProduct(n));
    } else if (m_pVehicleParams != nullptr) {
        const VehicleParams& p = *m_pVehicleParams;
        const KoFloatInVec maxAV =
            m_pCarEngine != nullptr ? m_pCarEngine->GetMaxAngularVelocityForCurrentGear() : KoFloatInVec(0.0f);
        for (uint32_t i = 0; i < GetNumWheels(); ++i) {
            KoFloatInVec w = forward / p.fWheelRadius[i];
            const bool drives = p.bIsFrontWheel[i] ? p.fFrontDriveRatio > 0.0f : p.fFrontDriveRatio < 1.0f;
            // Driven wheels stop at the gear's limit while undriven ones follow the road. A
            // negative limit needs the maximum: at a limit of -20 a wheel at -30 becomes -20.
            if (drives && engaged)
                w = maxAV < 0.0f ? KoFloatInVec::GetMax(w, maxAV) : KoFloatInVec::GetMin(w, maxAV);
            m_fWheelAngVel[i] = w;
        }
    }

    // This step's turn, taken back at the start of the next update.
    racer.m_vRotationalVelocity += m_vTurnDeltaAngularVelocity;
    // The turn's linear part is a distance per step, so it joins the velocity in that unit: 0.1 in
    // a step of 0.02 s adds 5 metres per second.
    racer.m_vLinearVelocity = FiniteOrZero((racer.m_vLinearVelocity * dt + m_vTurnDeltaLinearVelocity) / dt);
}

// The limit is enforced only during a slow-down or with a speed fraction below 1; otherwise the
// boost factors computed here cut nothing. Speeds are compared as distance per step and divided by
// dt when they change the velocity.
void Vehicle::ApplySpeedLimiter()
{
    if (!m_bOnGround || m_pVehicleParams == nullptr)
        return;
    RacerBody& racer = *m_pRacer;
    const VehicleParams& p = *m_pVehicleParams;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    const KoVector3 f = m_mTravelTransform.GetRowZ().AsKoVector3();
    const KoVector3 u = m_mTravelTransform.GetRowY().AsKoVector3();

    // Boosts multiply the limit, the mini-boost and the assists add to it.
    KoFloatInVec m = 1.0f;
    bool boosting = false;
    if (m_pCarEngine != nullptr) {
        const BKTCarEngine& e = *m_pCarEngine;
        const EngineParams& ep = *e.m_pEngineParams;
        const std::pair<bool, KoFloatInVec> multipliers[] = {
            {e.m_bRevengeDashActive, e.m_fRevengeBoost_MaxSpeedMul},
            {e.m_bDashActive, ep.fBoost_MaxAngVelocityMultiplier_Normal},
            {e.m_bZipperDashActive, ep.fBoost_MaxAngVelocityMultiplier_Zipper},
            {e.m_bSuperDashActive, ep.fBoost_MaxAngVelocityMultiplier_SuperDash},
        };
        for (const auto& [on, factor] : multipliers)
            if (on) {
                // Active boosts compound: 1.2 and 1.1 make 1.32, and a mini-boost adding 0.1
                // afterwards makes 1.42.
                m *= factor;
                boosting = true;
            }
        if (e.m_bMiniBoostActive) {
            m += ep.fBoost_ExtraAngVelocityMultiplier_Mini * e.m_fMiniBoostFactor;
            boosting = true;
        }
        // Catch-up and pickups raise the limit without counting as boosting, so slow ground and
        // steering still cost speed.
        if (e.m_fCatchupScore > 0.0f)
            m += ep.fBoost_ExtraAngVelocityMultiplier_Catchup * e.m_fCatchupScore;
        if (e.m_fPickupFactor > 0.0f)
            m += ep.fExtraAngVelocityMultiplier_Pickups * e.m_fPickupFactor;
    }
    const KoFloatInVec unlimited = m > 1.0f ? p.fApproxMaxSpeed * m : p.fApproxMaxSpeed;
    KoFloatInVec rate = kLimiterRate;
    bool limited = false;
    KoFloatInVec limit = unlimited;
    if (racer.m_fSlowDownTimer > 0.0f) {
        limit = racer.m_fSlowDownSpeed;
        rate = 1.0f;
        limited = true;
    }
    // The fraction scales whichever limit stands, so a slow-down speed of 0.4 with a fraction of
    // 0.5 gives 0.2.
    if (m_fSpeedLimitFraction < 1.0f) {
        limit *= m_fSpeedLimitFraction;
        limited = true;
    }
    if (limited && racer.m_fSpeed > limit) {
        const KoVector3 scaled = racer.m_vLinearVelocity * dt;
        const KoVector3 h = scaled - u * scaled.DotProduct(u);
        // Both terms are negative when the car is too fast, and the maximum picks the gentler cut.
        // For a limit of 0.2, an unlimited speed of 0.5, a rate of 1 and a dt of 0.02, a step
        // removes at most 0.006, or 0.3 metres per second.
        const KoFloatInVec change = KoFloatInVec::GetMax(limit - h.GetLength(), (limit - unlimited) * rate * dt);
        racer.m_vLinearVelocity += f * change / dt;
    }

    // Slow ground and steering cost speed, less of it at low speed.
    if (boosting || TickingBomb(racer) || !(p.fAffectedByGround > 0.0f))
        return;
    const KoFloatInVec frame = GameTime::ms_fLastFrameTime;
    const KoFloatInVec speed = racer.m_fSpeed.GetAbs() / dt;
    const KoFloatInVec fade = speed < kSlowDownFadeSpeed ? speed / kSlowDownFadeSpeed : KoFloatInVec(1.0f);
    if (m_fGroundSpeed < 1.0f) {
        // At a ground speed of 0.7, a frame of 0.02 s and the other factors at 1, c is 0.006, so
        // the frame takes 0.6 percent of the speed.
        const KoFloatInVec c = (1.0f - m_fGroundSpeed) * frame * p.fAffectedByGround * fade;
        racer.m_vLinearVelocity -= f * racer.m_fSpeed * c / dt;
    }
    if (m_eDriftState == kNoDrift) {
        // The loss 1 - k works out as (1 - rate) times the steering: a rate of 0.9 at half
        // steering gives 0.05. A higher rate therefore costs less speed, and straight driving
        // costs none.
        const KoFloatInVec k =
            p.fSteeringSpeedLossRate + (1.0f - p.fSteeringSpeedLossRate) * (1.0f - racer.m_fSteering.GetAbs());
        if (k < 1.0f)
            racer.m_vLinearVelocity -= f * racer.m_fSpeed * ((1.0f - k) * frame * fade) / dt;
    }
}
