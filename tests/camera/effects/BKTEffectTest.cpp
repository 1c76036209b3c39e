#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "TTYCapture.h"
#include "engine/animation/KoInstanceAnimator.h"

namespace {

using State = BKTEffect::State;

// The particle-throwing effect from its activation to its hiding: refused
// while disabled and while it opens or loops; its opening, its loop until
// it is let go, its ending, and hidden once no particle is left. A new
// activation skipping the opening plays one cycle and ends by itself.
TEST_F(EffectsTest, AnEffectOpensLoopsEndsAndHides)
{
    const BKTEffectSetup setup = Setup("full");
    BKTEffect effect;
    ASSERT_TRUE(effect.Create(nullptr, &setup, false));
    ASSERT_EQ(effect.m_iNumInstances, 1);
    EXPECT_FALSE(effect.Activate(false, true)) << "disabled until enabled";
    EXPECT_EQ(effect.m_eState, State::kEffectState_Disabled);

    effect.Enable();
    ASSERT_TRUE(effect.Activate(false, true));
    EXPECT_EQ(effect.m_eState, State::kEffectState_Begin);
    EXPECT_FALSE(effect.Activate(true, false)) << "refused while opening";
    // The clip reaches its last frame (5) in the fifth step; the sixth sees it stopped.
    EXPECT_EQ(StepWhile(effect, State::kEffectState_Begin), 6);
    ASSERT_EQ(effect.m_eState, State::kEffectState_Auto);
    EXPECT_FALSE(effect.Activate(false, true)) << "refused while looping";
    EXPECT_EQ(StepWhile(effect, State::kEffectState_Auto, 60), 60) << "loops until let go";

    effect.Deactivate(false);
    EXPECT_EQ(effect.m_eState, State::kEffectState_End);
    effect.Deactivate(true);
    EXPECT_EQ(effect.m_eState, State::kEffectState_End) << "ending already";
    StepWhile(effect, State::kEffectState_End);
    ASSERT_EQ(effect.m_eState, State::kEffectState_Inactive);
    EXPECT_TRUE(effect.IsRunning());

    // A live particle keeps it from hiding.
    KoEmitterInstance* emitter = effect.m_pInstances[0]->m_pInstance->m_ppEmitterInstances[0];
    emitter->m_uNumParticles = 1;
    effect.Update();
    EXPECT_EQ(effect.m_eState, State::kEffectState_Inactive);
    emitter->m_uNumParticles = 0;
    effect.Update();
    EXPECT_EQ(effect.m_eState, State::kEffectState_Hidden);
    EXPECT_FALSE(effect.IsRunning());

    ASSERT_TRUE(effect.Activate(true, false));
    EXPECT_EQ(effect.m_eState, State::kEffectState_Auto) << "the opening skipped";
    StepWhile(effect, State::kEffectState_Auto);
    EXPECT_EQ(effect.m_eState, State::kEffectState_End) << "one cycle, then the ending";
}

// Any state but the six a clip plays in is refused: the effect falls silent.
TEST_F(EffectsTest, AStateWithoutAClipDisablesTheEffect)
{
    const BKTEffectSetup setup = Setup("full");
    for (uint32_t state : {0u, 1u, 8u, 0xFFFFFFFFu}) {
        BKTEffect effect;
        ASSERT_TRUE(effect.Create(nullptr, &setup, false));
        effect.Enable();
        ASSERT_TRUE(effect.Activate(false, false));
        EXPECT_FALSE(effect.ChangeState(state)) << state;
        EXPECT_EQ(effect.m_eState, State::kEffectState_Disabled) << state;
        EXPECT_TRUE(effect.ChangeState(State::kEffectState_Disabled)) << "the same state changes nothing";
    }
}

// What a group builds: every tree of every group of the name, the result of
// the last; a group with a tree the forest lacks fails; eight trees at most.
TEST_F(EffectsTest, AGroupBuildsOneObjectPerTree)
{
    struct Case {
        const char* group;
        const char* forest;
        bool built;
        int objects;
    };
    const Case cases[] = {
        {"full", "fxtest", true, 1},  {"twice", "fxtest", true, 2}, {"many", "fxtest", true, 8},
        {"gap", "fxtest", false, 1},  {"none", "fxtest", false, 0}, {"full", "nowhere", false, 0},
    };
    for (const Case& c : cases) {
        const BKTEffectSetup setup = Setup(c.group, c.forest);
        BKTEffect effect;
        TTYCapture tty(tty::kGraphics);
        EXPECT_EQ(effect.CreateEffect(&setup), c.built) << c.group;
        EXPECT_EQ(effect.m_iNumInstances, c.objects) << c.group;
        EXPECT_EQ(tty.Take().find("more than 8 trees") != std::string::npos, c.objects == 8) << c.group;
    }
}

// Hung on a parent: on its named branch, or a failure when the branch is
// "invalid" or missing; the objects exist either way.
TEST_F(EffectsTest, AnEffectHangsOnItsParentsBranch)
{
    std::unique_ptr<BKTDynamicObject> parent(BKTDynamicObject::CreateObject(
        g_forestManager.FindForest(Hash("fxtest"), 0u)->m_pForest.get(), Hash("synced"), "parent"));
    ASSERT_NE(parent, nullptr);
    for (const char* branch : {"FXDATA_Common", "invalid", "wing"}) {
        BKTEffectSetup setup = Setup("full");
        setup.m_uParentBranchHash = Hash(branch);
        BKTEffect effect;
        const bool hung = effect.Create(parent.get(), &setup, false);
        EXPECT_EQ(hung, std::string(branch) == "FXDATA_Common") << branch;
        EXPECT_EQ(effect.m_iNumInstances, 1) << branch;
        if (hung) {
            EXPECT_EQ(effect.m_pInstances[0]->m_pInstance->m_pWorldTransform, &parent->m_pInstance->m_pWorldMatrices[1]);
        }
    }
}

// Trees without clips never hold a change up; trees without "Begin" start
// looping; a tree with none of the four clips cannot start at all.
TEST_F(EffectsTest, MissingClipsSkipOrSilenceStates)
{
    const BKTEffectSetup plainSetup = Setup("plain");
    BKTEffect plain;
    ASSERT_TRUE(plain.Create(nullptr, &plainSetup, false));
    plain.Enable();
    ASSERT_TRUE(plain.Activate(false, false));
    const uint32_t expected[] = {State::kEffectState_Begin, State::kEffectState_Auto, State::kEffectState_End,
                                 State::kEffectState_Inactive, State::kEffectState_Hidden};
    for (uint32_t state : expected) {
        EXPECT_EQ(plain.m_eState, state);
        plain.Update();
    }

    const BKTEffectSetup noBeginSetup = Setup("nobegin");
    BKTEffect noBegin;
    ASSERT_TRUE(noBegin.Create(nullptr, &noBeginSetup, false));
    noBegin.Enable();
    ASSERT_TRUE(noBegin.Activate(false, true));
    EXPECT_EQ(noBegin.m_eState, State::kEffectState_Auto);

    const BKTEffectSetup lostSetup = Setup("lost");
    BKTEffect lost;
    ASSERT_TRUE(lost.Create(nullptr, &lostSetup, false));
    lost.Enable();
    TTYCapture tty(tty::kGraphics);
    EXPECT_FALSE(lost.Activate(false, true));
    EXPECT_EQ(lost.m_eState, State::kEffectState_Disabled);
    EXPECT_NE(tty.Take().find("Effect could not get into either the auto or inactive anims. Name:lost"),
              std::string::npos);
    EXPECT_FALSE(lost.Activate(false, true)) << "silent until enabled again";
}

// An effect whose art asks for it lets its running cycle finish from where
// it is instead of playing "End", and then ends.
TEST_F(EffectsTest, ASyncedEffectFinishesItsCycleThenEnds)
{
    const BKTEffectSetup setup = Setup("synced");
    BKTEffect effect;
    ASSERT_TRUE(effect.Create(nullptr, &setup, false));
    EXPECT_TRUE(effect.m_bSyncAutoAnim);
    effect.Enable();
    ASSERT_TRUE(effect.Activate(true, true));
    for (int i = 0; i < 4; ++i)
        effect.Update();
    const float frame = effect.m_pInstances[0]->GetAnimFrame();
    ASSERT_GT(frame, 0.0f);
    effect.Deactivate(false);
    EXPECT_EQ(effect.m_eState, State::kEffectState_FinishAuto);
    EXPECT_EQ(effect.m_pInstances[0]->GetAnimFrame(), frame) << "the cycle goes on from its frame";
    StepWhile(effect, State::kEffectState_FinishAuto);
    EXPECT_EQ(effect.m_eState, State::kEffectState_End);
}

// The controls reach every emitter each step: alpha kept to 0..1, rate to
// 0..3, the others as they are.
TEST_F(EffectsTest, ControlsReachTheEmittersWithinTheirRanges)
{
    const BKTEffectSetup setup = Setup("full");
    BKTEffect effect;
    ASSERT_TRUE(effect.Create(nullptr, &setup, false));
    effect.Enable();
    ASSERT_TRUE(effect.Activate(false, true));
    effect.m_fAlphaControl = -1.0f;
    effect.m_fRateControl = 5.0f;
    effect.m_fSizeControl = 7.0f;
    effect.m_fLifeControl = -2.0f;
    effect.m_fSpeedControl = 9.0f;
    effect.Update();
    const KoEmitterInstance::RunTimeControls& c =
        effect.m_pInstances[0]->m_pInstance->m_ppEmitterInstances[0]->m_RunTimeControls;
    EXPECT_EQ(c.m_fAlpha, 0.0f);
    EXPECT_EQ(c.m_fRate, 3.0f);
    EXPECT_EQ(c.m_fScale, 7.0f);
    EXPECT_EQ(c.m_fLife, -2.0f);
    EXPECT_EQ(c.m_fSpeed, 9.0f);
}

} // namespace
