/*
 * Runs a kart's engine step by step: its revs, gears, clutch and boosts, from which callers read
 * the drive torque and the highest wheel speed. Update advances the status, then the boost timers,
 * whose strengths go into the torque curve's multipliers, and then the gear choice and the free
 * revs. The launch methods set flags and timers that later Updates run down. Mini-boost charges
 * are kept as scores, and UpdateMiniBoost, a separate call, turns them into launches. The engine
 * parameters must not be null, while the vehicle pointer is tested before use.
 */
#include "vehicle/engine/BKTCarEngine.h"

#include <algorithm>

#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/DebugChannels.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"

namespace {

// A count-down timer below this is done.
constexpr float kTimerFloor = 0.001f;
// Wheel speeds that count as rolling forward and as rolling backwards.
constexpr float kRollingForward = 10.0f;
constexpr float kRollingBackward = -5.0f;
// A change between reverse and first takes this share of a gear change.
constexpr float kReverseFirstChangeFactor = 0.25f;
// The super-start charge stops growing this far past the stall time.
constexpr float kSuperStartChargeSlack = 0.0625f;
constexpr int32_t kMaxMiniBoostLevel = 3;
// What a mini-boost launch writes into the racer's average-velocity history.
constexpr float kMiniBoostVelocityJolt = 12.0f;

// Counts a timer down by dt; below the floor it is done.
void CountDown(KoFloatInVec& timer, const KoFloatInVec& dt)
{
    timer -= dt;
    // Snaps to exactly 0, which ApplyGearDecision relies on when it compares its timer with 0. It
    // also stops a tiny remainder from costing another step.
    if (timer < kTimerFloor)
        timer = 0.0f;
}

uint32_t Now() { return GameTime::ms_uiLogicFrameCount; }

// A boost that runs its jolt, then its base length.
struct TimedBoost {
    // The base applies through both lengths, and the extra jolt is added to it only during the
    // first.
    KoFloatInVec joltLength, baseLength, base, extraJolt;
};

// Advances a running boost by t: the torque multiplier it adds this step;
// once past its lengths it ends and adds nothing.
KoFloatInVec TimedBoostTorque(bool& active, KoFloatInVec& timer, const KoFloatInVec& t, const TimedBoost& boost)
{
    // With a jolt of 0.5 and a base length of 1, a timer at 0.3 gives base plus jolt, 1.2 gives
    // the base, and 1.5 ends the boost. The flag and timer are the engine's own fields, changed
    // through the references.
    timer += t;
    if (timer < boost.joltLength)
        return boost.base + boost.extraJolt;
    if (timer < boost.joltLength + boost.baseLength)
        return boost.base;
    active = false;
    return 0.0f;
}

// The level a charge score gives: its whole part, at most 3.
int32_t LevelOf(const KoFloatInVec& score) { return std::min(FloatToS32(score.v), kMaxMiniBoostLevel); }

} // namespace

BKTCarEngine::BKTCarEngine(const EngineParams* params, Vehicle* vehicle)
    : m_pEngineParams(params), m_torqueCurve(params), m_pVehicle(vehicle)
{
    const EngineParams& p = *m_pEngineParams;
    // Too many gears are only reported here. GetNumGears and GetNumTorqueCurveEntries do the
    // limiting, so loops and lookups must go through them and not the raw parameters.
    if (p.uNumGears > kNumGearSlots - 1)
        DebugTTYPrint(tty::kGame, "Engine: %u forward gears asked for, the gearbox has %u\n", p.uNumGears,
                      kNumGearSlots - 1);
    if (p.uTorqueCurveNumEntries > kNumTorqueCurveEntries)
        DebugTTYPrint(tty::kGame, "Engine: %u torque-curve points asked for, the curve holds %u\n",
                      p.uTorqueCurveNumEntries, kNumTorqueCurveEntries);
    ResetDriveState();
    ResetTorqueCurve();
}

// Slot 0 is reverse, which leaves one slot fewer for the forward gears, numbered from 1 up to this
// count.
uint32_t BKTCarEngine::GetNumGears() const { return std::min(m_pEngineParams->uNumGears, kNumGearSlots - 1); }

uint32_t BKTCarEngine::GetNumTorqueCurveEntries() const
{
    return std::min(m_pEngineParams->uTorqueCurveNumEntries, kNumTorqueCurveEntries);
}

// Leaves m_eEngineStatus and the current revs alone, so a running engine keeps running through a
// reset.
void BKTCarEngine::ResetDriveState()
{
    m_fBoostTimeRemaining = 0.0f;
    m_uCurrentGear = 1;
    m_fClutchTimer = 0.0f;
    m_fClutch = 0.0f;
    m_bClutchLockOn = false;
    m_fAccel = 0.0f;
    m_fLimiterTimer = 0.0f;
    m_fWheelAngVel = 0.0f;
    m_fStickGearTimer = 0.0f;
    m_fLastRPM = 0.0f;
    m_bAutoReverse = false;
    m_fEngineTimer = 0.0f;
    m_bStallActive = false;
    m_fStallTimer = 0.0f;
    m_bCheckForSuperStart = false;
    m_eBoostButtonState = kBOOST_BUTTON_RELEASED;
    ResetBoostMode();
    m_uBoostStartedLogicFrame = 0;
    ResetMiniBoost();
    m_fCatchupScore = 0.0f;
    m_fPickupScore = 0.0f;
    m_fPickupFactor = 0.0f;
    m_bReversing = false;
    m_fExtra_MaxSpeedMul = 1.0f;
    m_uDebugOptimalGear = 0;
}

void BKTCarEngine::ResetTorqueCurve()
{
    const EngineParams& p = *m_pEngineParams;
    m_torqueCurve.Reset();
    for (uint32_t i = 0; i < GetNumTorqueCurveEntries(); ++i)
        m_torqueCurve.InsertTorque(p.fTorqueCurveEntry_Revs[i], p.fTorqueCurveEntry_Torque[i]);
    m_torqueCurve.m_fMaxExtraTorqueMul =
        p.fTorqueMul + p.fBoost_TorqueMul_Base_Normal + p.fBoost_TorqueMul_ExtraJolt_Normal;
    // SetRPM clamps to the curve's range, so the points must already be in. The 0 passed here is
    // raised to the curve's lowest revs.
    SetRPM(0.0f);
}

void BKTCarEngine::ResetForRace()
{
    ResetDriveState();
    m_torqueCurve.m_fExtraTorqueMul = 0.0f;
}

void BKTCarEngine::ResetBoostMode()
{
    m_bDashActive = false;
    m_bZipperDashActive = false;
    m_bInZipperDash = false;
    m_bSuperDashActive = false;
    m_bRevengeDashActive = false;
    m_fCurrentBoostTimer = 0.0f;
    m_fZipperDashTimer = 0.0f;
    m_fSuperDashTimer = 0.0f;
    m_fRevengeDashTimer = 0.0f;
    m_fExtraDashTime = 0.0f;
    m_fCurrentBoostDuration = 0.0f;
    m_fCountdownBoostChargeTime = 0.0f;
    m_fRevengeBoost_Len = 0.0f;
    m_fRevengeBoost_TorqueMul = 0.0f;
    // A multiplier of 0 does no harm while the revenge flag is off. With the flag on it would
    // bring the top speed to 0, so the flag should be raised only through LaunchRevengeBoost.
    m_fRevengeBoost_MaxSpeedMul = 0.0f;
    m_fBoostTimeRemaining = 0.0f;
    m_fPostBoostDelay = 0.0f;
    m_torqueCurve.m_fExtraTorqueMul = 0.0f;
    m_bPlayIntoBoostAnim = false;
    m_DashActiveSecondaryCount = 0;
    m_uLastTriedToLaunchZipperDash = 0;
    m_fInitialJoltLengthMultiplier = 1.0f;
}

// Drops the charges as well as the running boost, for every kind. SuperStartVerdict calls this
// when the engine stalls.
void BKTCarEngine::ResetMiniBoost()
{
    for (uint32_t k = 0; k < kNumMiniBoostKinds; ++k) {
        m_afMiniBoostScore[k] = 0.0f;
        m_afOldMiniBoostScore[k] = 0.0f;
    }
    m_afTotalMiniBoostScore = 0.0f;
    m_fMiniBoostTime = 0.0f;
    m_fMiniBoostFactor = 0.0f;
    m_fMiniBoostTimeRemaining = 0.0f;
    m_bMiniBoostActive = false;
    m_bSuperStartActive = false;
    m_iMiniBoostLevel = 0;
    m_iCurrentMiniBoostLevel = 0;
    m_iPreviousMiniBoostLevel = 0;
}

// Starting works only from fully off, so a start asked for while the engine is stopping is
// ignored. Stopping also works while it is still starting.
void BKTCarEngine::StartEngine(bool start)
{
    if (start && m_eEngineStatus == e_ENGINE_OFF) {
        m_bStallActive = false;
        m_eEngineStatus = e_ENGINE_STARTING;
        m_fEngineTimer = 0.0f;
    } else if (!start && m_eEngineStatus != e_ENGINE_OFF) {
        m_eEngineStatus = e_ENGINE_STOPPING;
        m_fEngineTimer = 0.0f;
    }
}

void BKTCarEngine::ControlsDisabled()
{
    m_eEngineStatus = e_ENGINE_STARTING;
    // While the lock is on, each Update puts the clutch back to 1. RaceStarted takes the lock off.
    m_bClutchLockOn = true;
}

void BKTCarEngine::EnableEngineRevving()
{
    m_eEngineStatus = e_ENGINE_STARTING;
    m_bClutchLockOn = true;
    // Lets Update build the super-start charge while the clutch is locked; lifting the lock ends
    // the charging.
    m_bCheckForSuperStart = true;
}

void BKTCarEngine::RaceStarted() { m_bClutchLockOn = false; }

void BKTCarEngine::PreventStallAndSuperStart()
{
    m_bCheckForSuperStart = false;
    m_bStallActive = false;
    m_fStallTimer = 0.0f;
}

void BKTCarEngine::Update(const KoFloatInVec& dt)
{
    const EngineParams& p = *m_pEngineParams;
    // One zipper gives one launch until the racer has been off it a while.
    if (m_bInZipperDash && Now() - m_uLastTriedToLaunchZipperDash > 2)
        m_bInZipperDash = false;

    // One timer serves both starting and stopping, so StartEngine sets it to 0 whenever it changes
    // the status.
    m_fEngineTimer += dt;
    switch (m_eEngineStatus) {
    case e_ENGINE_STARTING:
        if (m_fEngineTimer > k_ENGINE_STARTER_TIMER)
            m_eEngineStatus = e_ENGINE_RUNNING;
        break;
    case e_ENGINE_STOPPING:
        if (m_fEngineTimer > k_ENGINE_STARTER_TIMER)
            m_eEngineStatus = e_ENGINE_OFF;
        break;
    case e_ENGINE_OFF:
        m_fCurrRpm = 0.0f;
        break;
    case e_ENGINE_RUNNING:
        break;
    }

    if (m_bCheckForSuperStart)
        UpdateSuperStartCharge();
    if (m_bStallActive) {
        m_fStallTimer -= dt;
        if (!(m_fStallTimer > 0.0f)) {
            m_fStallTimer = 0.0f;
            m_bStallActive = false;
        }
    }

    // The boost timers move by GameTime::ms_fLogicTime, while the engine, stall and gear timers
    // use dt. A caller passing a different dt would make the two groups drift apart.
    m_torqueCurve.m_fExtraTorqueMul = UpdateBoostTorque();
    m_torqueCurve.m_fExtraMiniBoostTorqueMul = UpdateMiniBoostTorque();
    // The ceiling on the summed multipliers. It is chosen after the two boost updates because they
    // may just have ended the super dash or super start that raises it.
    m_torqueCurve.m_fMaxExtraTorqueMul =
        m_bSuperStartActive || m_bSuperDashActive
            ? p.fTorqueMul + p.fBoost_TorqueMul_Base_SuperDash + p.fBoost_TorqueMul_ExtraJolt_SuperDash
            : p.fTorqueMul + p.fBoost_TorqueMul_Base_Normal + p.fBoost_TorqueMul_ExtraJolt_Normal;
    m_torqueCurve.m_fExtraPickupTorqueMul = m_fPickupFactor * p.fExtraTorqueMul_Pickups;
    m_torqueCurve.m_fExtraCatchupTorqueMul = m_fCatchupScore * p.fMaxExtraCatchupTorqueMul;

    if (m_fPostBoostDelay > 0.0f) {
        m_fPostBoostDelay -= dt;
        if (m_fPostBoostDelay < 0.0f)
            m_fPostBoostDelay = 0.0f;
    }
    if (m_bClutchLockOn)
        m_fClutch = 1.0f;

    // While a gear change runs the box decides nothing and the drive is out.
    bool disengaged = false;
    // Auto-reverse lets the box choose again even while the clutch timer runs.
    if (m_fClutchTimer > 0.0f && !m_bAutoReverse)
        disengaged = true;
    else
        ApplyGearDecision(ChooseGear(), dt);
    if (m_fClutch > kEngaged)
        disengaged = true;

    // Once SetRPM has hit the top of the curve, the revs fall for the limiter's time whatever the
    // throttle does.
    if (m_fLimiterTimer > 0.0f) {
        CountDown(m_fLimiterTimer, dt);
        m_fCurrRpm -= k_IDLE_DECREASE_RPM_S * dt;
    } else if (disengaged) {
        if (m_fAccel > kEngaged)
            m_fCurrRpm += m_fAccel * k_ACCEL_INCREASE_RPM_S * dt;
        else
            m_fCurrRpm -= k_IDLE_DECREASE_RPM_S * dt;
        // Going through SetRPM keeps the revs inside the curve's range and starts the limiter if
        // the throttle pushes them past the top.
        SetRPM(m_fCurrRpm);
    }

    // Counted down after the gear decision, so a change begun in this step already loses one dt.
    if (m_fClutchTimer > 0.0f)
        CountDown(m_fClutchTimer, dt);
    m_fLastRPM = m_fCurrRpm;
}

void BKTCarEngine::UpdateSuperStartCharge()
{
    // Only the check ends here. The score stays, and UpdateMiniBoost judges it on its next call.
    if (!m_bClutchLockOn) {
        m_bCheckForSuperStart = false; // the race has started
        return;
    }
    KoFloatInVec& score = m_afMiniBoostScore[kMiniBoost_SuperStart];
    if (m_eBoostButtonState != kBOOST_BUTTON_HELD) {
        // Letting go before the start throws the whole charge away, so only a hold that lasts
        // until the start counts.
        score = 0.0f;
        return;
    }
    // Held time = score x charge time; it stops growing just past the stall
    // time, so a hold that long stalls.
    const EngineParams& p = *m_pEngineParams;
    const KoFloatInVec growth = GameTime::ms_fLogicTime / p.fMiniBoost_SuperStartChargeTime;
    // With a charge time of 2 and a stall time of 3, a hold of 2 gives a score of 1, and growth
    // stops at a held time of at most 3.0625. As long as a step is shorter than the slack, the
    // score can still pass the stall time.
    if ((score + growth) * p.fMiniBoost_SuperStartChargeTime < p.fMiniBoost_SuperStartStallTime + kSuperStartChargeSlack)
        score += growth;
}

// Boosts of different kinds run side by side and their multipliers add up. The sum is not limited
// here but in CalculateCurrentTorque.
KoFloatInVec BKTCarEngine::UpdateBoostTorque()
{
    const EngineParams& p = *m_pEngineParams;
    const KoFloatInVec t = GameTime::ms_fLogicTime;
    KoFloatInVec sum = 0.0f;
    if (m_bDashActive) {
        m_fCurrentBoostTimer += t;
        // With 0.5 extra, a jolt of 0.3 and a base of 1.2 the dash lasts 2; at 0.2 it has 1.8 left
        // and is still in its jolt.
        m_fBoostTimeRemaining = m_fExtraDashTime + p.fBoost_InitialJoltTimeLength_Normal +
                                p.fBoost_BaseTimeLength_Normal - m_fCurrentBoostTimer;
        if (m_fCurrentBoostTimer < p.fBoost_InitialJoltTimeLength_Normal) {
            sum += p.fBoost_TorqueMul_Base_Normal + p.fBoost_TorqueMul_ExtraJolt_Normal;
        } else if (m_fBoostTimeRemaining > 0.0f) {
            sum += p.fBoost_TorqueMul_Base_Normal;
        } else {
            m_bDashActive = false;
            m_DashActiveSecondaryCount = 0;
        }
    }
    if (m_bSuperDashActive)
        sum += TimedBoostTorque(m_bSuperDashActive, m_fSuperDashTimer, t,
                                {p.fBoost_InitialJoltTimeLength_SuperDash, p.fBoost_BaseTimeLength_SuperDash,
                                 p.fBoost_TorqueMul_Base_SuperDash, p.fBoost_TorqueMul_ExtraJolt_SuperDash});
    if (m_bRevengeDashActive) {
        m_fRevengeDashTimer += t;
        // A rails catch-up keeps the boost on, without its torque.
        if (m_fRevengeDashTimer < m_fRevengeBoost_Len)
            sum += m_fRevengeBoost_TorqueMul;
        else if (m_pVehicle == nullptr || m_pVehicle->m_RailsCatchUpState == kRailsCatchUpIdle)
            m_bRevengeDashActive = false;
    }
    if (m_bZipperDashActive)
        sum += TimedBoostTorque(m_bZipperDashActive, m_fZipperDashTimer, t,
                                {p.fBoost_InitialJoltTimeLength_Zipper, p.fBoost_BaseTimeLength_Zipper,
                                 p.fBoost_TorqueMul_Base_Zipper, p.fBoost_TorqueMul_ExtraJolt_Zipper});
    return sum;
}

KoFloatInVec BKTCarEngine::UpdateMiniBoostTorque()
{
    if (!m_bMiniBoostActive)
        return 0.0f;
    const EngineParams& p = *m_pEngineParams;
    m_fMiniBoostTime += GameTime::ms_fLogicTime;
    // A super start borrows the super dash's strengths but keeps the mini-boost's lengths.
    const KoFloatInVec base = m_bSuperStartActive ? p.fBoost_TorqueMul_Base_SuperDash : p.fBoost_ExtraTorqueMul_Base_Mini;
    const KoFloatInVec jolt =
        m_bSuperStartActive ? p.fBoost_TorqueMul_ExtraJolt_SuperDash : p.fBoost_ExtraTorqueMul_ExtraJolt_Mini;
    if (m_fMiniBoostTime < p.fBoost_InitialJoltTimeLength_Mini)
        return base + jolt;
    // Despite its name, m_fMiniBoostTimeRemaining holds the boost's full length, and the elapsed
    // time is compared with it.
    if (m_fMiniBoostTime < m_fMiniBoostTimeRemaining)
        return base;
    m_bMiniBoostActive = false;
    m_bSuperStartActive = false;
    m_fMiniBoostTime = 0.0f;
    // The factor and the level add up over launches, so they must go back to 0 when the boost
    // ends.
    m_fMiniBoostFactor = 0.0f;
    m_fMiniBoostTimeRemaining = 0.0f;
    m_iMiniBoostLevel = 0;
    return 0.0f;
}

// Only proposes a gear; ApplyGearDecision decides whether to take it. The result may be
// kStayInGear, which is not a gear number and must not index the ratios.
uint32_t BKTCarEngine::ChooseGear() const
{
    // From -5 to 10 the wheels count as nearly still, and first gear is chosen unless auto-reverse
    // is on. A stalled engine gets first gear even when rolling backwards.
    if (!(m_fWheelAngVel > kRollingForward)) {
        const bool reverse = m_bAutoReverse || m_fWheelAngVel < kRollingBackward;
        return reverse && !m_bStallActive ? 0 : 1;
    }
    const EngineParams& p = *m_pEngineParams;
    // With a top of 7000 and a difference of 500, the box looks for a higher gear above 6500.
    const KoFloatInVec up = m_torqueCurve.GetMaxRpm() - p.fGearChangeUpRpmDiff;
    const KoFloatInVec down = m_torqueCurve.GetMinRpm() + p.fGearChangeDownRpmDiff;
    uint32_t first = 1;
    uint32_t last = 0; // candidates first .. last; none while last < first
    if (m_uCurrentGear >= 1) {
        if (m_fCurrRpm > up && m_uCurrentGear != GetNumGears()) {
            first = m_uCurrentGear + 1;
            last = GetNumGears();
        } else if (m_fCurrRpm < down) {
            // In first gear this leaves reverse as the one candidate. With a stall the range
            // becomes 1 to 0, which is empty, so the gear stays.
            first = m_bStallActive ? 1 : 0;
            last = m_uCurrentGear - 1;
        }
    } else if (m_fCurrRpm < down) {
        first = 1;
        last = GetNumGears();
    }
    // The candidate turning the engine fastest; the lowest gear on ties.
    uint32_t best = kStayInGear;
    KoFloatInVec bestRpm = 0.0f;
    for (uint32_t gear = first; gear <= last; ++gear) {
        if (gear == m_uCurrentGear)
            continue;
        const uint32_t g = std::min(gear, GetNumGears());
        const KoFloatInVec rpm = m_fWheelAngVel * p.fGearRatio[g] * p.fFinalDriveRatio * kRadPerSecToRpm;
        // Starting from 0 means a gear giving no positive revs is never picked. If gears 4 and 5
        // have ratios 1.2 and 0.9, gear 4 turns the engine faster and wins.
        if (rpm > bestRpm) {
            best = gear;
            bestRpm = rpm;
        }
    }
    return best;
}

void BKTCarEngine::ApplyGearDecision(uint32_t gear, const KoFloatInVec& dt)
{
    m_uDebugOptimalGear = gear;
    if (m_fStickGearTimer > 0.0f)
        CountDown(m_fStickGearTimer, dt);
    // The automatic choice acts only with gear type 0 and after the stick timer has run out.
    if (!(m_fStickGearTimer == 0.0f) || m_uGearType != 0 || gear == kStayInGear)
        return;
    if (gear != m_uCurrentGear)
        ShiftTo(gear);
    // Restarted even when the choice was the gear already in, so the next decision waits the full
    // time either way.
    m_fStickGearTimer = k_STICK_IN_GEAR_TIMER;
}

void BKTCarEngine::ShiftTo(uint32_t gear)
{
    const bool reverseFirst = (gear == 0 && m_uCurrentGear == 1) || (gear == 1 && m_uCurrentGear == 0);
    // A gear change of 0.4 takes only 0.1 between reverse and first, in either direction.
    m_fClutchTimer = m_pEngineParams->fGearChangeTimer * (reverseFirst ? kReverseFirstChangeFactor : 1.0f);
    // The new gear is in force at once for every ratio lookup, while the clutch timer is still
    // running.
    m_uCurrentGear = gear;
    if (gear == 0)
        m_bReversing = true;
}

// Moves one gear up or down and stops at reverse and at the top gear. It does not look at the
// stick timer or the gear type, and at either end it starts no gear change.
void BKTCarEngine::ChangeGear(int32_t direction)
{
    uint32_t gear = m_uCurrentGear;
    if (direction < 0 && gear > 0)
        --gear;
    else if (direction > 0 && gear < GetNumGears())
        ++gear;
    if (gear != m_uCurrentGear)
        ShiftTo(gear);
}

KoFloatInVec BKTCarEngine::CalculateRPMFromAngularVelocity(const KoFloatInVec& angVel) const
{
    // The gear is limited to the last usable slot so that the ratio lookup stays inside the table.
    const uint32_t g = std::min(m_uCurrentGear, GetNumGears());
    return angVel * m_pEngineParams->fGearRatio[g] * m_pEngineParams->fFinalDriveRatio * kRadPerSecToRpm;
}

// With a range of 1000 to 7000, a request for 7200 gives 7000 and starts the limiter, and one for
// 500 gives 1000. The limiter starts only above the top, not exactly at it.
void BKTCarEngine::SetRPM(const KoFloatInVec& rpm)
{
    m_fCurrRpm = rpm;
    if (m_fCurrRpm > m_torqueCurve.GetMaxRpm()) {
        m_fLimiterTimer = k_LIMITER_TIMER;
        m_fCurrRpm = m_torqueCurve.GetMaxRpm();
    } else if (m_fCurrRpm < m_torqueCurve.GetMinRpm()) {
        m_fCurrRpm = m_torqueCurve.GetMinRpm();
    }
}

KoFloatInVec BKTCarEngine::CalculateCurrentTorque() const
{
    if (!IsDriveEngaged())
        return 0.0f;
    const EngineParams& p = *m_pEngineParams;
    const BKTCarTorqueCurve& c = m_torqueCurve;
    // The ceiling covers the base multiplier too. With a base of 1, a dash of 0.5 and a mini-boost
    // of 0.4 the sum is 1.9, and a ceiling of 1.8 cuts it to that.
    const KoFloatInVec m = KoFloatInVec::GetMin(p.fTorqueMul + c.m_fExtraTorqueMul + c.m_fExtraCatchupTorqueMul +
                                                    c.m_fExtraMiniBoostTorqueMul + c.m_fExtraPickupTorqueMul,
                                                c.m_fMaxExtraTorqueMul);
    return c.GetTorque(m_fCurrRpm) * m * p.fGearRatio[m_uCurrentGear] * p.fFinalDriveRatio;
}

KoFloatInVec BKTCarEngine::GetMaxAngularVelocityForCurrentGear() const
{
    const EngineParams& p = *m_pEngineParams;
    // A gear without a ratio gives no speed rather than a division by 0.
    const KoFloatInVec divisor = p.fGearRatio[m_uCurrentGear] * p.fFinalDriveRatio * kRadPerSecToRpm;
    KoFloatInVec w = divisor == 0.0f ? KoFloatInVec(0.0f) : m_torqueCurve.GetMaxRpm() / divisor;
    if (m_uCurrentGear == 0) {
        // In reverse the parameter is a lower limit: the gearing may allow more speed but never
        // less. Boosts do not apply here.
        if (w < p.fMaxReverseAngularVelocity)
            w = p.fMaxReverseAngularVelocity;
    } else {
        const KoFloatInVec a = 1.0f + m_fCatchupScore * p.fBoost_ExtraAngVelocityMultiplier_Catchup +
                               m_fPickupFactor * p.fExtraAngVelocityMultiplier_Pickups;
        KoFloatInVec b = 0.0f;
        if (m_bMiniBoostActive)
            b += p.fBoost_ExtraAngVelocityMultiplier_Mini * m_fMiniBoostFactor;
        if (m_bDashActive)
            b += p.fBoost_MaxAngVelocityMultiplier_Normal;
        if (m_bZipperDashActive)
            b += p.fBoost_MaxAngVelocityMultiplier_Zipper;
        // A super dash caps the bonus at its own; otherwise the dash's is the cap.
        b = m_bSuperDashActive ? KoFloatInVec::GetMin(b + p.fBoost_MaxAngVelocityMultiplier_SuperDash,
                                                      p.fBoost_MaxAngVelocityMultiplier_SuperDash)
                               : KoFloatInVec::GetMin(b, p.fBoost_MaxAngVelocityMultiplier_Normal);
        // Catch-up and pickups form one factor and the boosts another, so they multiply: 100 x 1.1
        // x 1.25 = 137.5. The revenge multiplier comes after the cap on b and is not held by it.
        w = w * a * (1.0f + b);
        if (m_bRevengeDashActive)
            w *= m_fRevengeBoost_MaxSpeedMul;
    }
    return w * m_fExtra_MaxSpeedMul;
}

void BKTCarEngine::LaunchDash(const KoFloatInVec& extraTime, bool playIntoBoostAnim)
{
    // Worked out before the dash flag is set, so that this launch does not count itself as a boost
    // already running.
    m_DashActiveSecondaryCount = AnyBoostRunning() ? m_DashActiveSecondaryCount + 1 : 0;
    m_bPlayIntoBoostAnim = playIntoBoostAnim;
    m_uBoostStartedLogicFrame = Now();
    m_bDashActive = true;
    // Launching again during a dash starts it over with the new extra time; what was left of the
    // old one is not added.
    m_fCurrentBoostTimer = 0.0f;
    m_fExtraDashTime = extraTime;
}

bool BKTCarEngine::LaunchZipperDash()
{
    // Stamped even when the launch is refused, so staying on the zipper keeps it blocked. After a
    // last try in frame 100, Update still blocks in frame 102 and lifts the block in frame 103.
    m_uLastTriedToLaunchZipperDash = Now();
    if (m_bInZipperDash)
        return false;
    if (!AnyBoostRunning())
        m_bPlayIntoBoostAnim = true;
    m_bZipperDashActive = true;
    m_fZipperDashTimer = 0.0f;
    m_bInZipperDash = true;
    m_uBoostStartedLogicFrame = Now();
    return true;
}

void BKTCarEngine::LaunchSuperDash()
{
    m_bPlayIntoBoostAnim = true;
    m_uBoostStartedLogicFrame = Now();
    m_bSuperDashActive = true;
    m_fSuperDashTimer = 0.0f;
}

// Replaces a revenge boost that is already running. Unlike the dashes it does not touch the boost
// start frame or the animation flag.
void BKTCarEngine::LaunchRevengeBoost(const KoFloatInVec& length, const KoFloatInVec& torqueMul,
                                      const KoFloatInVec& maxSpeedMul)
{
    m_bRevengeDashActive = true;
    m_fRevengeDashTimer = 0.0f;
    m_fRevengeBoost_Len = length;
    m_fRevengeBoost_TorqueMul = torqueMul;
    m_fRevengeBoost_MaxSpeedMul = maxSpeedMul;
}

void BKTCarEngine::SetMiniBoostScore(Miniboost_t kind, const KoFloatInVec& score)
{
    // A kind outside the table is ignored. The score replaces the old one, so the caller has to
    // pass the whole charge and not an increase.
    if (kind < kNumMiniBoostKinds)
        m_afMiniBoostScore[kind] = score;
}

// Adds up the charges of all kinds and launches those that have been released. The result is true
// when at least one boost was launched in this call.
bool BKTCarEngine::UpdateMiniBoost(bool stillCharging, bool onGround)
{
    m_afTotalMiniBoostScore = 0.0f;
    m_iPreviousMiniBoostLevel = m_iCurrentMiniBoostLevel;
    m_iCurrentMiniBoostLevel = 0;
    bool launched = false;
    for (uint32_t k = 0; k < kNumMiniBoostKinds; ++k) {
        KoFloatInVec& score = m_afMiniBoostScore[k];
        m_afTotalMiniBoostScore =
            KoFloatInVec::GetMin(m_afTotalMiniBoostScore + score, static_cast<float>(kMaxMiniBoostLevel));
        // Whole parts are added, not scores: 1.7 and 2.6 give levels 1 + 2 = 3, while their total
        // of 4.3 is capped at 3.
        m_iCurrentMiniBoostLevel = std::min(m_iCurrentMiniBoostLevel + LevelOf(score), kMaxMiniBoostLevel);
        bool released = false;
        switch (k) {
        case kMiniBoost_Drift:
            released = !stillCharging;
            break;
        case kMiniBoost_Stunt:
        case kMiniBoost_Wheelie:
            // Needs the exact score of the last call, so a charge must change in every call until
            // it is finished. A score of 0 also passes, but is too small to launch.
            released = score == m_afOldMiniBoostScore[k]; // it stopped growing
            break;
        default:
            // SuperStartVerdict can clear scores and start a stall, so it must stay last, behind
            // the tests that the race has begun and there is a charge.
            released = !m_bCheckForSuperStart && score > 0.0f && SuperStartVerdict();
            break;
        }
        // A charge released in the air waits for the ground.
        if (released && onGround) {
            // A charge below one full level is lost without a boost.
            if (!(score < 1.0f)) {
                LaunchMiniBoost(k);
                launched = true;
            }
            // Cleared only after the launch, because LaunchMiniBoost reads the level from this
            // score.
            score = 0.0f;
        }
        m_afOldMiniBoostScore[k] = score;
    }
    return launched;
}

bool BKTCarEngine::SuperStartVerdict()
{
    const EngineParams& p = *m_pEngineParams;
    KoFloatInVec& score = m_afMiniBoostScore[kMiniBoost_SuperStart];
    // Turns the score back into time held. With a charge time of 2 and a stall time of 3, a score
    // of 0.9 is 1.8 and gives nothing, 1.2 is 2.4 and launches, and 1.52 is 3.04 and stalls.
    const KoFloatInVec held = score * p.fMiniBoost_SuperStartChargeTime;
    const RacerSetup* setup = m_pVehicle != nullptr ? m_pVehicle->m_pRacerSetup : nullptr;
    DebugTTYPrint(tty::kGame, "Super start: %s %5.2f = %5.2f\n", setup != nullptr ? setup->m_sName : "",
                  static_cast<double>(held.v), static_cast<double>(score.v));
    if (held < p.fMiniBoost_SuperStartStallTime) {
        if (score < 1.0f) {
            score = 0.0f;
            return false;
        }
        if (m_pVehicle != nullptr && m_pVehicle->m_pRacer != nullptr)
            m_pVehicle->m_pRacer->HighSpeedStartAchieved();
        return true;
    }
    m_bStallActive = true;
    m_fStallTimer = p.fStall_TimeLength;
    // Also sets the score under judgement to 0, together with any other charge and any running
    // mini-boost.
    ResetMiniBoost();
    return false;
}

void BKTCarEngine::LaunchMiniBoost(uint32_t kind)
{
    const EngineParams& p = *m_pEngineParams;
    m_uBoostStartedLogicFrame = Now();
    const int32_t level = LevelOf(m_afMiniBoostScore[kind]);
    // Level 2 of 3 gives two thirds of the base length. The jolt length is not scaled.
    const KoFloatInVec thirds = static_cast<float>(level) / 3.0f;
    m_fMiniBoostFactor += thirds;
    m_iMiniBoostLevel += level;
    // A second mini-boost extends the running one by its own jolt and length.
    if (m_bMiniBoostActive)
        m_fMiniBoostTimeRemaining = m_fMiniBoostTimeRemaining - m_fMiniBoostTime + p.fBoost_InitialJoltTimeLength_Mini +
                                    p.fBoost_BaseTimeLength_Mini * thirds;
    else
        m_fMiniBoostTimeRemaining = p.fBoost_InitialJoltTimeLength_Mini + p.fBoost_BaseTimeLength_Mini * m_fMiniBoostFactor;
    // The new length already has the elapsed time taken off, so the clock must restart. A boost of
    // length 2 that is 0.5 in, extended at level 1 with a jolt of 0.3 and a base of 1.5, gets 2 -
    // 0.5 + 0.3 + 0.5 = 2.3.
    m_fMiniBoostTime = 0.0f;
    m_bMiniBoostActive = true;
    // Another kind launched during a super start switches the strengths, and the torque ceiling,
    // back to the ordinary ones.
    m_bSuperStartActive = kind == kMiniBoost_SuperStart;
    if (m_pVehicle != nullptr && m_pVehicle->m_pRacer != nullptr)
        m_pVehicle->m_pRacer->InjectAverageVelocityValue(kMiniBoostVelocityJolt);
}

// Leaves out the revenge boost, which has no jolt, and mini-boosts, which IsMiniJoltBoosting
// answers for.
bool BKTCarEngine::IsJoltBoosting() const
{
    const EngineParams& p = *m_pEngineParams;
    return (m_bDashActive && m_fCurrentBoostTimer < p.fBoost_InitialJoltTimeLength_Normal) ||
           (m_bZipperDashActive && m_fZipperDashTimer < p.fBoost_InitialJoltTimeLength_Zipper) ||
           (m_bSuperDashActive && m_fSuperDashTimer < p.fBoost_InitialJoltTimeLength_SuperDash);
}

bool BKTCarEngine::IsMiniJoltBoosting() const
{
    return m_bMiniBoostActive && m_fMiniBoostTime < m_pEngineParams->fBoost_InitialJoltTimeLength_Mini;
}

KoFloatInVec BKTCarEngine::GetMiniBoostTimeRemaining() const
{
    return m_bMiniBoostActive ? m_pEngineParams->fBoost_BaseTimeLength_Mini - m_fMiniBoostTime : KoFloatInVec(0.0f);
}

KoFloatInVec BKTCarEngine::GetRpmForAudio() const
{
    const KoFloatInVec range = m_torqueCurve.GetMaxRpm() - m_torqueCurve.GetMinRpm();
    // A curve of one point has no range to scale by.
    if (!(range > 0.0f))
        return kMinRpmForAudio;
    // Maps the curve's range onto 0 to the audio maximum. With 1000 to 7000 and a maximum of 8000,
    // revs of 4000 lie halfway and give 4000. Low results are raised to the audio minimum.
    const KoFloatInVec rpm = (m_fCurrRpm - m_torqueCurve.GetMinRpm()) / range * m_pEngineParams->fAudioMaxRpm;
    return KoFloatInVec::GetMax(rpm, kMinRpmForAudio);
}

void BKTCarEngine::SetPickupScore(uint32_t count)
{
    m_fPickupScore = static_cast<float>(count);
    // With a target of 10, 5 pickups give 0.5 and 15 give 1. The factor scales both the extra
    // torque and the extra top speed.
    m_fPickupFactor = KoFloatInVec::GetMin(m_fPickupScore / m_pEngineParams->fPickupTarget, 1.0f);
}
