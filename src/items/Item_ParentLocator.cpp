// Items that ride an animated locator: a tree of the locators' forest whose
// branch 1 moves along the tree's "Auto" clip, played once from each
// activation. The item takes that branch's pose every logic step and leaves
// play when the clip has run out.
#include <cmath>

#include "engine/animation/KoAnimation.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "racer/services/RacerToolServices.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/LogicDataImage.h"
#include "track/circuit/RaceSwitches.h"

namespace {

constexpr uint32_t kParentLocatorForest = Hash("item_attach_locators.Forest");
constexpr uint32_t kAutoAnimation = Hash("Auto");
// The tree's root and the branch that carries the item.
constexpr uint32_t kParentLocatorBones[] = {0, 1};
constexpr uint32_t kParentLocatorBranches = 2;
// Frames of the clip per second of its playback at speed 1.
constexpr float kFramesPerSecond = 60.0f;
// How slowly the parent plays out once a script has taken the item off it
// (frames a logic step).
constexpr float kLeftParentSpeed = 0.01f;
constexpr float kPoseAxesLength = 5.0f;

// An instance of the locators' forest's tree `treeHash`, or null. Named
// after the tree's root, so that the item riding it is found by that name.
KoRenderInstance* NewParentInstance(uint32_t treeHash)
{
    KoRenderTree* tree = nullptr;
    if (g_forestManager.FindForestAndTree(kParentLocatorForest, treeHash, &tree) == nullptr || tree == nullptr)
        return nullptr;
    return tree->CreateInstance(0, false);
}

} // namespace

float Item::GetParentLocatorPlaybackSpeed() const
{
    // A track file's speed that is not a number plays at the usual speed:
    // no frame of the clip could be found from it.
    const float speed = m_pLogicLocator != nullptr ? m_pLogicLocator->m_fAnimatedInstancePlaybackSpeed : 1.0f;
    return std::isfinite(speed) ? speed : 1.0f;
}

bool Item::SetupParentLocator()
{
    if (m_pLogicLocator == nullptr)
        return false;
    if (m_pParentLocatorInstance == nullptr) {
        m_pParentLocatorInstance = NewParentInstance(m_pLogicLocator->m_uAnimatedInstanceNameHash);
        if (m_pParentLocatorInstance != nullptr) {
            m_pParentLocatorAnimator = new KoInstanceAnimator;
            m_pParentLocatorAnimator->m_pInstance = m_pParentLocatorInstance;
        }
    }
    const KoAnimation* clip =
        m_pParentLocatorInstance != nullptr ? m_pParentLocatorInstance->m_pTree->GetAnimByHash(kAutoAnimation) : nullptr;
    if (clip == nullptr)
        return false;
    // One ride a sequence step. A locator that never plays its parent gives
    // no step.
    const float speed = GetParentLocatorPlaybackSpeed();
    if (speed > 0.0f) {
        const float step = static_cast<float>(clip->GetNumFrames()) / kFramesPerSecond / speed;
        m_fSequenceFrameSpacingTimeSingle = step;
        m_fSequenceFrameSpacingTimeActual = step;
    }
    return true;
}

void Item::DestroyParentLocator()
{
    delete m_pParentLocatorAnimator; // it reads the instance
    m_pParentLocatorAnimator = nullptr;
    delete m_pParentLocatorInstance;
    m_pParentLocatorInstance = nullptr;
}

bool Item::StartRidingParentLocator()
{
    KoRenderInstance* instance = m_pParentLocatorInstance;
    if (instance == nullptr || m_pParentLocatorAnimator == nullptr || instance->m_pWorldMatrices == nullptr ||
        instance->m_pTree->m_uNumBranches != kParentLocatorBranches)
        return false;
    Set(kFollowingValidParentLocatorInstance, true);
    instance->Enable();
    m_pParentLocatorAnimator->PlayAnimation(kAutoAnimation, GetParentLocatorPlaybackSpeed(), 0.0f, 0, 0.0f);
    TakeParentLocatorPose();
    return true;
}

void Item::StopParentLocator()
{
    if (m_pParentLocatorInstance != nullptr)
        m_pParentLocatorInstance->Disable();
    if (m_pParentLocatorAnimator != nullptr)
        m_pParentLocatorAnimator->CeaseAllAnimations();
}

void Item::TakeParentLocatorPose()
{
    KoRenderInstance& instance = *m_pParentLocatorInstance;
    m_pParentLocatorAnimator->CalcLogicBonesLocalTransforms(kParentLocatorBranches, kParentLocatorBones);
    instance.UpdateWorldTransforms();
    TakeOrthonormalPose(instance.m_pWorldMatrices[1]);
    if (RaceSwitches::g_bShowDebugData && !RacerToolServices::Get().IsDebugMenuShown())
        DrawAxes(kPoseAxesLength);
}

void Item::RideParentLocator()
{
    TakeParentLocatorPose();
    RefreshNearestWaypoint(false);
    SetFlag(kWasRepositionedThisFrame, true);
}

void Item::UpdateParentLocator()
{
    KoInstanceAnimator* animator = m_pParentLocatorAnimator;
    if (animator == nullptr)
        return;
    animator->Update();
    if (Get(kFollowingValidParentLocatorInstance)) {
        RideParentLocator();
        DoPhysicsUpdate();
    }
    // The ride is over when its clip has played out; an animator that never
    // had a clip (a parent the item cannot ride) ends nothing.
    if (animator->GetCurrentAnimation() != nullptr && !animator->IsAnimating()) {
        Deactivate(false);
        Set(kRespawnSynced, true);
    }
}

void Item::LeaveParentLocator()
{
    if (m_pLogicLocator == nullptr || (m_pLogicLocator->m_uFlags & kLocator_ParentCanBeLeft) == 0 ||
        !Get(kFollowingValidParentLocatorInstance))
        return;
    Set(kFollowingValidParentLocatorInstance, false);
    m_pParentLocatorAnimator->m_fSpeed = kLeftParentSpeed;
}

bool Item::IsParentLocatorAnimating() const
{
    return m_pParentLocatorAnimator != nullptr && m_pParentLocatorAnimator->IsAnimating();
}

bool Item::Move_ParentLocator(const ItemSetup&, ItemMoveStep&)
{
    if (Get(kFollowingValidParentLocatorInstance))
        RideParentLocator();
    return false;
}
