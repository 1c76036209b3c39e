#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../resources/TestDisc.h"
#include "ModelText.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "camera/KoCameraManager.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/viewers/RenderTestState.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "resources/formats/ForestManager.h"

namespace {

// Three trees: one with the "Auto" clip, one with none, one with another.
constexpr const char* kMachine = R"(
forest Machine.Forest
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
tree waver
branch flag waver
mesh flag
primitive grey
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
clip Wave 20 6
key flag 0 translate 0 0 0
key flag 20 translate 0 1 0
)";

// What the fake controllers hold: controller 0 only is connected.
struct Pad {
    float value[32] = {};
};
Pad s_pad;
bool s_startPressed = false;

class RenderTestApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(kMachine, forests, error)) << error;
        const model::ModelFile file = model::BuildModelFile(forests);
        m_disc.Write("Resource/Machine.vif", file.vif);
        m_disc.Write("Resource/Machine.vig", file.vig);
        m_disc.Mount();
        m_app.Initialise();
        m_savedHooks = GetDevToolsAppHooks();
        DevToolsAppHooks hooks = m_savedHooks;
        hooks.controllerConnected = [](int32_t controller) { return controller == 0; };
        hooks.controllerValue = [](int32_t controller, DevToolsInput input) {
            return controller == 0 ? s_pad.value[static_cast<int>(input)] : 0.0f;
        };
        hooks.pressedOnce = [](DevToolsInput input) { return input == DevToolsInput::ButtonStart && s_startPressed; };
        SetDevToolsAppHooks(hooks);
        s_pad = {};
        s_startPressed = false;
    }
    void TearDown() override
    {
        SetDevToolsAppHooks(m_savedHooks);
        // The state's free cameras leave the views they were given.
        KoCameraManager::RemoveView(1);
        KoCameraManager::RemoveView(0);
    }

    void Hold(DevToolsInput input, float value) { s_pad.value[static_cast<int>(input)] = value; }

    TestDisc m_disc;
    KoPlatformWii m_platform;
    KoApplication m_app{m_platform};
    DevToolsAppHooks m_savedHooks;
};

// Entering loads the machine: an instance per tree, an animator only for the
// tree with "Auto"; the two free cameras become views 0 and 1. Leaving frees
// them all and unloads the file.
TEST_F(RenderTestApplicationTest, EntersWithAnInstancePerTreeAndOneAnimator)
{
    RenderTestState state;
    state.OnEnter();
    int instances = 0;
    for (KoRenderInstance* instance = state.mpRenderInstance; instance != nullptr; instance = instance->m_pNext)
        ++instances;
    EXPECT_EQ(instances, 3);
    ASSERT_NE(state.mpAnimator, nullptr);
    EXPECT_EQ(state.mpAnimator->m_pNext, nullptr);
    EXPECT_EQ(state.mpAnimator->m_pInstance->m_pTree->GetAnimByHash(Hash("Auto")) != nullptr, true);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &sFreeCam1);
    EXPECT_EQ(KoCameraManager::ms_Cameras[1], &sFreeCam2);
    EXPECT_EQ(state.OnUpdate(), 0);

    state.OnExit();
    EXPECT_EQ(state.mpRenderInstance, nullptr);
    EXPECT_EQ(state.mpAnimator, nullptr);
    EXPECT_EQ(g_forestManager.FindForest("Machine.Forest", 0u), nullptr);
}

// Controller 0 flies camera 1: up with both Left and Top held, down with Top
// alone; pad and stick add up; controller 1 is not connected, so camera 2
// stays still. Start leaves.
TEST_F(RenderTestApplicationTest, ControllersFlyTheirCameras)
{
    RenderTestState state;
    state.OnEnter();
    Hold(DevToolsInput::ButtonLeft, 1.0f);
    Hold(DevToolsInput::ButtonTop, 1.0f);
    Hold(DevToolsInput::LeftPadX, 0.5f);
    Hold(DevToolsInput::LeftStickX, 0.25f);
    Hold(DevToolsInput::RightStickY, -0.5f);
    EXPECT_EQ(state.OnUpdate(), 0);
    EXPECT_EQ(sFreeCam1.m_fFrameMoveY, 1.0f);
    EXPECT_EQ(sFreeCam1.m_fFrameMoveX, 0.75f);
    EXPECT_EQ(sFreeCam1.m_fFrameRotateY, -0.5f);
    EXPECT_EQ(sFreeCam1.m_uFrameKeys & (KoFreeCam::kSpeedSlow | KoFreeCam::kSpeedMedium), KoFreeCam::kSpeedSlow);
    EXPECT_EQ(sFreeCam2.m_fFrameMoveX, 0.0f);

    sFreeCam1.Reset();
    Hold(DevToolsInput::ButtonLeft, 0.0f);
    Hold(DevToolsInput::LeftShoulderTop, 1.0f);
    state.OnUpdate();
    EXPECT_EQ(sFreeCam1.m_fFrameMoveY, -1.0f);
    EXPECT_NE(sFreeCam1.m_uFrameKeys & KoFreeCam::kSpeedMedium, 0u);

    s_startPressed = true;
    EXPECT_EQ(state.OnUpdate(), 1);
    state.OnExit();
}

} // namespace
