// The vehicle's frames, the pose its models are drawn at and the render
// history.
#include "framework/GameTime.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"

namespace {

// The models lose or regain their suspension over a quarter of a second.
constexpr float kSuspensionBlendRate = 4.0f;
// Travel velocities this slow give no direction.
constexpr float kMinTravelSpeedSquared = 1.0f / 256.0f;

} // namespace

void Vehicle::CalcCoreTransforms()
{
    if (m_eMode == kOnWheels || m_eMode == kInAir)
        CalcOnWheelsCoreTransforms();
    else if (m_eMode == kAsTraffic)
        CalcAsTrafficCoreTransforms();
    else
        CalcBodyCoreTransforms();
    // Runs last in every mode, because it copies rows out of the travel and base transforms that
    // the branch above has just rebuilt.
    CalcDriftTravelDirection();
}

// Used when no wheeled or traffic mode supplies a ground frame: the body's own transform becomes
// the base, and the travel frame shares its up axis. The cross product is not normalised, so the
// travel rows are orthonormal only while the travel direction is a unit vector square to up. With
// up (0,1,0) and direction (0,0,1) the X row comes out as (1,0,0).
void Vehicle::CalcBodyCoreTransforms()
{
    RacerBody& racer = *m_pRacer;
    m_mBaseTransform = racer.GetWorldTransform();
    const KoVector3 up = m_mBaseTransform.GetRowY().AsKoVector3();
    const KoVector3& d = racer.m_vTravelDirection;
    m_mTravelTransform.SetRowX(up.CrossProduct(d).AsKoVector4V());
    m_mTravelTransform.SetRowY(up.AsKoVector4V());
    m_mTravelTransform.SetRowZ(d.AsKoVector4V());
    m_mTravelTransform.SetTranslation(racer.m_vPosition);
}

// Picks the best heading available, and falls back to the base forward axis so the result is
// filled in on every path. The squared limit of 1/256 means a length of 1/16; below it the
// velocity is not normalised, since a near-zero vector has no usable direction.
void Vehicle::CalcDriftTravelDirection()
{
    const RacerBody& racer = *m_pRacer;
    if (m_eDriftState != kNoDrift && m_bOnGround)
        m_vDriftTravelDir = m_mTravelTransform.GetRowZ().AsKoVector3();
    else if (!racer.UseCollisionHelper() && m_bOnGround)
        m_vDriftTravelDir = m_mBaseTransform.GetRowZ().AsKoVector3();
    else if (racer.m_vTravelVelocity.GetLengthSquared() > kMinTravelSpeedSquared)
        m_vDriftTravelDir = racer.m_vTravelVelocity.GetNormalised();
    else
        m_vDriftTravelDir = m_mBaseTransform.GetRowZ().AsKoVector3();
}

KoVector3 Vehicle::CalculateWheelForceDirection() const
{
    if (m_eDriftState != kNoDrift)
        return m_vDriftTravelDir;
    if (m_bOnGround)
        return m_mTravelTransform.GetRowZ().AsKoVector3();
    return m_pRacer->GetWorldTransform().GetRowZ().AsKoVector3();
}

void Vehicle::CalcTransformsForModels(KoVector3& position, KoQuaternion& rotation)
{
    const RacerBody& racer = *m_pRacer;
    const KoFloatInVec step = GameTime::ms_fLogicTime * kSuspensionBlendRate;
    position = racer.m_vPosition;
    KoFloatInVec& remove = m_fRemoveSuspensionForModels;
    // The weight moves by four times the logic time and is clamped to 0..1, so a change of state
    // halfway through simply turns the blend round. At a step of 1/60 s it moves by about 0.067.
    remove = racer.IsSuspensionAvailableForModels() ? KoFloatInVec::GetMax(remove - step, 0.0f)
                                                     : KoFloatInVec::GetMin(remove + step, 1.0f);
    // The front left wheel's suspension stands for the whole car, as one shift along the ground
    // normal.
    if (remove > 0.0f)
        position += m_vGroundNormal * m_wheel[kWheelFL].m_fSuspensionPos * remove;
    rotation = racer.m_qRotation;
    if (m_eMode == kAsTraffic)
        CalcTrafficTransformsForModels(position, rotation);
    if (m_eMode == kInAir) {
        position += m_vGroundNormal * m_fCurrentFlightHeight;
        KoQuaternion roll;
        roll.CreateRotation(KoVector3(0.0f, 0.0f, 1.0f), m_fPlaneRoll.v);
        // Multiplied on the right, so the roll is about the model's own Z axis and not the
        // world's.
        rotation *= roll;
    }
}

void Vehicle::PostPhysicsUpdate()
{
    RacerBody& racer = *m_pRacer;
    // The last step's pose must be saved before it is overwritten below; PostPrepareForRendering
    // blends between the two.
    m_vDebugOldRacerPosition = m_vDebugRacerPosition;
    m_vDebugOldRacerVelocity = m_vDebugRacerVelocity;
    m_qDebugOldRacerRotation = m_qDebugRacerRotation;
    m_vDebugRacerPosition = racer.GetPositionForModels();
    racer.m_vScaledLinearVelocity = racer.m_vLinearVelocity * GameTime::ms_fLogicTime;
    m_vDebugRacerVelocity = racer.m_vScaledLinearVelocity;
    m_qDebugRacerRotation = racer.GetRotationForModels();
    if (m_eMode == kOnWheels || m_eMode == kInAir)
        WheeledModesPostPhysicsUpdate();
    else if (m_eMode == kAsTraffic)
        AsTrafficPostPhysicsUpdate();
}

void Vehicle::PostPrepareForRendering(uint32_t view, const KoFloatInVec& t)
{
    const KoVector4 oldQ = m_qDebugOldRacerRotation.GetAsVector4();
    // The blend of two unit quaternions is shorter than one, so it is normalised before it becomes
    // a matrix. At t = 0 this gives the previous step's pose and at t = 1 the current one.
    const KoVector4 q = (oldQ + (m_qDebugRacerRotation.GetAsVector4() - oldQ) * t).GetNormalised();
    const KoVector3 p = m_vDebugOldRacerPosition + (m_vDebugRacerPosition - m_vDebugOldRacerPosition) * t;
    m_mDebugInterpolatedRacerWorldTransform = KoQuaternion(q).GetAsMatrix();
    m_mDebugInterpolatedRacerWorldTransform.SetTranslation(p);
    if (m_eMode == kOnWheels)
        PrepareForRenderingOnWheels(view, t);
    else if (m_eMode == kInAir)
        PrepareForRenderingInAir(t);
    // Comes after the wheeled preparation, which hands the shadow its ground positions under the
    // wheels.
    PrepareOcclusionShadowForRendering(t);
}
