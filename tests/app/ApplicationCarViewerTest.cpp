// The application's frame with the car viewer: the environment map drawn
// around the viewer's racer takes the viewer's sky dome and road as its
// geometry.
#include <vector>
#include <gtest/gtest.h>

#include "RecordingPlatform.h"
#include "SaveSystemReset.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "app/errors/WiiReset.h"
#include "app/input/WiiPadAssignment.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "devtools/viewers/CarViewerState.h"
#include "engine/effects/EnvMap.h"
#include "engine/effects/KoDynamicEnvMapWii.h"
#include "engine/effects/KoPostEffectWii.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GXState.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"

namespace {

// The primitives drawn into the environment map's faces, read from what the
// chip draws (the map is drawn only for a reader, which also has the chip
// play the models' lists).
uint32_t s_facePrimitives = 0;
std::vector<host_gx::DrawRecord>* s_drawn = nullptr;
void CountFace()
{
    const size_t before = s_drawn->size();
    Render4DynamicEnvMaps();
    s_facePrimitives += static_cast<uint32_t>(s_drawn->size() - before);
}

// The application started on the sample disc, with Blaze described and
// placed for the car viewer on the harbour, and a small dynamic
// environment map whose geometry is the application's.
class ApplicationCarViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host_dvd::SetRoot(KART_SAMPLE_DISC), host_dvd::RootStatus::Ok);
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        DVDInit();
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        m_app.Initialise();
        m_platform.Update();
        for (int i = 0; i < 2000 && SetupManager::FindGameSetup(Hash("SingleRace")) == nullptr; ++i)
            Step();
        ASSERT_NE(SetupManager::FindGameSetup(Hash("SingleRace")), nullptr);
        RaceManager& race = *RaceManager::s_pInstance;
        race.SetupRace(kGameType_CarViewer, 0, 3, 0);
        ASSERT_TRUE(race.AddCircuit("harbour_easy"));
        ASSERT_NE(race.AddRacer(Hash("blaze"), "STATE_Control_StartingGridHuman", 0), nullptr);
        // The race flow loads and places it, the loading screens answering
        // at once.
        SetupManager::TriggerLoadResources();
        for (int i = 0; i < 2000 && RaceHandler::GetCurrentState() != STATE_WaitingToStart; ++i) {
            if (SetupManager::IsResourceLoadingFinished())
                SetupManager::SetLoadingScriptComplete();
            SetupManager::SetInGameLoadingScriptComplete();
            Step();
        }
        ASSERT_EQ(RaceHandler::GetCurrentState(), STATE_WaitingToStart);
        BKTCameraManager::AddRacer(race.GetRacer(0), 0); // as the race scripts give view 0 its racer
        ASSERT_NE(RaceManager::GetLocalRacer(0), nullptr);

        m_envMap.Init(GX_TF_RGB565, 16, false, GX_TF_RGB565, 8, false);
        m_envMap.m_pRenderEnvironmentCallbackFunc = CountFace;
        g_pDynamicEnvMap = &m_envMap;
        // Any forest makes the environment current, until the race's load makes
        // the track's own current.
        EnvMap::s_pCurrentEnvMapForest = reinterpret_cast<KoRenderForest*>(&m_envMap);

        m_viewer.OnEnter();
        for (int i = 0; i < 200 && m_viewer.m_eMode != CarViewerState::kViewer; ++i) {
            ResourceManager::s_pResourceManager->Update();
            m_viewer.UpdateLogic();
        }
        ASSERT_EQ(m_viewer.m_eMode, CarViewerState::kViewer);
        m_viewer.Flags().m_bEnvironmentHidden = true; // the view itself draws no road
        // This platform brings no post effects up, and the viewer's
        // definitions would switch them on.
        m_postEffects = KoPostEffectWii::ms_bEnabled;
        KoPostEffectWii::ms_bEnabled = false;
    }
    void TearDown() override
    {
        host_gx::SetDrawSink(nullptr);
        s_drawn = nullptr;
        m_viewer.OnExit();
        KoPostEffectWii::ms_bEnabled = m_postEffects;
        EnvMap::DestroyGeometry(); // the objects of the forest the race loaded
        EnvMap::s_pAltGeometryResetFunc = nullptr;
        g_pDynamicEnvMap = nullptr;
        if (RaceManager::s_pInstance != nullptr)
            RaceManager::s_pInstance->CleanupRace(false);
        // The viewer's racer held controller 0 in play: later games find it free.
        ClearInteresting();
        ClearKeepAlive(true);
        // Nor a save the application started, nor the power lock it holds.
        ResetSaveSystem();
        Wii_SetPowerLock(ePowerLock_SaveGame, false);
        g_activeTTYOutputTypes = m_savedTTY;
    }
    void Step()
    {
        m_platform.Advance(20);
        m_app.Update();
        m_platform.Clear();
    }
    GameTimeScope m_clock;
    RecordingPlatform m_platform;
    KoApplication m_app{m_platform};
    KoDynamicEnvMapWii m_envMap;
    std::vector<host_gx::DrawRecord> m_drawn;
    CarViewerState m_viewer{nullptr};
    uint32_t m_savedTTY = 0;
    bool m_postEffects = true;
};

TEST_F(ApplicationCarViewer, TheEnvironmentMapOfASingleViewTakesTheViewersSkyAndRoadWhileTheViewerIsActive)
{
    ASSERT_EQ(KoCameraManager::ms_uNumViews, 1u);
    s_drawn = &m_drawn;
    host_gx::SetDrawSink(&m_drawn);
    m_app.Render(); // this face still draws the environment forest's objects
    EXPECT_EQ(EnvMap::s_pAltGeometryResetFunc, &CarViewerState::RenderEnvironment);
    // A face a frame: the whole cube in six.
    s_facePrimitives = 0;
    for (int face = 0; face < 6; ++face)
        m_app.Render();
    EXPECT_GT(s_facePrimitives, 0u) << "the viewer's sky dome and road";

    // Two views draw the map as well: a split screen's karts keep their
    // paint.
    KoCameraManager::SetCamera(nullptr, 1);
    ASSERT_EQ(KoCameraManager::ms_uNumViews, 2u);
    EnvMap::s_pAltGeometryResetFunc = nullptr;
    m_app.Render();
    EXPECT_EQ(EnvMap::s_pAltGeometryResetFunc, &CarViewerState::RenderEnvironment);
    KoCameraManager::RemoveView(1);

    // With the viewer left, the map draws the harbour's environment forest,
    // which the viewer's race loaded.
    m_viewer.OnExit();
    m_app.Render();
    EXPECT_EQ(EnvMap::s_pAltGeometryResetFunc, nullptr);
    s_facePrimitives = 0;
    for (int face = 0; face < 6; ++face)
        m_app.Render();
    EXPECT_GT(s_facePrimitives, 0u) << "the harbour's surroundings";
}

} // namespace
