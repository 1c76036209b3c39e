#include <gtest/gtest.h>

#include "ObjectFixtures.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "foundation/VornHash.h"

namespace {

AnimMixerBase* MakeMixer() { return new TestMixer; }

// Animators come by kind: the instance animator, or the racers' mixer once
// they give a creator; other kinds make nothing. A new animator replaces
// (and destroys) the old one.
TEST_F(ObjectTest, AnimatorsByKind)
{
    auto o = MakeWalker();
    o->SetAnimator(0x12345678);
    EXPECT_EQ(o->GetAnimator(), nullptr);
    EXPECT_FALSE(o->PlayAnimation(Hash("code4"), 1, 0, 0, 0));
    EXPECT_FALSE(o->IsAnimating());
    EXPECT_EQ(o->GetNumFrames(), 0.0f);
    EXPECT_EQ(o->GetCurrentFrame(0), 0.0f);

    o->SetAnimator(AnimMixerBase::kTypeHash); // no racers: no mixer
    EXPECT_EQ(o->GetAnimator(), nullptr);

    o->SetAnimator(KoInstanceAnimator::kTypeHash);
    auto* animator = static_cast<KoInstanceAnimator*>(o->GetAnimator());
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->m_pInstance, o->m_pInstance);
    EXPECT_TRUE(o->PlayAnimation(Hash("code4"), 1, 0, 0, 7.0f));
    EXPECT_TRUE(o->AnimExists(Hash("code4")));
    EXPECT_FALSE(o->AnimExists(Hash("nothing")));
    EXPECT_EQ(o->GetAnimByHash(Hash("code4")), animator->GetCurrentAnimation());
    EXPECT_EQ(o->GetAnimFrame(), 7.0f);
    EXPECT_EQ(o->GetCurrentFrame(0), 7.0f);
    EXPECT_EQ(o->GetNumFrames(), 40.0f);

    // The mixer's operations do nothing for an instance animator.
    EXPECT_EQ(o->SetAnimFrame(3.0f), 0.0f);
    EXPECT_EQ(o->GetLastFrame(0), 0.0f);
    EXPECT_EQ(o->GetAnimSpeed(0), 0.0f);
    EXPECT_EQ(o->RenderAnimList(1, 2), 0u);
    o->SetAnimSpeed(5.0f);
    o->SetAnimLoopCount(3);
    o->RestartAnims();
    EXPECT_EQ(o->GetAnimFrame(), 7.0f);

    SetAnimMixerCreator(MakeMixer);
    o->SetAnimator(AnimMixerBase::kTypeHash);
    auto* mixer = static_cast<TestMixer*>(o->GetAnimator());
    EXPECT_EQ(mixer->m_pInstance, o->m_pInstance);
    EXPECT_EQ(TestMixer::s_live, 1);
    o->SetAnimator(AnimMixerBase::kTypeHash);
    EXPECT_EQ(TestMixer::s_live, 1); // the first mixer went
    mixer = static_cast<TestMixer*>(o->GetAnimator());

    EXPECT_EQ(o->SetAnimFrame(3.0f), 4.0f);
    EXPECT_EQ(o->GetLastFrame(0), 39.0f);
    EXPECT_EQ(o->GetAnimSpeed(0), 2.0f);
    EXPECT_EQ(o->RenderAnimList(1, 2), 3u);
    EXPECT_EQ(o->GetCurrentFrame(0), 12.5f);
    int user = 0;
    o->SetAnimationCallback(nullptr, &user, 5, 6);
    EXPECT_EQ(mixer->callbackArgs, (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(&user), 5, 6}));
    o->UpdateActiveAnimations(nullptr, nullptr); // no controller: not passed on
    o->UpdateActiveAnimations(reinterpret_cast<AnimStatesController*>(&user), nullptr);
    o->SetAnimSpeed(1.0f);
    o->SetAnimLoopCount(2);
    o->RestartAnims();
    o->SetupBoneMaskBasePose(0, nullptr, nullptr);
    EXPECT_EQ(mixer->calls, (std::vector<std::string>{"SetCurrFrame", "SetAnimationCallback",
                                                      "UpdateActiveAnimations", "SetAnimSpeed", "SetLoopCount",
                                                      "RestartAnims", "BoneMask"}));

    // GetCurrentFrame answers for the two known kinds only; GetAnimFrame
    // asks any animator.
    mixer->typeHash = 0x1111;
    EXPECT_EQ(o->GetCurrentFrame(0), 0.0f);
    EXPECT_EQ(o->GetAnimFrame(), 12.5f);
    o.reset();
    EXPECT_EQ(TestMixer::s_live, 0);
}

// Update runs the animator only while enabled, asked to and animating.
TEST_F(ObjectTest, UpdatesReachTheAnimator)
{
    auto o = MakeWalker();
    auto* animator = new TestMixer;
    o->m_pAnimator = animator;
    o->Update(false);
    o->Update(true);
    o->m_uFlags &= ~BKTDynamicObject::kAnimate;
    o->Update(true);
    o->m_uFlags |= BKTDynamicObject::kAnimate;
    o->Disable();
    o->Update(true);
    o->UpdateAndPrepareForRendering(0.5f, 0, true);
    o->Enable();
    o->UpdateAndPrepareForRendering(0.5f, BKTDynamicObject::kPrepareNoTransforms, true);
    EXPECT_EQ(animator->calls, (std::vector<std::string>{"Update", "Update"}));
}

// A leaf three levels down lists itself and its three ancestors; its parent
// adds nothing; two leaves share their ancestors; a cleared list is reused.
TEST_F(ObjectTest, LogicBonesListAncestorsOnceInOrder)
{
    auto o = MakeWalker();
    const auto bones = [&] { return std::vector<uint32_t>(o->m_auLogicBones, o->m_auLogicBones + o->m_uNumLogicBones); };
    o->AddLogicBone(Hash("nothing"));
    EXPECT_EQ(o->m_uNumLogicBones, 0u);
    o->AddLogicBone(Hash("foot"));
    EXPECT_EQ(bones(), (std::vector<uint32_t>{kWalker, kHip, kKnee, kFoot}));
    o->AddLogicBone(Hash("knee"));
    EXPECT_EQ(o->m_uNumLogicBones, 4u);

    const uint32_t* array = o->m_auLogicBones;
    o->ClearLogicBones();
    o->AddLogicBone(Hash("lamp"));
    o->AddLogicBone(Hash("tail"));
    EXPECT_EQ(bones(), (std::vector<uint32_t>{kWalker, kTail, kLamp}));
    EXPECT_EQ(o->m_auLogicBones, array);
}

// Logic bones come from the animator's latest frame; without an animator
// the local matrices stay and the world ones are still made.
TEST_F(ObjectTest, LogicBonesFollowTheAnimatorOrKeepTheirLocalMatrices)
{
    auto o = MakeWalker();
    o->AddLogicBone(Hash("foot"));
    o->m_vPosition = KoVector3(10, 0, 0);
    o->m_qOrientation = Turn(0, 0, 1, 0);
    KoMatrix44 placement = Translation(0, 0, 5);
    o->m_pInstance->m_pWorldTransform = &placement;
    KoMatrix44* local = o->m_pInstance->m_pLocalMatrices;
    local[kFoot] = Translation(0, 0, 1);
    o->CalcLogicBonesWorldTransforms();
    ExpectVector(o->m_mWorldTransform.m_vTran, 10, 0, 0, 1); // built, not handed over
    EXPECT_EQ(o->m_pInstance->m_pWorldTransform, &placement);
    EXPECT_TRUE(Near(local[kFoot], Translation(0, 0, 1)));
    KoMatrix44 expected = placement;
    for (uint32_t b : {kWalker, kHip, kKnee, kFoot}) {
        KoMatrix44 world;
        world.SetMul(local[b], expected);
        expected = world;
    }
    EXPECT_TRUE(Near(o->m_pInstance->m_pWorldMatrices[kFoot], expected, 1e-5f));

    o->SetAnimator(KoInstanceAnimator::kTypeHash);
    ASSERT_TRUE(o->PlayAnimation(Hash("code4"), 0.0f, 0, 0, 20.0f));
    o->CalcLogicBonesWorldTransforms();
    KoAnimationDest pose;
    o->GetAnimByHash(Hash("code4"))->GetBone(pose, o->m_pInstance->m_pTree, kFoot, 20.0f);
    KoMatrix44 footMatrix;
    KoInstanceAnimator::TransformComponentsToMatrix(&pose, &footMatrix, 1);
    EXPECT_TRUE(Near(local[kFoot], footMatrix));
    EXPECT_FALSE(Near(local[kTail], footMatrix)); // not a logic bone
}

} // namespace
