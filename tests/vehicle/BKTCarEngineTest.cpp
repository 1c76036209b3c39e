/*
 * Checks a car engine by stepping it through simulated time and comparing its public fields with
 * figures worked out by hand from one round-number tuning. A test builds an engine through the
 * fixture, sets inputs such as clutch, accelerator, wheel speed or a boost, advances whole logic
 * steps, and then reads engine speed, torque, gear and boost state. The engine is given a pointer
 * to the fixture's tuning, so a value used while building must be changed before the engine is
 * made, while one read on demand may change later. Each new engine destroys the one before it,
 * together with any reference to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TTYCapture.h"
#include "framework/GameTime.h"
#include "platform/DebugChannels.h"
#include "vehicle/engine/BKTCarEngine.h"

namespace {

// Must agree with the rate given in SetUp, or times in seconds and counts of frames would no
// longer match.
constexpr float kStep = 0.02f; // one logic step at 50 a second

// Round numbers: three forward gears, a curve 1000 .. 9000 rpm peaking at
// 5000, and boosts whose lengths are whole steps.
EngineParams TestParams()
{
    EngineParams p;
    p.uNumGears = 3;
    p.uTorqueCurveNumEntries = 3;
    // Index 0 is reverse, hence the negative ratio and four entries for three forward gears. At
    // equal wheel speed a higher gear turns the engine more slowly: 100 rad/s gives about 3820,
    // 1910 and 955 rpm.
    const float ratios[] = {-4.0f, 4.0f, 2.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        p.fGearRatio[i] = ratios[i];
    p.fFinalDriveRatio = 1.0f;
    p.fGearChangeTimer = 0.2f;
    // With the curve's ends at 1000 and 9000, these margins put the shift up above 8000 rpm and
    // the shift down below 2000.
    p.fGearChangeUpRpmDiff = 1000.0f;
    p.fGearChangeDownRpmDiff = 1000.0f;
    // The points lie 4000 rpm apart, so midpoints are easy to read: 3000 rpm gives a torque of
    // 150.
    const float revs[] = {1000.0f, 5000.0f, 9000.0f};
    const float torques[] = {100.0f, 200.0f, 100.0f};
    for (int i = 0; i < 3; ++i) {
        p.fTorqueCurveEntry_Revs[i] = revs[i];
        p.fTorqueCurveEntry_Torque[i] = torques[i];
    }
    p.fTorqueMul = 1.0f;
    p.fMaxExtraCatchupTorqueMul = 4.0f;
    // The speed bonus is a fraction on top of 1, so 0.5 raises the speed ceiling to 1.5 times.
    p.fBoost_MaxAngVelocityMultiplier_Normal = 0.5f;
    p.fBoost_TorqueMul_Base_Normal = 2.0f;
    p.fBoost_TorqueMul_ExtraJolt_Normal = 3.0f;
    // The jolt comes first and the base length follows it, so this dash lasts 0.1 + 0.2 = 0.3 s,
    // or fifteen steps.
    p.fBoost_InitialJoltTimeLength_Normal = 0.1f;
    p.fBoost_BaseTimeLength_Normal = 0.2f;
    p.fBoost_MaxAngVelocityMultiplier_SuperDash = 0.8f;
    p.fBoost_TorqueMul_Base_SuperDash = 4.0f;
    p.fBoost_TorqueMul_ExtraJolt_SuperDash = 5.0f;
    p.fBoost_InitialJoltTimeLength_SuperDash = 0.1f;
    p.fBoost_BaseTimeLength_SuperDash = 0.2f;
    p.fBoost_MaxAngVelocityMultiplier_Zipper = 0.3f;
    p.fBoost_TorqueMul_Base_Zipper = 1.0f;
    p.fBoost_TorqueMul_ExtraJolt_Zipper = 1.0f;
    p.fBoost_InitialJoltTimeLength_Zipper = 0.1f;
    p.fBoost_BaseTimeLength_Zipper = 0.1f;
    p.fBoost_ExtraAngVelocityMultiplier_Mini = 0.6f;
    p.fBoost_ExtraTorqueMul_Base_Mini = 0.5f;
    p.fBoost_ExtraTorqueMul_ExtraJolt_Mini = 0.5f;
    p.fBoost_InitialJoltTimeLength_Mini = 0.2f;
    // Only this base part shrinks with the level, by level / 3, while the jolt keeps its full
    // length. Level 1 lasts 0.2 + 0.4 s and level 2 lasts 0.2 + 0.8 s.
    p.fBoost_BaseTimeLength_Mini = 1.2f;
    p.fMiniBoost_SuperStartChargeTime = 1.0f;
    // Lies between 150 steps (3.00 s) and 151 steps (3.02 s), so rounding in the summed time
    // cannot decide whether a test stalls.
    p.fMiniBoost_SuperStartStallTime = 3.01f;
    p.fStall_TimeLength = 1.25f;
    p.fAudioMaxRpm = 7000.0f;
    return p;
}

class EngineTest : public ::testing::Test {
protected:
    // The rate is static state shared by the tests, so it is set before each one. The frame count
    // is not reset, so tests may rely only on differences in it.
    void SetUp() override { GameTime::SetLogicFrameRate(50); }

    BKTCarEngine& Make()
    {
        // Assigning here deletes the previous engine, so a reference kept from an earlier Make or
        // MakeRunning must not be used afterwards.
        engine = std::make_unique<BKTCarEngine>(&params, nullptr);
        return *engine;
    }
    // A running engine, clutch out, in first gear with the wheels still.
    BKTCarEngine& MakeRunning()
    {
        Make().StartEngine(true);
        // 25 steps are exactly 0.5 s; the extra one keeps float rounding from leaving the engine
        // in its starting state.
        Steps(26); // past the starter's 0.5 s
        // An ASSERT would not compile here, since it returns without a value and this function
        // returns a reference.
        EXPECT_EQ(engine->m_eEngineStatus, e_ENGINE_RUNNING);
        return *engine;
    }
    // Advances the frame count along with the time, so that rules counted in steps, such as the
    // zipper's gap, move on as well.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            ++GameTime::ms_uiLogicFrameCount;
            engine->Update(kStep);
        }
    }
    // The engine at wheel speed `w` in its gear, as the vehicle sets it.
    void Roll(float w)
    {
        // Both values are needed: the gearbox tests work from the engine speed, while the wheel
        // speed decides between first and reverse. The conversion uses the current gear, so call
        // this again after a gear change.
        engine->m_fWheelAngVel = w;
        engine->SetRPM(engine->CalculateRPMFromAngularVelocity(w));
    }

    EngineParams params = TestParams();
    std::unique_ptr<BKTCarEngine> engine;
};

// Starting and stopping each take 0.5 s. 24 steps (0.48 s) fall short of it and 26 (0.52 s) are
// past it, so both sides are checked without landing on the limit.
TEST_F(EngineTest, StartsAndStopsThroughTheStarterTime)
{
    BKTCarEngine& e = Make();
    EXPECT_EQ(e.m_eEngineStatus, e_ENGINE_OFF);
    EXPECT_EQ(e.m_fCurrRpm.v, 1000.0f) << "built at the curve's bottom";
    e.StartEngine(true);
    Steps(24); // 0.48 s
    EXPECT_EQ(e.m_eEngineStatus, e_ENGINE_STARTING);
    Steps(2);
    EXPECT_EQ(e.m_eEngineStatus, e_ENGINE_RUNNING);
    e.StartEngine(false);
    Steps(26);
    EXPECT_EQ(e.m_eEngineStatus, e_ENGINE_OFF);
    // The engine speed is read one step after the engine has gone off.
    Steps(1);
    EXPECT_EQ(e.m_fCurrRpm.v, 0.0f) << "an engine that is off does not turn";
    // The countdown restarts a running engine without its starter time.
    e.StartEngine(true);
    Steps(26);
    e.ControlsDisabled();
    EXPECT_EQ(e.m_eEngineStatus, e_ENGINE_STARTING);
    Steps(1);
    EXPECT_EQ(e.m_eEngineStatus, e_ENGINE_RUNNING);
}

TEST_F(EngineTest, TorqueReachesTheWheelsOnlyThroughAnEngagedDrive)
{
    BKTCarEngine& e = MakeRunning();
    e.SetRPM(3000.0f);
    EXPECT_FLOAT_EQ(e.CalculateCurrentTorque().v, 150.0f * 4.0f); // curve x multiplier 1 x first gear's 4
    struct Case {
        const char* what;
        void (*apply)(BKTCarEngine&);
    };
    // Each case breaks one condition on an engine that is otherwise running and in gear, so a zero
    // shows that this condition alone cuts the drive.
    const Case disengaged[] = {
        {"clutch pressed", [](BKTCarEngine& x) { x.m_fClutch = 0.06f; }},
        {"start-line lock", [](BKTCarEngine& x) { x.m_bClutchLockOn = true; }},
        {"gear change", [](BKTCarEngine& x) { x.m_fClutchTimer = 0.01f; }},
        {"engine starting", [](BKTCarEngine& x) { x.m_eEngineStatus = e_ENGINE_STARTING; }},
    };
    for (const Case& c : disengaged) {
        // A new engine for each case keeps one condition from leaking into the next. Its status is
        // set directly, which skips the starter time.
        BKTCarEngine copy(&params, nullptr);
        copy.m_eEngineStatus = e_ENGINE_RUNNING;
        copy.SetRPM(3000.0f);
        c.apply(copy);
        EXPECT_EQ(copy.CalculateCurrentTorque().v, 0.0f) << c.what;
    }
    // Catch-up alone would give 1 + 4; the normal boost's ceiling is 1 + 2 + 3.
    e.m_fCatchupScore = 1.0f;
    // The step turns the score into a torque multiplier. The engine speed is set again afterwards
    // so that the reading does not depend on what the step did to it.
    Steps(1);
    e.SetRPM(3000.0f);
    EXPECT_FLOAT_EQ(e.CalculateCurrentTorque().v, 150.0f * 5.0f * 4.0f);
    // 1 + 2 x 4 = 9 would exceed the ceiling of 6, so the torque becomes 150 x 6 x 4 = 3600.
    e.m_fCatchupScore = 2.0f;
    Steps(1);
    e.SetRPM(3000.0f);
    EXPECT_FLOAT_EQ(e.CalculateCurrentTorque().v, 150.0f * 6.0f * 4.0f);
}

// Passing the top of the curve cuts for 0.07 s, four steps, during which the
// speed falls at 3500 rpm/s engaged or not.
TEST_F(EngineTest, TheLimiterCutsFor70MillisecondsWhateverTheDrive)
{
    for (const bool disengaged : {false, true}) {
        BKTCarEngine& e = MakeRunning();
        if (disengaged) {
            e.m_fClutch = 1.0f;
            e.m_fAccel = 1.0f;
        }
        // A request above the curve is held at its top, 9000, and starts the limiter.
        e.SetRPM(12000.0f);
        EXPECT_EQ(e.m_fCurrRpm.v, 9000.0f);
        EXPECT_FLOAT_EQ(e.m_fLimiterTimer.v, 0.07f);
        // 0.07 s is three and a half steps, so the cut ends within the fourth. The timer then
        // reads exactly 0 because it does not run below it. Four falls of 70 leave 8720 rpm.
        Steps(4);
        EXPECT_NEAR(e.m_fCurrRpm.v, 9000.0f - 4 * 70.0f, 0.01f) << disengaged;
        EXPECT_EQ(e.m_fLimiterTimer.v, 0.0f);
        // A free engine gains 10000 rpm/s x 0.02 s = 200 at full accelerator. The engaged one
        // stays at 8720, since no wheel speed is fed in here.
        Steps(1);
        // Free again, it revs at full accelerator; engaged, the wheels set it.
        EXPECT_NEAR(e.m_fCurrRpm.v, disengaged ? 8720.0f + 200.0f : 8720.0f, 0.01f) << disengaged;
    }
}

TEST_F(EngineTest, AFreeEngineRevsWithTheAcceleratorAndFallsBackWithout)
{
    BKTCarEngine& e = MakeRunning();
    // A fully pressed clutch frees the engine from the wheels, so the accelerator alone moves its
    // speed.
    e.m_fClutch = 1.0f;
    e.m_fAccel = 0.5f;
    Steps(10);
    EXPECT_NEAR(e.m_fCurrRpm.v, 1000.0f + 10 * 0.5f * 10000.0f * kStep, 0.1f);
    e.m_fAccel = 0.05f; // not above the engagement threshold
    Steps(5);
    // Ten steps at half accelerator added 100 each and reached 2000. Five falls of 70 then end at
    // 1650, still clear of the curve's bottom.
    EXPECT_NEAR(e.m_fCurrRpm.v, 2000.0f - 5 * 70.0f, 0.1f);
    EXPECT_EQ(e.m_fLastRPM.v, e.m_fCurrRpm.v);
}

TEST_F(EngineTest, ADashRestartsWhenLaunchedAgainAndCountsSecondaryDashes)
{
    BKTCarEngine& e = MakeRunning();
    e.LaunchDash(0.0f, true);
    EXPECT_EQ(e.m_DashActiveSecondaryCount, 0u);
    EXPECT_TRUE(e.m_bPlayIntoBoostAnim);
    // 0.06 s, inside the 0.1 s jolt.
    Steps(3);
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fExtraTorqueMul.v, 5.0f) << "jolt: base 2 and extra 3";
    EXPECT_TRUE(e.IsJoltBoosting());
    e.LaunchDash(0.0f, false);
    EXPECT_EQ(e.m_DashActiveSecondaryCount, 1u);
    // 0.08 s after the second launch but 0.14 s after the first. Without a restart the jolt would
    // already be over.
    Steps(4);
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fExtraTorqueMul.v, 5.0f) << "restarted: still in its jolt";
    Steps(2);
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fExtraTorqueMul.v, 2.0f) << "past the jolt: the base";
    EXPECT_FALSE(e.IsJoltBoosting());
    // Sixteen steps since the second launch, 0.32 s, are past the dash's full 0.3 s.
    Steps(10);
    EXPECT_FALSE(e.m_bDashActive);
    EXPECT_EQ(e.m_DashActiveSecondaryCount, 0u);
    EXPECT_EQ(e.m_torqueCurve.m_fExtraTorqueMul.v, 0.0f);
    // A dash over a running mini-boost is secondary too; over nothing it is not.
    e.SetMiniBoostScore(BKTCarEngine::kMiniBoost_Drift, 1.0f);
    ASSERT_TRUE(e.UpdateMiniBoost(false, true));
    e.LaunchDash(0.0f, false);
    EXPECT_EQ(e.m_DashActiveSecondaryCount, 1u);
    // Clears the dash and its count but leaves the mini-boost running. That is why the next launch
    // counts 1 again and not 2.
    e.ResetBoostMode();
    EXPECT_TRUE(e.m_bMiniBoostActive) << "the mini-boost is not a dash";
    e.LaunchDash(0.0f, false);
    EXPECT_EQ(e.m_DashActiveSecondaryCount, 1u);
    e.ResetBoostMode();
    // With the mini-boost gone as well, nothing is running and the next dash is a first one.
    e.ResetMiniBoost();
    e.LaunchDash(0.0f, false);
    EXPECT_EQ(e.m_DashActiveSecondaryCount, 0u);
}

// A racer on a zipper tries to launch every step: it launches once, and again
// only after 3 steps without a try.
TEST_F(EngineTest, AZipperLaunchesOnceUntilThreeStepsOffIt)
{
    // Two steps without a try must still refuse and three must launch, which pins the limit from
    // both sides.
    for (const int gap : {2, 3}) {
        BKTCarEngine& e = MakeRunning();
        EXPECT_TRUE(e.LaunchZipperDash());
        for (int i = 0; i < 3; ++i) {
            Steps(1);
            EXPECT_FALSE(e.LaunchZipperDash()) << "still on it";
        }
        // With a gap of 2, five steps have passed since the launch but only two since the last
        // try, so refused tries restart the wait too. With a gap of 3 the new launch comes after
        // six steps, while the first zipper's 0.2 s are still running.
        Steps(gap);
        EXPECT_EQ(e.LaunchZipperDash(), gap == 3) << gap;
    }
}

TEST_F(EngineTest, BoostTorqueAddsUpUnderTheCeilingOfTheRunningBoosts)
{
    BKTCarEngine& e = MakeRunning();
    e.LaunchZipperDash();
    // The arguments are the length in seconds, the extra torque and the speed multiplier.
    e.LaunchRevengeBoost(0.1f, 0.5f, 1.5f);
    Steps(1);
    // The zipper is in its jolt, 1 + 1, and the special-move boost adds 0.5. The ceiling comes
    // from the normal dash's figures, not the zipper's.
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fExtraTorqueMul.v, 2.0f + 0.5f);
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fMaxExtraTorqueMul.v, 1.0f + 2.0f + 3.0f);
    e.LaunchSuperDash();
    Steps(1);
    // The super dash's jolt gives 4 + 5 = 9 on top of the other two. The sum of 11.5 is stored
    // uncut beside its ceiling of 10.
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fExtraTorqueMul.v, 9.0f + 0.5f + 2.0f);
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fMaxExtraTorqueMul.v, 1.0f + 4.0f + 5.0f);
    // Six steps have now passed, 0.12 s, so the shortest boost has ended and the zipper has not.
    Steps(4); // the special-move boost is 0.1 s long, the zipper 0.2 s
    EXPECT_FALSE(e.m_bRevengeDashActive);
    EXPECT_TRUE(e.m_bZipperDashActive);
    // Seventeen steps in all. The super dash began one step late and has had sixteen, 0.32 s.
    Steps(11); // and the super dash 0.3 s
    EXPECT_FALSE(e.m_bZipperDashActive);
    EXPECT_FALSE(e.m_bSuperDashActive);
    EXPECT_EQ(e.m_torqueCurve.m_fExtraTorqueMul.v, 0.0f);
}

TEST_F(EngineTest, TheSpeedCeilingTakesEachBoostsBonus)
{
    // First gear: 9000 rpm / (4 x 9.549296) rad/s.
    const float base = 9000.0f / (4.0f * 9.549296f);
    struct Case {
        const char* what;
        void (*launch)(BKTCarEngine&);
        float factor;
    };
    const Case cases[] = {
        {"no boost", [](BKTCarEngine&) {}, 1.0f},
        {"dash", [](BKTCarEngine& e) { e.LaunchDash(0.0f, false); }, 1.5f},
        {"dash and zipper, capped by the dash", [](BKTCarEngine& e) {
             // The bonuses would add up to 0.5 + 0.3 = 0.8, but the dash's own 0.5 is the most
             // they may reach together.
             e.LaunchDash(0.0f, false);
             e.LaunchZipperDash();
         }, 1.5f},
        {"zipper", [](BKTCarEngine& e) { e.LaunchZipperDash(); }, 1.3f},
        {"super dash alone with a dash", [](BKTCarEngine& e) {
             // The super dash's 0.8 replaces the dash's 0.5; a sum would give 2.3.
             e.LaunchDash(0.0f, false);
             e.LaunchSuperDash();
         }, 1.8f},
        {"special-move boost", [](BKTCarEngine& e) { e.LaunchRevengeBoost(1.0f, 0.0f, 2.0f); }, 2.0f},
    };
    for (const Case& c : cases) {
        BKTCarEngine& e = MakeRunning();
        // No step is needed between launch and check, because the speed ceiling is worked out from
        // the active boosts when it is asked for.
        c.launch(e);
        EXPECT_NEAR(e.GetMaxAngularVelocityForCurrentGear().v, base * c.factor, 0.001f) << c.what;
    }
    // Reverse (negative: backwards) is held within its own bound.
    BKTCarEngine& e = MakeRunning();
    e.ChangeGear(-1);
    EXPECT_EQ(e.m_uCurrentGear, 0u);
    // Looser than the gear's own limit of about -235.6, so the gear decides. The later -20 is
    // tighter and wins. Both changes reach the engine already built.
    params.fMaxReverseAngularVelocity = -300.0f;
    EXPECT_NEAR(e.GetMaxAngularVelocityForCurrentGear().v, -base, 0.001f);
    params.fMaxReverseAngularVelocity = -20.0f;
    EXPECT_EQ(e.GetMaxAngularVelocityForCurrentGear().v, -20.0f);
}

TEST_F(EngineTest, AMiniBoostFiresAtTheWholePartOfItsScore)
{
    BKTCarEngine& e = MakeRunning();
    // The first argument of UpdateMiniBoost says whether the charge is still being held, the
    // second whether the car is on the ground. The whole part of 0.9 is 0, so nothing fires.
    e.SetMiniBoostScore(BKTCarEngine::kMiniBoost_Drift, 0.9f);
    EXPECT_FALSE(e.UpdateMiniBoost(false, true));
    EXPECT_EQ(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift].v, 0.0f) << "below a level: discarded";
    EXPECT_FALSE(e.m_bMiniBoostActive);

    e.SetMiniBoostScore(BKTCarEngine::kMiniBoost_Drift, 2.5f);
    EXPECT_FALSE(e.UpdateMiniBoost(true, true)) << "still charging";
    EXPECT_EQ(e.m_iCurrentMiniBoostLevel, 2);
    EXPECT_FALSE(e.UpdateMiniBoost(false, false)) << "released in the air: kept for the ground";
    EXPECT_EQ(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift].v, 2.5f);
    EXPECT_TRUE(e.UpdateMiniBoost(false, true));
    EXPECT_EQ(e.m_iMiniBoostLevel, 2);
    // Three levels make a full boost, so level 2 gives 2 / 3 and a length of 0.2 + 0.8 = 1.0 s.
    EXPECT_FLOAT_EQ(e.m_fMiniBoostFactor.v, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(e.m_fMiniBoostTimeRemaining.v, 0.2f + 1.2f * 2.0f / 3.0f);
    EXPECT_EQ(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift].v, 0.0f);
    EXPECT_TRUE(e.IsMiniJoltBoosting());
    // The factor shortens the boost but not its torque: the full 0.5 + 0.5 applies even at level
    // 2.
    Steps(1);
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fExtraMiniBoostTorqueMul.v, 1.0f) << "jolt: base and extra";
    Steps(10);
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fExtraMiniBoostTorqueMul.v, 0.5f) << "past the jolt: the base";
    // 71 steps in all, 1.42 s, are well past the boost's 1.0 s.
    Steps(60);
    EXPECT_FALSE(e.m_bMiniBoostActive);
    EXPECT_EQ(e.m_iMiniBoostLevel, 0);
    EXPECT_EQ(e.m_torqueCurve.m_fExtraMiniBoostTorqueMul.v, 0.0f);
}

TEST_F(EngineTest, StuntAndWheelieChargesFireOnceTheyStopGrowing)
{
    BKTCarEngine& e = MakeRunning();
    // The held flag stays true throughout. For this kind of charge the release is a score equal to
    // that of the previous update, and 1.4 then fires at level 1.
    e.SetMiniBoostScore(BKTCarEngine::kMiniBoost_Wheelie, 1.2f);
    EXPECT_FALSE(e.UpdateMiniBoost(true, true)) << "grew since the last update";
    e.SetMiniBoostScore(BKTCarEngine::kMiniBoost_Wheelie, 1.4f);
    EXPECT_FALSE(e.UpdateMiniBoost(true, true));
    EXPECT_TRUE(e.UpdateMiniBoost(true, true)) << "unchanged";
    EXPECT_EQ(e.m_iMiniBoostLevel, 1);
}

// The second adds its jolt and base lengths to what is left of the first,
// and its level to the factor.
TEST_F(EngineTest, TwoMiniBoostsInARowExtendTheRunningOne)
{
    BKTCarEngine& e = MakeRunning();
    e.SetMiniBoostScore(BKTCarEngine::kMiniBoost_Drift, 1.0f);
    ASSERT_TRUE(e.UpdateMiniBoost(false, true));
    Steps(5);
    EXPECT_NEAR(e.m_fMiniBoostTime.v, 0.1f, 1e-6f);
    e.SetMiniBoostScore(BKTCarEngine::kMiniBoost_Drift, 2.0f);
    ASSERT_TRUE(e.UpdateMiniBoost(false, true));
    // The first boost lasts 0.6 s and 0.1 s of it is spent, leaving 0.5. The second adds 1.0, so
    // 1.5 s remain, counted from a fresh start.
    EXPECT_NEAR(e.m_fMiniBoostTimeRemaining.v, (0.2f + 0.4f) - 0.1f + 0.2f + 0.8f, 1e-5f);
    // Levels 1 and 2 add up to 1/3 + 2/3, the full factor.
    EXPECT_FLOAT_EQ(e.m_fMiniBoostFactor.v, 1.0f);
    EXPECT_EQ(e.m_iMiniBoostLevel, 3);
    EXPECT_EQ(e.m_fMiniBoostTime.v, 0.0f);
    const float base = 9000.0f / (4.0f * 9.549296f);
    EXPECT_NEAR(e.GetMaxAngularVelocityForCurrentGear().v, base * 1.5f, 0.001f) << "0.6 x 1, capped by the dash's 0.5";
}

class SuperStartTest : public EngineTest {
protected:
    // The countdown with the boost button held for `held` steps, then the race.
    bool Countdown(int held)
    {
        BKTCarEngine& e = MakeRunning();
        e.EnableEngineRevving();
        for (int i = 0; i < held; ++i) {
            e.m_eBoostButtonState = kBOOST_BUTTON_HELD;
            Steps(1);
        }
        // No step may run between the release and RaceStarted: a step with the button off during
        // the countdown sets the charge back to zero.
        e.m_eBoostButtonState = kBOOST_BUTTON_OFF;
        e.RaceStarted();
        Steps(1);
        return e.UpdateMiniBoost(false, true);
    }
};

TEST_F(SuperStartTest, AHeldCountdownGivesASuperStartOfItsLevel)
{
    // The capture has to exist before the countdown runs, or the printed line would be missed.
    TTYCapture tty(tty::kGame);
    EXPECT_TRUE(Countdown(140)); // 2.8 s
    const std::string text = tty.Take();
    EXPECT_NE(text.find("Super start:   2.80 =  2.80"), std::string::npos) << text;
    // Taken only after Countdown, which builds its own engine.
    const BKTCarEngine& e = *engine;
    EXPECT_TRUE(e.m_bSuperStartActive);
    EXPECT_EQ(e.m_iMiniBoostLevel, 2);
    EXPECT_FALSE(e.m_bStallActive);
    // The step carries the boost into the torque curve. A super start uses the super dash's torque
    // figures in place of the mini-boost's own.
    Steps(1);
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fMaxExtraTorqueMul.v, 1.0f + 4.0f + 5.0f) << "the super dash's ceiling";
    EXPECT_FLOAT_EQ(e.m_torqueCurve.m_fExtraMiniBoostTorqueMul.v, 4.0f + 5.0f) << "and its jolt";
}

// 3.0 s is short of the stall time, 3.02 s is not.
TEST_F(SuperStartTest, HoldingToTheStallTimeStallsTheEngine)
{
    EXPECT_TRUE(Countdown(150));
    EXPECT_FALSE(engine->m_bStallActive);
    // Runs on a second engine, so the reference below is taken after this call.
    EXPECT_FALSE(Countdown(151));
    BKTCarEngine& e = *engine;
    EXPECT_TRUE(e.m_bStallActive);
    EXPECT_EQ(e.m_fStallTimer.v, 1.25f);
    EXPECT_EQ(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_SuperStart].v, 0.0f);
    EXPECT_FALSE(e.m_bMiniBoostActive);
    // A stalled engine never chooses reverse.
    e.m_bAutoReverse = true;
    // Moves off first gear so that the gearbox has a choice to make. It settles on first although
    // reverse is asked for.
    e.ChangeGear(+1);
    Steps(30);
    EXPECT_EQ(e.m_uCurrentGear, 1u);
    EXPECT_TRUE(e.m_bStallActive);
    // 90 steps since the start of the stall check are 1.8 s, just over the 1.25 + 0.5 s needed.
    Steps(60); // the stall ends after 1.25 s, then the next decision within 0.5 s
    EXPECT_FALSE(e.m_bStallActive);
    EXPECT_EQ(e.m_uCurrentGear, 0u) << "reverse again once the stall is over";
}

TEST_F(SuperStartTest, TheChargeStopsJustPastTheStallTimeAndRestartsOnRelease)
{
    BKTCarEngine& e = MakeRunning();
    e.EnableEngineRevving();
    e.m_eBoostButtonState = kBOOST_BUTTON_HELD;
    // The charge grows by 0.02 a step and stands at 3.06 after 153. One more would make 3.08, over
    // the limit of 3.0725, so the remaining steps add nothing.
    Steps(400);
    EXPECT_NEAR(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_SuperStart].v, 3.06f, 1e-4f)
        << "the last step that stays below 3.01 + 0.0625";
    e.m_eBoostButtonState = kBOOST_BUTTON_OFF;
    Steps(1);
    EXPECT_EQ(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_SuperStart].v, 0.0f);
    e.m_eBoostButtonState = kBOOST_BUTTON_HELD;
    // 25 steps from zero give 0.5, which shows that nothing of the old charge came back.
    Steps(25);
    EXPECT_NEAR(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_SuperStart].v, 0.5f, 1e-5f);
    EXPECT_FALSE(e.UpdateMiniBoost(false, true)) << "no verdict before the start";
}

TEST_F(SuperStartTest, AHoldOfLessThanALevelGivesNothingAndARollingStartNoCharge)
{
    // 45 steps charge 0.9, below the first whole level.
    EXPECT_FALSE(Countdown(45));
    EXPECT_FALSE(engine->m_bMiniBoostActive);
    EXPECT_EQ(engine->m_afMiniBoostScore[BKTCarEngine::kMiniBoost_SuperStart].v, 0.0f);
    BKTCarEngine& e = MakeRunning();
    e.EnableEngineRevving();
    // Called after revving is enabled, it still keeps two seconds of holding from charging
    // anything.
    e.PreventStallAndSuperStart();
    e.m_eBoostButtonState = kBOOST_BUTTON_HELD;
    Steps(100);
    EXPECT_EQ(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_SuperStart].v, 0.0f);
}

TEST_F(EngineTest, TheGearboxKeepsTheGearBetweenItsThresholds)
{
    BKTCarEngine& e = MakeRunning();
    e.ChangeGear(+1);
    Steps(40); // the change, then the hold-off
    // The figures below hold only in first gear, so the test stops here if the gear is wrong.
    ASSERT_EQ(e.m_uCurrentGear, 1u) << "standing still: first gear";
    // First gear: rpm = w x 4 x 9.549296; up above 8000, down below 2000.
    Roll(100.0f); // 3820 rpm
    Steps(60); // past any gear change and hold-off
    EXPECT_EQ(e.m_uDebugOptimalGear, BKTCarEngine::kStayInGear);
    EXPECT_EQ(e.m_uCurrentGear, 1u);
    // At this wheel speed second gear would turn the engine at about 4202 rpm and third at 2101.
    // Both are above the lower threshold, and second is the faster.
    Roll(220.0f); // 8403 rpm
    Steps(1);
    EXPECT_EQ(e.m_uCurrentGear, 2u) << "up to the gear that turns the engine fastest";
    // The change starts and loses its first 0.02 s within the same step.
    EXPECT_FLOAT_EQ(e.m_fClutchTimer.v, 0.2f - kStep);
    Roll(40.0f); // second gear: 764 rpm, below 2000
    Steps(40);
    EXPECT_EQ(e.m_uCurrentGear, 1u) << "down to first, the fastest of the lower gears";
}

TEST_F(EngineTest, FromAStandstillItPicksFirstOrReverse)
{
    struct Case {
        float wheels;
        bool autoReverse;
        uint32_t gear;
    } const cases[] = {{0.0f, false, 1}, {-4.9f, false, 1}, {-5.1f, false, 0}, {3.0f, true, 0}, {10.0f, true, 0}};
    for (const Case& c : cases) {
        BKTCarEngine& e = MakeRunning();
        e.m_fWheelAngVel = c.wheels;
        e.m_bAutoReverse = c.autoReverse;
        Steps(60);
        EXPECT_EQ(e.m_uCurrentGear, c.gear) << c.wheels << " " << c.autoReverse;
        EXPECT_EQ(e.m_bReversing, c.gear == 0);
    }
}

TEST_F(EngineTest, AChangeBetweenReverseAndFirstTakesAQuarterOfAChange)
{
    BKTCarEngine& e = MakeRunning();
    e.m_bAutoReverse = true;
    // Ends the hold-off at once, so the very next step may choose a gear.
    e.m_fStickGearTimer = 0.0f;
    Steps(1);
    EXPECT_EQ(e.m_uCurrentGear, 0u);
    // A quarter of 0.2 s is 0.05, less the step already taken.
    EXPECT_FLOAT_EQ(e.m_fClutchTimer.v, 0.05f - kStep);
    e.m_bAutoReverse = false;
    Steps(30); // the change, then the hold-off
    EXPECT_EQ(e.m_uCurrentGear, 1u);
    EXPECT_TRUE(e.m_bReversing) << "kept until a reset";
    e.ResetForRace();
    EXPECT_FALSE(e.m_bReversing);
    EXPECT_EQ(e.m_eEngineStatus, e_ENGINE_RUNNING) << "a reset for the race keeps the engine running";
}

TEST_F(EngineTest, AudioEngineSpeedHasAFloorAndDegenerateTuningGivesNoSpeed)
{
    BKTCarEngine& e = MakeRunning();
    EXPECT_EQ(e.GetRpmForAudio().v, 1000.0f) << "the curve's bottom scales to 0";
    e.SetRPM(9000.0f);
    EXPECT_FLOAT_EQ(e.GetRpmForAudio().v, 7000.0f);
    // Halfway along the curve, (5000 - 1000) / (9000 - 1000), gives half of the audio maximum,
    // 3500. At the bottom the same scaling gives 0, and the floor of 1000 takes over.
    e.SetRPM(5000.0f);
    EXPECT_FLOAT_EQ(e.GetRpmForAudio().v, 3500.0f);

    params.uTorqueCurveNumEntries = 1;
    params.fGearRatio[1] = 0.0f;
    // With a single point the curve's top and bottom are equal, and first gear's ratio is 0. Both
    // would be divisors, yet the results are the floor and zero. The earlier reference is dead
    // from here on.
    BKTCarEngine& one = Make();
    EXPECT_EQ(one.GetRpmForAudio().v, 1000.0f) << "one point has no range";
    EXPECT_EQ(one.GetMaxAngularVelocityForCurrentGear().v, 0.0f) << "a gear without ratio";
}

TEST_F(EngineTest, TuningBeyondTheGearboxAndTheCurveIsClampedWithALine)
{
    params.uNumGears = 12;
    params.uTorqueCurveNumEntries = 40;
    // The speeds must all differ, because points with an equal speed merge and the curve would
    // then hold fewer than 16.
    for (uint32_t i = 0; i < kNumTorqueCurveEntries; ++i)
        params.fTorqueCurveEntry_Revs[i] = 1000.0f * static_cast<float>(i + 1);
    TTYCapture tty(tty::kGame);
    BKTCarEngine& e = Make();
    const std::string text = tty.Take();
    EXPECT_NE(text.find("12 forward gears asked for, the gearbox has 8"), std::string::npos) << text;
    EXPECT_NE(text.find("40 torque-curve points asked for, the curve holds 16"), std::string::npos) << text;
    EXPECT_EQ(e.GetNumGears(), 8u);
    EXPECT_EQ(e.m_torqueCurve.m_numElements, 16u);
    // More tries than there are gears, to show that the gear stops at the top one.
    for (int i = 0; i < 12; ++i)
        e.ChangeGear(+1);
    EXPECT_EQ(e.m_uCurrentGear, 8u);
    // Entry 8 is the eighth forward gear, as entry 0 is reverse. The final drive is 1 and drops
    // out of the product.
    EXPECT_EQ(e.CalculateRPMFromAngularVelocity(1.0f).v, (params.fGearRatio[8] * 9.549296f).v);
}

TEST_F(EngineTest, PickupsRaiseTorqueAndSpeedUpToTheirTarget)
{
    params.fPickupTarget = 4.0f;
    params.fExtraTorqueMul_Pickups = 1.0f;
    params.fExtraAngVelocityMultiplier_Pickups = 0.2f;
    BKTCarEngine& e = MakeRunning();
    const float base = e.GetMaxAngularVelocityForCurrentGear().v;
    // The factor is the score over the target: 2 / 4 = 0.5. A score of 9 would give 2.25 and is
    // held at 1.
    e.SetPickupScore(2);
    EXPECT_EQ(e.m_fPickupFactor.v, 0.5f);
    e.SetPickupScore(9);
    EXPECT_EQ(e.m_fPickupFactor.v, 1.0f);
    // The torque share reaches the curve during a step.
    Steps(1);
    EXPECT_EQ(e.m_torqueCurve.m_fExtraPickupTorqueMul.v, 1.0f);
    EXPECT_FLOAT_EQ(e.GetMaxAngularVelocityForCurrentGear().v, base * 1.2f);
}

} // namespace
