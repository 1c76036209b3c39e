#pragma once

#include <gtest/gtest.h>

#include "SetupTestTables.h"
#include "TestPaths.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "engine/forest/KoForestLibrary.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/setup/VMSetupManager.h"
#include "track/circuit/TrackChunkHandlers.h"

// Starts the console on the sample disc the build made and runs the game's
// start-up load on it: the set-up scripts (`hooks` take what the load hands
// over, such as the AI profile table) and the surface types. Call it under
// ASSERT_NO_FATAL_FAILURE.
inline void StartOnSampleDisc(const SetupManager::StartupHooks& hooks = {})
{
    ASSERT_EQ(host_dvd::SetRoot(KART_SAMPLE_DISC), host_dvd::RootStatus::Ok);
    host_clock::SetMode(host_clock::Mode::Virtual);
    VIInit();
    DVDInit();
    InstallSetupManagerNatives();
    RegisterGameChunkHandlers(g_kviff_loader);
    RegisterTrackChunkHandlers(g_kviff_loader);
    SetForestHooks(KoForestHooks());
    ResetSurfaceTypes();
    ResourceManager::Create();
    SetupManager::SetStartupHooks(hooks);
    const bool loaded = RunSetupStartupLoad();
    SetupManager::SetStartupHooks({});
    ASSERT_TRUE(loaded);
    StartLoadSurfaceDefinitions();
    while (!WaitLoadSurfaceDefinitions())
        ResourceManager::s_pResourceManager->Update();
    ASSERT_TRUE(ParseSurfaceDefintions());
}
