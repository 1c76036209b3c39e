#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "RecordingRacer.h"
#include "RenderStateFixture.h"
#include "SampleSetups.h"
#include "SetupTestTables.h"
#include "TestDisc.h"
#include "TestPaths.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/setup/VMSetupManager.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr float kSampleStep = 0.02f;

// The sample disc's racers, made by its set-up script from its tables
// through the setup manager, each driving a vehicle on a recording racer.
// The vehicle stays out of its driving modes (nothing carries it here): the
// engine takes its button from the controller and its pedal and clutch from
// the controls step on the ground.
class SampleEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSetupManagerNatives();
        GameTime::SetLogicFrameRate(50);
        ResourceManager::Create();
        disc = std::make_unique<TestDisc>();
        WriteSampleTables(*disc);
        disc->Write("Scripts/SetupObjects.sbn", SampleSetupPackage());
        disc->Mount();
        ASSERT_TRUE(RunSetupStartupLoad());
    }
    void TearDown() override
    {
        delete vehicle;
        delete racer;
        SetupManager::Destroy();
        disc.reset();
        ResourceManager::Destroy();
    }

    Vehicle& Drive(const char* name)
    {
        RacerSetup* setup = SetupManager::FindRacerSetup(Hash(name));
        EXPECT_NE(setup, nullptr) << name;
        racer = new RecordingRacer;
        racer->m_pSetupObject = setup;
        vehicle = new Vehicle(KoVector3(0.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY, nullptr, racer);
        vehicle->m_pControlData = &control;
        vehicle->m_eMode = kNotUsed;
        vehicle->m_bOnGround = true;
        return *vehicle;
    }
    BKTCarEngine& Engine() { return *vehicle->m_pCarEngine; }

    // A countdown of `steps` with the accelerator held for the last `held`.
    void Countdown(int steps, int held)
    {
        Engine().EnableEngineRevving();
        for (int i = 0; i < steps; ++i) {
            Accelerate(i >= steps - held ? 1.0f : 0.0f);
            Step();
        }
        Engine().RaceStarted();
    }
    void Accelerate(float pedal)
    {
        control.m_pkfAccelerator.m_Data = pedal;
        racer->m_fAccelerator = pedal;
    }
    void Step()
    {
        ++GameTime::ms_uiLogicFrameCount;
        vehicle->Update();
    }

    std::unique_ptr<TestDisc> disc;
    RecordingRacer* racer = nullptr;
    Vehicle* vehicle = nullptr;
    ControlData control;
};

TEST_F(SampleEngine, TheTablesGiveEachRacerItsEngine)
{
    const RacerSetup* blaze = SetupManager::FindRacerSetup(Hash("blaze"));
    const RacerSetup* marla = SetupManager::FindRacerSetup(Hash("marla"));
    ASSERT_NE(blaze, nullptr);
    ASSERT_NE(marla, nullptr);
    const EngineParams& b = blaze->m_EngineParams;
    const EngineParams& m = marla->m_EngineParams;
    EXPECT_EQ(b.uNumGears, 6u);
    EXPECT_EQ(m.uNumGears, 5u);
    EXPECT_EQ(b.uTorqueCurveNumEntries, 8u);
    EXPECT_EQ(m.uTorqueCurveNumEntries, 9u);
    EXPECT_EQ(b.fGearRatio[6].v, 1.05f);
    EXPECT_EQ(m.fGearRatio[0].v, -3.0f);
    EXPECT_EQ(b.fFinalDriveRatio.v, 4.2f);
    EXPECT_EQ(m.fTorqueCurveEntry_Torque[8].v, 180.0f);
    EXPECT_EQ(b.fPickupTarget.v, 3.0f);
    EXPECT_EQ(b.fMiniBoost_SuperStartChargeTime.v, 0.5f);
    EXPECT_EQ(m.fMiniBoost_SuperStartStallTime.v, 1.5f);
    // The normal boost's values reach the mini-boost and the super dash.
    EXPECT_EQ(m.fBoost_InitialJoltTimeLength_Mini.v, 0.4f);
    EXPECT_EQ(b.fBoost_TorqueMul_ExtraJolt_SuperDash.v, 4.5f);
}

// The developer's torque-curve view of blaze's engine running at 6500 rpm:
// the curve through the set-up's eight points over its engine speeds, the
// engine's speed marked on it, with the graph's scale and title.
TEST_F(SampleEngine, TheTorqueCurveViewDrawsTheKartsCurve)
{
    alignas(32) static uint8_t fifo[64 * 1024];
    ResetRenderChip(fifo, sizeof fifo);
    gl_test::Installed gl;
    Drive("blaze");
    Engine().m_fCurrRpm = 6500.0f;
    Debug_InitDebugPrims(false);
    Debug_SetBatch(0);
    KoDebugPrint::Initialise();
    Engine().OnRenderDebug();
    // The panel, two axes, the curve's seven segments and the engine's mark.
    EXPECT_EQ(s2dTris[0].vertsUsed, 6u);
    EXPECT_EQ(s2dLines[0].vertsUsed, 2u * (2 + 7 + 3));

    gl_test::ClearFrame(GXColor{40, 60, 90, 255}, 640, 448);
    Debug_FlushBatchedPrims();
    KoDebugPrint::Render();
    Debug_DeleteDebugPrims();
    gl_test::ExpectMatchesGolden(gl_test::Picture(368, 32, 264, 176, 1), 264, 176,
                                 std::string(KART_SOURCE_DIR) + "/tests/vehicle/goldens/torque_curve.png", 24, 150);
}

// Holding the accelerator through the countdown gives a super start of the
// held time's level; holding it to the stall time stalls the engine.
TEST_F(SampleEngine, BlazesCountdownGivesASuperStartOrAStall)
{
    const int steps = 150; // a three-second countdown
    {
        Drive("blaze");
        const EngineParams& p = *Engine().m_pEngineParams;
        // Two and a half levels' hold, short of the stall time.
        const int held = static_cast<int>(std::lround(2.5f * p.fMiniBoost_SuperStartChargeTime.v / kSampleStep));
        ASSERT_LT(held * kSampleStep, p.fMiniBoost_SuperStartStallTime.v);
        Countdown(steps, held);
        racer->calls.clear();
        // The engine sees the start in the first racing step; the boost step
        // of the next gives the verdict, and the racer hears of the super
        // start and of the mini-boost it fires.
        Step();
        EXPECT_FALSE(Engine().m_bSuperStartActive);
        Step();
        EXPECT_TRUE(Engine().m_bSuperStartActive);
        EXPECT_TRUE(Engine().m_bMiniBoostActive);
        EXPECT_EQ(Engine().m_iMiniBoostLevel, 2);
        EXPECT_NE(racer->Take().find("HighSpeedStartAchieved,InjectAverageVelocityValue,RequestReaction"),
                  std::string::npos);
        EXPECT_EQ(racer->injected, std::vector<float>{12.0f});
        EXPECT_EQ(Engine().m_eEngineStatus, e_ENGINE_RUNNING);
        delete vehicle;
        delete racer;
    }
    {
        Drive("blaze");
        const EngineParams& p = *Engine().m_pEngineParams;
        const int held = static_cast<int>(p.fMiniBoost_SuperStartStallTime.v / kSampleStep) + 5;
        Countdown(steps, held);
        Step();
        Step();
        EXPECT_TRUE(Engine().m_bStallActive);
        EXPECT_FALSE(Engine().m_bMiniBoostActive);
        for (int i = 0; i < static_cast<int>(p.fStall_TimeLength.v / kSampleStep) + 1; ++i)
            Step();
        EXPECT_FALSE(Engine().m_bStallActive);
    }
}

// From a standstill at full accelerator each racer goes up its gears one by
// one to the top. The wheels turn with the engine's torque (a stand-in for
// the on-wheels mode), no faster than the gear allows.
TEST_F(SampleEngine, EachRacerRevsUpThroughEveryGearToTheTop)
{
    constexpr float kWheelSpinPerTorque = 0.02f; // rad/s per N m and second
    for (const char* name : {"blaze", "marla"}) {
        Vehicle& v = Drive(name);
        Countdown(150, 0);
        BKTCarEngine& engine = Engine();
        std::vector<uint32_t> gears{engine.m_uCurrentGear};
        Accelerate(1.0f);
        for (int i = 0; i < 60 * 50 && gears.back() != engine.GetNumGears(); ++i) {
            const float w = std::min(v.m_fWheelAngVel[kWheelFL].v +
                                         engine.CalculateCurrentTorque().v * kWheelSpinPerTorque * kSampleStep,
                                     engine.GetMaxAngularVelocityForCurrentGear().v);
            for (KoFloatInVec& wheel : v.m_fWheelAngVel)
                wheel = w;
            Step();
            if (engine.m_uCurrentGear != gears.back())
                gears.push_back(engine.m_uCurrentGear);
        }
        std::vector<uint32_t> expected;
        for (uint32_t g = 1; g <= engine.GetNumGears(); ++g)
            expected.push_back(g);
        EXPECT_EQ(gears, expected) << name;
        EXPECT_GT(v.m_fCurrentRpm.v, 0.0f);
        delete vehicle;
        vehicle = nullptr;
        delete racer;
        racer = nullptr;
    }
}

} // namespace
