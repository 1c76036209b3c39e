// The on-wheels mode: steering yaw, pitch and roll limits, the frames built
// on the wheels, the suspension's impulses and the re-seating of a kart
// pressed past its suspension.
#include <algorithm>
#include <cmath>

#include "collision/world/EmCollisionWorld.h"
#include "framework/GameTime.h"
#include "track/circuit/Circuit.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleMaths.h"

using namespace vehicle_maths;

namespace {

// Ray scheduling: the wheels refresh their candidates every other cast and,
// except in an arena, re-test their last triangle between full tests.
constexpr uint32_t kWheelRaySAPInterval = 2;
constexpr uint32_t kWheelsNeverFullTest = 0xFFFFFFFFu;
// The banked-corner help needs ground no steeper than this (normal y).
constexpr float kBankedCornerMinNormalY = 0.125f;
// At one metre per step on a bank of 0.5 the help comes to a sixty-fourth of the track's curve
// value, in radians.
constexpr float kBankedCornerSpeedScale = 1.0f / 64.0f;
// Pitch: the largest difference from the ground left alone on the ground,
// the steepest travel pitch followed in the air, the seconds a correction
// takes.
constexpr float kGroundPitchLimit = 0.5f;
// Angles here are in radians: 0.25 is about 14 degrees, nose up or nose down.
constexpr float kAirPitchFollow = 0.25f;
// Larger than half a turn, so a difference wrapped by WrapPi cannot exceed it and the correction
// is skipped.
constexpr float kNoPitchLimit = 8.0f;
constexpr float kPitchCorrectionTime = 0.5f;
constexpr float kRollCorrectionTime = 0.25f;
// As a squared length this means 1/16 of a unit vector. SetTravelRows squares it again, which puts
// its own cut-off at a length of 1/256.
constexpr float kMinHorizontalSquared = 1.0f / 256.0f;
// Share of the gap the filtered suspension accelerations close per step.
constexpr float kForwardsAccelFilter = 0.5f;
constexpr float kSidewaysAccelFilter = 0.25f;
// A landing with maxed wheels all round cancels the fall with this margin.
constexpr float kFallCancel = 1.05f;
// Creep below this per-step motion is removed.
constexpr float kCreep = 0.000001f;
// Low rider and hop.
constexpr float kLowRiderStick = 0.5f;
constexpr float kLowRiderBoost = 128.0f;
constexpr float kHopGravities = 64.0f;

bool IsLeft(uint32_t wheel) { return wheel == kWheelFL || wheel == kWheelRL; }
bool IsFront(uint32_t wheel) { return wheel == kWheelFL || wheel == kWheelFR; }

// On the ground the frame stands on the normal, facing along the body's
// right turned onto it.
void GroundFrame(const KoVector3& normal, const KoMatrix44& body, KoVector3& up, KoVector3& forward)
{
    up = normal.GetNormalised();
    // The cross product drops the part of the body's right that lies along the normal, so only the
    // heading is taken from the body. Both callers run FiniteOrBody next, for a right that lies
    // along the normal.
    forward = body.GetRowX().AsKoVector3().CrossProduct(up).GetNormalised();
}

// Degenerate wheels or ground: the body's own frame.
void FiniteOrBody(const KoMatrix44& body, KoVector3& up, KoVector3& forward)
{
    // One bad vector replaces both, since an up from the ground and a forward from the body need
    // not be at right angles.
    if (!IsFinite(up) || !IsFinite(forward)) {
        up = body.GetRowY().AsKoVector3();
        forward = body.GetRowZ().AsKoVector3();
    }
}

// The travel frame's rotation rows: it follows the drift travel direction
// along the ground.
void SetTravelRows(KoMatrix44& travel, const KoVector3& driftDir, const KoVector3& up, const KoVector3& forward)
{
    // Taking out the part along the normal needs a unit-length up. What is left lies in the ground
    // plane.
    KoVector3 along = driftDir - up * driftDir.DotProduct(up);
    // A drift direction that is zero, or nearly straight along the normal, has no usable heading,
    // so the travel frame then faces the same way as the base frame.
    along = along.GetLengthSquared() > kMinHorizontalSquared * kMinHorizontalSquared ? along.GetNormalised() : forward;
    travel.SetRowX(up.CrossProduct(along).AsKoVector4V());
    travel.SetRowY(up.AsKoVector4V());
    travel.SetRowZ(along.AsKoVector4V());
}

} // namespace

void Vehicle::InitialiseOnWheels()
{
    InitialiseWheeledModes();
    m_fOldMph = 0.0f;
    m_fCurrentElevation = 0.0f;
    m_fAirBrakeTimer = 0.0f;
    m_fControlFadeInFactor = 0.0f;
    m_fJinkDecay = 0.95f;
    // InitialiseInAir calls this function first and then lowers the value to 20, so its own
    // assignments must stay after that call.
    m_fJinkImpulse = 200.0f;
    m_fBrakeFactor = 0.1f;
    m_vJinkForce = KoVector3(0.0f, 0.0f, 0.0f);
    m_vJumpForce = KoVector3(0.0f, 0.0f, 0.0f);
    m_bLowRiderEngaged = false;
    m_bEnableTyreMarks = !m_pRacer->m_bIsTraffic;
    InitialiseSuspension();
    m_uWasAirborneLastFrame = 0;
    if (g_pCollisionWorld == nullptr)
        return;
    // A vehicle offering several wheeled modes comes here once for each.
    // On a track a wheel re-tests its last triangle between refreshes; in
    // an arena, where bodies crowd the floor, every cast is a full test.
    const uint32_t fullTest = Circuit::ms_bIsArena ? 1u : kWheelsNeverFullTest;
    for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
        BktSuspensionRay& ray = m_wheelRays[i];
        // Because this can run more than once, the ray is taken out before it is added again;
        // otherwise it could be registered twice.
        ray.RemoveFromSweepAndPrune();
        // The wheels start from different counts, 0 to 3, which keeps their refreshes out of step
        // with one another.
        ray.SetTestCounter(i);
        ray.SetFullTestInterval(fullTest);
        ray.SetSAPTestInterval(kWheelRaySAPInterval);
        ray.AddToSweepAndPrune(g_pCollisionWorld);
    }
    m_trafficRay.RemoveFromSweepAndPrune();
    m_trafficRay.SetTestCounter(kWheelsNeverFullTest);
    m_trafficRay.SetFullTestInterval(kWheelsNeverFullTest);
    m_trafficRay.SetSAPTestInterval(kWheelRaySAPInterval);
    m_trafficRay.AddToSweepAndPrune(g_pCollisionWorld);
}

void Vehicle::CleanUpOnWheels() { FreeTrackMarkDefs(); }

// Turning, drifting and the pitch and roll limits act on the velocities before position and
// rotation are advanced. The frames are then rebuilt from the moved body, and the wheels placed,
// before the suspension pushes. What the suspension adds to the velocity is therefore left for the
// next step's move. UpdateInAir runs this same sequence between its height and bank updates.
void Vehicle::UpdateOnWheels()
{
    if (m_bOnGround) {
        UpdateOnWheelsOrientation();
        UpdateDrifting();
    } else {
        UpdateFacingTowardsTravel();
    }
    LimitRotationalSpin();
    LimitOnWheelsPitch();
    LimitOnWheelsRoll();
    CalcOnWheelsTravelRows();
    UpdateVelocity();
    UpdateOnWheelsPosition();
    UpdateOnWheelsRotation();
    CalcOnWheelsCoreTransforms();
    UpdateWheelPositions();
    ApplyOnWheelsSuspensionForces();

    // A kart at rest does not creep sideways or along.
    RacerBody& racer = *m_pRacer;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    // The creep limit is a distance per step, so the velocity is scaled by the step time first.
    // The vertical part is not tested: small rises and falls must survive.
    KoVector3 d = racer.m_vLinearVelocity * dt;
    if (std::fabs(d.x) < kCreep)
        d.x = 0.0f;
    if (std::fabs(d.z) < kCreep)
        d.z = 0.0f;
    racer.m_vLinearVelocity = FiniteOrZero(d / dt);
}

void Vehicle::UpdateOnWheelsPosition() { m_pRacer->CalcNewPosition(); }

void Vehicle::UpdateOnWheelsRotation() { m_pRacer->CalcNewRotation(); }

// Collects a turn of `angle` radians for this step about a unit axis. The deltas are added to, not
// set, so several turns in one step sum up, and the body itself is not moved here. The pivot is
// given in body space.
void Vehicle::AddTurn(const KoVector3& axis, const KoFloatInVec& angle, const KoVector3& pivot)
{
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    const KoVector3 arm = TransformDirection(pivot, m_pRacer->GetWorldTransform());
    m_vTurnDeltaAngularVelocity += axis * angle / dt;
    // The body turns about its origin: moving it back keeps the pivot still.
    m_vTurnDeltaLinearVelocity -= RotateAbout(arm, axis, angle.v) - arm;
}

void Vehicle::UpdateOnWheelsOrientation()
{
    // A drifting kart gets no steering yaw here; UpdateOnWheels calls UpdateDrifting straight
    // afterwards.
    if (m_eDriftState != kNoDrift || m_pOnWheelsParams == nullptr)
        return;
    const RacerBody& racer = *m_pRacer;
    // CalcMaxTurn gives speed over radius, an angle per step. At 1 metre per step on a 20 metre
    // circle that is 0.05 radians, and half steering turns the kart by 0.025.
    KoFloatInVec turn = racer.m_fSteering * CalcMaxTurn();
    if (m_vGroundNormal.y > kBankedCornerMinNormalY) {
        // The height of the unit right vector is the sine of the bank angle. The sine of pi times
        // it is 0 on the flat, peaks at 0.5 (a bank of 30 degrees) and returns to 0 when the kart
        // lies on its side.
        const float bank = std::fabs(m_mBaseTransform.GetRowX().y);
        turn += m_fCurrentCurve * KoSinLookup(kPi * bank) * racer.m_fSpeed.GetAbs() * kBankedCornerSpeedScale;
    }
    // On wheels the kart turns about its rear axle.
    const KoVector3 pivot =
        m_eMode == kInAir ? KoVector3(0.0f, 0.0f, 0.0f) : KoVector3(0.0f, 0.0f, m_pOnWheelsParams->vAxlePosition[kWheelRL].z);
    // In the in-air mode the pivot is the body's origin, so the arm is zero and the turn adds no
    // linear part. On wheels the rear left wheel's z serves for the axle, with x left at the
    // centre line.
    AddTurn(m_vGroundNormal, turn, pivot);
}

// Steers the body's pitch through a torque impulse rather than by setting the rotation. On the
// ground the target is the slope ahead, with some freedom around it; airborne it is the direction
// of travel, within a narrow range.
void Vehicle::LimitOnWheelsPitch()
{
    RacerBody& racer = *m_pRacer;
    const KoMatrix44& body = racer.GetWorldTransform();
    const KoVector3 right = body.GetRowX().AsKoVector3();
    const KoVector3 up = body.GetRowY().AsKoVector3();
    const KoVector3 forward = body.GetRowZ().AsKoVector3();
    const float pitch = Elevation(forward);
    float limit;
    float target;
    if (m_bOnGround) {
        // The ground's slope along the kart's heading.
        limit = kGroundPitchLimit;
        const KoVector3 along = m_mBaseTransform.GetRowX().AsKoVector3().CrossProduct(m_vGroundNormal);
        // With a horizontal part of 1/16 or less the slope is all but vertical, so the target
        // becomes a quarter turn up or down outright.
        if (along.x * along.x + along.z * along.z <= kMinHorizontalSquared)
            target = along.y >= 0.0f ? kPi * 0.5f : -kPi * 0.5f;
        else
            target = Elevation(along);
    } else {
        const KoVector3 step = racer.m_vLinearVelocity * GameTime::ms_fLogicTime;
        // Sideways motion is removed, so only movement in the kart's own pitch plane sets the
        // target.
        const KoVector3 h = step - right * step.DotProduct(right);
        if (h.AllEqual(KoVector3(0.0f, 0.0f, 0.0f))) {
            limit = kNoPitchLimit;
            target = 0.0f;
        } else {
            // No freedom in the air: a difference of any size is corrected. A kart falling
            // straight down has an elevation of about -1.57, but the clamp lets the nose dip only
            // to -0.25.
            limit = 0.0f;
            target = Clamp(Elevation(h), -kAirPitchFollow, kAirPitchFollow).v;
        }
    }
    const float diff = WrapPi(target - pitch);
    // The negated test also returns when the difference is not a number.
    if (!(std::fabs(diff) > limit))
        return;
    // The wanted angular speed is the difference over the correction time: 0.1 radians gives 0.2
    // per second. Forward cross up points along minus right, so a spin about the right axis counts
    // against the impulse and is added here to cancel it. Dividing by the inverse inertia turns
    // the angular speed into an impulse.
    const float k = (diff / kPitchCorrectionTime + racer.m_vRotationalVelocity.DotProduct(right).v) /
                    racer.m_mBodyInvInertia.m_vRowX.x;
    // An inverse inertia of zero makes k infinite or not a number; the impulse is then left out.
    if (std::isfinite(k))
        racer.ApplyBodyTorqueImpulse(up * k, forward);
}

void Vehicle::LimitOnWheelsRoll()
{
    if (m_pVehicleParams == nullptr)
        return;
    RacerBody& racer = *m_pRacer;
    const KoMatrix44& body = racer.GetWorldTransform();
    const KoVector3 right = body.GetRowX().AsKoVector3();
    const KoVector3 up = body.GetRowY().AsKoVector3();
    const KoVector3 forward = body.GetRowZ().AsKoVector3();
    KoVector3 target = m_mBaseTransform.GetRowX().AsKoVector3();
    // Airborne on wheels the target is a level right axis, square to world up. On the ground, and
    // in the in-air mode, the base frame's own right is the target, bank included.
    if (!m_bOnGround && m_eMode != kInAir)
        target = KoVector3(0.0f, 1.0f, 0.0f).CrossProduct(m_mBaseTransform.GetRowZ().AsKoVector3()).SafeGetNormalised();
    const KoFloatInVec c = target.DotProduct(right);
    const float angle = Acos(c);
    const float limit = m_bOnGround ? m_pVehicleParams->fRollLimit.v : 0.0f;
    if (!(angle > limit))
        return;
    float current = Elevation(right);
    // Elevation alone cannot tell a kart rolled past a quarter turn from one nearly upright. A
    // negative cosine shows the first case: an elevation of 0.2 then stands for a roll of about
    // 2.94.
    if (c < 0.0f)
        current = kPi - current;
    // The mirrored angle can exceed half a turn, so wrapping picks the shorter way back: 0 - 3.64
    // becomes about 2.64.
    const float diff = WrapPi(Elevation(target) - current);
    // Here right cross up points along plus forward, so the present spin is subtracted, scaled by
    // the tuning. A difference of 0.1 asks for 0.4 radians per second before damping.
    const float k = (diff / kRollCorrectionTime -
                     (racer.m_vRotationalVelocity.DotProduct(forward) * m_pVehicleParams->fRollCorrectionDamping).v) /
                    racer.m_mBodyInvInertia.m_vRowZ.z;
    if (std::isfinite(k))
        racer.ApplyBodyTorqueImpulse(up * k, right);
}

// Rebuilds the base and travel frames from the body as it now stands. Their shared origin is the
// mean of four points at the bottoms of the wheels. On the ground the rotation comes from the
// ground normal, and only in the air from the wheel points.
void Vehicle::CalcOnWheelsCoreTransforms()
{
    if (m_pOnWheelsParams == nullptr || m_pVehicleParams == nullptr) {
        CalcBodyCoreTransforms();
        return;
    }
    RacerBody& racer = *m_pRacer;
    const KoMatrix44& body = racer.GetWorldTransform();
    KoVector3 points[kMaxNumWheels];
    KoVector3 origin(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
        KoVector3 p = m_pOnWheelsParams->vAxlePosition[i];
        // Measures from the axle down to the wheel's lowest point: a radius of 0.3 with the
        // suspension at 0.05 lowers the point by 0.25.
        p.y -= (m_pVehicleParams->fWheelRadius[i] - m_wheel[i].m_fSuspensionPos).v;
        points[i] = TransformPoint(p, body);
        origin += points[i];
    }
    origin = origin * 0.25f;

    KoVector3 up;
    KoVector3 forward;
    if (m_bOnGround) {
        GroundFrame(m_vGroundNormal, body, up, forward);
    } else {
        forward = ((points[kWheelFL] + points[kWheelFR]) - (points[kWheelRL] + points[kWheelRR])).GetNormalised();
        // Left pair minus right pair: row X of the frame points toward the left wheels.
        const KoVector3 right =
            ((points[kWheelFL] + points[kWheelRL]) - (points[kWheelFR] + points[kWheelRR])).GetNormalised();
        up = forward.CrossProduct(right).GetNormalised();
        // The wheel points may be twisted, leaving the first forward not quite square to right.
        // Deriving it again makes the three axes perpendicular.
        forward = right.CrossProduct(up).GetNormalised();
    }
    FiniteOrBody(body, up, forward);
    m_mBaseTransform.SetRowX(up.CrossProduct(forward).AsKoVector4V());
    m_mBaseTransform.SetRowY(up.AsKoVector4V());
    m_mBaseTransform.SetRowZ(forward.AsKoVector4V());
    m_mBaseTransform.SetTranslation(origin);
    SetTravelRows(m_mTravelTransform, m_vDriftTravelDir, up, forward);
    m_mTravelTransform.SetTranslation(origin);
}

// Gives UpdateVelocity a current travel direction before the body moves. On the ground only the
// travel frame's rotation changes; the base frame and both origins wait for
// CalcOnWheelsCoreTransforms later in the step.
void Vehicle::CalcOnWheelsTravelRows()
{
    if (!m_bOnGround || m_pOnWheelsParams == nullptr || m_pVehicleParams == nullptr) {
        CalcOnWheelsCoreTransforms();
        return;
    }
    // On the ground the frame needs no wheel positions.
    const KoMatrix44& body = m_pRacer->GetWorldTransform();
    KoVector3 up;
    KoVector3 forward;
    GroundFrame(m_vGroundNormal, body, up, forward);
    FiniteOrBody(body, up, forward);
    SetTravelRows(m_mTravelTransform, m_vDriftTravelDir, up, forward);
}

// Sums a lift over the grounded wheels and applies it to the velocity once, while pitch and roll
// go in wheel by wheel as torque impulses. With no wheel on the ground nothing is done, and a
// pending re-seating is not started either.
void Vehicle::ApplyOnWheelsSuspensionForces()
{
    if (m_uNumWheelsOnGround == 0 || m_pOnWheelsParams == nullptr || m_pVehicleParams == nullptr)
        return;
    RacerBody& racer = *m_pRacer;
    const VehicleOnWheelsParams& ow = *m_pOnWheelsParams;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    // UpdateOnWheels has just turned the body, so the inertia is brought up to date before the
    // torque impulses below.
    racer.RefreshInertiaMatrix();
    const KoMatrix44& body = racer.GetWorldTransform();
    const KoVector3 bodyRight = body.GetRowX().AsKoVector3();
    const KoVector3 bodyUp = body.GetRowY().AsKoVector3();
    const KoVector3 bodyForward = body.GetRowZ().AsKoVector3();
    const KoVector3 baseUp = m_mBaseTransform.GetRowY().AsKoVector3();
    // Velocities per step, as the tuning's damping is given.
    const KoFloatInVec upSpeed = baseUp.DotProduct(racer.m_vLinearVelocity * dt);
    const KoVector3& w = racer.m_vRotationalVelocity;
    const KoFloatInVec pitchDamping =
        w.DotProduct(bodyRight) / racer.m_mBodyInvInertia.m_vRowX.x * ow.fSpringPitchDampening;
    const KoFloatInVec rollDamping =
        -w.DotProduct(bodyForward) / racer.m_mBodyInvInertia.m_vRowZ.z * ow.fSpringRollDampening;

    const KoFloatInVec forwardAccel = racer.m_vAcceleration.DotProduct(m_mTravelTransform.GetRowZ().AsKoVector3());
    m_fOnWheelsSuspensionForwardsAccel += (forwardAccel - m_fOnWheelsSuspensionForwardsAccel) * kForwardsAccelFilter;
    const KoFloatInVec sidewaysAccel = racer.m_vAcceleration.DotProduct(m_mTravelTransform.GetRowX().AsKoVector3());
    // The roll below uses this smoothed value, so a sudden sideways push builds up: a jump from 0
    // to 1 reads 0.25, then about 0.44.
    m_fOnWheelsSuspensionSidewaysAccel += (sidewaysAccel - m_fOnWheelsSuspensionSidewaysAccel) * kSidewaysAccelFilter;
    const KoFloatInVec tilt =
        Clamp(forwardAccel * ow.fAccelerationTiltMultiplier, -ow.fPitchForceFromWheelsLimit, ow.fPitchForceFromWheelsLimit);
    const KoFloatInVec roll = Clamp(m_fOnWheelsSuspensionSidewaysAccel * ow.fAccelerationRollMultiplier,
                                    -ow.fRollForceFromWheelsLimit, ow.fRollForceFromWheelsLimit);

    const KoFloatInVec gravity = racer.m_vMyGravity.GetLength();
    const KoFloatInVec mass = GetMass();
    KoFloatInVec lift = 0.0f;
    for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
        WheelData_t& wheel = m_wheel[i];
        if (!wheel.m_bOnGround)
            continue;
        // The spring: square in the compression up to three quarters of the
        // travel, stiffening by the suspension strength beyond. A wheel
        // without travel has no spring.
        const KoFloatInVec min = m_fMinSuspensionPos[i];
        const KoFloatInVec max = m_fMaxSuspensionPos[i];
        KoFloatInVec force = 0.0f;
        if (max > min) {
            const KoFloatInVec mid = max - (max - min) * 0.25f;
            const KoFloatInVec s = wheel.m_fSuspensionPos;
            // With min 0 and max 0.2, mid is 0.15. At 0.075 x is 0.5 and the wheel gives a
            // sixteenth of gravity. At mid it gives a quarter, so four such wheels carry the kart.
            // At max x is 4/3 and the suspension strength applies in full.
            const KoFloatInVec x = (s - min) / (mid - min);
            const KoFloatInVec y =
                1.0f + (ow.fSuspensionStrength - 1.0f) * KoFloatInVec::GetMax(0.0f, (s - mid) / (max - mid));
            force = x * x * y * gravity * 0.25f;
        }
        lift += force;
        // Taken once per grounded wheel, so a kart on two wheels has half the damping of one on
        // four.
        lift -= upSpeed * ow.fSuspensionDampening;

        // Pitch and roll about the axle's lever; an axle on the centre line
        // has none.
        const KoVector3& axle = ow.vAxlePosition[i];
        KoFloatInVec pitch = force * ow.fPitchSpringMultiplier + wheel.m_fBoost;
        // The boost set by EngageLowRider acts for one step and must be set again to last.
        wheel.m_fBoost = 0.0f;
        pitch += m_pVehicleParams->bIsFrontWheel[i] ? tilt : -tilt;
        // The damping is divided by the same lever that the arm multiplies in, so its share of the
        // torque is equal for front and rear wheels. The test for zero also guards that division.
        if (axle.z != 0.0f)
            racer.ApplyBodyTorqueImpulse(bodyUp * (pitch * mass) + bodyUp * (pitchDamping / axle.z), bodyForward * axle.z);
        KoFloatInVec rollForce = force * ow.fRollSpringMultiplier;
        rollForce += axle.x > 0.0f ? roll : -roll;
        if (axle.x != 0.0f)
            racer.ApplyBodyTorqueImpulse(bodyUp * (rollForce * mass) + bodyUp * (rollDamping / axle.x), bodyRight * axle.x);
    }
    // Lift is a change of speed per step, not a force, so it is divided by the step time and needs
    // no mass, unlike the torques above.
    racer.m_vLinearVelocity += baseUp * lift / dt;
    // Runs after the lift is applied, because the re-seating looks at the resulting velocity to
    // decide whether the kart is still falling.
    if (m_iOnWheelsNeedReposition >= 0)
        ResetOnWheelsWorldTransform();
}

// Moves the body to fit its wheels. The wheel centres and suspension positions imply where the
// body's plane must lie; its rotation is tilted to match, then its position is set from the wheel
// that asked for it.
void Vehicle::ResetOnWheelsWorldTransform()
{
    if (m_uNumWheelsOnGround == 0 || m_pOnWheelsParams == nullptr || m_iOnWheelsNeedReposition < 0 ||
        m_iOnWheelsNeedReposition >= static_cast<int32_t>(kMaxNumWheels))
        return;
    RacerBody& racer = *m_pRacer;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    const KoMatrix44& body = racer.GetWorldTransform();
    const KoVector3 bodyUp = body.GetRowY().AsKoVector3();
    KoVector3 implied[kMaxNumWheels];
    bool left = false, right = false, front = false, back = false;
    for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
        const WheelData_t& wheel = m_wheel[i];
        // Stepping down from the wheel centre by the axle height and the suspension position gives
        // a point level with the body's origin. On a kart that already fits, the four points lie
        // in the body's own plane.
        implied[i] = wheel.m_vCentrePos - bodyUp * (m_pOnWheelsParams->vAxlePosition[i].y + wheel.m_fSuspensionPos.v);
        // Two wheels at opposite corners are enough: front left and rear right at their stops set
        // all four flags.
        if (wheel.m_bOnGround && wheel.m_fSuspensionPos >= m_fMaxSuspensionPos[i]) {
            (IsLeft(i) ? left : right) = true;
            (IsFront(i) ? front : back) = true;
        }
    }
    // Pressed to the stops all round while falling: the fall stops here.
    const KoFloatInVec fall = bodyUp.DotProduct(racer.m_vLinearVelocity * dt);
    // With body up along the normal, a fall of -0.02 metres per step gets 0.021 added, leaving a
    // slight rise of 0.001.
    if (left && right && front && back && fall < 0.0f)
        racer.m_vLinearVelocity += -m_vGroundNormal * (fall * kFallCancel / dt);

    const KoVector3 f = ((implied[kWheelFL] + implied[kWheelFR]) - (implied[kWheelRL] + implied[kWheelRR])).GetNormalised();
    const KoVector3 s = ((implied[kWheelFL] + implied[kWheelRL]) - (implied[kWheelFR] + implied[kWheelRR])).GetNormalised();
    // Both angles are measured against the body's present axes, so they are corrections and come
    // out as zero when the wheels already agree with it.
    const float pitch = std::atan2(f.DotProduct(bodyUp).v, f.DotProduct(body.GetRowZ().AsKoVector3()).v);
    const float roll = std::atan2(s.DotProduct(bodyUp).v, s.DotProduct(body.GetRowX().AsKoVector3()).v);
    if (std::isfinite(pitch) && std::isfinite(roll)) {
        KoQuaternion aboutX, aboutZ;
        // A positive turn about X lowers the nose, hence the minus sign; a positive turn about Z
        // raises the right axis, so roll keeps its sign.
        aboutX.CreateRotation(KoVector3(1.0f, 0.0f, 0.0f), -pitch);
        aboutZ.CreateRotation(KoVector3(0.0f, 0.0f, 1.0f), roll);
        racer.m_qRotation *= aboutX;
        racer.m_qRotation *= aboutZ;
        // The rotation was written directly, so the stored world transform no longer matches it
        // and has to be marked.
        racer.m_bWorldTransformDirty = true;
    }
    // The chosen wheel's axle lands on its implied point.
    const uint32_t w = static_cast<uint32_t>(m_iOnWheelsNeedReposition);
    const KoVector3& axle = m_pOnWheelsParams->vAxlePosition[w];
    // The axle's height is left out because the implied points already have it removed. The matrix
    // comes from the corrected rotation, not from the body frame read earlier.
    const KoVector3 offset = TransformDirection(KoVector3(axle.x, 0.0f, axle.z), racer.m_qRotation.GetAsMatrix());
    racer.SetPosition(implied[w] - offset);
}

void Vehicle::EngageLowRider()
{
    if (m_pControlData == nullptr || m_pVehicleParams == nullptr)
        return;
    const KoFloatInVec stick = m_pControlData->GetUpDown();
    // Positive while gravity points down. The value reaches the wheels as extra pitch in the next
    // suspension pass.
    const float boost = -m_pRacer->m_vMyGravity.y * kLowRiderBoost;
    for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
        WheelData_t& wheel = m_wheel[i];
        if (!wheel.m_bOnGround)
            continue;
        const bool front = m_pVehicleParams->bIsFrontWheel[i];
        // Past half travel one way the front wheels are boosted, past half the other way the rest;
        // in between no new boost is set.
        if ((front && stick > kLowRiderStick) || (!front && stick < -kLowRiderStick))
            wheel.m_fBoost = boost;
    }
    // Only a stick exactly at centre ends the low rider; a small deflection keeps it engaged.
    if (stick == 0.0f)
        m_bLowRiderEngaged = false;
}

void Vehicle::EngageHop()
{
    if (!m_bOnGround)
        return;
    RacerBody& racer = *m_pRacer;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    const KoVector3& n = m_vGroundNormal;
    const KoFloatInVec along = n.DotProduct(racer.m_vLinearVelocity * dt);
    // Subtracting the present speed along the normal makes the hop equally strong whether the kart
    // was sinking or rising: it leaves at 64 times gravity's length per step either way.
    racer.m_vLinearVelocity += n * (racer.m_vMyGravity.GetLength() * kHopGravities - along) / dt;
}

KoFloatInVec Vehicle::GetSurfaceBumpiness() const
{
    // Wheels off the ground are counted too, with whatever bumpiness they hold, and the divisor
    // stays at four.
    KoFloatInVec sum = 0.0f;
    for (const WheelData_t& wheel : m_wheel)
        sum += wheel.m_fBumpiness;
    return sum * 0.25f;
}

SurfaceType* Vehicle::GetWheelSurface(int wheel) const
{
    // The range test comes first, so a bad index never reaches the wheel array. In the in-air mode
    // the answer is null even for a wheel marked as on the ground.
    if (wheel < 0 || wheel >= static_cast<int>(kMaxNumWheels) || m_eMode == kInAir || !m_wheel[wheel].m_bOnGround)
        return nullptr;
    return m_wheel[wheel].m_pSurface;
}

void Vehicle::GetAverageWheelPos(KoVector3& out) const
{
    KoVector3 sum(0.0f, 0.0f, 0.0f);
    for (const WheelData_t& wheel : m_wheel)
        sum += wheel.m_vCentrePos;
    out = sum * 0.25f;
}
