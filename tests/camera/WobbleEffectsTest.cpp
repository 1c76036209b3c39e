/*
 * Checks camera shake, the tables that configure it, and the fog presets. An EffectsWave shapes an
 * oscillation with an envelope, a RacerCameraEffect runs several waves into camera offsets, and
 * BKTCameraManager starts effects by the hash of their name. Fog is chosen or blended from presets
 * according to a location. The noise sample point, the camera slots, the presets and the parameter
 * sheet are shared between tests, so each test or its fixture resets what it uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../vehicle/HarbourTrack.h"
#include "CsvTable.h"
#include "camera/BKTCameraManager.h"
#include "camera/BKTCameraPostProcessController.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/VornHash.h"
#include "resources/setup/SetupManager.h"
#include "track/nav/NavData.h"

namespace {

// Seconds per step: a wave at 1 Hz takes 50 steps for a cycle.
constexpr float kStep = 0.02f;

// A wave of one octave at 1 Hz and magnitude 1 with the given envelope.
EffectsWave Wave(float attack, float decay, float sustain, float level, float release)
{
    EffectsWave wave;
    wave.m_enableWave = true;
    wave.m_frequency = 1.0f;
    wave.m_magnitude = 1.0f;
    wave.m_iOctaves = 1;
    // Sustain is a duration, while level is the height that decay falls to and sustain holds.
    wave.m_ADSREnvelope = {attack, decay, sustain, level, release};
    return wave;
}

// Gives all waves of the effect the same settings, so they behave alike.
RacerCameraEffect Effect(uint32_t type, const EffectsWave& wave)
{
    RacerCameraEffect effect;
    effect.m_Type = type;
    for (EffectsWave& w : effect.m_wave)
        w = wave;
    return effect;
}

TEST(WobbleEffects, BeginRestartsOnlyStoppedOrReleasingWavesUnlessAskedTo)
{
    // The attack lasts a single step and the decay a full second, so five steps end well inside
    // the decay.
    RacerCameraEffect effect = Effect(RacerCameraEffect::kTypeWobble, Wave(0.02f, 1.0f, 1.0f, 0.5f, 1.0f));
    effect.Begin(false);
    for (int i = 0; i < 5; ++i)
        effect.Update(kStep);
    ASSERT_EQ(effect.m_wave[0].m_ADSRState, EffectsWave::kDecay);
    const float timer = effect.m_wave[0].m_fTimer;
    const float envelope = effect.m_wave[0].m_fADSRTimer;

    effect.Begin(false);
    EXPECT_EQ(effect.m_wave[0].m_ADSRState, EffectsWave::kDecay);
    EXPECT_EQ(effect.m_wave[0].m_fADSRTimer, envelope);

    // Only the envelope starts again. The oscillation keeps its own timer, which avoids a jump in
    // its phase.
    effect.Begin(true);
    EXPECT_EQ(effect.m_wave[0].m_ADSRState, EffectsWave::kAttack);
    EXPECT_EQ(effect.m_wave[0].m_fADSRTimer, 0.0f);
    EXPECT_EQ(effect.m_wave[0].m_fTimer, timer) << "the oscillation carries on";

    effect.EndNow();
    // The results of EndNow are read after one more update, which leaves the oscillation timer and
    // the offset at zero.
    effect.Update(kStep);
    EXPECT_EQ(effect.m_wave[0].m_fTimer, 0.0f);
    EXPECT_EQ(effect.m_xOffset, 0.0f);
}

TEST(WobbleEffects, AFractalSustainOfMinusOneHoldsUntilStoppedWhileASineOneReleases)
{
    // Attack and decay take no time, so the wave gets to its sustain at once. The 500 steps below
    // are ten seconds, far beyond the release time of 0.1.
    EffectsWave fractal = Wave(0.0f, 0.0f, -1.0f, 0.5f, 0.1f);
    fractal.Start();
    for (int i = 0; i < 500; ++i)
        fractal.Update(kStep);
    EXPECT_EQ(fractal.m_ADSRState, EffectsWave::kSustain);
    EXPECT_EQ(fractal.m_currentADSR, 0.5f);

    EffectsWave sine = Wave(0.0f, 0.0f, -1.0f, 0.5f, 0.1f);
    sine.Start();
    // UpdateSinWave does not treat -1 as endless: three steps are enough to pass the sustain and
    // be releasing.
    for (int i = 0; i < 3; ++i)
        sine.UpdateSinWave(kStep);
    EXPECT_EQ(sine.m_ADSRState, EffectsWave::kRelease);
    // 0.2 seconds, twice the release time.
    for (int i = 0; i < 10; ++i)
        sine.UpdateSinWave(kStep);
    EXPECT_EQ(sine.m_ADSRState, EffectsWave::kOff);
}

TEST(WobbleEffects, AZeroAttackReachesDecayInTheStepItStarts)
{
    EffectsWave wave = Wave(0.0f, 1.0f, 1.0f, 0.5f, 1.0f);
    wave.Start();
    wave.Update(kStep);
    EXPECT_EQ(wave.m_ADSRState, EffectsWave::kDecay);
    EXPECT_EQ(wave.m_currentADSR, 1.0f) << "decay begins at full level";
    wave.Update(kStep);
    // Decay falls from 1 to 0.5 in one second, so a step of 0.02 takes off 0.01 and leaves 0.99.
    EXPECT_NEAR(wave.m_currentADSR, 1.0f - kStep * 0.5f, 1e-6f);
}

TEST(WobbleEffects, ASineWaveOfFrequencyZeroGivesZeroAndKeepsItsTimers)
{
    EffectsWave wave = Wave(0.1f, 0.1f, 0.1f, 1.0f, 0.1f);
    wave.m_frequency = 0.0f;
    wave.Start();
    // Values other than zero, so that timers left alone can be told from timers reset.
    wave.m_fTimer = 0.3f;
    wave.m_fADSRTimer = 0.05f;
    EXPECT_EQ(wave.UpdateSinWave(kStep), 0.0f);
    EXPECT_EQ(wave.m_fTimer, 0.3f);
    EXPECT_EQ(wave.m_fADSRTimer, 0.05f);

    wave.m_frequency = 1.0f;
    wave.m_fTimer = 0.25f; // a quarter cycle: the sine's peak
    // The sine is 1 and the envelope 0.05 / 0.1, which gives 0.5. The value is taken at the timers
    // as they stand, and the step is added afterwards.
    EXPECT_NEAR(wave.UpdateSinWave(kStep), 0.5f, 1e-3f) << "half way up the attack";
    EXPECT_FLOAT_EQ(wave.m_fTimer, 0.25f + kStep);
}

TEST(WobbleEffects, EveryNoiseWaveMovesTheSharedSamplePoint)
{
    RacerCameraEffect a = Effect(RacerCameraEffect::kTypeNoise, Wave(0.0f, 0.0f, 0.0f, 1.0f, 0.0f));
    RacerCameraEffect b = a;
    a.Begin(true);
    b.Begin(true);
    // The sample point is static and belongs to no effect, so it is set back before each
    // measurement.
    RacerCameraEffect::ResetSharedNoise();
    a.Update(kStep);
    const float alone = RacerCameraEffect::SharedNoiseX();
    RacerCameraEffect::ResetSharedNoise();
    a.Update(kStep);
    b.Update(kStep);
    // Each wave moves the point by 0.03, so one effect gives 0.09 and two give 0.18.
    EXPECT_NEAR(alone, 0.09f, 1e-6f) << "three waves";
    EXPECT_NEAR(RacerCameraEffect::SharedNoiseX(), 2.0f * alone, 1e-6f);
    EXPECT_NE(a.m_xOffset, 0.0f);

    // Past 1 the point steps along y.
    for (int i = 0; i < 10; ++i)
        a.Update(kStep);
    // From 0.18, thirty waves of 0.03 would reach 1.08. The limit of 1 is passed once, hence a
    // single step of 0.03 along y.
    EXPECT_NEAR(RacerCameraEffect::SharedNoiseY(), 0.03f, 1e-6f);
}

// The sample disc's tuning tables on the harbour.
class HarbourWobble : public HarbourTest {
protected:
    void TearDown() override
    {
        // The managers let go of their cameras before the base class takes down the harbour.
        BKTCameraManager::Reset();
        KoCameraManager::ms_Cameras[0] = nullptr;
        HarbourTest::TearDown();
    }
};

TEST_F(HarbourWobble, TheWobbleSheetsLoadIntoEveryRacerCameraAndShakesStartThem)
{
    // The cameras have to exist before the sheets are loaded into them.
    BKTCameraManager::Init();
    BKTCameraManager::SetupExcelData();
    for (const RacerCamera* camera : BKTCameraManager::ms_pRacerCameras) {
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetNumEffects(), 12u);
        const RacerCameraEffect* road = camera->GetEffect(Hash("WBL_ROAD"));
        ASSERT_NE(road, nullptr);
        EXPECT_EQ(road->m_Type, RacerCameraEffect::kTypeWobble);
        EXPECT_TRUE(road->m_wave[0].m_enableWave);
        // Minus one holds this wobble until it is stopped, as it is not a sine effect.
        EXPECT_EQ(road->m_wave[0].m_ADSREnvelope.m_sustain, -1.0f);
        EXPECT_FALSE(road->m_wave[1].m_enableWave);
        EXPECT_EQ(camera->GetEffect(Hash("WBL_BOOST"))->m_Type, RacerCameraEffect::kTypeSinWave);
        EXPECT_EQ(camera->GetEffect(Hash("no such effect")), nullptr);
    }

    RacerCamera& camera = *BKTCameraManager::ms_pRacerCameras[0];
    camera.Reset();
    EXPECT_EQ(camera.GetEffect(Hash("WBL_ROAD"))->m_wave[0].m_ADSRState, EffectsWave::kAttack);
    // The road wobble is already running after a reset, but with its multiplier at zero.
    EXPECT_EQ(camera.GetEffect(Hash("WBL_ROAD"))->m_fMagMul, 0.0f);

    Racer racer;
    // ShakeCamera is given a racer rather than a camera, so this camera has to be following that
    // racer.
    camera.SetTarget(&racer);
    RacerCameraEffect& impact = *camera.GetEffect(Hash("WBL_IMPACT"));
    // A hash of 0 starts nothing, even when a restart is asked for.
    BKTCameraManager::ShakeCamera(&racer, 0, true);
    EXPECT_EQ(impact.m_wave[0].m_ADSRState, EffectsWave::kOff);
    BKTCameraManager::ShakeCamera(&racer, Hash("WBL_IMPACT"), false);
    EXPECT_EQ(impact.m_wave[0].m_ADSRState, EffectsWave::kAttack);
    // The racer is local to this test, while the camera lives on until TearDown.
    camera.SetTarget(nullptr);
}

TEST_F(HarbourWobble, AViewWithoutAChaseCameraTakesTheWaypointNearestItsCamera)
{
    Viff::NavData::Navigation::SetNavigation(m_nav);
    ASSERT_GT(m_nav->m_uiWaypoints, 3u);
    const Viff::NavData::NavWaypoint& wanted = m_nav->m_aWaypoints.get()[3];
    KoFreeCam camera;
    camera.m_Position = wanted.m_vPos.Get();
    KoCameraManager::ms_Cameras[0] = &camera;
    const PostProcessLocation at = BKTCameraPostProcessController::FindLocation(0);
    EXPECT_EQ(at.tracker, nullptr);
    // Compared with the search's own answer instead of the wanted waypoint, which also holds if
    // two waypoints share a position.
    EXPECT_EQ(at.waypoint, m_nav->FindClosestWaypoint(wanted.m_vPos.Get()));
    EXPECT_NE(at.waypoint, nullptr);
    KoCameraManager::ms_Cameras[0] = nullptr;
}

// The shared fog presets, emptied after each test.
class FogPresets : public ::testing::Test {
protected:
    ~FogPresets() override { BKTCameraPostProcessController::DisableEffects(); }

    static void Add(const char* name, float start, float farPlane)
    {
        // Presets are appended in the order of the calls, which the test with two "Default"
        // presets relies on.
        auto& d = FogController::m_attributeDefinitions[FogController::m_numAttributeDefinitions++];
        d.m_nameHash = Hash(name);
        d.m_data.m_startDistance = start;
        d.m_data.m_farClipPlane = farPlane;
        d.m_data.r = 1.0f;
    }
};

TEST_F(FogPresets, WithoutALocationOnlyTheDefaultPresetCountsAndWithoutOneTheFogIsZero)
{
    // A value no preset here uses, so that any write to it would show.
    KoGlobalRenderState::ms_fFarClipPlaneDistance = 123.0f;
    FogController::SetupFog(0, {});
    EXPECT_EQ(KoGlobalRenderState::ms_fFarClipPlaneDistance, 123.0f) << "no presets: left alone";

    Add("Tunnel", 10.0f, 300.0f);
    // There is a preset now, but it is not the default and no location selects it. Start and
    // colour become zero, while the far plane goes to 10000 and not to zero.
    FogController::SetupFog(0, {});
    EXPECT_EQ(KoGlobalRenderState::ms_fFogStartDistance, 0.0f);
    EXPECT_EQ(KoGlobalRenderState::ms_fFogRed, 0.0f);
    EXPECT_EQ(KoGlobalRenderState::ms_fFarClipPlaneDistance, 10000.0f);

    Add("Default", 40.0f, 900.0f);
    Add("Default", 99.0f, 99.0f); // only the first counts
    FogController::SetupFog(0, {});
    EXPECT_EQ(KoGlobalRenderState::ms_fFogStartDistance, 40.0f);
    EXPECT_EQ(KoGlobalRenderState::ms_fFarClipPlaneDistance, 900.0f);
}

TEST_F(FogPresets, PresetsBlendByTheirLevelsAtTheLocation)
{
    Add("A", 100.0f, 0.0f);
    Add("B", 200.0f, 0.0f);
    Add("C", 400.0f, 0.0f);
    // Only marks that there is a location: the level function below never looks at the waypoint.
    const auto* somewhere = reinterpret_cast<const Viff::NavData::NavWaypoint*>(&FogController::m_attributeDefinitions);
    float start = 0.0f;
    FogController::Blend(
        PostProcessLocation{nullptr, somewhere},
        [](const PostProcessLocation&, uint32_t name) {
            return name == Hash("B") ? 0.5f : 0.25f;
        },
        [&start](float level, const FogController::Definition& d) { start += level * d.m_data.m_startDistance; });
    // The levels 0.25, 0.5 and 0.25 add up to 1, so the blend is 25 + 100 + 100 = 225.
    EXPECT_EQ(start, 0.25f * 100.0f + 0.5f * 200.0f + 0.25f * 400.0f);
}

TEST_F(FogPresets, ALocationWhereEveryLevelIsZeroTakesTheDefaultPresetAlone)
{
    Add("Tunnel", 10.0f, 300.0f);
    Add("Default", 40.0f, 900.0f);
    const auto* somewhere = reinterpret_cast<const Viff::NavData::NavWaypoint*>(&FogController::m_attributeDefinitions);
    std::vector<std::pair<float, uint32_t>> visited;
    FogController::Blend(
        PostProcessLocation{nullptr, somewhere}, [](const PostProcessLocation&, uint32_t) { return 0.0f; },
        [&visited](float level, const FogController::Definition& d) { visited.emplace_back(level, d.m_nameHash); });
    ASSERT_EQ(visited.size(), 1u);
    // The default comes in at full level, not at the zero the level function gave it; "Tunnel" is
    // not visited at all.
    EXPECT_EQ(visited[0].first, 1.0f);
    EXPECT_EQ(visited[0].second, Hash("Default"));
}

} // namespace

// A wave's octaves are each summed every step: a sheet asking for millions
// is taken as the most that still add detail.
TEST(WobbleSheets, OctavesPastTheMostAreTakenAsTheMost)
{
    const struct {
        const char* octaves;
        // 16 is the most kept. The last case would be -1 as a signed number, which a check against
        // the upper limit alone would let through.
        int32_t kept;
    } cases[] = {{"0", 0}, {"3", 3}, {"16", 16}, {"17", 16}, {"200000000", 16}, {"4294967295", 16}};
    for (const auto& c : cases) {
        // Effect A names column W of the second sheet as its first wave, and that column carries
        // the octave count under test.
        CsvTable table({{"WobbleEffects", "name, A:hash\nName:string, A\nType:hash, Wobble\nWave1:hash, W\n"},
                        {"WobbleWaves", std::string("name, W:float\nEnable Wave:uint, 1\nOctaves:uint, ") + c.octaves +
                                            "\n"}});
        ExcelData& slot = SetupManager::GetEffectsParams();
        slot = table.Data();
        RacerCamera camera;
        camera.SetupWobbleEffects();
        // The sheet slot is shared, so it is emptied before the table that filled it goes out of
        // scope.
        slot = ExcelData();
        const RacerCameraEffect* effect = camera.GetEffect(Hash("A"));
        ASSERT_NE(effect, nullptr) << c.octaves;
        EXPECT_EQ(effect->m_wave[0].m_iOctaves, c.kept) << c.octaves;
    }
}
