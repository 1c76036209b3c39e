#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "../collision/CollisionTestCache.h"
#include "../racer/SampleDiscStart.h"
#include "GameTimeScope.h"
#include "SetupTestTables.h"
#include "TTYCapture.h"
#include "TestPaths.h"
#include "collision/body/BKTPhysics.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "control/ai/AIProfileManager.h"
#include "control/Control.h"
#include "engine/forest/KoForestLibrary.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "objects/BKTDynamicObject.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/services/RacerGameServices.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/setup/VMSetupManager.h"
#include "track/nav/NavData.h"
#include "track/vis/SHSampleManager.h"
#include "track/circuit/TrackChunkHandlers.h"

// The sample disc as the build makes it, through the set-up manager's
// start-up load, with the racers' controllers and their services in place
// as start-up puts them, and a race manager.
class RaceManagerHarbour : public CollisionTest {
protected:
    static constexpr uint32_t kRacers = 8;
    static constexpr const char* kGridAI = "STATE_Control_StartingGridAI";
    static constexpr const char* kGridHuman = "STATE_Control_StartingGridHuman";

    void SetUp() override
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        SetupManager::StartupHooks hooks;
        hooks.aiProfilesLoaded = [](ExcelData& table) { AIProfileManager::Init(table); };
        ASSERT_NO_FATAL_FAILURE(StartOnSampleDisc(hooks));
        MessageManager::Init();
        InstallRacerGameServices();
        InstallControlCreator();
        // As start-up: objects light their particles from the track's samples.
        BKTDynamicObject::ms_pfnSHBrightnessEstimate = SHSampleManager::ParticleBrightnessAt;
        manager = std::make_unique<RaceManager>();
        manager->Initialise();
    }
    void TearDown() override
    {
        manager.reset();
        BKTDynamicObject::ms_pfnSHBrightnessEstimate = nullptr;
        RacerControlBase::SetCreator(nullptr);
        RemoveRacerGameServices();
        MessageManager::Shutdown();
        AIProfileManager::Clear();
        Viff::NavData::Navigation::SetNavigation(nullptr);
        if (ResourceManager::s_pResourceManager != nullptr)
            SetupManager::UnloadAllResources();
        SetupManager::Destroy();
        ResourceManager::Destroy();
        ResetSurfaceTypes();
        SetForestHooks({});
        VISetPostRetraceCallback(nullptr);
        g_activeTTYOutputTypes = m_savedTTY;
    }

    // What the front-end scripts say for a three-lap race of `racers`
    // (eight unless given) on the harbour, Blaze and Marla by turns (racer 0
    // the set-up `firstRacer` names when set), then its load. The first
    // `humans` racers are people, racer i on controller i; the rest are the
    // AI.
    void Describe(uint32_t gameType, uint32_t humans = 0, uint32_t racers = kRacers)
    {
        manager->SetupRace(gameType, 0, 3, 0);
        ASSERT_TRUE(manager->AddCircuit("harbour_easy"));
        for (uint32_t i = 0; i < racers; ++i) {
            const char* name = i == 0 && firstRacer != nullptr ? firstRacer : i % 2 == 0 ? "blaze" : "marla";
            ASSERT_NE(manager->AddRacer(Hash(name), i < humans ? kGridHuman : kGridAI, i < humans ? i : 0xFFFFFFFFu),
                      nullptr)
                << i;
        }
        SetupManager::TriggerLoadResources();
        for (int i = 0; i < 500 && !SetupManager::UpdateLoadResources(); ++i)
            ResourceManager::s_pResourceManager->Update();
        ASSERT_TRUE(SetupManager::IsResourceLoadingFinished());
    }
    // Places the race and answers the line-up it printed.
    std::string Place()
    {
        RandGame.initRandMT(5489u);
        TTYCapture tty(tty::kWii);
        manager->SetupRace(false);
        return tty.Take();
    }
    // One logic step of the racers, in the race's order.
    void Step()
    {
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        MessageManager::Update();
        for (uint32_t id = 0; id < kRacers; ++id)
            manager->GetRacer(id)->Think();
        for (uint32_t id = 0; id < kRacers; ++id) {
            manager->GetRacer(id)->UpdateLogicWhenVisible();
            manager->GetRacer(id)->UpdateLogicAlways();
        }
        for (uint32_t id = 0; id < kRacers; ++id)
            manager->GetRacer(id)->DoPhysicsUpdate();
        g_pCollisionWorld->Update();
        BKTPhysics::SolveConstraints(&g_pCollisionWorld->GetResults());
        const int32_t volumes[1] = {-1};
        for (uint32_t id = 0; id < kRacers; ++id)
            manager->GetRacer(id)->PostPhysicsUpdate(1, volumes);
        RaceHandler::UpdateRacerInfos();
        RaceHandler::UpdateCurrentPositions();
    }
    std::array<KoVector3, kRacers> StartingPositions() const
    {
        std::array<KoVector3, kRacers> at;
        for (uint32_t id = 0; id < kRacers; ++id)
            at[id] = manager->GetRacer(id)->m_vStartingPosition;
        return at;
    }
    // Where the ground is under `racer`'s wheels: the racer's start raised
    // by its wheel radius, so the ground lies that far below.
    static float HeightAboveGround(const Racer& racer)
    {
        const KoVector3 up = racer.m_qStartingRotation.GetAsMatrix().GetRowY().AsKoVector3();
        EmCollisionRayCastResult hit;
        EXPECT_TRUE(g_pCollisionWorld->RayCast(hit, racer.m_vStartingPosition + up * 2.0f, up * -6.0f, 0x1) &&
                    hit.IsHit());
        return (racer.m_vStartingPosition - hit.m_vContactPoint).GetLength().v;
    }

    GameTimeScope m_time;
    std::unique_ptr<RaceManager> manager;
    const char* firstRacer = nullptr;
    uint32_t m_savedTTY = 0;
};
