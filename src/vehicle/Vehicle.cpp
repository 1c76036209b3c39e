/*
 * Builds a vehicle on a racer's body, returns it to its start condition, swaps its tuning and
 * takes it down again. The constructor places the body, finds the tuning records and runs Reset,
 * then makes the engine, shadow, sounds and magic push, so Reset also has to work while these are
 * still null. Tuning is reached through two pointers into the racer's set-up, which Reset and
 * SetUseRevengeVehicle redirect together with the driving mode. A body without a racer set-up
 * still gives a working object, with no wheels, no engine and default suspension limits.
 */
#include "vehicle/Vehicle.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "audio/al2/XoAL2_Noise.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "platform/DebugChannels.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/services/VehicleInputHooks.h"
#include "vehicle/VehicleMagicPush.h"
#include "vehicle/services/VehicleMarkServices.h"

namespace {

// Suspension travel of a vehicle without a set-up record.
constexpr float kDefaultMinSuspension = -0.2f;
constexpr float kDefaultMaxSuspension = 0.0f;
// The height ray refreshes its candidates every other test and never runs a
// full test.
constexpr uint32_t kHeightRaySAPInterval = 2;
constexpr uint32_t kNeverFullTest = 0xFFFFFFFFu;
// The boost's looping sound among the character sounds.
constexpr uint32_t kBoostLoopNoise = 1;

// A checked downcast: the result is null both for a body with no set-up and for a set-up of
// another kind. Callers therefore need only one null test.
RacerSetup* RacerSetupOf(const RacerBody& racer)
{
    BaseSetup* setup = racer.m_pSetupObject;
    return setup != nullptr && setup->IsA(kClass_RacerSetup) ? static_cast<RacerSetup*>(setup) : nullptr;
}

} // namespace

Vehicle::Vehicle(const KoVector3& position, const KoQuaternion& rotation, RacerSetup*, RacerBody* racer)
    : m_pRacer(racer)
{
    KART_ASSERT(racer != nullptr);
    for (WheelData_t& wheel : m_wheel) {
        wheel.m_uSuspensionFlags = 0;
        ResetWheel(wheel);
    }
    // The vehicle keeps pointers into this set-up and reads it again in the destructor, so the
    // set-up must outlive the vehicle.
    m_pRacerSetup = RacerSetupOf(*racer);
    if (m_pRacerSetup != nullptr) {
        m_pVehicleParams = &m_pRacerSetup->m_VehicleParams;
        m_pOnWheelsParams = &m_pRacerSetup->m_VehicleOnWheelsParams;
        // Too large a wheel count is only reported here; the record stays as it is and
        // GetNumWheels does the limiting.
        if (m_pVehicleParams->uNumWheels > kMaxNumWheels)
            DebugTTYPrint(tty::kGame, "Vehicle: %u wheels asked for, a vehicle has %u\n", m_pVehicleParams->uNumWheels,
                          static_cast<uint32_t>(kMaxNumWheels));
    }
    m_qDebugRacerRotation = KoQuaternionConstants::g_IDENTITY;
    m_qDebugOldRacerRotation = KoQuaternionConstants::g_IDENTITY;

    // The pose has to be written and the world transform marked stale before Reset, which takes
    // the drift travel direction from that transform's forward row.
    racer->SetPosition(position);
    racer->m_qRotation = rotation;
    racer->m_bWorldTransformDirty = true;
    Reset();
    if (m_pRacerSetup != nullptr) {
        const bool* available = m_pRacerSetup->m_bVehicleModesAvailable;
        if (available[kOnWheels])
            InitialiseOnWheels();
        if (available[kInAir])
            InitialiseInAir();
        // The traffic mode drives on the wheeled modes' records.
        if (available[kAsTraffic])
            InitialiseOnWheels();
        m_pCarEngine = new BKTCarEngine(&m_pRacerSetup->m_EngineParams, this);
        m_pCarEngine->StartEngine(true);
    }
    m_fBreakdownTimer = 0.0f;
    for (uint32_t i = 0; i < GetNumWheels(); ++i)
        m_fWheelAngVel[i] = 0.0f;
    if (m_pRacerSetup != nullptr && VehicleMarkServices::ms_pCreateShadow != nullptr) {
        // The shadow gets no wheels unless the idle mode is on wheels, two for a motorbike and the
        // full array size otherwise. It goes by the set-up's own records, not by the current
        // parameter pointers.
        const uint32_t wheels = m_pRacerSetup->m_eVehicleIdleMode != kOnWheels ? 0
                                : m_pRacerSetup->m_VehicleOnWheelsParams.eType == kMotorbike ? 2u
                                                                                             : static_cast<uint32_t>(kMaxNumWheels);
        m_pOcclusionShadow = VehicleMarkServices::ms_pCreateShadow(*m_pRacerSetup, wheels);
    }
    AudioFixup();
    m_pMagicPush = new VehicleMagicPush(this, g_pCollisionWorld);
    m_vForce = KoVector3(0.0f, 0.0f, 0.0f);
    // Without a collision world (a vehicle outside a race) there is no broad
    // phase to enter.
    if (g_pCollisionWorld != nullptr) {
        m_heightRay.SetTestCounter(0);
        m_heightRay.SetFullTestInterval(kNeverFullTest);
        m_heightRay.SetSAPTestInterval(kHeightRaySAPInterval);
        m_heightRay.AddToSweepAndPrune(g_pCollisionWorld);
    }
}

// Deletes what the vehicle owns. The racer and its set-up belong to others and are left alone, and
// the set-up's mode flags decide which mode clean-ups run.
Vehicle::~Vehicle()
{
    CleanupAudio();
    delete m_pOcclusionShadow;
    m_pOcclusionShadow = nullptr;
    delete m_pMagicPush;
    m_pMagicPush = nullptr;
    delete m_pCarEngine;
    m_pCarEngine = nullptr;
    if (m_pRacerSetup != nullptr && m_pRacerSetup->m_bVehicleModesAvailable[kOnWheels])
        CleanUpOnWheels();
    if (m_pRacerSetup != nullptr && m_pRacerSetup->m_bVehicleModesAvailable[kInAir])
        CleanUpInAir();
    CleanupTrackMarks();
    // A set-up without the on-wheels mode may still have mark definitions.
    FreeTrackMarkDefs();
    // This also runs for a ray that never entered the broad phase because there was no collision
    // world at construction.
    m_heightRay.RemoveFromSweepAndPrune();
}

// Without tuning the count is 0, so loops over the wheels do nothing. A record asking for 6 wheels
// gives 4, the size of the wheel arrays. The count follows the current parameter pointer, so it
// can change with the special-move vehicle.
uint32_t Vehicle::GetNumWheels() const
{
    return m_pVehicleParams != nullptr ? std::min(m_pVehicleParams->uNumWheels, static_cast<uint32_t>(kMaxNumWheels))
                                       : 0;
}

void Vehicle::ResetWheel(WheelData_t& wheel)
{
    // Old and current values are cleared together, so no difference between two steps survives the
    // reset.
    wheel.m_fRoll = 0.0f;
    wheel.m_fOldRoll = 0.0f;
    wheel.m_fTurn = 0.0f;
    wheel.m_fOldTurn = 0.0f;
    wheel.m_fSuspensionPos = 0.0f;
    wheel.m_fBoost = 0.0f;
    wheel.m_fSink = 0.0f;
    wheel.m_fBumpiness = 0.0f;
    wheel.m_bOnGround = false;
    wheel.m_bLanded = false;
    wheel.m_pSurface = nullptr;
    wheel.m_pSurfaceLast = nullptr;
}

// Keeps the body's position and rotation but stops its motion. The parameter pointers are restored
// before InitialiseSuspension reads them, and the core transforms are made after the mode,
// velocities and wheels are reset.
void Vehicle::Reset()
{
    RacerBody& racer = *m_pRacer;
    m_bVehicleLanded = false;
    m_vGroundNormal = KoVector3(0.0f, 1.0f, 0.0f);
    m_fTimeOffGround = 0.0f;
    m_fPredictedTimeToLand = 0.0f;
    m_fCamberAngle = 0.0f;
    m_fBankedCornerCorrection = 0.0f;

    if (m_pRacerSetup != nullptr) {
        m_eMode = m_pRacerSetup->m_eVehicleIdleMode;
        // A reset during the special move would otherwise keep the
        // transformed vehicle's handling, its flag already cleared below.
        m_pVehicleParams = &m_pRacerSetup->m_VehicleParams;
        m_pOnWheelsParams = &m_pRacerSetup->m_VehicleOnWheelsParams;
    }
    // This also clears kUseRevengeVehicle. With the flag gone, a later SetUseRevengeVehicle(false)
    // returns early, so it could not restore the pointers; that is why they are set above.
    m_uFlags = 0;
    m_uBoostVibrationLogicFrame = 0;
    m_fCurrentSidewaysFriction = 1.0f;
    m_fSlipAngleFactor = 0.0f;
    m_fSkidSpeedFactor = 0.0f;
    m_fGroundSpeed = 1.0f;
    m_fGroundGrip = 1.0f;

    racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    racer.m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);

    m_fRemoveSuspensionForModels = 0.0f;
    m_pCurveLink = nullptr;
    m_fCurveFromLink = 0.0f;
    m_fDriftTime = 0.0f;
    m_fLongestDrift = 0.0f;
    ResetDrift();

    m_fSpeedLimitFraction = 1.0f;
    m_vTurnDeltaAngularVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vTurnDeltaLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    // Replaces the direction ResetDrift has just taken from the base transform, which is not
    // rebuilt until CalcCoreTransforms below.
    m_vDriftTravelDir = racer.GetWorldTransform().GetRowZ().AsKoVector3();

    if (m_pCarEngine != nullptr)
        m_pCarEngine->ResetForRace();
    m_fTurningCircleBoostFalloff = 1.0f;
    InitialiseSuspension();
    ResetInAir();
    ResetAsTraffic();
    for (WheelData_t& wheel : m_wheel)
        ResetWheel(wheel);
    CalcCoreTransforms();

    // Rails end at once here, whereas StopRailsMode waits for the landing of a rails jump.
    // Clearing the jump marker lets JumpEncountered accept the next one.
    m_eRailsMode = RM_OFF;
    m_bRailsModeWaitingToEnd = false;
    m_fRailsOffset = 0.0f;
    m_RailsMaxSpeed = 1.0f;
    m_RailsAccelMul = 1.0f;
    m_pJumpMarker = nullptr;
    m_pRailsJump = nullptr;
    m_fvRailsVerticalOffset = 0.0f;
    m_fvRailsControlDataLeftRightMul = 1.0f;
    m_bRailsInAirMode = false;

    // Pad numbers from kNoPad up mean no controller, so there is nothing to silence.
    if (m_pControlData != nullptr && m_pControlData->m_uiPadNum < ControlData::kNoPad)
        VehicleInputHooks::Get().StopVibration(static_cast<int32_t>(m_pControlData->m_uiPadNum),
                                               VehicleInputHooks::kAllRumbleSlots, true);
    m_uWasAirborneLastFrame = 0;
    m_bTriggerHorn = false;
    m_bAudioIsInStunt = false;
    // The sound is still null when the constructor calls Reset, because AudioFixup runs later.
    if (m_NoiseCharacterCommon[kBoostLoopNoise] != nullptr && m_NoiseCharacterCommon[kBoostLoopNoise]->IsPlaying())
        m_NoiseCharacterCommon[kBoostLoopNoise]->Stop();
    m_AudioBoostState = AudioBoostState_Stopped;
}

// Fills every array entry, whatever the wheel count. The limits are copies: SetUseRevengeVehicle
// redirects the source pointer without calling this.
void Vehicle::InitialiseSuspension()
{
    for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
        if (m_pRacerSetup != nullptr) {
            m_fMinSuspensionPos[i] = m_pOnWheelsParams->fMinSuspensionPos[i];
            m_fMaxSuspensionPos[i] = m_pOnWheelsParams->fMaxSuspensionPos[i];
        } else {
            m_fMinSuspensionPos[i] = kDefaultMinSuspension;
            m_fMaxSuspensionPos[i] = kDefaultMaxSuspension;
        }
    }
}

// Leaves m_fDriftTime and m_fLongestDrift alone, so those totals outlast a single drift; Reset
// clears them itself.
void Vehicle::ResetDrift()
{
    m_fDriftInitiateTime = 0.0f;
    m_fDriftTurn = 0.0f;
    m_fDriftSpeed = 0.0f;
    m_fDriftDelta = 0.0f;
    m_fDriftOppositeLock = 0.0f;
    m_fDriftAngle = 0.0f;
    m_fCurrentCurve = 0.0f;
    m_fDriftCurveFactor = 0.0f;
    m_fDriftPeakOppositeLock = 0.0f;
    m_fDriftEnteringTime = 0.0f;
    m_fDriftEnteringSteer = 0.0f;
    m_fDriftEnteringStartSteer = 0.0f;
    m_fDriftEnteringStartRawSteer = 0.0f;
    m_eDriftState = kNoDrift;
    m_uDriftCount = 0;
    m_vDriftTravelDir = m_mBaseTransform.GetRowZ().AsKoVector3();
    m_fBrakeHeldTime = kBrakeHeldAfterReset;
    if (m_pRacer->IsInOnlineMatch())
        m_pRacer->m_bNetDrifting = false;
}

// Being off the ground is not enough: the predicted landing must also lie further ahead than
// ms_fLogicTime. Reset sets the prediction to 0, so a vehicle just reset does not count as
// airborne.
bool Vehicle::IsAirborne() const { return !m_bOnGround && m_fPredictedTimeToLand > GameTime::ms_fLogicTime; }

bool Vehicle::GetHistoryText(char* text, size_t size) const
{
    static constexpr const char* kPhaseLetters[] = {"", "E", "D", "X", "S"};
    const uint32_t phase = static_cast<uint32_t>(m_eDriftState);
    // A phase beyond the table prints as "?" instead of reading past its end.
    const char* letter = phase < std::size(kPhaseLetters) ? kPhaseLetters[phase] : "?";
    const float raw = m_pControlData != nullptr ? -m_pControlData->GetLeftRightFloat() : 0.0f;
    // The drift count is in hexadecimal, so 26 shows as 001a. Text that does not fit is cut and
    // still terminated, and the result is true even then.
    std::snprintf(text, size, "%s %04x %1.1f %1.1f : %5.2f : %1.1f %1.1f %1.1f", letter, m_uDriftCount,
                  static_cast<double>(m_pRacer->m_fSteering.v), static_cast<double>(raw),
                  static_cast<double>(m_fDriftAngle.v), static_cast<double>(m_fDriftEnteringSteer.v),
                  static_cast<double>(m_fDriftEnteringStartRawSteer.v), static_cast<double>(m_fDriftEnteringStartSteer.v));
    return true;
}

void Vehicle::JumpEncountered(Viff::NavData::NavTrackMarker* marker)
{
    // The first marker is kept until it is cleared, so crossing another one meanwhile does not
    // restart the jump's progress.
    if (marker == nullptr || marker->m_eType != Viff::NavData::NavTrackMarker::JUMP_START || m_pJumpMarker != nullptr)
        return;
    m_fJumpProgress = 0.0f;
    m_pJumpMarker = marker;
    // Only a jump met while rails are already on becomes a rails jump.
    if (m_eRailsMode != RM_OFF)
        m_pRailsJump = marker;
}

// Asking for the state already in use changes nothing. The mode switches in any case, but each
// special-move record is optional: where one is null, the racer's own record stays in use.
void Vehicle::SetUseRevengeVehicle(bool on)
{
    const bool inUse = (m_uFlags & kUseRevengeVehicle) != 0;
    if (on == inUse || m_pRacerSetup == nullptr)
        return;
    RacerSetup& setup = *m_pRacerSetup;
    if (on) {
        m_uFlags |= kUseRevengeVehicle;
        m_eMode = setup.m_eVehicleRevengeMode;
        if (setup.m_pRevengeVehicleOnWheelsParams != nullptr)
            m_pOnWheelsParams = setup.m_pRevengeVehicleOnWheelsParams;
        if (setup.m_pRevengeVehicleParams != nullptr)
            m_pVehicleParams = setup.m_pRevengeVehicleParams;
    } else {
        m_uFlags &= ~kUseRevengeVehicle;
        m_eMode = setup.m_eVehicleIdleMode;
        if (setup.m_pRevengeVehicleOnWheelsParams != nullptr)
            m_pOnWheelsParams = &setup.m_VehicleOnWheelsParams;
        if (setup.m_pRevengeVehicleParams != nullptr)
            m_pVehicleParams = &setup.m_VehicleParams;
    }
}

// The tuning holds the speed in metres per step, so dividing by the step's seconds gives metres
// per second: 0.5 metres in a step of 0.02 seconds is 25. Without tuning the result is 0.
float Vehicle::GetMaxSpeedMps() const
{
    return m_pVehicleParams != nullptr ? (m_pVehicleParams->fApproxMaxSpeed / GameTime::ms_fLastFrameTime).v : 0.0f;
}
