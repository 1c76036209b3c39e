#include "devtools/ModelViewerState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../racer/SampleDiscStart.h"
#include "devtools/FileMenu.h"
#include "devtools/KoDebugMenu.h"
#include "devtools/KoDebugMenuItems.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/light/KoLightManager.h"

namespace {

using namespace ModelViewer;

// The model viewer on the sample disc: its debug lights and the models of
// the Resource folder.
class ModelViewerDiscTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        ASSERT_NO_FATAL_FAILURE(StartOnSampleDisc());
        KoLightManager::Initialise();
    }
    void TearDown() override
    {
        SetupManager::UnloadAllResources();
        SetupManager::Destroy();
        ResourceManager::Destroy();
        ResetSurfaceTypes();
        SetForestHooks({});
        VISetPostRetraceCallback(nullptr);
        g_activeTTYOutputTypes = m_savedTTY;
    }
    uint32_t m_savedTTY = 0;
};

TEST_F(ModelViewerDiscTest, EnteringLightsTheViewerAndListsTheModels)
{
    ModelViewerState viewer;
    viewer.OnEnter();
    ASSERT_NE(spVD->pDebugLightForest, nullptr);
    EXPECT_NE(spVD->pDebugLightInstance, nullptr);
    EXPECT_STREQ(spVD->pLightMenu->GetSelectedName(), "None");
    EXPECT_TRUE(spVD->pLightMenu->SetSelectionByName("defaultlights.Forest"));
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < spVD->pFileMenu->m_uNumEntries; ++i)
        listed.emplace_back(spVD->pFileMenu->m_Entry[i].szName);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "machine.vif"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "tracks"), listed.end());
    EXPECT_EQ(KoDebugPrint::ms_heightScale, 1.5f);
    viewer.OnExit();
    EXPECT_EQ(KoDebugPrint::ms_heightScale, 1.0f);
    EXPECT_EQ(KoLightManager::GetCurrentLightGroup(), KoLightManager::GetLightGroup(KoLightManager::kDefaultGroup));
    EXPECT_EQ(KoLightManager::GetLightGroup(Hash("defaultlights.Forest")), nullptr);
}

} // namespace
