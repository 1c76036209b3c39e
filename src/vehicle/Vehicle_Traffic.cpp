// The traffic mode: one ground ray under the front axle keeps the car at a
// fixed ride height, the body lies on the ground, and the speed along the
// car follows simple pedal rules under a cap. A hit car spins on screen and
// is switched off once its collision timer runs out.
#include <cmath>

#include "foundation/maths/KoTrigLookup.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleMaths.h"

using namespace vehicle_maths;

namespace {

constexpr uint32_t kTrafficRayMask = 0x60000001u;
// The death spin added each logic step, radians.
constexpr float kDeathSpinStep = 0.25f;
// How far below the ride height the ray looks for ground: a dying car
// stops searching far below, so it is not pulled down off an edge.
constexpr float kRayReach = 4.0f;
constexpr float kDyingRayReach = 0.1f;
// Share of the pitch and roll spin taken out each step on the ground; the
// yaw share is smaller, and smaller still while the car is protected.
constexpr float kPitchRollDamping = 0.25f;
constexpr float kYawDamping = 1.0f / 16.0f;
constexpr float kProtectedYawDamping = 1.0f / 128.0f;
constexpr uint32_t kInvulnerabilityBits = 0xF00;
constexpr float kTrafficSpinCreep = 0.0001f;
// Per-step motion below this is creep.
constexpr float kTrafficCreep = 0.000001f;
// Braking backs the car up to this share of its top speed.
constexpr float kReverseShare = 0.25f;

} // namespace

void Vehicle::ResetAsTraffic()
{
    InitialiseWheeledModes();
    m_fPitchAccelAngle = 0.0f;
    m_bDying = false;
    m_pRacer->SetFlag(CollidableBody::kVisible, true);
    m_fDeathSpinAngle = 0.0f;
    m_fDeathSpinSpeed = 0.0f;
}

void Vehicle::UpdateAsTraffic()
{
    RacerBody& racer = *m_pRacer;

    // Turn about the rear axle: the pivot's displacement moves the body.
    const KoMatrix44& world = racer.GetWorldTransform();
    KoQuaternion q;
    q.CreateRotation(Row(world, 1), (racer.m_fSteering * CalcMaxTurn()).v);
    const float rearAxle = m_pOnWheelsParams != nullptr ? m_pOnWheelsParams->vAxlePosition[kWheelRL].z : 0.0f;
    const KoVector3 pivot(0.0f, 0.0f, rearAxle);
    const KoVector3 turned = TransformDirection(pivot, q.GetAsMatrix());
    racer.m_vPosition += TransformDirection(turned - pivot, world);
    KoQuaternion rotation = q;
    rotation *= racer.m_qRotation;
    racer.m_qRotation = rotation;
    racer.m_bWorldTransformDirty = true;

    UpdateAsTrafficVelocity();
    UpdateAsTrafficPosition();
    racer.CalcNewRotation();

    if (m_bOnGround) {
        const KoMatrix44& body = racer.GetWorldTransform();
        const KoVector3 right = Row(body, 0), up = Row(body, 1), forward = Row(body, 2);
        const float yaw = (racer.m_uInvulnerabilityFlags & kInvulnerabilityBits) != 0 ? kProtectedYawDamping
                                                                                       : kYawDamping;
        KoVector3& w = racer.m_vRotationalVelocity;
        w -= right * w.DotProduct(right) * kPitchRollDamping;
        w -= up * w.DotProduct(up) * yaw;
        w -= forward * w.DotProduct(forward) * kPitchRollDamping;
        for (float* c : {&w.x, &w.y, &w.z})
            if (std::fabs(*c) < kTrafficSpinCreep)
                *c = 0.0f;
    }

    // The drawn suspension: the plain positions at rest, tilted by the pitch.
    if (m_pOnWheelsParams != nullptr && m_pRacerSetup != nullptr) {
        const float rest = m_pRacerSetup->m_VehicleAsTrafficParams.fAtRestOffset.v;
        const float pitch = KoSinLookup(m_fPitchAccelAngle.v);
        for (uint32_t i = 0; i < kMaxNumWheels; ++i)
            m_wheel[i].m_fSuspensionPos =
                m_pOnWheelsParams->vAxlePosition[i].z * pitch + m_pOnWheelsParams->fMinSuspensionPos[i].v + rest;
    }

    if (m_fDeathSpinSpeed != 0.0f)
        m_fDeathSpinAngle += m_fDeathSpinSpeed;

    if (m_bDying && racer.m_fCollisionTimer == 0.0f) {
        racer.m_eState = RacerBody::kRacer_Idle;
        racer.SetIsActive(false);
    }
}

void Vehicle::UpdateAsTrafficVelocity()
{
    RacerBody& racer = *m_pRacer;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    racer.CalculateTravelDirection();
    if (m_bOnGround) {
        const VehicleAsTrafficParams* p = m_pRacerSetup != nullptr ? &m_pRacerSetup->m_VehicleAsTrafficParams : nullptr;
        const float top = p != nullptr ? p->fMaxSpeed.v : 0.0f;
        const float slow = top * (p != nullptr ? p->fNeutralSlowDown.v : 0.0f);
        racer.m_vScaledLinearVelocity = racer.m_vLinearVelocity * dt;
        const KoVector3 forward = Row(m_mTravelTransform, 2);
        const float v = racer.m_vScaledLinearVelocity.DotProduct(forward).v;
        float d;
        if (racer.m_fBrake > 0.0f) {
            d = std::fmax(-top * kReverseShare, v - slow) - v;
        } else if (racer.m_fAccelerator > 0.0f) {
            // Full gain while at least two gains below the cap: the speed
            // settles one gain short of it.
            const float g = racer.m_fAccelerator.v * top * (p != nullptr ? p->fAcceleration.v : 0.0f);
            d = std::fmin(g, top - v - g);
        } else if (v >= 0.0f) {
            d = std::fmax(0.0f, v - slow) - v;
        } else {
            d = std::fmin(0.0f, v + slow) - v;
        }
        racer.m_vLinearVelocity += forward * d / dt;
        ApplySidewaysFriction(false);
    } else {
        racer.m_vLinearVelocity += racer.m_vMyGravity / dt;
    }

    // Creep along the ground is removed; the vertical component falls freely.
    for (float KoVector3::*c : {&KoVector3::x, &KoVector3::z}) {
        KoVector3 s = racer.m_vLinearVelocity * dt;
        racer.m_vScaledLinearVelocity = s;
        if (std::fabs(s.*c) < kTrafficCreep) {
            s.*c = 0.0f;
            racer.m_vLinearVelocity = FiniteOrZero(s / dt);
        }
    }
}

void Vehicle::UpdateAsTrafficPosition()
{
    RacerBody& racer = *m_pRacer;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    const float r = m_pVehicleParams != nullptr ? m_pVehicleParams->fWheelRadius[0].v : 0.0f;
    const float rest = m_pRacerSetup != nullptr ? m_pRacerSetup->m_VehicleAsTrafficParams.fAtRestOffset.v : 0.0f;
    const float frontAxle = m_pOnWheelsParams != nullptr ? m_pOnWheelsParams->vAxlePosition[kWheelFL].z : 0.0f;

    racer.CalcNewPosition();
    const KoMatrix44& world = racer.GetWorldTransform();
    const KoVector3 direction = m_bOnGround ? -m_vGroundNormal : -Row(world, 1);
    const float length = 2.0f * r + rest + (m_bDying ? kDyingRayReach : kRayReach);
    const KoVector3 start = racer.m_vPosition - direction * r + Row(world, 2) * frontAxle;
    m_bOnGround = false;
    if (!IsFinite(start) || !IsFinite(direction) ||
        !m_trafficRay.RayCast(start, direction, length, kTrafficRayMask, nullptr, false, false))
        return;
    m_bOnGround = true;
    const KoVector3 contact = m_trafficRay.m_lastResult.m_vContactPoint;
    const KoVector3 contactNormal = m_trafficRay.m_lastResult.m_vContactNormal;

    m_vGroundNormal = (m_vGroundNormal + contactNormal) * 0.5f;
    const KoVector3 n = m_vGroundNormal;
    const KoVector3 f = Row(world, 0).CrossProduct(n);
    const KoVector3 s = n.CrossProduct(f);
    m_vGroundPos = contact - f * frontAxle;
    racer.SetPosition(m_vGroundPos + n * (r + rest));

    // Lay the body on the ground: pitch and roll of the ground's frame seen
    // from the body.
    const KoMatrix44& body = racer.GetWorldTransform();
    const KoVector3 right = Row(body, 0), up = Row(body, 1), forward = Row(body, 2);
    const float pitch = std::atan2(f.DotProduct(up).v, f.DotProduct(forward).v);
    const float roll = std::atan2(s.DotProduct(up).v, s.DotProduct(right).v);
    KoQuaternion aboutX, aboutZ;
    aboutX.CreateRotation(KoVector3(1.0f, 0.0f, 0.0f), -pitch);
    aboutZ.CreateRotation(KoVector3(0.0f, 0.0f, 1.0f), roll);
    racer.m_qRotation *= aboutX;
    racer.m_qRotation *= aboutZ;
    racer.m_bWorldTransformDirty = true;

    racer.m_vScaledLinearVelocity = racer.m_vLinearVelocity * dt;
    racer.m_vLinearVelocity += -n * racer.m_vScaledLinearVelocity.DotProduct(n) / dt;
}

void Vehicle::StartAsTrafficDeathSequence()
{
    m_fDeathSpinSpeed = RandDraw.getRandMT_float() < 0.5f ? kDeathSpinStep : -kDeathSpinStep;
    m_fDeathSpinAngle = 0.0f;
}

void Vehicle::CalcAsTrafficCoreTransforms()
{
    const KoVector3 up = m_vGroundNormal.SafeGetNormalised();
    const KoVector3 forward = Row(m_pRacer->GetWorldTransform(), 0).CrossProduct(up).SafeGetNormalised();
    const KoVector3 right = up.CrossProduct(forward).SafeGetNormalised();
    m_mBaseTransform.SetRowX(right.AsKoVector4V());
    m_mBaseTransform.SetRowY(up.AsKoVector4V());
    m_mBaseTransform.SetRowZ(forward.AsKoVector4V());
    m_mBaseTransform.SetTranslation(m_vGroundPos);
    m_mTravelTransform = m_mBaseTransform;
}

void Vehicle::CalcTrafficTransformsForModels(KoVector3&, KoQuaternion& rotation)
{
    if (m_fDeathSpinSpeed == 0.0f)
        return;
    KoQuaternion spin;
    spin.CreateRotation(Row(m_mBaseTransform, 1).SafeGetNormalised(), m_fDeathSpinAngle.v);
    spin *= rotation;
    rotation = spin;
}

void Vehicle::AsTrafficPostPhysicsUpdate() { WheeledModesPostPhysicsUpdate(); }
