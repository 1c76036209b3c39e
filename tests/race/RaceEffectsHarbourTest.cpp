#include <gtest/gtest.h>

#include <vector>

#include "RaceManagerHarbour.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/BKTEffect.h"
#include "camera/effects/RacerEffectEvent_SpeedBoost.h"
#include "camera/effects/ScreenSpaceEffectsManager.h"
#include "camera/effects/SurfaceFX.h"
#include "camera/effects/WorldEffectManager.h"
#include "camera/effects/WorldEffectParamData.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"
#include "racer/presentation/RacerRenderComponent.h"

namespace {

constexpr uint32_t kHarbourSparks = 7; // the world-effect type of "WorldEffect_Sparks_Collision"

uint32_t LiveParticles(const BKTEffect& effect)
{
    uint32_t live = 0;
    for (int i = 0; i < effect.m_iNumInstances; ++i)
        for (const KoRenderInstance* r = effect.m_pInstances[i]->m_pInstance; r != nullptr; r = r->m_pNext)
            for (uint32_t e = 0; e < r->m_pTree->m_uNumEmitters; ++e)
                if (const KoEmitterInstance* emitter = r->m_ppEmitterInstances[e])
                    live += emitter->m_uNumParticles;
    return live;
}

// A two-racer race on the harbour from the sample disc, with its effects
// built by the race's set-up; Blaze is followed by view 0.
class RaceEffectsHarbour : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        if (KoEmitterInstance::ms_ringBufferSize == 0) {
            ASSERT_TRUE(KoEmitterInstance::Init(4000));
        }
        BKTCameraManager::Init();
        ASSERT_NO_FATAL_FAILURE(Describe(kGameType_Race, 1, 2));
        Place();
        m_savedViews = KoCameraManager::ms_uNumViews;
        KoCameraManager::ms_uNumViews = 1;
        BKTCameraManager::AddRacer(manager->GetRacer(0), 0);
        GameTime::ms_fActualLastFrameTime = GameTime::ms_fLogicTime.GetAsFloat();
    }
    void TearDown() override
    {
        manager->CleanupRace(false);
        KoCameraManager::ms_uNumViews = m_savedViews;
        BKTCameraManager::Reset();
        RaceManagerHarbour::TearDown();
    }
    // One logic step of the effects, then a drawn frame of them.
    void EffectsStep()
    {
        ++GameTime::ms_uiLogicFrameCount;
        WorldEffectManager::Instance().Update();
        ScreenSpaceEffectsManager::Instance().Update();
        WorldEffectManager::Instance().PrepareForRendering(KoFloatInVec(1.0f));
        ++KoGlobalRenderState::ms_iParticleUpdateFrame;
    }

    uint32_t m_savedViews = 0;
};

// A spark effect played once at a grid marker of the harbour: it plays its
// opening, one cycle and its ending while its particles are thrown, then
// waits for the last of them to die before it hides and leaves the list.
TEST_F(RaceEffectsHarbour, AWorldEffectAtTheHarbourPlaysThroughAndHidesWhenItsParticlesDie)
{
    WorldEffectManager& world = WorldEffectManager::Instance();
    ASSERT_TRUE(world.m_bInitialised);
    // Blaze and Marla: "Common" 1 each, Blaze's own 1, Marla's 0.
    EXPECT_EQ(world.m_effectSetup[kHarbourSparks].m_uMaxInstances, 3u);
    ASSERT_NE(world.m_pEffectBuffer[kHarbourSparks], nullptr) << "the effects forest's sparks group";

    const Viff::NavData::Navigation& nav = *Viff::NavData::Navigation::s_pNavigation;
    WorldEffectParamData_Positioned at;
    at.m_rvPos = nav.FindGridPosition(1)->m_vPos.Get();
    at.m_pNearestWaypoint = nav.FindClosestWaypoint(at.m_rvPos);
    ASSERT_NE(at.m_pNearestWaypoint, nullptr);
    world.SpawnEffect(kHarbourSparks, &at);
    const BKTEffect& effect = *world.m_pEffectBuffer[kHarbourSparks][0].m_pEffect;
    ASSERT_EQ(world.m_UpdatePtrs.GetFirst(), &world.m_pEffectBuffer[kHarbourSparks][0]);
    EXPECT_TRUE(effect.m_pInstances[0]->m_vPosition == at.m_rvPos);
    const KoEmitterInstance& emitter = *effect.m_pInstances[0]->m_pInstance->m_ppEmitterInstances[0];
    EXPECT_EQ(emitter.m_iLastLightingUpdateFrame, -1) << "lit by the harbour's samples";
    EXPECT_NE(emitter.m_uSHLightColour, 0xFFFFFFFFu);

    std::vector<uint32_t> states = {effect.m_eState};
    uint32_t mostParticles = 0;
    uint32_t particlesWhenInactive = 0;
    for (int step = 0; step < 400 && effect.m_eState != BKTEffect::kEffectState_Hidden; ++step) {
        EffectsStep();
        if (effect.m_eState != states.back())
            states.push_back(effect.m_eState);
        if (effect.m_eState == BKTEffect::kEffectState_Inactive && particlesWhenInactive == 0)
            particlesWhenInactive = LiveParticles(effect);
        mostParticles = std::max(mostParticles, LiveParticles(effect));
    }
    EXPECT_EQ(states, (std::vector<uint32_t>{BKTEffect::kEffectState_Begin, BKTEffect::kEffectState_Auto,
                                             BKTEffect::kEffectState_End, BKTEffect::kEffectState_Inactive,
                                             BKTEffect::kEffectState_Hidden}));
    EXPECT_GT(mostParticles, 0u) << "the sparks were thrown";
    EXPECT_GT(particlesWhenInactive, 0u) << "particles outlive the ending";
    EXPECT_EQ(LiveParticles(effect), 0u);
    EffectsStep();
    EXPECT_EQ(world.m_UpdatePtrs.GetFirst(), nullptr) << "a hidden effect leaves the running list";
}

// Blaze boosting: its exhaust shows the boost effect, and the view that
// follows it shows the streaks of speed while it drives away from the
// camera fast enough; its dust waits for a surface that throws some.
TEST_F(RaceEffectsHarbour, ABoostingRacerShowsItsExhaustAndItsViewsStreaks)
{
    // The race made Blaze's kart, and its effects on it.
    Racer& blaze = *manager->GetRacer(0);
    ASSERT_NE(blaze.m_pRenderComponent, nullptr);
    ASSERT_NE(blaze.m_pRenderComponent->GetVehicleModel(), nullptr);
    auto* boost = static_cast<RacerEffectEvent_SpeedBoost*>(blaze.m_effectEvents[1]);
    ASSERT_NE(boost, nullptr) << "the speed-boost event of the sheets";
    ASSERT_EQ(boost->m_pSetup->m_uNumEffects, 6u);
    EXPECT_EQ(boost->m_uNumExhausts, 1u);
    EXPECT_EQ(boost->m_ExhaustArtistData[0].fEmissionRateScale, 1.0f);
    for (uint32_t i = 0; i < 6; ++i) {
        ASSERT_NE(boost->m_apEffects[i], nullptr) << i;
        EXPECT_EQ(boost->m_apEffects[i]->m_eState, BKTEffect::kEffectState_Inactive) << "built ending: " << i;
    }
    ASSERT_NE(blaze.m_pSurfaceFX, nullptr);
    EXPECT_EQ(blaze.m_pSurfaceFX->m_uNumEmissionPoints, 2u) << "the two rear-wheel locators";
    EXPECT_EQ(blaze.m_pSurfaceFX->m_aEmissionPoints[0].m_uNumEffects, 1u);
    EXPECT_EQ(blaze.m_pSurfaceFX->m_aEmissionPoints[0].m_artistData.fMaxHeight, 1.0f);

    RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&blaze);
    ASSERT_NE(camera, nullptr);
    camera->BringUpToDate();
    const KoMatrix44& view = camera->m_ViewMat;
    blaze.m_vTravelVelocity = KoVector3(-view.GetRowX().z, -view.GetRowY().z, -view.GetRowZ().z) * KoFloatInVec(20.0f);
    blaze.m_pVehicle->m_fSpeedFactor = KoFloatInVec(0.8f);
    BKTCarEngine* engine = blaze.GetVehicleEngine();
    ASSERT_NE(engine, nullptr);
    engine->m_bDashActive = true;
    engine->m_uBoostStartedLogicFrame = GameTime::ms_uiLogicFrameCount;

    boost->Update();
    EXPECT_EQ(boost->m_eCurrentBoostState, RacerEffectEvent_SpeedBoost::kBoostFX_IDX_BoostActive);
    EXPECT_TRUE(boost->m_apEffects[RacerEffectEvent_SpeedBoost::kBoostFX_IDX_BoostActive]->IsRunning());
    EXPECT_FALSE(boost->m_apEffects[RacerEffectEvent_SpeedBoost::kBoostFX_IDX_Flare]->IsRunning());
    const BKTEffect* streaks = ScreenSpaceEffectsManager::Instance().Entry(1, 0).m_pEffect;
    ASSERT_NE(streaks, nullptr) << "the streaks of the screen-effects sheet";
    EXPECT_TRUE(streaks->IsRunning());
    EXPECT_EQ(ScreenSpaceEffectsManager::Instance().Entry(0, 0).m_pEffect, nullptr) << "the sheet gives no effect 0";

    // The boost over: the exhaust plays out with its flare, the streaks go.
    engine->m_bDashActive = false;
    boost->Update();
    EXPECT_EQ(boost->m_eCurrentBoostState, RacerEffectEvent_SpeedBoost::kBoostFX_IDX_None);
    EXPECT_TRUE(boost->m_apEffects[RacerEffectEvent_SpeedBoost::kBoostFX_IDX_Flare]->IsRunning());
    EXPECT_GT(streaks->m_eState, BKTEffect::kEffectState_Begin) << "ending";
}

} // namespace
