// The in-air mode: the on-wheels mode skimming over the track, with a
// flight height that rises with speed, a bank that follows steering and
// drift, and air steering while airborne.
#include <cmath>

#include "framework/GameTime.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleMarkServices.h"
#include "vehicle/VehicleMaths.h"

using namespace vehicle_maths;

namespace {

// The flight height grows from the take-off speed over the speed range
// (miles per hour) to its full height (metres); the bank grows over the
// same range from a standstill.
constexpr float fTakeOffSpeed = 60.0f;
constexpr float kFlightSpeedRange = 150.0f;
constexpr float m_fDefaultFlightHeight = 1.5f;
constexpr float kFlightHeightEase = 1.0f / 16.0f;
constexpr float kBankEase = 1.0f / 8.0f;
// Bank of a drift, growing with its amount, and of the steering.
constexpr float kDriftBank = 1.0f / 3.0f;
constexpr float kDriftAmountBank = 0.25f;
constexpr float kDriftSteerBank = 1.0f / 8.0f;
constexpr float kSteerBank = 0.5f;
// Air steering: the tuning's rate in hundredths, super steering's own, the
// fade-in per airborne step and the smallest turn applied.
constexpr float kAirSteeringScale = 0.01f;
constexpr float kSuperAirSteering = 4.0f * kAirSteeringScale;
constexpr float kFadeInStep = 0.05f;
constexpr float kMinAirTurn = 0.000001f;

// The racer's animation speed in miles per hour.
KoFloatInVec AnimMph(const RacerBody& racer)
{
    return racer.GetAnimDrivingInputs().speed / GameTime::ms_fLogicTime.v * kMpsToMph;
}

} // namespace

void Vehicle::InitialiseInAir()
{
    // The on-wheels initialisation sets the rest, with the same values.
    InitialiseOnWheels();
    m_bOverGround = false;
    m_fInAirRoll = 0.0f;
    m_fJinkImpulse = 20.0f;
    m_bCurrentGroundStatus = false;
    m_iInAirRespotTimer = 0;
    m_fCurrentFlightHeight = 0.0f;
    m_fPlaneRoll = 0.0f;
    m_fOldPlaneRoll = 0.0f;
}

void Vehicle::ResetInAir()
{
    m_bOverGround = false;
    m_bCurrentGroundStatus = false;
    m_iInAirRespotTimer = 0;
    m_vJumpForce = KoVector3(0.0f, 0.0f, 0.0f);
    m_vJinkForce = KoVector3(0.0f, 0.0f, 0.0f);
    m_fInAirRoll = 0.0f;
    m_fCurrentFlightHeight = 0.0f;
    m_fPlaneRoll = 0.0f;
    m_fOldPlaneRoll = 0.0f;
}

void Vehicle::UpdateInAir()
{
    const KoFloatInVec mph = AnimMph(*m_pRacer);
    const KoFloatInVec rise = Clamp((mph - fTakeOffSpeed) / kFlightSpeedRange, 0.0f, 1.0f);
    m_fCurrentFlightHeight += (rise * m_fDefaultFlightHeight - m_fCurrentFlightHeight) * kFlightHeightEase;
    UpdateOnWheels();
    UpdatePlaneRoll(mph);
}

void Vehicle::UpdateInAirRoll() { UpdatePlaneRoll(AnimMph(*m_pRacer)); }

void Vehicle::UpdatePlaneRoll(const KoFloatInVec& mph)
{
    const RacerBody::AnimDrivingInputs in = m_pRacer->GetAnimDrivingInputs();
    const KoFloatInVec share = KoFloatInVec::GetMin(mph / kFlightSpeedRange, 1.0f);
    m_fOldPlaneRoll = m_fPlaneRoll;
    KoFloatInVec roll;
    if (in.drifting != 0.0f) {
        const float bank = kDriftBank + kDriftAmountBank * std::fabs(in.drifting);
        roll = (in.driftState == kDriftingRight ? bank : -bank) + in.steering * kDriftSteerBank;
    } else {
        roll = in.steering * kSteerBank;
    }
    m_fPlaneRoll = m_fOldPlaneRoll + (roll * share - m_fOldPlaneRoll) * kBankEase;
}

void Vehicle::ApplyInAirJinkForce(const KoFloatInVec& dt)
{
    RacerBody& racer = *m_pRacer;
    if (!IsAirborne() || racer.GetIsJoltBoosting() || m_pVehicleParams == nullptr) {
        // On the ground, or cut by a jolt: the fade-in starts again.
        m_fControlFadeInFactor = 0.0f;
    } else {
        const bool superSteering = m_pControlData != nullptr && m_pControlData->m_bSuperSteeringEnabled;
        const KoFloatInVec rate =
            superSteering ? KoFloatInVec(kSuperAirSteering) : m_pVehicleParams->fAirSteering * kAirSteeringScale;
        m_fDriftTurn = Clamp(m_fDriftTurn + racer.m_fSteering, -1.0f, 1.0f);
        const KoFloatInVec a = m_fDriftTurn * m_fControlFadeInFactor * rate;
        if (m_fControlFadeInFactor < 1.0f)
            m_fControlFadeInFactor += kFadeInStep;
        if (a.GetAbs() > kMinAirTurn) {
            // The velocity turns with the body: the speed is kept.
            const KoVector3 u = m_mTravelTransform.GetRowY().AsKoVector3();
            m_vTurnDeltaAngularVelocity += u * a / dt;
            racer.m_vScaledLinearVelocity = racer.m_vLinearVelocity * dt;
            const KoVector3 turned = RotateAbout(racer.m_vScaledLinearVelocity, u, a.v);
            racer.m_vLinearVelocity = FiniteOrZero(turned) / dt;
        }
        m_fDriftTurn = a;
    }
    if (m_eMode == kInAir)
        m_fAirBrakeTimer = 0.0f;
}

void Vehicle::PrepareForRenderingInAir(const KoFloatInVec& t)
{
    if (m_pOcclusionShadow != nullptr && m_pVehicleParams != nullptr) {
        const KoVector3 up = m_mBaseTransform.GetRowY().AsKoVector3();
        const KoVector3 right = m_mBaseTransform.GetRowX().AsKoVector3();
        // The drawn wheels rise by a sixth of the flight height.
        const KoFloatInVec hover = m_fCurrentFlightHeight * (0.25f / m_fDefaultFlightHeight);
        for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
            const WheelData_t& wheel = m_wheel[i];
            const bool grounded = wheel.m_bOnGround && wheel.m_pSurface != nullptr;
            const KoVector3 ground =
                grounded ? GetWheelPosForTrackMark(static_cast<int>(i), t)
                         : wheel.m_vOldHitGroundPos + (wheel.m_vHitGroundPos - wheel.m_vOldHitGroundPos) * t;
            const KoVector3 normal = grounded ? wheel.m_vHitGroundNormal : up;
            const auto w = static_cast<VehicleWheel_t>(i);
            m_pOcclusionShadow->UpdateWheelGroundPosition(w, &ground, &normal);
            const KoVector3 centre = ground + up * (m_pVehicleParams->fWheelRadius[i] + hover);
            m_pOcclusionShadow->UpdateWheelPosition(w, centre, right, wheel.m_fSink, wheel.m_bOnGround);
        }
    }
    PrintInAirStats();
}
