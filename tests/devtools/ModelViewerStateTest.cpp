/*
 * Drives the model viewer one update at a time with a pad made of two sets of inputs, then reads
 * the results from the shared viewer data, the free camera, the fog definitions, the light groups
 * and the debug line batch. Input travels from Step into the pad, through the application hooks,
 * and into the viewer's OnUpdate. The outliner and drawing tests build small models, load them as
 * forests and make instances, then compare tree lines or queued vertices with numbers worked out
 * from the geometry. Much of the state is global, so the fixture enters the viewer before each
 * test and leaves it afterwards, and tests that touch other globals put those back themselves.
 */
#include "devtools/viewers/ModelViewerState.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../script/debug/MemoryTransport.h"
#include "ForestFixtures.h"
#include "LightGroupsScope.h"
#include "MinePreview.h"
#include "OutlinerLines.h"
#include "RenderStateFixture.h"
#include "TestDisc.h"
#include "VrnScriptDebugClient.h"
#include "camera/BKTCameraManager.h"
#include "camera/BKTCameraPostProcessController.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/debugmenu/KoDebugMenu.h"
#include "devtools/debugmenu/KoDebugMenuItems.h"
#include "devtools/viewers/ModelViewerDrawing.h"
#include "devtools/viewers/ModelViewerOutliner.h"
#include "devtools/viewers/ModelViewerPreviews.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoImmediateDraw.h"
#include "engine/forest/KoBlindData.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "foundation/memory/AppFunctions.h"
#include "objects/BKTDynamicObject.h"
#include "racer/anim/RacerAnimation.h"

namespace {

using namespace ModelViewer;

// The master controller as the viewer reads it.
struct ViewerPad {
    // Answers the held hook and also stands in for analogue values: an input in this set reads as
    // 1.0, any other as 0.0. There is nothing in between, so camera tests expect exactly 0 or 1.
    std::set<DevToolsInput> held;
    // Inputs that count as newly pressed for the current step. The set is independent of `held`,
    // so a test can report a press without a hold, or a hold without a press.
    std::set<DevToolsInput> pressed;
};
// The hook lambdas capture nothing and reach the pad through this pointer. It is set only while a
// fixture exists, so the hooks must not be called outside that time.
ViewerPad* g_viewerPad = nullptr;

// Enters a viewer for each test and leaves it afterwards. The pad, the hooks, the camera and the
// shown forests all belong to the fixture, and the order of construction and destruction matters
// because the viewer reaches them through globals.
class ModelViewerStateTest : public ::testing::Test {
protected:
    // The pad and the hooks go in first and the light manager is initialised before OnEnter,
    // because the viewer may read input and does set up light groups from the moment it is
    // entered. The camera is copied before entering so that the copy is free of the viewer's
    // changes.
    ModelViewerStateTest()
    {
        g_viewerPad = &m_pad;
        m_saved = GetDevToolsAppHooks();
        DevToolsAppHooks hooks;
        hooks.held = [](DevToolsInput input) { return g_viewerPad->held.count(input) != 0; };
        hooks.pressedOnce = [](DevToolsInput input) { return g_viewerPad->pressed.count(input) != 0; };
        // Only controller 0 is connected, so the viewer has a single pad to read.
        hooks.controllerConnected = [](int32_t controller) { return controller == 0; };
        hooks.controllerValue = [](int32_t, DevToolsInput input) { return g_viewerPad->held.count(input) != 0 ? 1.0f : 0.0f; };
        SetDevToolsAppHooks(hooks);
        m_savedCamera = g_FreeCam;
        KoLightManager::Initialise();
        m_viewer.OnEnter();
    }
    // Undoes the constructor in reverse. This body runs before the members are destroyed, so the
    // viewer has let go of its entries by the time m_shown frees the forests they point to.
    ~ModelViewerStateTest() override
    {
        // A test may have left the viewer already, as PhasesCalledAfterLeavingDoNothing does, so
        // this can be a second OnExit in a row and has to be harmless then.
        m_viewer.OnExit();
        if (m_mixers)
            RemoveRacerAnimation(); // after the objects that hold mixers
        g_FreeCam = m_savedCamera;
        SetDevToolsAppHooks(m_saved);
        // Cleared only after the saved hooks are back, since the fixture's lambdas dereference
        // this pointer without checking it.
        g_viewerPad = nullptr;
        KoDebugPrint::Clear();
    }
    // One step with `held` held (pressed on the first step of a hold).
    int Step(std::set<DevToolsInput> held, std::set<DevToolsInput> pressed = {})
    {
        // Both sets are replaced, not added to, so an input missing from this call counts as
        // released. Step({}) therefore ends a hold. The result is the viewer's own: 1 when it asks
        // to leave, otherwise 0.
        m_pad.held = held;
        m_pad.pressed = pressed;
        return m_viewer.OnUpdate();
    }
    // Counts the items in front of the current one, so the first row is 0. The current item has to
    // be on the menu's list, because reaching it is what ends the walk.
    int CursorIndex() const
    {
        int index = 0;
        for (KoDebugMenuItem* item = spVD->pMenu->m_pFirstItem; item != spVD->pMenu->m_pCurrentItem; item = item->m_pNext)
            ++index;
        return index;
    }

    // Shows the forests of the model text as preview entries of their names,
    // their objects made (playing "Auto" when `play`) and placed; the forests
    // stay until the viewer has been left.
    void Show(const std::string& text, bool play)
    {
        // The assertions inside return from this helper alone, not from the test. Callers wrap it
        // in ASSERT_NO_FATAL_FAILURE so that a model that fails to parse or load also stops the
        // test.
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(text, forests, error)) << error;
        for (const auto& [name, forest] : forests) {
            // Entries keep a bare pointer to the forest, so ownership stays here. Holding each one
            // by unique_ptr keeps its address fixed while the vector grows.
            m_shown.push_back(std::make_unique<LoadedForest>(model::BuildForest(forest)));
            ASSERT_NE(m_shown.back()->forest, nullptr) << name;
            MayaPreviewForest& entry = TakeEntry(name.c_str());
            entry.pForest = m_shown.back()->forest;
            entry.ObjectFactory.AutoCreateObjects(entry.pForest, play, nullptr, 0);
            // World matrices are needed before anything can be focused or drawn in place. Objects
            // and static instances hang on two separate lists, and a forest may fill either or
            // both, so both are walked.
            for (BKTDynamicObject* object = entry.ObjectFactory.m_pObjectList; object != nullptr; object = object->m_pNext)
                object->m_pInstance->UpdateWorldTransforms();
            for (KoRenderInstance* at = entry.ObjectFactory.m_pStaticInstanceList; at != nullptr; at = at->m_pNext)
                at->UpdateWorldTransforms();
        }
    }
    // The game's animation mixers for the objects made from now on.
    void InstallMixers()
    {
        // Has to run before Show, because objects get their mixers when they are made; those
        // already made are not changed by it.
        InstallRacerAnimation({});
        // Tells the destructor to remove the mixers. Tests that never install them skip that step.
        m_mixers = true;
    }

    LightGroupsScope m_lights; // left last: the viewer's groups go first
    TestDisc m_disc;
    ViewerPad m_pad;
    DevToolsAppHooks m_saved;
    // A full copy of the global camera, since the viewer and many tests move it and the next test
    // should start from the same place.
    KoFreeCam m_savedCamera;
    ModelViewerState m_viewer;
    // Declared after m_viewer and so destroyed before it, which is fine only because the
    // destructor's body has already called OnExit by then.
    std::vector<std::unique_ptr<LoadedForest>> m_shown;
    bool m_mixers = false;
};

TEST_F(ModelViewerStateTest, AHeldDirectionRepeatsAtOnceEverySixteenThenEverySecondStep)
{
    std::vector<int> moves;
    // The expected steps are 1, then the multiples of 16 up to 64, then the even ones. Sixty-eight
    // steps are just enough to show the fast rate twice, at 66 and 68.
    for (int step = 1; step <= 68; ++step) {
        const int before = CursorIndex();
        Step({DevToolsInput::PadDown});
        if (CursorIndex() != before)
            moves.push_back(step);
    }
    EXPECT_EQ(moves, (std::vector<int>{1, 16, 32, 48, 64, 66, 68}));
    // One step without the direction ends the hold and restarts the count. Without it, the next
    // step would be the 69th of the same hold, which is odd and would not move the cursor.
    Step({});
    const int before = CursorIndex();
    Step({DevToolsInput::PadDown});
    EXPECT_EQ(CursorIndex(), before + 1) << "a new hold fires at once";
}

TEST_F(ModelViewerStateTest, StartLeavesBeforeAnyOtherInputOfTheStep)
{
    // ButtonRight closes the menu when it is pressed alone, as the next step shows. Here it
    // arrives together with ButtonStart, so a menu that is still visible proves that the step
    // ended before the other input was looked at.
    EXPECT_EQ(Step({DevToolsInput::ButtonRight}, {DevToolsInput::ButtonStart, DevToolsInput::ButtonRight}), 1);
    EXPECT_TRUE(spVD->pMenu->IsVisible());
    EXPECT_EQ(Step({}, {DevToolsInput::ButtonRight}), 0);
    EXPECT_FALSE(spVD->pMenu->IsVisible());
    Step({}, {DevToolsInput::ButtonBottom});
    EXPECT_TRUE(spVD->pMenu->IsVisible());
}

// The script that left the viewer may still be called for a frame's
// phases: they find the viewer gone (its menus freed) and do nothing.
TEST_F(ModelViewerStateTest, PhasesCalledAfterLeavingDoNothing)
{
    m_viewer.OnExit();
    ASSERT_EQ(spVD->pMenu, nullptr);
    m_viewer.OnPrepareForRendering();
    m_viewer.OnRender();
    m_viewer.OnRenderShadows();
    // The result is 0 rather than 1: a viewer that is already gone does not ask to leave again,
    // and neither the direction nor the button brings a menu back.
    EXPECT_EQ(Step({DevToolsInput::PadDown}, {DevToolsInput::ButtonRight}), 0);
    EXPECT_EQ(spVD->pMenu, nullptr);
}

TEST_F(ModelViewerStateTest, WithAPageOpenTheDPadDrivesTheMenuNotTheCamera)
{
    // Zeroed by hand so that a zero after the step can be told from a value left by an earlier
    // update.
    g_FreeCam.m_fFrameRotateX = g_FreeCam.m_fFrameRotateY = g_FreeCam.m_fFrameMoveY = 0.0f;
    // All three inputs read 1.0, but the two LeftPad axes belong to the menu while it is open and
    // leave the rotation at 0. ButtonTop is not taken by the menu and still moves the camera by 1.
    Step({DevToolsInput::LeftPadX, DevToolsInput::LeftPadY, DevToolsInput::ButtonTop});
    EXPECT_EQ(g_FreeCam.m_fFrameRotateX, 0.0f);
    EXPECT_EQ(g_FreeCam.m_fFrameRotateY, 0.0f);
    EXPECT_EQ(g_FreeCam.m_fFrameMoveY, 1.0f);
    Step({}, {DevToolsInput::ButtonRight}); // closed
    // With the menu closed, the same LeftPadX value of 1.0 reaches the camera as rotation.
    Step({DevToolsInput::LeftPadX, DevToolsInput::ButtonLeftStick});
    EXPECT_EQ(g_FreeCam.m_fFrameRotateX, 1.0f);
    EXPECT_EQ(g_FreeCam.m_fFrameMoveY, 1.0f);
}

TEST_F(ModelViewerStateTest, WhileAPageIsOpenTheCameraManagersDPadLockIsHeld)
{
    // The bit the viewer sets for itself. The flags are shared, so it may set and clear this bit
    // only: with 0x4 already there, the value goes from 0x4 to 0x6 and back to 0x4.
    constexpr uint32_t kPageLock = 0x2;
    constexpr uint32_t kOtherLock = 0x4; // another tool's, left alone
    BKTCameraManager::ms_uiDPadLockFlags = kOtherLock;
    Step({});
    EXPECT_EQ(BKTCameraManager::ms_uiDPadLockFlags, kPageLock | kOtherLock) << "the menu is open";
    spVD->pMenu->Hide();
    spVD->pOutliner->Show();
    // The lock is brought up to date by the update, not by Show or Hide, so a step is needed after
    // each change of page before the flags can be checked.
    Step({});
    EXPECT_EQ(BKTCameraManager::ms_uiDPadLockFlags, kPageLock | kOtherLock) << "the outliner is open";
    spVD->pOutliner->Hide();
    Step({});
    EXPECT_EQ(BKTCameraManager::ms_uiDPadLockFlags, kOtherLock);
    // Left with a page open, the viewer lets go of its lock.
    spVD->pMenu->Show();
    Step({});
    // No step follows, so OnExit itself has to clear the bit; otherwise it would stay set with no
    // viewer left to release it.
    m_viewer.OnExit();
    EXPECT_EQ(BKTCameraManager::ms_uiDPadLockFlags, kOtherLock);
    // The flags are static and the fixture does not save them, so the other tool's bit is removed
    // here before it can reach another test.
    BKTCameraManager::ms_uiDPadLockFlags = 0;
    m_viewer.OnEnter();
}

TEST_F(ModelViewerStateTest, TheOpenMenuEditsTheFogLive)
{
    *spVD->pFogStartDistance = 0.0f;
    // The first step brings the fog to a known 0, so the later 120 can only come from the second
    // edit. Both edits write the menu's variable, and it is the update that carries the value into
    // the fog definitions.
    Step({});
    const auto defaultFog = [] {
        for (uint32_t i = 0; i < FogController::m_numAttributeDefinitions; ++i)
            if (FogController::m_attributeDefinitions[i].m_nameHash == Hash("Default"))
                return FogController::m_attributeDefinitions[i].m_data.m_startDistance;
        // Returned when there is no definition called "Default". It differs from both expected
        // values, 0 and 120, so a missing definition fails the test instead of passing by chance.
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
    // The toggle and the bones flag are plain members of the viewer data, which outlives OnExit,
    // so they come back as they were left. The variables set above go through the script machine
    // and follow other rules.
    spVD->cameraSpeedToggle = 3;
    spVD->bDrawBones = true;
    spVD->pShadowColor->x = 1.0f;
    // A script holding the speed's variable keeps it alive between entries.
    VrnScriptVM::CreateGlobalVariable(Hash("Animation Speed"));
    m_viewer.OnExit();
    m_viewer.OnEnter();
    // Gives up the extra hold only after the viewer has been entered again. Released any earlier,
    // nothing would have kept the 0.5 alive between the two entries.
    VrnScriptVM::RemoveGlobalVariable(Hash("Animation Speed"));
    // Animate was set to 0 and Camera to 1 before leaving, so 1 and 0 show that the enumerations
    // went back to their starting choices. The speed survives because its variable was held.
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
    // The setting works as a set of bits, one for each plane. A plane takes 21 lines in each of
    // two directions, 42 in all: 1 draws one plane, 6 (4 + 2) draws two for 84 lines, and 7 draws
    // three for 126.
    const struct {
        int grid;
        uint32_t lines;
    } cases[] = {{0, 0}, {1, 42}, {6, 84}, {7, 126}};
    Debug_InitDebugPrims(false);
    for (const auto& c : cases) {
        // The batch is emptied for each case because lines add up in it. Without the reset, the
        // case for 6 would also count the 42 lines of the case before.
        Debug_SetBatch(0);
        Debug_ResetBatchedPrims(0);
        *spVD->pDrawGrid = c.grid;
        DrawGrid();
        // A line is two vertices, so 42 lines show as 84 used vertices.
        EXPECT_EQ(s3dLines[0].vertsUsed, 2 * c.lines) << c.grid;
    }
    Debug_DeleteDebugPrims();
}

TEST_F(ModelViewerStateTest, EntriesKeepTheirPlacesWhenTheArrayGrows)
{
    // One name more than the 64 entries the array starts with, so the last one forces it to grow.
    std::vector<std::string> names;
    for (int i = 0; i < 65; ++i)
        names.push_back("forest " + std::to_string(i));
    for (int i = 0; i < 64; ++i)
        TakeEntry(names[static_cast<size_t>(i)].c_str());
    EXPECT_EQ(spVD->maxPreviewForests, 64);
    // Taken after the first 64, so this call doubles the array to 128. The new entry lands at
    // index 64, straight after the old ones, and the earlier entries keep their indices.
    MayaPreviewForest& last = TakeEntry(names[64].c_str());
    EXPECT_EQ(spVD->maxPreviewForests, 128);
    EXPECT_EQ(&last, &spVD->pPreviewForests[64]);
    EXPECT_EQ(FindEntry("forest 10"), &spVD->pPreviewForests[10]);
    // Releasing an entry leaves a hole that can no longer be found by its old name. The next
    // TakeEntry fills index 10 instead of going on to 65.
    FindEntry("forest 10")->Release();
    EXPECT_EQ(FindEntry("forest 10"), nullptr);
    EXPECT_EQ(&TakeEntry("again"), &spVD->pPreviewForests[10]) << "a free entry is taken first";
}

TEST_F(ModelViewerStateTest, LightGroupsAreOfferedUnderLightingAndDroppedAgain)
{
    KoEnumMenuItem& lighting = *spVD->pLightMenu;
    AddLightGroup("a.vif");
    AddLightGroup("b.vif");
    // The two added groups and "None", which is there from the start. Adding a group does not
    // select it, so the menu still reads "None".
    EXPECT_EQ(spVD->numLightGroups, 3u);
    EXPECT_STREQ(lighting.GetSelectedName(), "None");
    EXPECT_TRUE(lighting.SetSelectionByName("b.vif"));
    // Drops the group that is selected at the time. The selection then has to move to one that
    // still exists, here "a.vif", and the light manager's current group has to move with it, or it
    // would be left on a group that is gone.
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
    // The list holds at most 32 groups. "None" and "a.vif" take two places, so 30 of the 40 names
    // are added and the remaining ten are turned away.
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
    // The forest is built inside this buffer, so the buffer is a separate allocation aligned to 32
    // bytes, which a plain vector's storage does not promise. It has to stay allocated until the
    // forest has been cleaned up.
    auto* data = static_cast<uint8_t*>(AppFunctions::Aligned_Allocate(32, static_cast<uint32_t>(images.data.size())));
    std::memcpy(data, images.data.data(), images.data.size());
    KoRenderForest* forest = KoRenderForest::CreateFromFileInMemory(data, data, static_cast<uint32_t>(images.data.size()),
                                                                    nullptr, 0);
    ASSERT_NE(forest, nullptr);
    KoRenderInstance* instance = forest->CreateAutoInstances(false);
    ASSERT_NE(instance, nullptr);
    {
        // The block ends the tree lines' life before the instance is deleted, since the lines
        // refer to the instance and its override values.
        KoDebugTreeItem root("root", 0);
        Outliner_PopulateInstance(&root, instance, nullptr);
        auto* line = static_cast<KoDebugTreeItem*>(root.m_pFirstChild);
        ASSERT_NE(line, nullptr);
        // The instance line's first child is its branch summary, and the overrides follow as the
        // next line.
        auto* overrides = static_cast<KoDebugFuncTreeItem*>(line->m_pFirstChild->m_pNext);
        ASSERT_NE(overrides, nullptr);
        EXPECT_STREQ(overrides->m_pTextBuffer, "<overrides - 1>");
        overrides->Select();
        overrides->Select(); // filled once
        // The first child is also the last, so there is a single line for the single float even
        // after two selections.
        ASSERT_EQ(overrides->m_pFirstChild, overrides->m_pLastChild);
        auto* override = static_cast<KoDebugFuncTreeItem*>(overrides->m_pFirstChild);
        // Twenty steps of 0.05 add 1.0, which takes the value from 1.0 to 2.00, the highest it
        // goes. One more would make 2.05, so it wraps to 0 instead.
        for (int i = 0; i < 20; ++i)
            override->Select();
        EXPECT_NE(std::strstr(override->m_pTextBuffer, ": 2.00"), nullptr) << override->m_pTextBuffer;
        override->Select();
        EXPECT_NE(std::strstr(override->m_pTextBuffer, ": 0.00"), nullptr) << override->m_pTextBuffer;
        // Checks the instance's own value as well as the text, so the line is known to change what
        // is drawn and not only its label.
        EXPECT_EQ(instance->m_pFloatAnimData[0], 0.0f);
    }
    // The order is fixed by who uses what: the instance uses the forest, and the forest lives in
    // the buffer.
    delete instance;
    forest->Cleanup();
    AppFunctions::Aligned_Free(data);
}

// The PC tool sends the mine's model twice: one entry at one index, its
// light group offered, and the camera moved only the first time.
TEST_F(ModelViewerStateTest, AFileSentTwiceReplacesItsEntry)
{
    // The viewer has to be left before its data is replaced, because OnExit works on spVD. The new
    // data is given a transport held in memory, through which the test can hand packets to the
    // viewer.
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
        // The recorded stream is cut into packets first, and each goes into the transport's queue
        // as if it had just arrived.
        while (reader.Next(&packet))
            transport->incoming.push_back({packet.ident, packet.requestId, packet.body});
        // Steps until the viewer has taken the queue, but four times at most, so a viewer that
        // stops reading makes the test fail instead of hanging it.
        for (int i = 0; i < 4 && !transport->incoming.empty(); ++i)
            Step({});
    };
    // A position that focusing is not expected to produce, so any move of the camera shows up. It
    // is set again before the second send to catch a move that should not happen.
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
    // The second file reused entry 0. Had it been treated as new, it would have taken this entry.
    EXPECT_TRUE(spVD->pPreviewForests[1].IsFree());
    EXPECT_EQ(g_FreeCam.m_Position, KoVector3(100.0f, 100.0f, 100.0f)) << "a replaced file keeps the camera";
    m_viewer.OnExit();
    delete spVD;
    // With spVD null, entering makes fresh viewer data, so the fixture's destructor leaves a
    // viewer that no longer has the test's transport.
    spVD = nullptr;
    m_viewer.OnEnter();
}

// A tower whose root draws three levels of detail, each level with a mesh
// and a child branch of its own (which has a mesh too), and which carries
// collision shapes of the three kinds and one of no kind, in that order.
constexpr const char* kTower = R"(
forest towers
material grey colour 128 128 128 255
tree tower
branch detail0 tower
branch detail1 tower
branch detail2 tower
mesh detail0
primitive grey
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
mesh detail1
primitive grey
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
mesh detail2
primitive grey
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
)";

// Parses the tower's text and then sets by hand the level and collision data. If parsing fails, it
// returns empty images with `error` filled, so the caller's check for a null forest can print the
// reason.
model::Images TowerImages(std::string& error)
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    if (!model::ParseModelText(kTower, forests, error))
        return {};
    model::Tree& tower = forests.front().second.trees.front();
    tower.branches[0].lod = true;
    // Each level gives its distance, its mesh and its branch. Branch 0 is the tower itself, so
    // level 0 uses mesh 0 and branch 1, and level 2 uses mesh 2 and branch 3.
    tower.branches[0].levels = {{0.0f, 0, 1}, {50.0f, 1, 2}, {100.0f, 2, 3}};
    // The kinds are 2 for a box, 1 for a sphere and 3 for a mesh; 7 is no known kind. Read from
    // the last, they give the error line, then mesh, sphere and box, which is the order the tests
    // expect.
    tower.collisions = {{.type = 2}, {.type = 1}, {.type = 3}, {.type = 7}};
    return model::BuildForest(forests.front().second);
}

// The tower's levels list in order, each its mesh then its branches under
// the level's heading; its collision shapes follow from the table's last.
TEST_F(ModelViewerStateTest, LevelsOfDetailListInOrderAndCollisionsFromTheLast)
{
    std::string error;
    LoadedForest loaded(TowerImages(error));
    ASSERT_NE(loaded.forest, nullptr) << error;
    InstancePtr instance(loaded.forest->CreateAutoInstances(false));
    ASSERT_NE(instance, nullptr);
    const KoRenderTree& tree = *instance->m_pTree;
    KoDebugTreeItem root("root", 0);
    Outliner_PopulateInstance(&root, instance.get(), nullptr);
    auto* summary = static_cast<KoDebugFuncTreeItem*>(root.m_pFirstChild->m_pFirstChild);
    // The summary's branches are made when it is selected, so there would be nothing to compare
    // before this.
    summary->Select();
    const std::vector<KoDebugTreeItem*> towers = ChildLines(summary);
    ASSERT_EQ(LineTexts(towers), std::vector<std::string>{"tower"});
    // A line's user data is the address of what it stands for. The drawing code compares it with
    // what it is about to draw, so it has to be the very object in the tree.
    EXPECT_EQ(towers[0]->m_userData, reinterpret_cast<uintptr_t>(tree.GetBranch(0)));
    const std::vector<KoDebugTreeItem*> lines = ChildLines(towers[0]);
    EXPECT_EQ(LineTexts(lines), (std::vector<std::string>{"<LOD 0 - Mesh>detail0", "<LOD 0>detail0",
                                                          "<LOD 1 - Mesh>detail1", "<LOD 1>detail1",
                                                          "<LOD 2 - Mesh>detail2", "<LOD 2>detail2",
                                                          "<COLLISION ERROR>", "<collision mesh>",
                                                          "<collision sphere>", "<collision box>"}));
    ASSERT_EQ(lines.size(), 10u);
    // The cast is valid because TowerImages marked branch 0 as one with levels of detail.
    const auto* lod = static_cast<const KoLodBranch*>(tree.GetBranch(0));
    for (uint32_t level = 0; level < 3; ++level) {
        const KoDebugTreeItem& mesh = *lines[2 * level];
        EXPECT_EQ(mesh.m_userData, reinterpret_cast<uintptr_t>(lod->m_pThresholds.get()[level].m_pMesh.get())) << level;
        EXPECT_EQ(mesh.m_overrideColour, 0xFFFFFFFFu) << level;
        EXPECT_EQ(LineTexts(ChildLines(&mesh)), std::vector<std::string>{"grey"}) << level;
        EXPECT_EQ(lines[2 * level + 1]->m_userData, reinterpret_cast<uintptr_t>(tree.GetBranch(level + 1))) << level;
        EXPECT_EQ(LineTexts(ChildLines(lines[2 * level + 1])),
                  std::vector<std::string>{"<Mesh>detail" + std::to_string(level)})
            << level;
    }
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_EQ(lines[9 - c]->m_userData, reinterpret_cast<uintptr_t>(tree.m_ppCollisionMeshes.get()[c].get())) << c;
}

TEST_F(ModelViewerStateTest, TheTextDumpFollowsTheOutlinersOrder)
{
    std::string error;
    LoadedForest loaded(TowerImages(error));
    ASSERT_NE(loaded.forest, nullptr) << error;
    testing::internal::CaptureStdout();
    // The dump works on the tree alone, so no instance is made and no summary has to be selected
    // first.
    TTYDumpBranch(loaded.forest->GetTree(Hash("tower")), 0, 0, "");
    // Each depth adds three spaces: level lines have three, their primitives or meshes six, and a
    // primitive inside a level's branch nine. The collision lines have four.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " tower\n"
                                                      "   [LOD 0 - MESH] detail0\n"
                                                      "      [PRIM] grey\n"
                                                      "   [LOD 0] detail0\n"
                                                      "      [MESH] detail0\n"
                                                      "         [PRIM] grey\n"
                                                      "   [LOD 1 - MESH] detail1\n"
                                                      "      [PRIM] grey\n"
                                                      "   [LOD 1] detail1\n"
                                                      "      [MESH] detail1\n"
                                                      "         [PRIM] grey\n"
                                                      "   [LOD 2 - MESH] detail2\n"
                                                      "      [PRIM] grey\n"
                                                      "   [LOD 2] detail2\n"
                                                      "      [MESH] detail2\n"
                                                      "         [PRIM] grey\n"
                                                      "    [COLLISION ERROR !!!]\n"
                                                      "    [COLLISION MESH]\n"
                                                      "    [COLLISION SPHERE]\n"
                                                      "    [COLLISION BOX]\n");
}

struct QueuedVertex {
    KoVector3 p;
    uint32_t colour;
};

// Copies the queued lines out of batch 0, two vertices for each line. It has to be called before
// Debug_DeleteDebugPrims, since it reads straight from the batch's buffer.
std::vector<QueuedVertex> QueuedLineVertices()
{
    const sPrimage& set = s3dLines[0];
    std::vector<QueuedVertex> out;
    // Vertices start after the list's header and take 16 bytes each: three floats for the
    // position, then the colour, all big-endian whatever the host's byte order.
    const uint8_t* p = set.pBuffer + kRawListHeaderBytes;
    for (uint32_t i = 0; i < set.vertsUsed; ++i, p += 16)
        out.push_back({KoVector3(LoadBEFloat(p), LoadBEFloat(p + 4), LoadBEFloat(p + 8)), LoadBE32(p + 12)});
    return out;
}

// Collision shapes follow their branch, here scaled by 2 and moved: a
// sphere's centre moves with it while its radius stays as stored; boxes and
// meshes are boxes placed by it; a shape of no kind draws nothing; the
// tree's maximal box is placed by "Collide_Node".
TEST_F(ModelViewerStateTest, CollisionShapesArePlacedByTheirBranches)
{
    constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    model::Tree crate;
    // The tree's maximal box looks for a branch by the name "Collide_Node", so the second branch
    // must be called exactly that.
    crate.branches = {{.name = "crate"}, {.name = "Collide_Node", .parent = 0}};
    crate.collisions = {
        {.type = 1, .branch = 0, .sphere = {1, 0, 0, 1.5f}},
        {.type = 2, .branch = 0},
        {.type = 3, .branch = 0, .obb = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}, .extents = {0.5f, 0.5f, 0.5f, 0}},
        {.type = 7, .branch = 0},
    };
    crate.blind = {{Hash("bounds"), kBlindTypeMaximalCollisionBox, model::MaximalCollisionBox(kIdentity, {1, 2, 3, 0})}};
    model::Forest forest;
    forest.trees = {crate};
    LoadedForest loaded(model::BuildForest(forest));
    ASSERT_NE(loaded.forest, nullptr);
    InstancePtr instance(loaded.forest->CreateAutoInstances(false));
    ASSERT_NE(instance, nullptr);
    // World matrices are written directly, with the translation in the last row, and nothing
    // recomputes them before drawing. Branch 1 therefore sits at (0, 10, 0) as given, without its
    // parent's scale or offset.
    instance->m_pWorldMatrices[0] = KoMatrix44(KoVector4(2, 0, 0, 0), KoVector4(0, 2, 0, 0), KoVector4(0, 0, 2, 0),
                                               KoVector4(5, 1, -3, 1));
    instance->m_pWorldMatrices[1] = KoMatrix44(KoVector4(1, 0, 0, 0), KoVector4(0, 1, 0, 0), KoVector4(0, 0, 1, 0),
                                               KoVector4(0, 10, 0, 1));
    Debug_InitDebugPrims(false);
    Debug_SetBatch(0);
    Debug_ResetBatchedPrims(0);
    RenderCollisionPrims(instance.get());
    const std::vector<QueuedVertex> vertices = QueuedLineVertices();
    Debug_DeleteDebugPrims();
    // Four shapes are drawn: sphere, box, mesh box and maximal box. Each is 12 lines, or 24
    // vertices, which makes 96. A fifth shape would show here, so this also covers the one of kind
    // 7.
    EXPECT_EQ(vertices.size(), 4u * 24u);

    int ring = 0;
    for (const QueuedVertex& v : vertices)
        if (v.colour == 0xFFFFFFFFu) {
            ++ring;
            // The stored centre (1, 0, 0) is scaled by 2 and moved by (5, 1, -3) to give (7, 1,
            // -3). The ring is flat, so each vertex keeps the centre's height and lies 1.5 away
            // from it, not 3.
            const KoVector3 d = v.p - KoVector3(7, 1, -3);
            EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 1.5f, 1e-4f);
            EXPECT_NEAR(d.y, 0.0f, 1e-4f);
        }
    EXPECT_EQ(ring, 24) << "the sphere's ring";
    // The first box ends up 2 each way because its branch doubles it. The mesh's box has half
    // sizes of 0.5, doubled to 1, and its own offset of 1 upwards becomes 2, giving a height of 1
    // + 2 = 3. The maximal box keeps 1, 2, 3, as its branch has no scale.
    const struct {
        uint32_t colour;
        KoVector3 centre;
        KoVector3 half;
    } boxes[] = {
        {0xFF0000FFu, KoVector3(5, 1, -3), KoVector3(2, 2, 2)},  // the box
        {0x0000FFFFu, KoVector3(5, 3, -3), KoVector3(1, 1, 1)},  // the mesh's box
        {0x00FF003Fu, KoVector3(0, 10, 0), KoVector3(1, 2, 3)},  // the maximal box
    };
    for (const auto& box : boxes) {
        int corners = 0;
        for (const QueuedVertex& v : vertices)
            if (v.colour == box.colour) {
                ++corners;
                const KoVector3 d = v.p - box.centre;
                // Comparing absolute distances accepts any corner of the box in any order, so the
                // test does not depend on how the edges are walked.
                EXPECT_NEAR(std::fabs(d.x), box.half.x, 1e-4f) << std::hex << box.colour;
                EXPECT_NEAR(std::fabs(d.y), box.half.y, 1e-4f) << std::hex << box.colour;
                EXPECT_NEAR(std::fabs(d.z), box.half.z, 1e-4f) << std::hex << box.colour;
            }
        EXPECT_EQ(corners, 24) << std::hex << box.colour;
    }
}

// With Prim OOBBs the outliner's selection is drawn lit: a selected branch
// gets a tripod three times as long, a light green sphere and light red
// boxes; a selected level's mesh is lit only while its level is the current
// one. Everything else is dark, and nothing is lit while the outliner hides.
TEST_F(ModelViewerStateTest, TheOutlinersSelectionIsDrawnLit)
{
    constexpr uint32_t kLightGreen = 0x80FF80FFu, kDarkGreen = 0x007F00FFu, kLightRed = 0xFF8080FFu;
    std::string error;
    LoadedForest loaded(TowerImages(error));
    ASSERT_NE(loaded.forest, nullptr) << error;
    InstancePtr instance(loaded.forest->CreateAutoInstances(false));
    ASSERT_NE(instance, nullptr);
    const KoRenderTree& tree = *instance->m_pTree;
    // The branches are set 10 apart along x so that each has a known place with no scale, which
    // keeps the length of the tripod lines exact.
    for (uint32_t i = 0; i < tree.m_uNumBranches; ++i)
        instance->m_pWorldMatrices[i] = KoMatrix44(KoVector4(1, 0, 0, 0), KoVector4(0, 1, 0, 0), KoVector4(0, 0, 1, 0),
                                                   KoVector4(10.0f * static_cast<float>(i), 0, 0, 1));
    g_FreeCam.m_Position = KoVector3(0, 0, 0); // at the tower: its most detailed level unless held off
    const void* levelOneMesh = static_cast<const KoLodBranch*>(tree.GetBranch(0))->m_pThresholds.get()[1].m_pMesh.get();
    // One line serves all the cases: it stays the outliner's current item, and only the address it
    // stands for changes.
    auto* line = new KoDebugTreeItem("selected", 0);
    spVD->pOutliner->Add(line);
    spVD->pOutliner->m_pCurrentItem = line;
    // Two meshes are drawn in each case, the current level's own and the one in that level's
    // branch, so lit and dark spheres add up to 2. In the second case level 0 is current, so the
    // selected mesh of level 1 is not drawn and nothing lights up.
    const struct {
        const char* what;
        const void* selection;
        bool shown;
        uint32_t minLod;
        int litSpheres, darkSpheres, litBoxes, longTripodLines;
    } cases[] = {
        {"level 1's mesh, level 1 current", levelOneMesh, true, 1, 1, 1, 1, 0},
        {"level 1's mesh, level 0 current", levelOneMesh, true, 0, 0, 2, 0, 0},
        {"the branch under level 1", tree.GetBranch(2), true, 1, 1, 1, 1, 3},
        {"the outliner hidden", tree.GetBranch(2), false, 1, 0, 2, 0, 0},
    };
    for (const auto& c : cases) {
        line->m_userData = reinterpret_cast<uintptr_t>(c.selection);
        if (c.shown)
            spVD->pOutliner->Show();
        else
            spVD->pOutliner->Hide();
        // The lowest level allowed. At 1, level 1 becomes current even though the camera stands at
        // the tower, where level 0 would otherwise be chosen.
        KoLodBranch::s_uMinLod = c.minLod;
        Debug_InitDebugPrims(false);
        Debug_SetBatch(0);
        Debug_ResetBatchedPrims(0);
        RenderPrimOOBBs(instance.get());
        const std::vector<QueuedVertex> vertices = QueuedLineVertices();
        Debug_DeleteDebugPrims();
        int litSpheres = 0, darkSpheres = 0, litBoxes = 0, longTripodLines = 0;
        // Vertices come in pairs, one pair for each line, and the first one's colour is taken for
        // the line. Spheres and boxes are 12 lines each, hence the factor of 12 below.
        for (size_t v = 0; v + 1 < vertices.size(); v += 2) {
            const uint32_t colour = vertices[v].colour;
            litSpheres += colour == kLightGreen ? 1 : 0;
            darkSpheres += colour == kDarkGreen ? 1 : 0;
            litBoxes += colour == kLightRed ? 1 : 0;
            const KoVector3 d = vertices[v + 1].p - vertices[v].p;
            // The axis colours alone do not show a selection, as other branches have tripods too.
            // Only a length of 3 does, and the selected branch has one such line for each axis,
            // which makes three.
            const bool tripod = colour == 0xFF0000FFu || colour == 0x00FF00FFu || colour == 0x0000FFFFu;
            longTripodLines += tripod && std::fabs(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - 3.0f) < 1e-4f ? 1 : 0;
        }
        EXPECT_EQ(litSpheres, 12 * c.litSpheres) << c.what;
        EXPECT_EQ(darkSpheres, 12 * c.darkSpheres) << c.what;
        EXPECT_EQ(litBoxes, 12 * c.litBoxes) << c.what;
        EXPECT_EQ(longTripodLines, c.longTripodLines) << c.what;
    }
    // The limit is static, so it is put back to 0 to keep later tests from drawing reduced levels.
    KoLodBranch::s_uMinLod = 0;
}

// A branch lists its lights in the tree's order, each line naming its type.
TEST_F(ModelViewerStateTest, LightLinesNameTheirTypes)
{
    model::Tree lamp;
    lamp.branches = {{.name = "lamp"}, {.name = "bulb", .parent = 0}};
    // One light of each type from 0 to 5 on the root, in order, so the expected lines can be read
    // off by position. Type 0 is listed as Unknown.
    for (const uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u})
        lamp.lights.push_back({.type = type, .branch = 0});
    // The same type 3 as before, with the shadow flag set, so only the prefix of its line differs.
    lamp.lights.push_back({.type = 3, .branch = 0, .shadowLight = true});
    lamp.lights.push_back({.type = 1, .branch = 1});
    model::Forest forest;
    forest.trees = {lamp};
    LoadedForest loaded(model::BuildForest(forest));
    ASSERT_NE(loaded.forest, nullptr);
    InstancePtr instance(loaded.forest->CreateAutoInstances(false));
    ASSERT_NE(instance, nullptr);
    KoDebugTreeItem root("root", 0);
    OutlineBranchRecursion(&root, instance.get(), 0, "");
    const std::vector<KoDebugTreeItem*> lamps = ChildLines(&root);
    ASSERT_EQ(LineTexts(lamps), std::vector<std::string>{"lamp"});
    const std::vector<KoDebugTreeItem*> lines = ChildLines(lamps[0]);
    EXPECT_EQ(LineTexts(lines), (std::vector<std::string>{"<Light: Unknown>", "<Light: Point>", "<Light: Spot>",
                                                          "<Light: Directional>", "<Light: Ambient>",
                                                          "<Light: Radius Point>", "<Shadow Light: Directional>",
                                                          "bulb"}));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(LineTexts(ChildLines(lines[7])), std::vector<std::string>{"<Light: Point>"});
}

// A primitive's line looks at the primitive where its branch puts it, from
// twice its radius (at least 1) back along the camera's axis, whether or not
// Refocus camera on selection is on, and leaves the focus as it was.
TEST_F(ModelViewerStateTest, APrimitivesLineFocusesTheCameraOnIt)
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText("forest prims\nmaterial big\nmaterial tiny\ntree crate\nmesh crate\n"
                                      "primitive big\nvertex 0 0 0\nvertex 4 0 0\nvertex 0 4 0\nstrip 0 1 2\n"
                                      "primitive tiny\nvertex 1 1 1\nvertex 1.1 1 1\nvertex 1 1.1 1\nstrip 0 1 2\n",
                                      forests, error))
        << error;
    LoadedForest loaded(model::BuildForest(forests.front().second));
    ASSERT_NE(loaded.forest, nullptr);
    InstancePtr instance(loaded.forest->CreateAutoInstances(false));
    ASSERT_NE(instance, nullptr);
    KoDebugTreeItem root("root", 0);
    OutlineBranchRecursion(&root, instance.get(), 0, "");
    const std::vector<KoDebugTreeItem*> mesh = ChildLines(ChildLines(&root).at(0));
    ASSERT_EQ(LineTexts(mesh), std::vector<std::string>{"<Mesh>crate"});
    const std::vector<KoDebugTreeItem*> prims = ChildLines(mesh[0]);
    ASSERT_EQ(LineTexts(prims), (std::vector<std::string>{"big", "tiny"}));
    instance->m_pWorldMatrices[0] = KoMatrix44(KoVector4(1, 0, 0, 0), KoVector4(0, 1, 0, 0), KoVector4(0, 0, 1, 0),
                                               KoVector4(10, 0, -5, 1));
    *spVD->pRefocusCamera = 0;
    // A value the selection would not set, so an unchanged 3 at the end shows that looking at a
    // primitive does not touch the focus.
    spVD->iFocusForest = 3;
    const struct {
        KoDebugTreeItem* line;
        KoVector3 target;
        float distance;
    } cases[] = {
        {prims[0], KoVector3(12, 2, -5), 4.0f * std::sqrt(2.0f)},
        {prims[1], KoVector3(11.05f, 1.05f, -4), 1.0f},
    };
    for (const auto& c : cases) {
        g_FreeCam.m_Position = KoVector3(100, 100, 100);
        // Read before the selection, so the check uses the axis the camera had when it was asked
        // to move.
        const KoVector3 forwards = g_FreeCam.GetForwards();
        static_cast<KoDebugFuncTreeItem*>(c.line)->Select();
        const KoVector3 back = g_FreeCam.m_Position - g_FreeCam.m_Target;
        // If the camera sits at the target minus its forward axis times the distance, the two
        // parts cancel and leave zero.
        const KoVector3 along = back + forwards * c.distance;
        EXPECT_NEAR(along.x * along.x + along.y * along.y + along.z * along.z, 0.0f, 1e-6f) << "backed off along its axis";
        EXPECT_NEAR(g_FreeCam.m_Target.x, c.target.x, 1e-4f) << c.line->m_pTextBuffer;
        EXPECT_NEAR(g_FreeCam.m_Target.y, c.target.y, 1e-4f) << c.line->m_pTextBuffer;
        EXPECT_NEAR(g_FreeCam.m_Target.z, c.target.z, 1e-4f) << c.line->m_pTextBuffer;
        EXPECT_NEAR(std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z), c.distance, 1e-4f)
            << c.line->m_pTextBuffer;
    }
    EXPECT_EQ(spVD->iFocusForest, 3);
    // No entry 3 was ever taken, so the focus is cleared before the viewer is used or left again.
    spVD->iFocusForest = -1;
}

// Playing an animation from the outliner: with LinkAnims on every other
// object plays it too, and one without it stops; with LinkAnims off every
// other entry's objects stop.
TEST_F(ModelViewerStateTest, LinkAnimsSharesAnAnimationOrStopsTheOthers)
{
    constexpr const char* kClip = "key arm 0 translate 0 0 0\nkey arm 20 translate 0 1 0\n";
    // Forests a and b have both "Auto" and "Wave", while c has "Auto" alone. That makes c the
    // object that cannot follow when "Wave" is shared.
    const std::string text = std::string("forest a\ntree a\nbranch arm a\nclip Auto 20 6\n") + kClip +
                             "clip Wave 20 6\n" + kClip + "group all a\n" +
                             "forest b\ntree b\nbranch arm b\nclip Auto 20 6\n" + kClip + "clip Wave 20 6\n" +
                             kClip + "group all b\n" + "forest c\ntree c\nbranch arm c\nclip Auto 20 6\n" + kClip +
                             "group all c\n";
    // Comes before Show because the objects must be made with mixers in order to play at all.
    InstallMixers();
    ASSERT_NO_FATAL_FAILURE(Show(text, true));
    BKTDynamicObject* objects[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        objects[i] = spVD->pPreviewForests[i].ObjectFactory.m_pObjectList;
        ASSERT_NE(objects[i], nullptr) << i;
    }
    KoDebugTreeItem root("root", 0);
    Outliner_PopulateInstance(&root, objects[0]->m_pInstance, objects[0]);
    // Below the instance line, the animations are the second child, after the branch summary. Like
    // the summary, the list is filled when it is selected.
    auto* animations = static_cast<KoDebugFuncTreeItem*>(ChildLines(ChildLines(&root).at(0)).at(1));
    ASSERT_STREQ(animations->m_pTextBuffer, "<animations - 2>");
    animations->Select();
    const std::vector<KoDebugTreeItem*> clips = ChildLines(animations);
    ASSERT_EQ(LineTexts(clips), (std::vector<std::string>{"Auto", "Wave"}));

    const struct {
        int linked;
        bool playing[3];
    } cases[] = {{1, {true, true, false}}, {0, {true, false, false}}};
    // "Auto" is started on all three objects before each case, because the case before may have
    // stopped some and a stop has to be visible. Selecting "Wave" on a then leaves a and b playing
    // when linked, and only a when not.
    for (const auto& c : cases) {
        for (BKTDynamicObject* object : objects)
            ASSERT_TRUE(object->PlayAnimation(Hash("Auto"), 1.0f, 0.0f, 0x7FFFFFFF, 0.0f));
        *spVD->pLinkAnims = c.linked;
        static_cast<KoDebugFuncTreeItem*>(clips[1])->Select();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(objects[i]->IsAnimating(), c.playing[i]) << "LinkAnims " << c.linked << ", object " << i;
    }
}

// A forest line looks at the forest's first dynamic object, or without one
// at its static instances together; with Refocus camera on selection off
// the forest is focused but the camera stays.
TEST_F(ModelViewerStateTest, AForestIsFocusedOnItsFirstObjectElseItsInstances)
{
    constexpr const char* kMesh = "primitive grey\nvertex 0 0 0\nvertex 2 0 0\nvertex 0 2 0\nstrip 0 1 2\n";
    // The spinner has a clip and becomes a dynamic object, while the still tree becomes a static
    // instance. The clip's keys hold the spinner at x = 10, so its place does not depend on the
    // time.
    const std::string text = std::string("forest mixed\nmaterial grey\n") +
                             "tree spinner at 10 0 0\nmesh spinner\n" + kMesh +
                             "clip Auto 20 6\nkey spinner 0 translate 10 0 0\nkey spinner 20 translate 10 0 0\n" +
                             "tree still at -10 0 0\nmesh still\n" + kMesh + "group all spinner still\n" +
                             "forest statics\nmaterial grey\ntree front at 0 0 5\nmesh front\n" + kMesh +
                             "tree back at 0 0 -5\nmesh back\n" + kMesh + "group all front back\n";
    ASSERT_NO_FATAL_FAILURE(Show(text, false));
    ASSERT_NE(spVD->pPreviewForests[0].ObjectFactory.m_pObjectList, nullptr);
    const struct {
        // The distance is the longest side of the measured box. One triangle's cube has sides of
        // 2√2. The statics stand at z = 5 and z = -5, so together their depth is 10 + 2√2, with
        // the centre between them at (1, 1, 0).
        int32_t entry;
        int refocus;
        KoVector3 target;
        float distance;
    } cases[] = {
        // Each triangle measures as the cube round its culling sphere (radius
        // the square root of 2): the spinner alone, then front and back.
        {0, 1, KoVector3(11, 1, 0), 2.0f * std::sqrt(2.0f)},
        {1, 1, KoVector3(1, 1, 0), 10.0f + 2.0f * std::sqrt(2.0f)},
        {1, 0, KoVector3(0, 0, 0), 0.0f}, // the camera stays
    };
    for (const auto& c : cases) {
        *spVD->pRefocusCamera = c.refocus;
        // Cleared for each case so that the entry's index can only come from the call, including
        // in the last case, where the camera must stay at the origin.
        spVD->iFocusForest = -1;
        g_FreeCam.m_Position = g_FreeCam.m_Target = KoVector3(0, 0, 0);
        const KoVector3 forwards = g_FreeCam.GetForwards();
        FocusForest(spVD->pPreviewForests[c.entry].pForest, nullptr);
        EXPECT_EQ(spVD->iFocusForest, c.entry) << c.entry << " " << c.refocus;
        const KoVector3 target = g_FreeCam.m_Target;
        const KoVector3 placed = target - forwards * c.distance;
        EXPECT_NEAR(target.x, c.target.x, 1e-4f) << c.entry << " " << c.refocus;
        EXPECT_NEAR(target.y, c.target.y, 1e-4f) << c.entry << " " << c.refocus;
        EXPECT_NEAR(target.z, c.target.z, 1e-4f) << c.entry << " " << c.refocus;
        EXPECT_NEAR(g_FreeCam.m_Position.x, placed.x, 1e-4f) << c.entry << " " << c.refocus;
        EXPECT_NEAR(g_FreeCam.m_Position.y, placed.y, 1e-4f) << c.entry << " " << c.refocus;
        EXPECT_NEAR(g_FreeCam.m_Position.z, placed.z, 1e-4f) << c.entry << " " << c.refocus;
    }
    spVD->iFocusForest = -1;
}

// What the models offer the frame's collector.
class OfferCounter final : public IPrimCollector {
public:
    OfferCounter() : IPrimCollector(4) {}
    // Counts and accepts in one expression: the count is already above 0 when compared, so the
    // result is true.
    bool AcceptPrimitive(KoRenderPrimitive* const, const KoMatrix44* const) override { return ++offers != 0; }
    bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return ++offers != 0; }
    bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return ++offers != 0; }
    int offers = 0;
};

// With View Selected Only, a primitive's line under the outliner's cursor
// has that primitive drawn alone, at once; any other line leaves the models
// to their normal drawing.
TEST_F(ModelViewerStateTest, ViewSelectedOnlyDrawsASelectedPrimitiveAlone)
{
    ASSERT_NO_FATAL_FAILURE(Show("forest prims\nmaterial big\nmaterial tiny\ntree crate\nmesh crate\n"
                                 "primitive big\nvertex 0 0 0\nvertex 4 0 0\nvertex 0 4 0\nstrip 0 1 2\n"
                                 "primitive tiny\nvertex 1 1 1\nvertex 1.5 1 1\nvertex 1 1.5 1\nstrip 0 1 2\n"
                                 "group all crate\n",
                                 false));
    KoRenderInstance* instance = spVD->pPreviewForests[0].ObjectFactory.m_pStaticInstanceList;
    ASSERT_NE(instance, nullptr);
    // These lines are built only to get the address each one stands for. The outliner itself gets
    // a separate line, whose user data is switched between the cases.
    KoDebugTreeItem lines("lines", 0);
    OutlineBranchRecursion(&lines, instance, 0, "");
    const std::vector<KoDebugTreeItem*> mesh = ChildLines(ChildLines(&lines).at(0));
    const std::vector<KoDebugTreeItem*> prims = ChildLines(mesh.at(0));
    ASSERT_EQ(LineTexts(prims), (std::vector<std::string>{"big", "tiny"}));
    auto* line = new KoDebugTreeItem("selected", 0);
    spVD->pOutliner->Add(line);
    spVD->pOutliner->m_pCurrentItem = line;
    spVD->pOutliner->Show();
    *spVD->pSelectedOnly = 1;
    // The chip's command buffer is static and aligned to 32 bytes, so it stays valid for whatever
    // still refers to it after this test's body ends.
    alignas(32) static uint8_t fifo[64 * 1024];
    ResetRenderChip(fifo, sizeof fifo);
    const struct {
        const char* what;
        uintptr_t selection;
        bool alone;
    } cases[] = {
        {"the tiny primitive", prims[1]->m_userData, true},
        {"the crate's branch", ChildLines(&lines).at(0)->m_userData, false},
    };
    for (const auto& c : cases) {
        line->m_userData = c.selection;
        std::vector<host_gx::DrawRecord> drawn;
        host_gx::SetDrawSink(&drawn);
        OfferCounter collector;
        KoGlobalRenderState::ms_pCurrentPrimCollector = &collector;
        m_viewer.OnRender();
        // The collector and the draw list are local to the loop, so both global pointers are
        // cleared before the two go out of scope.
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
        host_gx::SetDrawSink(nullptr);
        // The x values tell the primitives apart: the tiny one uses 1 and 1.5, the big one 0 and
        // 4. Any trace of the big one would add a value to the set.
        std::set<float> xs;
        for (const host_gx::DrawRecord& draw : drawn)
            for (const host_gx::DrawnVertex& v : draw.vertices)
                xs.insert(v.x);
        if (c.alone) {
            EXPECT_EQ(collector.offers, 0) << c.what;
            EXPECT_EQ(drawn.size(), 1u) << c.what;
            EXPECT_EQ(xs, (std::set<float>{1.0f, 1.5f})) << c.what;
        } else {
            // The engine draws some at once and collects the others.
            EXPECT_EQ(static_cast<size_t>(collector.offers) + drawn.size(), 2u) << c.what << ": both primitives";
        }
    }
}

// Line texts are cut to the buffers the outliner was laid out for: forest
// and instance lines at 255 characters, branch lines at 127, primitive lines
// at 511.
TEST_F(ModelViewerStateTest, LongNamesAreCutToTheirLines)
{
    // Each name is longer than the line it is meant to overflow: 300 characters against 255 and
    // 127, and 600 against 511.
    const std::string forest(300, 'f'), tree(300, 't'), material(600, 'm');
    ASSERT_NO_FATAL_FAILURE(Show("forest " + forest + "\nmaterial " + material + "\ntree " + tree + "\nmesh " + tree +
                                     "\nprimitive " + material +
                                     "\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nstrip 0 1 2\ngroup all " + tree + "\n",
                                 false));
    RepopulateOutliner();
    // The outliner's first item is not a forest, so the forest's line is the one after it.
    auto* forestLine = static_cast<KoDebugTreeItem*>(spVD->pOutliner->m_pFirstItem->m_pNext);
    ASSERT_NE(forestLine, nullptr);
    EXPECT_EQ(std::string(forestLine->m_pTextBuffer), forest.substr(0, 255));
    const std::vector<KoDebugTreeItem*> instances = ChildLines(forestLine);
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(std::string(instances[0]->m_pTextBuffer), tree.substr(0, 255));
    auto* summary = static_cast<KoDebugFuncTreeItem*>(instances[0]->m_pFirstChild);
    summary->Select();
    const std::vector<KoDebugTreeItem*> branches = ChildLines(summary);
    ASSERT_EQ(branches.size(), 1u);
    // The same 300-character tree name is cut at 255 on the instance line but at 127 here.
    EXPECT_EQ(std::string(branches[0]->m_pTextBuffer), tree.substr(0, 127));
    const std::vector<KoDebugTreeItem*> meshes = ChildLines(branches[0]);
    // The mesh line is 306 characters with its prefix and appears whole, so the branch line's
    // limit of 127 does not apply to it.
    ASSERT_EQ(LineTexts(meshes), std::vector<std::string>{"<Mesh>" + tree});
    EXPECT_EQ(LineTexts(ChildLines(meshes[0])), std::vector<std::string>{material.substr(0, 511)});
}

} // namespace
