// The vehicle's sounds each logic step: engine, surface, drift, collision,
// horn, boost and air-time sounds, their positions, and the lock-on beep.
#include <algorithm>
#include <cmath>

#include "audio/al1/XoAL1_PlaybackItem.h"
#include "audio/al2/vehicle/XoAL2_Component_Mechanics.h"
#include "audio/al2/vehicle/XoAL2_EngineSim.h"
#include "audio/al2/XoAL2_Noise.h"
#include "collision/body/SurfaceType.h"
#include "framework/GameTime.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/TrackGameServices.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleSoundHooks.h"

namespace {

// These values index m_NoiseCommon directly, so they have to match the order in which that array
// is filled.
enum CommonNoise : uint32_t {
    kFlipOut = 0,
    kSquish = 2,
    kUnsquish = 3,
    kAirtimeLoop = 4,
    kDriftAir = 5,
    kDriftGround = 6,
};
// These values index m_NoiseCharacterCommon. The three boost entries are the start, loop and end
// sounds that Audio_ProcessBoost plays in turn.
enum CharacterNoise : uint32_t { kBoostStart = 0, kBoostLoop = 1, kBoostEnd = 2, kHorn = 3 };

// The attenuation of a far sound, and the split-screen fade of a computer
// vehicle between these squared distances.
constexpr uint16_t kFarAttenuation = 4800;
// Squared distances: the fade begins about 22.4 units away and is complete at 50 units. They are
// compared with squared distances, so no square root is needed.
constexpr float kAttnNearSq = 500.0f;
constexpr float kAttnFarSq = 2500.0f;
// Reverb and ambience zones by racing-line surface flag.
constexpr uint32_t kSurfaceFlagReverb = 0x10;
constexpr float kReverbVolume = 0.8f;
constexpr uint32_t kSurfaceFlagAmbience1 = 0x100;
constexpr uint32_t kSurfaceFlagAmbience2 = 0x200;
constexpr uint32_t kSurfaceFlagAmbience3 = 0x400;
// The lock-on warning beep.
constexpr uint32_t kProximityBeepHash = 0xA8A27E7Eu;
constexpr uint32_t kProximityRepeatSteps = 20;
constexpr uint16_t kProximityRestVolume = 1200;
// Volume values in this code are attenuations, so a larger number is quieter and a more distant
// threat beeps more softly.
constexpr float kProximityVolumePerMetre = 1200.0f;
// The boost ramp: steps and the engine lift it reaches.
constexpr uint32_t kBoostRampSteps = 30;
constexpr float kBoostRpmLift = 500.0f;
// Air time: the loop's mix group, and when a flight is long enough.
constexpr uint32_t kAirtimeGroupHash = 0x1DA46E63u;
constexpr float kAirtimeStartSeconds = 2.5f;
constexpr float kAirtimeEndSeconds = 1.0f;
constexpr uint16_t kAirtimeDuckSteps = 60;
// The road sound whose pitch follows the speed.
constexpr uint32_t kPitchedRoadNoiseHash = 0x4E62C348u;
// The drift wobble of the engine.
constexpr float kDriftRpmLift = 250.0f;
// Radians per logic step, 1.05 in all, so one full wobble takes about six steps.
constexpr float kDriftWobbleRate = 0.0175f * 60.0f;
// The speed fed to the engine simulation until the countdown is over, in place of the vehicle's
// real speed.
constexpr float kIdleSpeed = 0.85f;
// Drift phases that wobble the engine.
constexpr uint32_t kDriftPhaseEntering = 1;
constexpr uint32_t kDriftPhaseDrifting = 2;

// Noise slots may be empty, so null counts as not playing and callers can pass array entries
// unchecked.
bool Playing(const XoAL2_Noise* noise) { return noise != nullptr && noise->IsPlaying(); }

void StopIfPlaying(XoAL2_Noise* noise)
{
    if (Playing(noise))
        noise->Stop();
}

// Starts a sound that is not playing, 3D with one view and 2D with several.
void StartIfIdle(XoAL2_Noise* noise, bool oneView)
{
    // Leaving a playing sound alone lets callers ask for it every step without restarting it. The
    // channel type is therefore chosen only at a start.
    if (noise == nullptr || noise->IsPlaying())
        return;
    noise->SetType(oneView ? XoAL1_ChannelType_3D : XoAL1_ChannelType_2D);
    noise->Start();
}

// The clamp must come before the cast, because converting a float outside the range of uint16_t is
// undefined in C++.
uint16_t ToAttenuation(float level) { return static_cast<uint16_t>(std::clamp(level, 0.0f, 65535.0f)); }

bool IsRevengePlaying(eRevengeMode_t mode)
{
    return mode == kRevengeCutscene || mode == kRevengePlaying || mode == kRevengeEnding;
}

} // namespace

// Takes a vote among the four wheels and returns the winning surface's slot in m_SurfaceType, or
// -1 when there is none. That slot also indexes the road, skid, landing and spinout arrays. Three
// matching wheels win first, then a pair, then the front left wheel alone. With front left 7, rear
// left 9, front right 9 and rear right 7 the two pairs tie, and the front left pair wins.
int32_t Vehicle::Audio_ChooseSurface() const
{
    // A wheel without a surface gets hash 0, which the tests below refuse, so two wheels touching
    // nothing never form a winning pair.
    auto hashOf = [this](uint32_t wheel) { return m_wheel[wheel].m_pSurface != nullptr ? m_wheel[wheel].m_pSurface->mNameHash : 0u; };
    const uint32_t a = hashOf(kWheelFL), b = hashOf(kWheelRL), c = hashOf(kWheelFR), d = hashOf(kWheelRR);
    uint32_t chosen = kWheelFL;
    if (a != 0 && a == b && (a == c || a == d))
        chosen = kWheelFL;
    else if (b != 0 && b == c && b == d)
        chosen = kWheelRL;
    else if (a != 0 && (a == b || a == c || a == d))
        chosen = kWheelFL;
    else if (b != 0 && (b == c || b == d))
        chosen = kWheelRL;
    else if (c != 0 && c == d)
        chosen = kWheelFR;
    // A vehicle without a human driver gets no surface slot, which makes UpdateSurfaceSounds
    // return before it starts any sound.
    if (!m_pRacer->IsControlType_Human())
        return -1;
    const SurfaceType* surface = m_wheel[chosen].m_pSurface;
    if (surface == nullptr)
        return -1;
    // The vote compares surface names, but the lookup compares audio events, so differently named
    // surfaces that share an event share one set of sounds.
    for (uint32_t i = 0; i < m_NoiseListIterator; ++i)
        if (m_SurfaceType[i]->mAudioEventHash == surface->mAudioEventHash)
            return static_cast<int32_t>(i);
    return -1;
}

// Runs the vehicle's audio for one logic step. Distance and the disable switches can end the step
// early. Otherwise the speed factor is refreshed first, since the road pitch depends on it. The
// engine follows, and its result decides whether the surface, horn, boost, air-time and position
// updates run at all.
void Vehicle::UpdateAudio_Vehicle()
{
    RacerBody& racer = *m_pRacer;
    const VehicleAudioSwitches& switches = ms_AudioSwitches;
    // Cleared on every step, so only a computer vehicle in split screen carries extra attenuation
    // into the later calls.
    m_AudioDistanceAttn = 0;
    // The voice-line timers advance before any early return, so they keep counting while a vehicle
    // is too far away to be heard.
    if (racer.m_uRacerID < racer.GetNumActiveRacers())
        for (float& t : m_fCharVOTime)
            t += GameTime::ms_fLastFrameTime;

    const bool human = racer.IsControlType_Human();
    const uint32_t views = racer.GetNumViews();
    if (!human) {
        // Without vehicle parameters the reach is zero, so any positive distance counts as too
        // far.
        const float farSq = m_pVehicleParams != nullptr ? m_pVehicleParams->fMinVehicleAudioDistanceSqrd.v : 0.0f;
        // Any audible racer within reach keeps the engine on; in split screen
        // the fade also needs the distance beyond its near edge.
        const float d = racer.GetNearestAudibleRacerDistanceSquared(views > 1 ? std::min(farSq, kAttnNearSq) : farSq);
        if (d > farSq) {
            if (m_AudioComponent_Mechanics != nullptr)
                m_AudioComponent_Mechanics->Stop();
            return;
        }
        // The fade is linear in squared distance. At d = 1500 it is 4800 * 1000 / 2000 = 2400,
        // half of the full attenuation.
        if (views > 1)
            m_AudioDistanceAttn = d <= kAttnNearSq  ? 0
                                  : d >= kAttnFarSq ? kFarAttenuation
                                                    : ToAttenuation(kFarAttenuation * (d - kAttnNearSq) / (kAttnFarSq - kAttnNearSq));
    }
    // This has to run before the test below, so that a changed part switch still reaches the
    // engine component while vehicle audio as a whole is off.
    Audio_CheckDisableFlags();
    if (switches.g_bAudioDisableVehicle)
        return;

    if (m_pVehicleParams != nullptr && m_pRacerSetup != nullptr) {
        // The top speed includes the normal boost. With a maximum of 50 and a multiplier of 0.2 it
        // is 60, so driving at 30 in either direction gives a factor of 0.5. A top speed of zero
        // gives 1 and avoids the division.
        const float top = m_pVehicleParams->fApproxMaxSpeed.v *
                          (1.0f + m_pRacerSetup->m_EngineParams.fBoost_MaxAngVelocityMultiplier_Normal.v);
        m_fSpeedFactor = top > 0.0f ? std::min(1.0f, std::fabs(racer.m_fSpeed.v) / top) : 1.0f;
    }
    // This is the distance moved in one logic step, not a speed per second. Audio_UpdatePositions
    // tunes its road volume and pitch to that scale.
    const KoVector3 movement = racer.m_vLinearVelocity * GameTime::ms_fLogicTime;
    const ControlType_t type = racer.GetControlType();

    if (type == kControlType_None && m_pTrafficEngine != nullptr &&
        racer.m_CurrentControlsState == RacerBody::kControls_Race) {
        // The reach is squared for the comparison, which avoids a square root for the listener's
        // distance.
        const float reach = m_pTrafficEngine->GetMaxDistance();
        const KoVector3 offset = racer.m_vPosition - VehicleSoundHooks::Get().GetListenerPosition();
        if (offset.GetLengthSquared() <= reach * reach) {
            m_pTrafficEngine->SetPosition(ToXo(racer.m_vPosition), ToXo(movement));
            // Speeds are held between 50 and 70 mph, so the pitch stays between about 0.83 and
            // 1.17 and is 1 at 60 mph.
            m_pTrafficEngine->SetFrequencyOffset(std::clamp(racer.m_fSpeedMPH.v, 50.0f, 70.0f) / 60.0f);
            m_pTrafficEngine->SetVolume(m_AudioDistanceAttn);
            if (!m_pTrafficEngine->IsPlaying() && !switches.g_bAudioDisableAI)
                m_pTrafficEngine->Start();
        } else {
            StopIfPlaying(m_pTrafficEngine);
        }
    }

    if (human) {
        if (const NavRacingLineTracker* tracker = racer.GetRacingLineTracker()) {
            const uint32_t flags = tracker->GetSurfaceFlags();
            VehicleSoundHooks::Get().SetMasterReverbVolume((flags & kSurfaceFlagReverb) != 0 ? kReverbVolume : 0.0f);
            // The flags are tested in order and the first match wins, so a surface carrying both
            // 0x100 and 0x200 uses zone 1. Zone 0 means that none is set.
            const int zone = (flags & kSurfaceFlagAmbience1) != 0   ? 1
                             : (flags & kSurfaceFlagAmbience2) != 0 ? 2
                             : (flags & kSurfaceFlagAmbience3) != 0 ? 3
                                                                    : 0;
            if (Circuit* circuit = TrackGameServices::Get().GetCircuit())
                circuit->Audio_UseAmbience(zone);
        }
    }

    // The order inside matters. UpdateSurfaceSounds settles m_iLastSurfaceIndex before
    // Audio_UpdatePositions reads it, and Audio_ProcessBoost runs after the engine update, so its
    // speed and rpm lift are heard one step later.
    if (Audio_UpdateNewEngine()) {
        UpdateSurfaceSounds(views == 1);
        Audio_ProcessHorn(m_pControlData, racer.GetControlStateID());
        Audio_ProcessBoost();
        Audio_ProcessAirtime();
        Audio_UpdatePositions(type, racer.m_vPosition, movement);
    }
    // The warning does not depend on the engine result, so it still works for a vehicle whose
    // engine audio is not active.
    UpdateLockOnWarning();
}

// Starts and stops the sounds tied to the surface under the wheels by comparing the current slot
// with the one from the previous step. A change of slot stops the old surface's sound before the
// new one starts. Latches keep one-shot effects from repeating while their cause lasts.
void Vehicle::UpdateSurfaceSounds(bool oneView)
{
    RacerBody& racer = *m_pRacer;
    const VehicleAudioSwitches& switches = ms_AudioSwitches;
    int32_t c = Audio_ChooseSurface();
    const int32_t last = m_iLastSurfaceIndex;
    const bool inAir = m_eMode == kInAir;
    XoAL2_Noise* drift = m_NoiseCommon[inAir ? kDriftAir : kDriftGround];

    // Clearing the last index makes the next valid surface count as changed, so the road sound
    // starts again once the flag is lifted.
    if (m_bRevengeSurfaceSoundDisable && last >= 0) {
        if (m_NoiseRoad[last] != nullptr)
            m_NoiseRoad[last]->Stop();
        StopIfPlaying(m_NoiseSkidSide[last]);
        StopIfPlaying(drift);
        c = -1;
        m_iLastSurfaceIndex = -1;
    }
    // With no known surface the last index is kept, so the next change is measured against the
    // last surface that was known.
    if (c < 0)
        return;
    const int32_t l = m_iLastSurfaceIndex;
    const bool changed = c != l;
    // Steady rolling on one surface skips this block. It runs when the surface changes, when the
    // wheels leave the ground and on the step of a landing.
    if (m_eMode == kOnWheels && !(c == l && m_bOnGround && !m_bVehicleLanded)) {
        if (m_bOnGround) {
            if (!switches.g_bAudioDisableRoadNoise) {
                if (changed && l >= 0)
                    StopIfPlaying(m_NoiseRoad[l]);
                if (!m_bRevengeSurfaceSoundDisable)
                    StartIfIdle(m_NoiseRoad[c], oneView);
            }
        } else if (l >= 0) {
            StopIfPlaying(m_NoiseRoad[l]);
        }
        // A revenge sequence has its own setting for whether the vehicle plays landing sounds.
        // Missing parameters mean that it plays none.
        const uint32_t needsLanding =
            m_pVehicleParams == nullptr ? 0
            : IsRevengePlaying(racer.GetRevengeMode()) ? m_pVehicleParams->uAudioNeedsLandingRevenge
                                                        : m_pVehicleParams->uAudioNeedsLanding;
        if (needsLanding != 0 && m_bVehicleLanded && !switches.g_bAudioDisableLanding) {
            if (changed && l >= 0)
                StopIfPlaying(m_NoiseLanding[l]);
            StartIfIdle(m_NoiseLanding[c], oneView);
        }
        // A stunt's pleased line, once per stunt.
        if (racer.m_bIsInStunt && !m_bAudioIsInStunt) {
            VOTriggerPositive(true);
            m_bAudioIsInStunt = true;
        } else if (!racer.m_bIsInStunt) {
            m_bAudioIsInStunt = false;
        }
    }

    if (!inAir && racer.m_eDriftState != kNoDrift && !switches.g_bAudioDisableSkidding) {
        // The old surface's skid is stopped before the new one starts, since each surface has its
        // own skid sound and the two would otherwise overlap.
        if (changed && l >= 0) {
            StopIfPlaying(m_NoiseSkidSide[l]);
            StopIfPlaying(drift);
            m_bDriftingSfxStarted = false;
        }
        // Skidding needs ground contact, so a hop in the middle of a drift silences these sounds
        // until the wheels touch again.
        if (m_bOnGround) {
            StartIfIdle(m_NoiseSkidSide[c], oneView);
            StartIfIdle(drift, oneView);
            m_bDriftingSfxStarted = true;
        } else {
            StopIfPlaying(m_NoiseSkidSide[c]);
            StopIfPlaying(drift);
            m_bDriftingSfxStarted = false;
        }
    } else {
        StopIfPlaying(m_NoiseSkidSide[c]);
        StopIfPlaying(drift);
        m_bDriftingSfxStarted = false;
    }

    if (!inAir) {
        if (racer.m_bLargeCollision && racer.m_eCollisionType == RacerBody::kSpin && !switches.g_bAudioDisableSkidding) {
            if (changed && l >= 0) {
                StopIfPlaying(m_NoiseSpinout[l]);
                m_bAudioSpinStarted = false;
            }
            // StartIfIdle alone would replay a short spinout sound that ended before the spin did.
            // The latch allows one start per spin, and a change of surface clears it so that the
            // new surface's sound can play.
            if (!m_bAudioSpinStarted) {
                StartIfIdle(m_NoiseSpinout[c], oneView);
                m_bAudioSpinStarted = true;
            }
        } else {
            if (l >= 0)
                StopIfPlaying(m_NoiseSpinout[l]);
            m_bAudioSpinStarted = false;
        }
        m_iLastSurfaceIndex = c;
        const bool flipping = racer.m_bLargeCollision && racer.m_eCollisionType == RacerBody::kFlipOut;
        // Acts only on the edges of the flip: one start when it begins and one stop when it ends.
        if (flipping && !m_bAudioFlipStarted) {
            StartIfIdle(m_NoiseCommon[kFlipOut], oneView);
            m_bAudioFlipStarted = true;
        } else if (!flipping && m_bAudioFlipStarted) {
            StopIfPlaying(m_NoiseCommon[kFlipOut]);
            m_bAudioFlipStarted = false;
        }
        // Flattening needs a running collision timer as well as the collision type, so the timer
        // running out is enough to trigger the release sound.
        const bool flattened = racer.m_fCollisionTimer > 0.0f && racer.m_bLargeCollision &&
                               racer.m_eLargeCollision == RacerBody::kLargeCollFlatten;
        if (flattened && !m_AudioFlattened) {
            if (XoAL2_Noise* squish = m_NoiseCommon[kSquish]) {
                // Stopping first makes a second flattening restart the squish from its beginning,
                // because StartIfIdle would ignore a sound that is still playing.
                StopIfPlaying(squish);
                StartIfIdle(squish, oneView);
            }
            m_AudioFlattened = true;
        } else if (!flattened && m_AudioFlattened) {
            StartIfIdle(m_NoiseCommon[kUnsquish], oneView);
            m_AudioFlattened = false;
        }
    }
    m_iLastSurfaceIndex = c;
}

// Feeds speed and pedals to the engine simulation, then passes the resulting rpm, throttle and
// gear to the sound component. The return value tells UpdateAudio_Vehicle whether to update the
// remaining vehicle sounds.
bool Vehicle::Audio_UpdateNewEngine()
{
    // A silenced engine still returns true, so the surface, horn and air-time sounds go on
    // updating without it.
    if (m_bRevengeEngineSoundDisable)
        return true;
    if (!m_bEngineAudioActivated || m_AudioComponent_Mechanics == nullptr || m_AudioEngineSim == nullptr)
        return false;
    RacerBody& racer = *m_pRacer;
    const KoVector3 up = m_mBaseTransform.GetRowY().AsKoVector3();
    const KoVector3 forward = m_mBaseTransform.GetRowZ().AsKoVector3();
    // The fraction of a millisecond is dropped: a step of 1/60 second would be passed on as 16.
    const uint32_t elapsedMs = static_cast<uint32_t>(1000.0f * GameTime::ms_fLogicTime.v);
    // The component plays from its first audible step, and again after a
    // far vehicle's engine was stopped.
    if (!m_AudioComponent_Mechanics->IsStarted()) {
        m_AudioComponent_Mechanics->Start();
        m_bEngineStartedPlayed = true;
    }
    m_AudioComponent_Mechanics->Update(elapsedMs, ToXo(racer.m_vPosition), ToXo(racer.m_vLinearVelocity), ToXo(up),
                                       ToXo(forward));
    // In reverse the brake pedal drives the car, so the two pedals are swapped and the simulation
    // sees the driving pedal as throttle.
    const bool reversing = racer.IsReversing();
    const float throttle = reversing ? racer.m_fBrake.v : racer.m_fAccelerator.v;
    const float brake = reversing ? racer.m_fAccelerator.v : racer.m_fBrake.v;
    // Before the start the engine idles at a fixed speed.
    const float speed = (racer.m_CurrentControlsState <= RacerBody::kControls_Countdown
                             ? kIdleSpeed
                             : std::sqrt(racer.m_vLinearVelocity.GetLengthSquared().v)) *
                        m_AudioBoostSpeedMultiplier;
    m_AudioEngineSim->update(elapsedMs, speed, throttle, brake);
    // The boost shift is added to the simulation's output, so it raises the sound without feeding
    // back into the simulated rpm.
    float rpm = m_AudioEngineSim->m_rpm + m_AudioBoostRPMShift;
    float engineThrottle = m_AudioEngineSim->m_throttle;
    const uint32_t phase = static_cast<uint32_t>(m_eDriftState);
    if (phase == kDriftPhaseEntering || phase == kDriftPhaseDrifting) {
        ++m_AudioDriftFrameTime;
        // A cosine shifted by a quarter turn is a sine, so the rpm swings between the maximum and
        // 500 above it, around a middle of 250 above. The first drift step gives 250 + 250 *
        // 0.867, about 467 above the maximum. This replaces the boosted rpm instead of adding to
        // it.
        rpm = m_AudioEngineSim->m_rpmMax + kDriftRpmLift +
              kDriftRpmLift * std::cos(static_cast<float>(m_AudioDriftFrameTime) * kDriftWobbleRate - 1.5707964f);
        engineThrottle = 1.0f;
    } else {
        // Resetting the counter makes every drift begin its wobble at the same point.
        m_AudioDriftFrameTime = 0;
    }
    m_bAudioDriftEntered = false;
    m_AudioComponent_Mechanics->SetFParam(XoAL2_MechanicsParam_TargetRpm, rpm);
    m_AudioComponent_Mechanics->SetFParam(XoAL2_MechanicsParam_TargetThrottle, engineThrottle);
    m_AudioComponent_Mechanics->SetFParam(XoAL2_MechanicsParam_Gear,
                                          static_cast<float>(m_AudioEngineSim->computeGear(m_AudioEngineSim->m_speed)));
    return true;
}

// A horn request in m_bTriggerHorn starts the sound, and holding the fire button keeps it going.
// The request lasts for one call and is cleared on every path, so one made while the horn is not
// allowed does not sound later.
void Vehicle::Audio_ProcessHorn(ControlData* control, StateID controlState)
{
    XoAL2_Noise* horn = m_NoiseCharacterCommon[kHorn];
    if (horn == nullptr) {
        m_bTriggerHorn = false;
        return;
    }
    RacerBody& racer = *m_pRacer;
    const bool racing = racer.m_CurrentControlsState == RacerBody::kControls_Countdown ||
                        racer.m_CurrentControlsState == RacerBody::kControls_Race;
    // The null test comes before the read of m_ControlState, and it also protects the button query
    // further down, which is reached only when this is true.
    const bool allowed = racing && !racer.IsFinished() && control != nullptr &&
                         controlState != STATE_Control_AIRacing_Pacifist &&
                         controlState != STATE_Control_AIRacing_DisconnectedController &&
                         (control->m_ControlState & ControlData::kAllowFire) != 0;
    const eRevengeMode_t revenge = racer.GetRevengeMode();
    // The horn shares the fire button with gadgets, so it works only while the racer holds none.
    if (allowed && (revenge == kRevengeOff || revenge == kRevengeIdle) && racer.m_uDisabledFlags == 0 &&
        racer.m_uGadgetTypeHash == 0) {
        const bool playing = horn->IsPlaying();
        // A silent horn needs a fresh request, while a playing one needs only the held button.
        // Holding the button therefore cannot start the horn by itself.
        const bool wanted = playing ? control->IsButtonHeld(ControlData::BUTTON_FIRE) : m_bTriggerHorn;
        if (wanted)
            StartIfIdle(horn, racer.GetNumViews() == 1);
        else if (playing)
            horn->Stop();
    } else {
        StopIfPlaying(horn);
    }
    m_bTriggerHorn = false;
}

// Steps through stopped, starting, started and stopping, at most one change per call. It plays the
// boost sounds and sets the speed multiplier and rpm shift that Audio_UpdateNewEngine applies on
// the next step.
void Vehicle::Audio_ProcessBoost()
{
    RacerBody& racer = *m_pRacer;
    if (!racer.IsControlType_Human() || m_bRevengeEngineSoundDisable)
        return;
    const bool boosting = (m_pCarEngine != nullptr && m_pCarEngine->IsDashing()) || racer.GetIsMiniBoosting();
    const bool oneView = racer.GetNumViews() == 1;
    switch (m_AudioBoostState) {
    case AudioBoostState_Stopped:
        m_AudioBoostSpeedMultiplier = 1.0f;
        m_AudioBoostRPMShift = 0.0f;
        if (boosting) {
            StartIfIdle(m_NoiseCharacterCommon[kBoostStart], oneView);
            m_AudioBoostFrameCount = 0;
            m_AudioBoostSecondaryLastCount = 0;
            m_AudioBoostState = AudioBoostState_Starting;
        }
        break;
    case AudioBoostState_Starting: {
        // The engine climbs for the whole ramp, however short the boost.
        const uint32_t n = m_AudioBoostFrameCount;
        m_AudioBoostSpeedMultiplier = 1.0f + static_cast<float>(n) / kBoostRampSteps;
        m_AudioBoostRPMShift = static_cast<float>(n) * kBoostRpmLift / kBoostRampSteps;
        ++m_AudioBoostFrameCount;
        if (n >= kBoostRampSteps) {
            m_AudioBoostFrameCount = 0;
            // The loop waits for the end of the ramp. If the boost is already over by then, the
            // next call stops the loop and plays the end sound.
            StartIfIdle(m_NoiseCharacterCommon[kBoostLoop], oneView);
            VOTriggerPositive(true);
            m_AudioBoostState = AudioBoostState_Started;
        }
        break;
    }
    // The multiplier and shift are not touched here, so the engine holds the top of its ramp for
    // as long as the boost lasts.
    case AudioBoostState_Started:
        if (boosting) {
            const uint32_t secondary = racer.GetBoostingSecondaryCount();
            // A changed count means another boost arrived during this one, so the start sound is
            // replayed from its beginning over the running loop.
            if (secondary != m_AudioBoostSecondaryLastCount) {
                m_AudioBoostSecondaryLastCount = secondary;
                if (XoAL2_Noise* start = m_NoiseCharacterCommon[kBoostStart]) {
                    StopIfPlaying(start);
                    StartIfIdle(start, oneView);
                }
                VOTriggerPositive(true);
            }
        } else {
            StopIfPlaying(m_NoiseCharacterCommon[kBoostLoop]);
            StartIfIdle(m_NoiseCharacterCommon[kBoostEnd], oneView);
            m_AudioBoostState = AudioBoostState_Stopping;
        }
        break;
    // The engine lift is dropped in a single step, with no ramp down to match the climb.
    case AudioBoostState_Stopping:
        m_AudioBoostSpeedMultiplier = 1.0f;
        m_AudioBoostRPMShift = 0.0f;
        m_AudioBoostState = AudioBoostState_Stopped;
        break;
    }
}

// Plays a loop and changes the mix during long flights, for a human driver with a single view. The
// start and end thresholds differ, so small shifts in the predicted landing time cannot toggle it:
// a flight predicted at 3 seconds starts it, and it begins to fade once less than 1 second
// remains.
void Vehicle::Audio_ProcessAirtime()
{
    RacerBody& racer = *m_pRacer;
    XoAL2_Noise* loop = m_NoiseCommon[kAirtimeLoop];
    if (racer.GetControlType() != kControlType_Human || racer.GetNumViews() != 1 || loop == nullptr)
        return;
    VehicleSoundHooks& hooks = VehicleSoundHooks::Get();
    // A landing predicted within the current step already counts as being on the ground.
    const bool flying = !m_bOnGround && m_fPredictedTimeToLand > GameTime::ms_fLogicTime;
    const float toLand = m_fPredictedTimeToLand.v;
    switch (m_AudioAirtimeState) {
    case AudioAirtimeState_Stopped:
        if (flying && toLand > kAirtimeStartSeconds) {
            StartIfIdle(loop, true);
            hooks.FadeMixGroup(kAirtimeGroupHash, true);
            hooks.DuckAirtimeGroups(kAirtimeDuckSteps, false);
            m_AudioAirtimeState = AudioAirtimeState_Starting;
        }
        break;
    // This state lasts one call, so the test for ending first runs two calls after the start.
    case AudioAirtimeState_Starting:
        m_AudioAirtimeState = AudioAirtimeState_Started;
        break;
    case AudioAirtimeState_Started:
        if (!flying || toLand < kAirtimeEndSeconds) {
            hooks.FadeMixGroup(kAirtimeGroupHash, false);
            hooks.DuckAirtimeGroups(kAirtimeDuckSteps, true);
            m_AudioAirtimeState = AudioAirtimeState_Stopping;
        }
        break;
    case AudioAirtimeState_Stopping:
        // The loop keeps playing until its mix group has finished fading, because stopping it
        // sooner would cut the fade short.
        if (!hooks.IsMixGroupFading(kAirtimeGroupHash)) {
            StopIfPlaying(loop);
            hooks.DuckAirtimeGroups(0, true);
            m_AudioAirtimeState = AudioAirtimeState_Stopped;
        }
        break;
    }
}

// Places the sounds of human and remote vehicles, then sets the drift and road levels. The
// velocity argument is the movement of one logic step, as passed by UpdateAudio_Vehicle.
void Vehicle::Audio_UpdatePositions(ControlType_t type, const KoVector3& position, const KoVector3& velocity)
{
    if (type != kControlType_Human && type != kControlType_Remote)
        return;
    const XoVector3 p = ToXo(position);
    const XoVector3 v = ToXo(velocity);
    // A 3D sound follows the vehicle. A 2D sound has no position, so the split-screen attenuation
    // becomes its volume instead.
    auto place = [&](XoAL2_Noise* noise) {
        if (noise == nullptr)
            return;
        if (noise->GetType() == XoAL1_ChannelType_3D)
            noise->SetPosition(p, v);
        else
            noise->SetVolume(m_AudioDistanceAttn);
    };
    // The level of a 2D sound carries the split-screen attenuation.
    auto level = [this](const XoAL2_Noise* noise, float volume) {
        return ToAttenuation(noise->GetType() == XoAL1_ChannelType_3D ? volume : volume + m_AudioDistanceAttn);
    };
    for (XoAL2_Noise* noise : m_NoiseCommon)
        place(noise);
    for (XoAL2_Noise* noise : m_NoiseCharacterCommon)
        place(noise);
    for (XoAL2_Noise* noise : m_NoiseCharVO)
        if (Playing(noise))
            place(noise);
    const int32_t c = m_iLastSurfaceIndex;
    if (c < 0)
        return;
    place(m_NoiseSpinout[c]);
    place(m_NoiseLanding[c]);
    place(m_NoiseSkidSide[c]);
    // Larger drift angles are louder: an angle of 0 gives an attenuation of 600, 0.5 gives 300,
    // and 1 or more gives 0. This must follow the placing loop, which would otherwise overwrite
    // the volume of a 2D sound.
    if (XoAL2_Noise* drift = m_NoiseCommon[m_eMode == kInAir ? kDriftAir : kDriftGround]; Playing(drift))
        drift->SetVolume(level(drift, 600.0f * (1.0f - std::min(1.0f, std::fabs(m_fDriftAngle.v)))));
    if (XoAL2_Noise* road = m_NoiseRoad[c]) {
        place(road);
        // Scales the speed factor to a range of 0 to 1 that is full at 40 percent of top speed.
        const float pace = std::min(m_fSpeedFactor.v, 0.4f) * 2.5f;
        const float speed = std::min(std::sqrt(velocity.GetLengthSquared().v), 2.0f);
        // The attenuation falls from 3600 at rest to 1200 at one unit per step and 0 at two. The
        // two pieces meet at 1200, so there is no jump: 0.5 gives 2400 and 1.5 gives 600.
        const float volume = speed <= 1.0f ? 1200.0f + 2400.0f * (1.0f - speed) : 1200.0f * (2.0f - speed);
        road->SetVolume(level(road, volume));
        // The pitch of this one sound rises from 0.75 at rest to 1.25 when pace is 1 and speed is
        // 2. Other road sounds keep their normal pitch.
        road->SetFrequencyOffset(road->GetHash() == kPitchedRoadNoiseHash ? 0.75f + 0.25f * pace * speed : 1.0f);
    }
}

// Passes changed audio switches on to the engine component. Each switch is compared with a member
// that remembers what was last applied, so DisablePartByHash is called only on a change.
void Vehicle::Audio_CheckDisableFlags()
{
    if (m_AudioComponent_Mechanics == nullptr)
        return;
    const VehicleAudioSwitches& switches = ms_AudioSwitches;
    const bool human = m_pRacer->GetControlType() == kControlType_Human;
    // A reference, so the shared code below updates the remembered flag that belongs to this kind
    // of driver.
    bool& applied = human ? m_bAudioDisablePlayer : m_bAudioDisableAI;
    const bool wanted = human ? switches.g_bAudioDisablePlayer : switches.g_bAudioDisableAI;
    if (wanted != applied) {
        applied = wanted;
        for (uint32_t i = 1; i <= 4; ++i)
            m_AudioComponent_Mechanics->DisablePartByHash(wanted, m_PartHashList[i]);
    }
    const struct {
        bool wanted;
        // Being a reference, this lets the loop below write the vehicle's own member even though
        // it walks the table as const.
        bool& applied;
        uint32_t part;
    } parts[] = {{switches.g_bAudioDisableEngine, m_bAudioDisableEngine, 1},
                 {switches.g_bAudioDisableExhaust, m_bAudioDisableExhaust, 2},
                 {switches.g_bAudioDisableGears, m_bAudioDisableGears, 3},
                 {switches.g_bAudioDisableTurbo, m_bAudioDisableTurbo, 4}};
    for (const auto& part : parts) {
        if (part.wanted != part.applied) {
            part.applied = part.wanted;
            m_AudioComponent_Mechanics->DisablePartByHash(part.wanted, m_PartHashList[part.part]);
        }
    }
}

// Beeps for a human driver while something is locked on, louder as it gets closer. A counter
// spaces the beeps: a steady lock sounds on its 1st, 19th and 21st steps.
void Vehicle::UpdateLockOnWarning()
{
    RacerBody& racer = *m_pRacer;
    if (!racer.IsControlType_Human() || m_pControlData == nullptr)
        return;
    bool triggered = false;
    float distance = 0.0f;
    const bool lockedOn = racer.GetLockOnWarningDistance(distance);
    if (lockedOn) {
        // At 2 metres the attenuation is 2400. Beyond about 54.6 metres the product exceeds 65535
        // and is clamped.
        m_ProximityVolume = ToAttenuation(kProximityVolumePerMetre * distance);
        if (m_ProximityCount == 0) {
            m_ProximityCount = kProximityRepeatSteps;
            triggered = true;
        }
    }
    if (m_ProximityCount > 0)
        --m_ProximityCount;
    if (m_ProximityCount == 1 || triggered) {
        if (XoAL2_Noise* beep = VehicleSoundHooks::Get().FindSound(kProximityBeepHash, false)) {
            // Stopping first lets a beep that is still sounding start again from its beginning.
            StopIfPlaying(beep);
            beep->SetType(XoAL1_ChannelType_2D);
            beep->SetVolume(m_ProximityVolume);
            beep->Start();
        }
    }
    // Clearing the counter makes the next lock beep on its first step instead of waiting out the
    // old interval.
    if (!lockedOn) {
        m_ProximityCount = 0;
        m_ProximityVolume = kProximityRestVolume;
    }
}
