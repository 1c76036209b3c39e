// The model viewer on a disc the test writes: a model file of an animated,
// a static and a collision-carrying tree chosen from the file menu, its
// outliner and text dump, the grid, a second model sent by the PC tool over
// loopback, and the first reloaded beside it.
#include "devtools/viewers/ModelViewerState.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../framework/TTYCapture.h"
#include "LoopbackTool.h"
#include "MinePreview.h"
#include "ModelImage.h"
#include "ModelText.h"
#include "OutlinerLines.h"
#include "TestDisc.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/debugmenu/FileMenu.h"
#include "devtools/debugmenu/KoDebugMenu.h"
#include "devtools/debugmenu/KoDebugMenuItems.h"
#include "devtools/viewers/ModelViewerPreviews.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/light/KoLightManager.h"
#include "foundation/VornHash.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/loading/ResourceManager.h"
#include "script/debug/VrnScriptVMDebugTransportSockets.h"

namespace {

using namespace ModelViewer;

// The spinner plays "Auto"; the crate carries a collision sphere on its
// root and a collision mesh on its lid. The group makes the viewer show
// every tree.
constexpr const char* kBoxModel = R"(
forest box.Forest
material grey colour 128 128 128 255
tree spinner
branch arm spinner at 0 1 0
mesh arm
primitive grey
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
clip Auto 20 6
key arm 0 rotate 0 1 0 0
key arm 20 rotate 0 1 0 90
tree still
mesh still
primitive grey
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
tree crate
branch lid crate at 0 2 0
mesh crate
primitive grey
vertex 0 0 0
vertex 2 0 0
vertex 0 2 0
strip 0 1 2
group box spinner still crate
)";

model::ModelFile BoxModelFile(std::string& error)
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    if (!model::ParseModelText(kBoxModel, forests, error))
        return {};
    model::Tree& crate = forests.front().second.trees.back();
    crate.collisions = {
        {.name = Hash("ball"), .type = 1, .branch = 0, .sphere = {0, 1, 0, 1.5f}},
        {.name = Hash("lid"), .type = 3, .branch = 1, .triangles = {{0, 0, 0, 1, 2, 0, 0, 1, 0, 0, 2, 1}},
         .extents = {1, 0.1f, 1, 0}},
    };
    return model::BuildModelFile(forests);
}

// The master controller as the viewer reads it.
struct BoxViewerPad {
    std::set<DevToolsInput> held;
    std::set<DevToolsInput> pressed;
};
BoxViewerPad* g_boxViewerPad = nullptr;

KoDebugTreeItem* LineNamed(const std::vector<KoDebugTreeItem*>& lines, const std::string& text)
{
    for (KoDebugTreeItem* line : lines)
        if (text == line->m_pTextBuffer)
            return line;
    return nullptr;
}

// The outliner's top lines, the page's close item left out.
std::vector<KoDebugTreeItem*> ForestLines()
{
    std::vector<KoDebugTreeItem*> lines;
    for (KoDebugMenuItem* item = spVD->pOutliner->m_pFirstItem->m_pNext; item != nullptr; item = item->m_pNext)
        lines.push_back(static_cast<KoDebugTreeItem*>(item));
    return lines;
}

class ModelViewerBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        const model::ModelFile box = BoxModelFile(error);
        ASSERT_FALSE(box.vif.empty()) << error;
        m_disc.Write("Resource/box.vif", box.vif);
        m_disc.Write("Resource/box.vig", box.vig);
        m_disc.Mount();
        RegisterGameChunkHandlers(g_kviff_loader);
        SetForestHooks(KoForestHooks());
        ResourceManager::Create();
        KoLightManager::Initialise();
        g_boxViewerPad = &m_pad;
        m_savedHooks = GetDevToolsAppHooks();
        DevToolsAppHooks hooks;
        hooks.held = [](DevToolsInput input) { return g_boxViewerPad->held.count(input) != 0; };
        hooks.pressedOnce = [](DevToolsInput input) { return g_boxViewerPad->pressed.count(input) != 0; };
        hooks.controllerConnected = [](int32_t controller) { return controller == 0; };
        hooks.controllerValue = [](int32_t, DevToolsInput input) {
            return g_boxViewerPad->held.count(input) != 0 ? 1.0f : 0.0f;
        };
        SetDevToolsAppHooks(hooks);
        // The PC tool's link on loopback, at a port of the system's choice.
        delete spVD;
        m_transport = new VrnScriptVMDebugTransportSockets(0, 0x7F000001);
        spVD = new SViewerData(m_transport);
        m_viewer.OnEnter();
    }
    void TearDown() override
    {
        m_viewer.OnExit();
        delete spVD;
        spVD = nullptr;
        if (m_tool >= 0)
            close(m_tool);
        SetDevToolsAppHooks(m_savedHooks);
        g_boxViewerPad = nullptr;
        ResourceManager::Destroy();
        SetForestHooks({});
    }
    // One update with `held` held and `pressed` pressed.
    void Step(std::set<DevToolsInput> held, std::set<DevToolsInput> pressed = {})
    {
        m_pad.held = std::move(held);
        m_pad.pressed = std::move(pressed);
        m_viewer.OnUpdate();
    }
    // Single presses of `input`, released between them.
    void Press(DevToolsInput input, int times)
    {
        for (int i = 0; i < times; ++i) {
            Step({input});
            Step({});
        }
    }

    TestDisc m_disc;
    BoxViewerPad m_pad;
    DevToolsAppHooks m_savedHooks;
    VrnScriptVMDebugTransportSockets* m_transport = nullptr; // the viewer's
    ModelViewerState m_viewer;
    int m_tool = -1; // the PC tool's end of the link
};

TEST_F(ModelViewerBoxTest, AChosenModelIsOutlinedDumpedAndJoinedByASentOne)
{
    // "Models" lists box.vif; choosing it loads it.
    int models = 0;
    for (KoDebugMenuItem* item = spVD->pMenu->m_pFirstItem; item != spVD->pFileMenu; item = item->m_pNext)
        ++models;
    Press(DevToolsInput::PadDown, models);
    Step({}, {DevToolsInput::ButtonBottom});
    ASSERT_EQ(spVD->pMenu->m_pSelectedSubMenu, spVD->pFileMenu);
    ASSERT_EQ(spVD->pFileMenu->m_uNumEntries, 1u);
    EXPECT_STREQ(spVD->pFileMenu->m_Entry[0].szName, "box.vif");
    Step({}, {DevToolsInput::ButtonBottom});
    EXPECT_STREQ(spVD->loadingPath, "Resource/box.vif");
    for (int i = 0; i < 200 && spVD->mode == 0; ++i) {
        ResourceManager::s_pResourceManager->Update();
        Step({});
    }
    ASSERT_EQ(spVD->mode, 1);

    // One entry: an object for the spinner, instances for the others.
    MayaPreviewForest* box = FindEntry("box.Forest");
    ASSERT_EQ(box, &spVD->pPreviewForests[0]);
    EXPECT_TRUE(spVD->pPreviewForests[1].IsFree());
    ASSERT_NE(box->ObjectFactory.m_pObjectList, nullptr);
    EXPECT_EQ(box->ObjectFactory.m_pObjectList->m_pNext, nullptr);
    EXPECT_EQ(spVD->treeQty, 3u);
    EXPECT_EQ(spVD->branchQty, 5u);
    EXPECT_EQ(spVD->meshQty, 3u);
    EXPECT_EQ(spVD->primQty, 3u);

    std::vector<KoDebugTreeItem*> forests = ForestLines();
    ASSERT_EQ(LineTexts(forests), std::vector<std::string>{"box.Forest - <trees:3>"});
    const std::vector<KoDebugTreeItem*> instances = ChildLines(forests[0]);
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_STREQ(instances[0]->m_pTextBuffer, "spinner") << "the dynamic object first";
    EXPECT_EQ(LineTexts(ChildLines(instances[0])),
              (std::vector<std::string>{"<branches:2 meshes:1 prims:1(0)>", "<animations - 1>"}));
    KoDebugTreeItem* crate = LineNamed(instances, "crate");
    ASSERT_NE(crate, nullptr);
    auto* summary = static_cast<KoDebugFuncTreeItem*>(crate->m_pFirstChild);
    EXPECT_STREQ(summary->m_pTextBuffer, "<branches:2 meshes:1 prims:1(0)>");
    summary->Select();
    const std::vector<KoDebugTreeItem*> roots = ChildLines(summary);
    ASSERT_EQ(LineTexts(roots), std::vector<std::string>{"crate"});
    const std::vector<KoDebugTreeItem*> crateLines = ChildLines(roots[0]);
    ASSERT_EQ(LineTexts(crateLines), (std::vector<std::string>{"<Mesh>crate", "<collision sphere>", "lid"}));
    EXPECT_EQ(LineTexts(ChildLines(crateLines[0])), std::vector<std::string>{"grey"});
    EXPECT_EQ(LineTexts(ChildLines(crateLines[2])), std::vector<std::string>{"<collision mesh>"});

    // Grid "XY+XZ+YZ" on the reopened menu (its cursor still on "Models"):
    // three planes of 21 lines each way.
    Step({}, {DevToolsInput::ButtonBottom});
    ASSERT_TRUE(spVD->pMenu->IsVisible());
    Press(DevToolsInput::PadDown, 1);
    const int before = MenuInt(spVD->pDrawGrid);
    for (int i = 0; i < 8 && MenuInt(spVD->pDrawGrid) != 7; ++i)
        Press(DevToolsInput::PadRight, 1);
    ASSERT_NE(MenuInt(spVD->pDrawGrid), before) << "the cursor is on Grid";
    EXPECT_STREQ(static_cast<KoEnumMenuItem*>(spVD->pMenu->m_pCurrentItem)->GetSelectedName(), "XY+XZ+YZ");
    Debug_InitDebugPrims(false);
    Debug_SetBatch(0);
    Debug_ResetBatchedPrims(0);
    m_viewer.OnRender();
    EXPECT_EQ(s3dLines[0].vertsUsed, 2u * 126u);
    Debug_DeleteDebugPrims();

    // The crate focused from its line, "TTY Dump Selected" (15 rows below
    // Grid) prints its tree alone.
    static_cast<KoDebugFuncTreeItem*>(crate)->Select();
    ASSERT_NE(spVD->pFocusInstance, nullptr);
    Press(DevToolsInput::PadDown, 15);
    testing::internal::CaptureStdout();
    Step({}, {DevToolsInput::ButtonBottom});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " crate\n"
                                                      "   [MESH] crate\n"
                                                      "      [PRIM] grey\n"
                                                      "    [COLLISION SPHERE]\n"
                                                      "    lid\n"
                                                      "       [COLLISION MESH]\n");

    // The PC tool sends the mine's model: a second entry with a light group
    // of its own, focused.
    std::string error;
    const std::vector<uint8_t> stream = MinePreviewStream(error);
    ASSERT_FALSE(stream.empty()) << error;
    Step({}); // the link listens
    ASSERT_NE(m_transport->GetListeningPort(), 0);
    m_tool = loopback_tool::ConnectLoopback(m_transport->GetListeningPort(), 5.0);
    ASSERT_GE(m_tool, 0);
    ASSERT_EQ(send(m_tool, stream.data(), stream.size(), MSG_NOSIGNAL), static_cast<ssize_t>(stream.size()));
    {
        TTYCapture said(tty::kModelViewer);
        for (int poll = 0; poll < 5000 && FindEntry("mine.vif") == nullptr; ++poll) {
            Step({});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_NE(said.Take().find("Model viewer: mine.vif from the preview link, 1 tree\n"), std::string::npos);
    }
    MayaPreviewForest* mine = FindEntry("mine.vif");
    ASSERT_EQ(mine, &spVD->pPreviewForests[1]);
    EXPECT_EQ(FindEntry("box.Forest"), box);
    EXPECT_EQ(spVD->iFocusForest, 1);
    EXPECT_NE(KoLightManager::GetLightGroup(Hash("mine.vif")), nullptr);
    ASSERT_EQ(spVD->numLightGroups, 2u);
    EXPECT_EQ(spVD->lightGroupHashes[1], Hash("mine.vif"));
    EXPECT_TRUE(spVD->pLightMenu->SetSelectionByName("mine.vif"));
    forests = ForestLines();
    EXPECT_EQ(LineTexts(forests), (std::vector<std::string>{"box.Forest - <trees:3>", "mine.vif - <trees:1>"}));

    // "Reload current model" (the menu's second row) loads box.vif again
    // into its old place; the sent model stays as it was.
    Press(DevToolsInput::PadUp, models + 15);
    Step({}, {DevToolsInput::ButtonBottom});
    EXPECT_EQ(spVD->mode, 0);
    EXPECT_TRUE(spVD->pPreviewForests[0].IsFree());
    for (int i = 0; i < 200 && spVD->mode == 0; ++i) {
        ResourceManager::s_pResourceManager->Update();
        Step({});
    }
    ASSERT_EQ(spVD->mode, 1);
    EXPECT_EQ(FindEntry("box.Forest"), &spVD->pPreviewForests[0]);
    EXPECT_EQ(FindEntry("mine.vif"), mine);
    EXPECT_NE(mine->pCpuData, nullptr);
    EXPECT_EQ(spVD->numLightGroups, 2u);
    EXPECT_EQ(LineTexts(ForestLines()), (std::vector<std::string>{"box.Forest - <trees:3>", "mine.vif - <trees:1>"}));
}

// Reloading before any file was chosen tries the empty name, which loads
// nothing: the viewer returns to viewing without entries.
TEST_F(ModelViewerBoxTest, ReloadingBeforeAnyChoiceLoadsNothing)
{
    Press(DevToolsInput::PadDown, 1); // "Reload current model"
    Step({}, {DevToolsInput::ButtonBottom});
    EXPECT_EQ(spVD->mode, 0);
    for (int i = 0; i < 200 && spVD->mode == 0; ++i) {
        ResourceManager::s_pResourceManager->Update();
        Step({});
    }
    EXPECT_EQ(spVD->mode, 1);
    EXPECT_STREQ(spVD->loadingPath, "");
    EXPECT_TRUE(ForestLines().empty());
}

} // namespace
