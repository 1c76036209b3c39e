#include "devtools/ModelViewerState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "../script/debug/MemoryTransport.h"
#include "MinePreview.h"
#include "TestDisc.h"
#include "VrnScriptDebugClient.h"
#include "camera/BKTCameraPostProcessController.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/KoDebugMenu.h"
#include "devtools/KoDebugMenuItems.h"
#include "devtools/ModelViewerDrawing.h"
#include "devtools/ModelViewerOutliner.h"
#include "devtools/ModelViewerPreviews.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightManager.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/memory/AppFunctions.h"

namespace {

using namespace ModelViewer;

// The master controller as the viewer reads it.
struct ViewerPad {
    std::set<DevToolsInput> held;
    std::set<DevToolsInput> pressed;
};
ViewerPad* g_viewerPad = nullptr;

class ModelViewerStateTest : public ::testing::Test {
protected:
    ModelViewerStateTest()
    {
        g_viewerPad = &m_pad;
        m_saved = GetDevToolsAppHooks();
        DevToolsAppHooks hooks;
        hooks.held = [](DevToolsInput input) { return g_viewerPad->held.count(input) != 0; };
        hooks.pressedOnce = [](DevToolsInput input) { return g_viewerPad->pressed.count(input) != 0; };
        hooks.controllerConnected = [](int32_t controller) { return controller == 0; };
        hooks.controllerValue = [](int32_t, DevToolsInput input) { return g_viewerPad->held.count(input) != 0 ? 1.0f : 0.0f; };
        SetDevToolsAppHooks(hooks);
        KoLightManager::Initialise();
        m_viewer.OnEnter();
    }
    ~ModelViewerStateTest() override
    {
        m_viewer.OnExit();
        SetDevToolsAppHooks(m_saved);
        g_viewerPad = nullptr;
        KoDebugPrint::Clear();
    }
    // One step with `held` held (pressed on the first step of a hold).
    int Step(std::set<DevToolsInput> held, std::set<DevToolsInput> pressed = {})
    {
        m_pad.held = held;
        m_pad.pressed = pressed;
        return m_viewer.OnUpdate();
    }
    int CursorIndex() const
    {
        int index = 0;
        for (KoDebugMenuItem* item = spVD->pMenu->m_pFirstItem; item != spVD->pMenu->m_pCurrentItem; item = item->m_pNext)
            ++index;
        return index;
    }

    TestDisc m_disc;
    ViewerPad m_pad;
    DevToolsAppHooks m_saved;
    ModelViewerState m_viewer;
};

TEST_F(ModelViewerStateTest, AHeldDirectionRepeatsAtOnceEverySixteenThenEverySecondStep)
{
    std::vector<int> moves;
    for (int step = 1; step <= 68; ++step) {
        const int before = CursorIndex();
        Step({DevToolsInput::PadDown});
        if (CursorIndex() != before)
            moves.push_back(step);
    }
    EXPECT_EQ(moves, (std::vector<int>{1, 16, 32, 48, 64, 66, 68}));
    Step({});
    const int before = CursorIndex();
    Step({DevToolsInput::PadDown});
    EXPECT_EQ(CursorIndex(), before + 1) << "a new hold fires at once";
}

TEST_F(ModelViewerStateTest, StartLeavesBeforeAnyOtherInputOfTheStep)
{
    EXPECT_EQ(Step({DevToolsInput::ButtonRight}, {DevToolsInput::ButtonStart, DevToolsInput::ButtonRight}), 1);
    EXPECT_TRUE(spVD->pMenu->IsVisible());
    EXPECT_EQ(Step({}, {DevToolsInput::ButtonRight}), 0);
    EXPECT_FALSE(spVD->pMenu->IsVisible());
    Step({}, {DevToolsInput::ButtonBottom});
    EXPECT_TRUE(spVD->pMenu->IsVisible());
}

TEST_F(ModelViewerStateTest, WithAPageOpenTheDPadDrivesTheMenuNotTheCamera)
{
    g_FreeCam.m_fFrameRotateX = g_FreeCam.m_fFrameRotateY = g_FreeCam.m_fFrameMoveY = 0.0f;
    Step({DevToolsInput::LeftPadX, DevToolsInput::LeftPadY, DevToolsInput::ButtonTop});
    EXPECT_EQ(g_FreeCam.m_fFrameRotateX, 0.0f);
    EXPECT_EQ(g_FreeCam.m_fFrameRotateY, 0.0f);
    EXPECT_EQ(g_FreeCam.m_fFrameMoveY, 1.0f);
    Step({}, {DevToolsInput::ButtonRight}); // closed
    Step({DevToolsInput::LeftPadX, DevToolsInput::ButtonLeftStick});
    EXPECT_EQ(g_FreeCam.m_fFrameRotateX, 1.0f);
    EXPECT_EQ(g_FreeCam.m_fFrameMoveY, 1.0f);
}

TEST_F(ModelViewerStateTest, TheOpenMenuEditsTheFogLive)
{
    *spVD->pFogStartDistance = 0.0f;
    Step({});
    const auto defaultFog = [] {
        for (uint32_t i = 0; i < FogController::m_numAttributeDefinitions; ++i)
            if (FogController::m_attributeDefinitions[i].m_nameHash == Hash("Default"))
                return FogController::m_attributeDefinitions[i].m_data.m_startDistance;
        return -1.0f;
    };
    EXPECT_EQ(defaultFog(), 0.0f);
    *spVD->pFogStartDistance = 120.0f;
    Step({});
    EXPECT_EQ(defaultFog(), 120.0f);
}

TEST_F(ModelViewerStateTest, ReEnteringKeepsTheSpeedBonesAndValuesAndResetsTheEnumerations)
{
    *spVD->pAnimate = 0;
    *spVD->pCamera = 1;
    *spVD->pAnimationSpeed = 0.5f;
    spVD->cameraSpeedToggle = 3;
    spVD->bDrawBones = true;
    spVD->pShadowColor->x = 1.0f;
    // A script holding the speed's variable keeps it alive between entries.
    VrnScriptVM::CreateGlobalVariable(Hash("Animation Speed"));
    m_viewer.OnExit();
    m_viewer.OnEnter();
    VrnScriptVM::RemoveGlobalVariable(Hash("Animation Speed"));
    EXPECT_EQ(spVD->pAnimate->get<int>(), 1);
    EXPECT_EQ(spVD->pCamera->get<int>(), 0);
    EXPECT_EQ(spVD->pAnimationSpeed->get<float>(), 0.5f);
    EXPECT_EQ(spVD->cameraSpeedToggle, 3);
    EXPECT_TRUE(spVD->bDrawBones);
    EXPECT_EQ(spVD->pShadowColor->x, 0.0f);
    EXPECT_EQ(spVD->numLightGroups, 1u) << "the group \"None\" alone without the debug lights";
}

TEST_F(ModelViewerStateTest, TheGridDrawsTwentyOneLinesEachWayPerPlane)
{
    const struct {
        int grid;
        uint32_t lines;
    } cases[] = {{0, 0}, {1, 42}, {6, 84}, {7, 126}};
    Debug_InitDebugPrims(false);
    for (const auto& c : cases) {
        Debug_SetBatch(0);
        Debug_ResetBatchedPrims(0);
        *spVD->pDrawGrid = c.grid;
        DrawGrid();
        EXPECT_EQ(s3dLines[0].vertsUsed, 2 * c.lines) << c.grid;
    }
    Debug_DeleteDebugPrims();
}

TEST_F(ModelViewerStateTest, EntriesKeepTheirPlacesWhenTheArrayGrows)
{
    std::vector<std::string> names;
    for (int i = 0; i < 65; ++i)
        names.push_back("forest " + std::to_string(i));
    for (int i = 0; i < 64; ++i)
        TakeEntry(names[static_cast<size_t>(i)].c_str());
    EXPECT_EQ(spVD->maxPreviewForests, 64);
    MayaPreviewForest& last = TakeEntry(names[64].c_str());
    EXPECT_EQ(spVD->maxPreviewForests, 128);
    EXPECT_EQ(&last, &spVD->pPreviewForests[64]);
    EXPECT_EQ(FindEntry("forest 10"), &spVD->pPreviewForests[10]);
    FindEntry("forest 10")->Release();
    EXPECT_EQ(FindEntry("forest 10"), nullptr);
    EXPECT_EQ(&TakeEntry("again"), &spVD->pPreviewForests[10]) << "a free entry is taken first";
}

TEST_F(ModelViewerStateTest, LightGroupsAreOfferedUnderLightingAndDroppedAgain)
{
    KoEnumMenuItem& lighting = *spVD->pLightMenu;
    AddLightGroup("a.vif");
    AddLightGroup("b.vif");
    EXPECT_EQ(spVD->numLightGroups, 3u);
    EXPECT_STREQ(lighting.GetSelectedName(), "None");
    EXPECT_TRUE(lighting.SetSelectionByName("b.vif"));
    DropLightGroup("b.vif");
    EXPECT_EQ(spVD->numLightGroups, 2u);
    EXPECT_EQ(KoLightManager::GetLightGroup(Hash("b.vif")), nullptr);
    EXPECT_STREQ(lighting.GetSelectedName(), "a.vif");
    EXPECT_EQ(KoLightManager::GetCurrentLightGroup(), KoLightManager::GetLightGroup(Hash("a.vif")));
    AddLightGroup("a.vif"); // once only
    EXPECT_EQ(spVD->numLightGroups, 2u);
    // The menu keeps the names, not copies.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("group " + std::to_string(i));
    for (const std::string& name : names)
        AddLightGroup(name.c_str());
    EXPECT_EQ(spVD->numLightGroups, 32u);
}

// An override line steps its float by 0.05 from 1.0: 2.00 after the 20th
// selection, 0.00 after the 21st.
TEST_F(ModelViewerStateTest, AnOverrideLineStepsItsFloatAndWraps)
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText("forest lamps\ntree lamp\nfloat glow 0.5\n", forests, error)) << error;
    const model::Images images = model::BuildForest(forests.front().second);
    auto* data = static_cast<uint8_t*>(AppFunctions::Aligned_Allocate(32, static_cast<uint32_t>(images.data.size())));
    std::memcpy(data, images.data.data(), images.data.size());
    KoRenderForest* forest = KoRenderForest::CreateFromFileInMemory(data, data, static_cast<uint32_t>(images.data.size()),
                                                                    nullptr, 0);
    ASSERT_NE(forest, nullptr);
    KoRenderInstance* instance = forest->CreateAutoInstances(false);
    ASSERT_NE(instance, nullptr);
    {
        KoDebugTreeItem root("root", 0);
        Outliner_PopulateInstance(&root, instance, nullptr);
        auto* line = static_cast<KoDebugTreeItem*>(root.m_pFirstChild);
        ASSERT_NE(line, nullptr);
        auto* overrides = static_cast<KoDebugFuncTreeItem*>(line->m_pFirstChild->m_pNext);
        ASSERT_NE(overrides, nullptr);
        EXPECT_STREQ(overrides->m_pTextBuffer, "<overrides - 1>");
        overrides->Select();
        overrides->Select(); // filled once
        ASSERT_EQ(overrides->m_pFirstChild, overrides->m_pLastChild);
        auto* override = static_cast<KoDebugFuncTreeItem*>(overrides->m_pFirstChild);
        for (int i = 0; i < 20; ++i)
            override->Select();
        EXPECT_NE(std::strstr(override->m_pTextBuffer, ": 2.00"), nullptr) << override->m_pTextBuffer;
        override->Select();
        EXPECT_NE(std::strstr(override->m_pTextBuffer, ": 0.00"), nullptr) << override->m_pTextBuffer;
        EXPECT_EQ(instance->m_pFloatAnimData[0], 0.0f);
    }
    delete instance;
    forest->Cleanup();
    AppFunctions::Aligned_Free(data);
}

// The PC tool sends the mine's model twice: one entry at one index, its
// light group offered, and the camera moved only the first time.
TEST_F(ModelViewerStateTest, AFileSentTwiceReplacesItsEntry)
{
    m_viewer.OnExit();
    delete spVD;
    auto* transport = new MemoryTransport;
    spVD = new SViewerData(transport);
    m_viewer.OnEnter();
    *spVD->pRefocusCamera = 1;
    std::string error;
    const std::vector<uint8_t> stream = MinePreviewStream(error);
    ASSERT_FALSE(stream.empty()) << error;
    const auto send = [&] {
        DebugStreamReader reader;
        reader.Feed(stream.data(), stream.size());
        DebugClientPacket packet;
        while (reader.Next(&packet))
            transport->incoming.push_back({packet.ident, packet.requestId, packet.body});
        for (int i = 0; i < 4 && !transport->incoming.empty(); ++i)
            Step({});
    };
    g_FreeCam.m_Position = KoVector3(100.0f, 100.0f, 100.0f);
    send();
    MayaPreviewForest* mine = FindEntry("mine.vif");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine, &spVD->pPreviewForests[0]);
    EXPECT_NE(mine->pCpuData, nullptr);
    EXPECT_NE(mine->ObjectFactory.m_pObjectList, nullptr);
    EXPECT_EQ(spVD->iFocusForest, 0) << "a new file is focused";
    EXPECT_NE(g_FreeCam.m_Position, KoVector3(100.0f, 100.0f, 100.0f));
    g_FreeCam.m_Position = KoVector3(100.0f, 100.0f, 100.0f);
    send();
    EXPECT_EQ(FindEntry("mine.vif"), mine);
    EXPECT_TRUE(spVD->pPreviewForests[1].IsFree());
    EXPECT_EQ(g_FreeCam.m_Position, KoVector3(100.0f, 100.0f, 100.0f)) << "a replaced file keeps the camera";
    m_viewer.OnExit();
    delete spVD;
    spVD = nullptr;
    m_viewer.OnEnter();
}

} // namespace
