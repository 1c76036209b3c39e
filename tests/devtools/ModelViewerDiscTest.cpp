#include "devtools/viewers/ModelViewerState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../racer/SampleDiscStart.h"
#include "MachineScript.h"
#include "camera/BKTCameraPostProcessController.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/viewers/VMStateObjects.h"
#include "script/VrnScriptVM.h"
#include "scripthost/core/KoScriptMachine.h"
#include "scripthost/core/VrnScriptPackage.h"
#include "devtools/debugmenu/FileMenu.h"
#include "devtools/debugmenu/KoDebugMenu.h"
#include "devtools/debugmenu/KoDebugMenuItems.h"
#include "devtools/viewers/ModelViewerPreviews.h"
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

// The master controller as the viewer reads it, for the script-driven run.
struct ScriptedPad {
    std::set<DevToolsInput> held;
    std::set<DevToolsInput> pressed;
};
ScriptedPad* g_scriptedPad = nullptr;

float DefaultFogStart()
{
    for (uint32_t i = 0; i < FogController::m_numAttributeDefinitions; ++i)
        if (FogController::m_attributeDefinitions[i].m_nameHash == Hash("Default"))
            return FogController::m_attributeDefinitions[i].m_data.m_startDistance;
    return -1.0f;
}

int MenuCursor()
{
    int index = 0;
    for (KoDebugMenuItem* item = spVD->pMenu->m_pFirstItem; item != spVD->pMenu->m_pCurrentItem; item = item->m_pNext)
        ++index;
    return index;
}

// A script compiled as the game's are makes the viewer by name, enters it
// and updates it until it asks to leave; the pad walks its menu meanwhile.
TEST_F(ModelViewerDiscTest, AScriptRunsTheViewerThePadWalksItsMenuAndStartLeaves)
{
    ScriptedPad pad;
    g_scriptedPad = &pad;
    const DevToolsAppHooks saved = GetDevToolsAppHooks();
    DevToolsAppHooks hooks;
    hooks.held = [](DevToolsInput input) { return g_scriptedPad->held.count(input) != 0; };
    hooks.pressedOnce = [](DevToolsInput input) { return g_scriptedPad->pressed.count(input) != 0; };
    hooks.controllerConnected = [](int32_t controller) { return controller == 0; };
    hooks.controllerValue = [](int32_t, DevToolsInput input) { return g_scriptedPad->held.count(input) != 0 ? 1.0f : 0.0f; };
    SetDevToolsAppHooks(hooks);
    InstallStateObjectNatives();

    MachineScript script = CompileMachineScript(R"(
var viewer = StateObject_Create(#"ModelViewer");
StateObject_OnEnter(viewer);
yield;
while (StateObject_OnUpdate(viewer) == 0) { yield; }
StateObject_OnExit(viewer);
)",
                                                 "modelviewer.vsc");
    ASSERT_TRUE(script.error.empty()) << script.error;
    KoScriptMachine machine;
    machine.SetScript(&script.record, true);
    int owner = 0;
    ASSERT_FALSE(machine.Init(&owner));
    ASSERT_NE(spVD, nullptr);
    EXPECT_EQ(KoDebugPrint::ms_heightScale, 1.5f);
    // One update of the viewer with `held` held and `pressed` pressed.
    const auto step = [&](std::set<DevToolsInput> held, std::set<DevToolsInput> pressed = {}) {
        pad.held = std::move(held);
        pad.pressed = std::move(pressed);
        return machine.Update(&owner);
    };

    ASSERT_TRUE(spVD->pMenu->IsVisible()); // the menu opens with the viewer
    // Down held: a step at once, then every sixteenth.
    std::vector<int> moves;
    for (int held = 1; held <= 64; ++held) {
        const int before = MenuCursor();
        step({DevToolsInput::PadDown});
        if (MenuCursor() != before)
            moves.push_back(held);
    }
    EXPECT_EQ(moves, (std::vector<int>{1, 16, 32, 48, 64}));
    // Single presses to a row: Up or Down released between them.
    const auto moveTo = [&](int row) {
        for (int guard = 0; guard < 100 && MenuCursor() != row; ++guard) {
            step({});
            step({MenuCursor() > row ? DevToolsInput::PadUp : DevToolsInput::PadDown});
        }
        step({});
        return MenuCursor() == row;
    };
    // "Models" lists the disc's models and folders.
    int models = 0;
    for (KoDebugMenuItem* item = spVD->pMenu->m_pFirstItem; item != spVD->pFileMenu; item = item->m_pNext)
        ++models;
    ASSERT_TRUE(moveTo(models));
    step({}, {DevToolsInput::ButtonBottom});
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < spVD->pFileMenu->m_uNumEntries; ++i)
        listed.emplace_back(spVD->pFileMenu->m_Entry[i].szName);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "machine.vif"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "tracks"), listed.end());
    step({}, {DevToolsInput::ButtonRight}); // back to the menu
    ASSERT_TRUE(spVD->pMenu->IsVisible());
    // "Fog_StartDistance" raised: the fog's "Default" follows.
    ASSERT_TRUE(moveTo(models + 18)); // the menu's rows from "Models" down to it
    const float start = spVD->pFogStartDistance->get<float>();
    step({DevToolsInput::PadRight});
    step({});
    EXPECT_EQ(spVD->pFogStartDistance->get<float>(), start + 10.0f);
    EXPECT_EQ(DefaultFogStart(), start + 10.0f);
    // Start: the viewer asks to leave and the script ends it.
    EXPECT_TRUE(step({}, {DevToolsInput::ButtonStart}));
    machine.Clear(&owner);
    EXPECT_EQ(KoDebugPrint::ms_heightScale, 1.0f);
    EXPECT_EQ(KoLightManager::GetCurrentLightGroup(), KoLightManager::GetLightGroup(KoLightManager::kDefaultGroup));
    DestroyStateObjects();
    SetDevToolsAppHooks(saved);
    g_scriptedPad = nullptr;
}

} // namespace
