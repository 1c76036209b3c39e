/*
 * Shows the models of one forest with two free cameras to look at them. OnEnter loads the
 * resource, makes the instances and gives the ones with the clip an animator; OnUpdate then steers
 * the cameras and advances the animators, and the render phases walk the instance chain. The two
 * chains are linked through m_pNext and owned by the state until OnExit frees them. OnExit must
 * run before a second OnEnter, because OnEnter replaces the head of the instance chain and adds to
 * the animator chain.
 */
#include "devtools/viewers/RenderTestState.h"

#include "camera/KoCameraManager.h"
#include "devtools/DevToolsAppHooks.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "resources/formats/ForestManager.h"
#include "resources/loading/ResourceManager.h"

// Static storage keeps the addresses given to KoCameraManager valid after the state object is
// gone; OnExit does not take them back.
KoFreeCam sFreeCam1;
KoFreeCam sFreeCam2;

namespace {

constexpr const char* cVdfFileName = "Resource/Machine.zif";
constexpr uint32_t kLoopForever = 0x7FFFFFFF;

// Controller `controller` steers `camera` while it is connected.
void Steer(int32_t controller, KoFreeCam& camera)
{
    // Without a controller no setter is called, so the camera gets no input from here this frame.
    if (!DevToolsControllerConnected(controller))
        return;
    const auto value = [controller](DevToolsInput input) { return DevToolsControllerValue(controller, input); };
    // The shoulder doubles the speed.
    camera.SetFrameKey(value(DevToolsInput::LeftShoulderTop) != 0.0f ? KoFreeCam::kSpeedMedium : KoFreeCam::kSpeedSlow);
    // Pad and stick are added without a clamp, so pushing both the same way gives the sum.
    camera.SetFrameMoveX(value(DevToolsInput::LeftPadX) + value(DevToolsInput::LeftStickX));
    camera.SetFrameMoveZ(value(DevToolsInput::LeftPadY) + value(DevToolsInput::LeftStickY));
    // Left wins when both buttons are held; with neither held, SetFrameMoveY is not called at all.
    if (value(DevToolsInput::ButtonLeft) != 0.0f)
        camera.SetFrameMoveY(1.0f);
    else if (value(DevToolsInput::ButtonTop) != 0.0f)
        camera.SetFrameMoveY(-1.0f);
    camera.SetFrameRotationY(value(DevToolsInput::RightStickY));
    camera.SetFrameRotationX(value(DevToolsInput::RightStickX));
}

} // namespace

void RenderTestState::OnEnter()
{
    if (ResourceManager* resources = ResourceManager::s_pResourceManager; resources != nullptr) {
        resources->LoadResource(cVdfFileName, Res_ViffFile, false, false);
        // The lookup below needs the loaded forest, so the wait has to stay between the load and
        // FindForest.
        resources->WaitLoad(cVdfFileName);
    }
    if (const ForestHeader* forest = g_forestManager.FindForest(Hash("Machine.Forest"), 0u); forest != nullptr)
        mpRenderInstance = forest->m_pForest->CreateAutoInstances(true);
    // Only trees that have the clip get an animator: one asked for a clip
    // it lacks would hold its instance at rest anyway.
    const uint32_t autoClip = Hash("Auto");
    for (KoRenderInstance* instance = mpRenderInstance; instance != nullptr; instance = instance->m_pNext) {
        // Instances without a tree stay in the chain and are still rendered; they just get no
        // animator.
        if (instance->m_pTree == nullptr || instance->m_pTree->GetAnimByHash(autoClip) == nullptr)
            continue;
        auto* animator = new KoInstanceAnimator;
        animator->m_pInstance = instance;
        animator->PlayAnimation(autoClip, 1.0f, 0.0f, kLoopForever, 0.0f);
        // Prepending reverses the order: instances A, B, C where B lacks the clip give the
        // animator chain C, A, and the line printed below reports 3 models, 2 playing.
        animator->m_pNext = mpAnimator;
        mpAnimator = animator;
    }
    int models = 0;
    int animated = 0;
    for (const KoRenderInstance* instance = mpRenderInstance; instance != nullptr; instance = instance->m_pNext)
        ++models;
    for (const KoInstanceAnimator* animator = mpAnimator; animator != nullptr; animator = animator->m_pNext)
        ++animated;
    DebugTTYPrint(tty::kModelViewer, "Render test: %d models, %d playing Auto\n", models, animated);
    sFreeCam1.Reset();
    sFreeCam2.Reset();
    KoCameraManager::SetCamera(&sFreeCam1, 0);
    KoCameraManager::SetCamera(&sFreeCam2, 1);
}

int RenderTestState::OnUpdate()
{
    // Tested first, so on the frame that leaves neither the cameras nor the animators move.
    if (DevToolsPressedOnce(DevToolsInput::ButtonStart))
        return 1;
    Steer(0, sFreeCam1);
    Steer(1, sFreeCam2);
    for (KoInstanceAnimator* animator = mpAnimator; animator != nullptr; animator = animator->m_pNext)
        animator->Update();
    return 0;
}

void RenderTestState::OnRender()
{
    KoDebugPrint(10, 0, "Render Test");
    for (KoRenderInstance* instance = mpRenderInstance; instance != nullptr; instance = instance->m_pNext) {
        // Brings the instance up to date with the pose its animator set in OnUpdate, so it has to
        // come before Render.
        instance->PostAnimationUpdate();
        instance->Render();
    }
}

void RenderTestState::OnRenderShadows()
{
    for (KoRenderInstance* instance = mpRenderInstance; instance != nullptr; instance = instance->m_pNext)
        instance->RenderShadow();
}

void RenderTestState::OnExit()
{
    // Animators go first because they point at the instances through m_pInstance; the instances go
    // before the resource their trees came from is unloaded. Both heads end up null, ready for
    // another OnEnter.
    while (mpAnimator != nullptr) {
        // The link is read before the delete, as it lies inside the deleted object.
        KoInstanceAnimator* next = mpAnimator->m_pNext;
        delete mpAnimator;
        mpAnimator = next;
    }
    while (mpRenderInstance != nullptr) {
        KoRenderInstance* next = mpRenderInstance->m_pNext;
        delete mpRenderInstance;
        mpRenderInstance = next;
    }
    if (ResourceManager* resources = ResourceManager::s_pResourceManager; resources != nullptr)
        resources->UnloadResource(cVdfFileName);
}
