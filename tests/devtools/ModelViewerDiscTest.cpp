#include "devtools/ModelViewerState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../racer/SampleDiscStart.h"
#include "devtools/FileMenu.h"
#include "devtools/KoDebugMenu.h"
#include "devtools/KoDebugMenuItems.h"
#include "devtools/ModelViewerPreviews.h"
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

// A file chosen from the menu becomes entries once loaded, and the
// outliner lists them; a summary line fills its branches once.
TEST_F(ModelViewerDiscTest, AChosenFileBecomesEntriesAndOutlinerLines)
{
    ModelViewerState viewer;
    viewer.OnEnter();
    char path[] = "Resource/machine.vif";
    LoadModel(path);
    EXPECT_EQ(spVD->mode, 0);
    EXPECT_FALSE(spVD->pMenu->IsVisible());
    for (int i = 0; i < 200 && spVD->mode == 0; ++i) {
        ResourceManager::s_pResourceManager->Update();
        viewer.OnUpdate();
    }
    ASSERT_EQ(spVD->mode, 1);
    MayaPreviewForest* machine = FindEntry("Machine.Forest");
    ASSERT_NE(machine, nullptr);
    EXPECT_NE(machine->ObjectFactory.m_pObjectList, nullptr) << "the fan animates";
    EXPECT_GE(spVD->treeQty, 2u);
    // The forest line of the machine, then its first instance's summary.
    KoDebugTreeItem* forestLine = nullptr;
    for (KoDebugMenuItem* item = spVD->pOutliner->m_pFirstItem; item != nullptr; item = item->m_pNext)
        if (auto* line = static_cast<KoDebugTreeItem*>(item); item != spVD->pOutliner->m_pFirstItem &&
                                                              std::string(line->m_pTextBuffer).rfind("Machine.Forest", 0) == 0)
            forestLine = line;
    ASSERT_NE(forestLine, nullptr);
    EXPECT_STREQ(forestLine->m_pTextBuffer, "Machine.Forest - <trees:2>");
    KoDebugTreeItem* instance = forestLine->m_pFirstChild;
    ASSERT_NE(instance, nullptr);
    auto* summary = static_cast<KoDebugFuncTreeItem*>(instance->m_pFirstChild);
    ASSERT_NE(summary, nullptr);
    summary->Select();
    ASSERT_NE(summary->m_pFirstChild, nullptr);
    KoDebugTreeItem* lastBranch = summary->m_pLastChild;
    summary->Select();
    EXPECT_EQ(summary->m_pLastChild, lastBranch) << "filled once";
    viewer.OnExit();
}

} // namespace
