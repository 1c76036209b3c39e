#pragma once

#include "CircuitFixture.h"
#include "engine/forest/KoForestLibrary.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "resources/formats/ForestManager.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "track/nav/NavigationDataManager.h"
#include "TestPaths.h"

constexpr char kTrackFile[] = "Tracks/harbour.zif";
constexpr char kTrackParams[] = "Resource\\TrackParams.dat";

// The harbour of the sample disc as the build made it (build/disc), loaded
// through the resource manager with the engine building its forests, its
// tuning table of track parameters fixed up, and the circuit set up on it
// as the race sets it up.
class HarbourCircuitTest : public CircuitTest {
protected:
    HarbourCircuitTest()
    {
        host_dvd::SetRoot(KART_SAMPLE_DISC);
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        DVDInit();
        RegisterGameChunkHandlers(g_kviff_loader);
        RegisterTrackChunkHandlers(g_kviff_loader);
        SetForestHooks(KoForestHooks());
        ResourceManager::Create();
        ResourceManager& rm = *ResourceManager::s_pResourceManager;
        rm.LoadBinaryResource(kTrackParams);
        ExcelData& params = SetupManager::GetTrackParams();
        params = ExcelData();
        params.m_pBuffer = static_cast<char*>(rm.GetResource(kTrackParams, 0));
        EXPECT_NE(params.m_pBuffer, nullptr);
        params.m_uBufferSize = rm.FindRecord(Hash(kTrackParams), 0)->m_iSize;
        EXPECT_TRUE(params.FixupData());
        rm.LoadViffResource(kTrackFile);
        EXPECT_NE(rm.GetResource(kTrackFile, 0), nullptr);
    }
    ~HarbourCircuitTest() override
    {
        m_circuit->Cleanup(false);
        ResourceManager& rm = *ResourceManager::s_pResourceManager;
        rm.UnloadResource(kTrackFile);
        EXPECT_EQ(g_navigationDataManager.Find("track.NavData"), nullptr);
        SetupManager::GetTrackParams() = ExcelData();
        rm.UnloadResource(kTrackParams);
        ResourceManager::Destroy();
        SetForestHooks({});
        VISetPostRetraceCallback(nullptr);
    }
};
