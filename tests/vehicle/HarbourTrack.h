/*
 * Gives tests a loaded harbour to drive in. HarbourTest builds the track file from sample content,
 * puts it on a test disc with the surface types and set-ups, and loads it all through the resource
 * manager, leaving the navigation data and a racer's set-up ready. TrackBody then turns the loaded
 * mesh into a static body, so it is made after SetUp, and StepPhysics advances it together with
 * the racers.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../collision/FakeBody.h"
#include "SampleContent.h"
#include "SampleSetups.h"
#include "SetupTestTables.h"
#include "TestDisc.h"
#include "TrackFile.h"
#include "collision/body/BKTPhysics.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/setup/VMSetupManager.h"
#include "track/nav/NavData.h"
#include "track/nav/NavigationDataManager.h"
#include "track/circuit/TrackChunkHandlers.h"

// The track as the race's one static body: its collision mesh as a track
// piece.
class TrackBody {
public:
    TrackBody() : m_record(Hash("harbour_easy")), m_body(new FakeBody(kTypeCircuit))
    {
        EmCollisionObjSetup* ground = m_record.AddEmCollisionObjSetup(Hash("ground"));
        ground->m_uPhysObjectType = 0x1 | kPhysObjectType_Drivable;
        EmCollisionShapeSetup* mesh = ground->AddEmCollisionShapeSetup(eMESH_TYPE);
        const char name[] = "Track";
        // The record gets its own heap copy of the name; sizeof counts the ending zero, so "Track"
        // takes 6 bytes.
        mesh->m_szMeshName = new char[sizeof(name)];
        std::memcpy(mesh->m_szMeshName, name, sizeof(name));
        m_body->m_pSetupObject = &m_record;
        // Marked static before the set-up call, so the body is already known as static when its
        // collision objects are made.
        m_body->SetFlag(CollidableBody::kIsStatic, true);
        m_body->SetupCollidableBody(&m_record, true);
        m_body->SetIsActive(true);
    }
    CollidableBody* get() { return m_body.get(); }

private:
    // Declared before the body, so it is destroyed after it and the body's set-up pointer stays
    // valid to the end.
    CollidableBodySetup m_record;
    std::unique_ptr<FakeBody> m_body;
};

// The race's physics step over its bodies, after their logic.
inline void StepPhysics(EmCollisionWorld& world, std::initializer_list<CollidableBody*> bodies)
{
    // Each phase finishes for all bodies before the next begins: contacts are found, then solved,
    // and only then does a body read its result.
    for (CollidableBody* body : bodies)
        body->DoPhysicsUpdate();
    world.Update();
    BKTPhysics::SolveConstraints(&world.GetResults());
    for (CollidableBody* body : bodies)
        body->PostPhysicsUpdate(0, nullptr);
}

// The sample disc's harbour and racers, loaded as a race loads them: the
// track file with its navigation and collision mesh, the surface types and
// the racers' set-ups (Blaze's at hand).
class HarbourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSetupManagerNatives();
        // 50 steps a second make a step of 0.02 s, which the driving tests' own constants rely on.
        GameTime::SetLogicFrameRate(50);
        // Handlers are registered before any file is loaded, so its chunks find them.
        RegisterGameChunkHandlers(g_kviff_loader);
        RegisterTrackChunkHandlers(g_kviff_loader);
        std::vector<uint8_t> track;
        std::string error;
        ASSERT_TRUE(BuildTrackFile(ReadContent("tracks/harbour/harbour.track"), &track, &error)) << error;
        // Stored as .vif but requested below as .zif; the resource manager has to match the two.
        m_disc.Write("Tracks/harbour.vif", track);
        m_disc.Write("Resource/surfacetypes.def", ReadContent("Resource/surfacetypes.def"));
        WriteSampleTables(m_disc);
        m_disc.Write("Scripts/SetupObjects.sbn", SampleSetupPackage());
        m_disc.Mount();
        // Surface types are global and a test may change their flags, so they are reset here and
        // again in TearDown.
        ResetSurfaceTypes();
        ResourceManager::Create();
        ASSERT_TRUE(RunSetupStartupLoad());
        StartLoadSurfaceDefinitions();
        // Loading only moves on through Update, so waiting without it would never end.
        while (!WaitLoadSurfaceDefinitions())
            ResourceManager::s_pResourceManager->Update();
        ASSERT_TRUE(ParseSurfaceDefintions());
        // The list must be filled before this SetUp runs; a file that fails to load ends the
        // set-up here.
        for (const char* file : m_loadBeforeTrack) {
            ResourceManager::s_pResourceManager->LoadViffResource(file);
            ASSERT_NE(ResourceManager::s_pResourceManager->GetResource(file, 0), nullptr) << file;
        }
        ResourceManager::s_pResourceManager->LoadViffResource("Tracks/harbour.zif");
        ASSERT_NE(ResourceManager::s_pResourceManager->GetResource("Tracks/harbour.zif", 0), nullptr);
        m_nav = g_navigationDataManager.Find("track.NavData");
        ASSERT_NE(m_nav, nullptr);
        // Must come before markers and racing lines are followed, since they are reached through
        // these pointers.
        m_nav->FixupPointers();
        m_setup = SetupManager::FindRacerSetup(Hash("blaze"));
        ASSERT_NE(m_setup, nullptr);
    }
    void TearDown() override
    {
        // Clears the current navigation before the resources behind it are destroyed. Derived
        // fixtures release their bodies before calling this TearDown.
        Viff::NavData::Navigation::SetNavigation(nullptr);
        SetupManager::Destroy();
        ResourceManager::Destroy();
        ResetSurfaceTypes();
    }

    TestDisc m_disc;
    // Files of the disc loaded before the track, as a race may load them.
    std::vector<const char*> m_loadBeforeTrack;
    Viff::NavData::Navigation* m_nav = nullptr;
    // Belongs to the set-up manager and is not deleted here; a test may point it at another racer
    // before driving.
    RacerSetup* m_setup = nullptr;
};
