#include <gtest/gtest.h>

#include <vector>

#include "ClipTree.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "racer/anim/AnimBlend.h"
#include "racer/anim/AnimMixer.h"
#include "resources/setup/RacerAnimGraph.h"

namespace {

// One clip frame per logic step at speed 1.
constexpr float kStep = 1.0f / 60.0f;

class AnimMixerTest : public InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        m_logicTime = GameTime::ms_fLogicTime;
        GameTime::ms_fLogicTime = kStep;
        m_tree = std::make_unique<ClipTree>(std::vector<model::Clip>{
            LineClip("walk", kHip, 0, 0.0f, 100.0f), LineClip("sway", kHip, 0, 1000.0f, 1000.0f),
            LineClip("nod", kKnee, 1, 0.0f, 100.0f), LineClip("wag", kTail, 2, 0.0f, 100.0f)});
        m_mixer.m_pInstance = m_tree->Instance();
    }
    void TearDown() override
    {
        GameTime::ms_fLogicTime = m_logicTime;
        InstanceTest::TearDown();
    }

    ActiveAnimation& Record(const char* clip) { return *m_mixer.GetActiveAnimationByHash(Hash(clip)); }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            m_mixer.Update();
    }
    void Draw() { m_mixer.PrepareForRendering(1.0f); }
    void Layer(const char* clip) { Record(clip).m_uFlags |= ActiveAnimation::kFlagLayered; }

    KoFloatInVec m_logicTime;
    std::unique_ptr<ClipTree> m_tree;
    AnimMixer m_mixer;
};

TEST_F(AnimMixerTest, BlendTimeZeroCutsAndBlendTimeFadesLinearly)
{
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 1.0f, 0.0f, ActiveAnimation::kLoopForever, 0.0f));
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("sway"), 1.0f, 0.0f, ActiveAnimation::kLoopForever, 0.0f));
    EXPECT_EQ(m_mixer.GetNumActiveAnimations(), 1u);
    EXPECT_EQ(Record("sway").m_fWeight, 1.0f);

    // Over four steps the old clip falls and the new one rises by a quarter
    // (a step and blend time whose ratio floats hold exactly).
    GameTime::ms_fLogicTime = 1.0f / 32.0f;
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 1.0f, 4.0f / 32.0f, ActiveAnimation::kLoopForever, 0.0f));
    for (int step = 1; step <= 3; ++step) {
        Steps(1);
        EXPECT_EQ(Record("walk").m_fWeight, 0.25f * step) << step;
        EXPECT_EQ(Record("sway").m_fWeight, 1.0f - 0.25f * step) << step;
    }
    Steps(1);
    EXPECT_EQ(m_mixer.GetNumActiveAnimations(), 1u);
    EXPECT_EQ(m_mixer.GetCurrAnimationName(), Hash("walk"));
}

TEST_F(AnimMixerTest, LoopCountsAndBackwardPlay)
{
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 1.0f, 0.0f, 2, 0.0f));
    Steps(200); // two wraps
    EXPECT_TRUE(m_mixer.IsAnimating());
    Steps(100);
    EXPECT_FALSE(m_mixer.IsAnimating());
    EXPECT_EQ(m_mixer.GetCurrentFrame(), 100.0f);
    EXPECT_EQ(m_mixer.GetAnimSpeed(), 0.0f);

    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 1.0f, 0.0f, ActiveAnimation::kLoopForever, 0.0f));
    Steps(1000);
    EXPECT_TRUE(m_mixer.IsAnimating());

    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), -1.0f, 0.0f, 0, 10.0f));
    EXPECT_EQ(m_mixer.GetCurrentFrame(), 89.0f); // N - 1 - s
    Steps(1);
    EXPECT_EQ(m_mixer.GetCurrentFrame(), 88.0f);
}

struct Calls {
    int count = 0;
    static void Count(void* self, uint32_t, uint32_t) { ++static_cast<Calls*>(self)->count; }
};

TEST_F(AnimMixerTest, LoopCallbackOnAWrapAndAForwardStopOnly)
{
    Calls calls;
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 1.0f, 0.0f, ActiveAnimation::kLoopForever, 95.0f));
    m_mixer.SetAnimationCallback(&Calls::Count, &calls, 0, 0);
    Draw();
    Steps(3);
    Draw();
    EXPECT_EQ(calls.count, 0);
    Steps(3); // 101 wraps to 1
    Draw();
    EXPECT_EQ(calls.count, 1);

    calls.count = 0;
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 1.0f, 0.0f, 0, 98.0f));
    m_mixer.SetAnimationCallback(&Calls::Count, &calls, 0, 0);
    Steps(3);
    EXPECT_EQ(calls.count, 1);

    calls.count = 0;
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), -1.0f, 0.0f, 0, 97.0f)); // from frame 2 down
    m_mixer.SetAnimationCallback(&Calls::Count, &calls, 0, 0);
    Steps(4);
    EXPECT_FALSE(m_mixer.IsAnimating());
    EXPECT_EQ(calls.count, 0);
}

TEST_F(AnimMixerTest, LayeredClipsAddOnThePlainBaseOrOnTheNewestLayered)
{
    const float kneeY = -1.0f; // the tree's own knee
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 0.0f, 0.0f, 0, 10.0f));
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("nod"), 0.0f, 1.0f, 0, 20.0f));
    Layer("nod");
    Record("nod").m_fWeight = Record("walk").m_fWeight = 1.0f;
    Draw();
    EXPECT_FLOAT_EQ(m_tree->Translation(kHip).x, 10.0f);      // the plain clip
    EXPECT_FLOAT_EQ(m_tree->Translation(kKnee).y, kneeY + 20.0f); // nod's motion since its frame 0
    // A layered clip at half weight adds half its motion.
    Record("nod").m_fWeight = 0.5f;
    Draw();
    EXPECT_FLOAT_EQ(m_tree->Translation(kKnee).y, kneeY + 10.0f);

    // Only layered clips: the newest is the base, the others add.
    m_mixer.CeaseAllAnimations();
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("nod"), 0.0f, 0.0f, 0, 30.0f));
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("wag"), 0.0f, 1.0f, 0, 40.0f));
    Layer("nod");
    Layer("wag");
    Record("nod").m_fWeight = Record("wag").m_fWeight = 1.0f;
    Draw();
    EXPECT_FLOAT_EQ(m_tree->Translation(kTail).z, 40.0f);
    EXPECT_FLOAT_EQ(m_tree->Translation(kKnee).y, kneeY + 30.0f);
}

TEST_F(AnimMixerTest, TwoReplaceClipsUseTheUnionOfTheirMasks)
{
    AnimatedObjectParams params;
    params.m_uiNumBoneMasks = 2;
    params.m_BoneMasks[0].uiHash = Hash("legs");
    params.m_BoneMasks[0].uiNumBones = 1;
    params.m_BoneMasks[0].uiBones[0] = Hash("hip");
    params.m_BoneMasks[1].uiHash = Hash("back");
    params.m_BoneMasks[1].uiNumBones = 1;
    params.m_BoneMasks[1].uiBones[0] = Hash("tail");
    BoneMaskQueryInterfaceImpl query(&params);
    m_mixer.SetupBoneMaskBasePose(kWalkerBones, nullptr, m_tree->Tree()->GetAnimByHash(Hash("walk")));

    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("sway"), 0.0f, 0.0f, 0, 0.0f));
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("wag"), 0.0f, 1.0f, 0, 30.0f));
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 0.0f, 1.0f, 0, 10.0f));
    for (const char* clip : {"sway", "wag", "walk"})
        Record(clip).m_fWeight = 1.0f;
    for (const auto& [clip, mask] : {std::pair{"walk", "legs"}, std::pair{"wag", "back"}}) {
        Layer(clip);
        Record(clip).m_uBoneMask = Hash(mask);
        Record(clip).m_pBoneMaskQueryInterface = &query;
    }
    Draw();
    // walk (newest) adds 10 on the hip over sway's 1000; wag's pass still
    // counts the hip as masked, so it keeps the motion instead of putting
    // back its own hip (at the origin).
    EXPECT_FLOAT_EQ(m_tree->Translation(kHip).x, 1010.0f);
    EXPECT_FLOAT_EQ(m_tree->Translation(kTail).z, 30.0f);
}

TEST_F(AnimMixerTest, FloatsFollowTheFirstPlainClipOnly)
{
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 0.0f, 0.0f, 0, 50.0f));
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("sway"), 0.0f, 1.0f, 0, 0.0f));
    Record("sway").m_fWeight = 0.25f;
    Draw();
    EXPECT_FLOAT_EQ(m_tree->Instance()->m_pFloatAnimData[0], 1000.0f);
    // The pose itself blends the older clip in by its weight.
    EXPECT_FLOAT_EQ(m_tree->Translation(kHip).x, 1000.0f + (50.0f - 1000.0f) * Record("walk").m_fWeight);
}

TEST_F(AnimMixerTest, EightRecordsAndSetCurrFrame)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m_mixer.PlayAnimation(Hash(i % 2 ? "walk" : "nod"), 1.0f, 1.0f, 0, 0.0f)) << i;
    EXPECT_FALSE(m_mixer.PlayAnimation(Hash("walk"), 1.0f, 1.0f, 0, 0.0f));
    EXPECT_FALSE(m_mixer.OverlayAnimationFrame(Hash("walk"), 3.0f)); // no record free
    EXPECT_EQ(m_mixer.GetNumActiveAnimations(), 8u);
    EXPECT_FALSE(m_mixer.PlayAnimation(Hash("absent"), 1.0f, 0.0f, 0, 0.0f));

    m_mixer.CeaseAllAnimations();
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 1.0f, 0.0f, ActiveAnimation::kLoopForever, 0.0f));
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("nod"), 1.0f, 1.0f, ActiveAnimation::kLoopForever, 5.0f));
    Steps(3);
    m_mixer.SetCurrFrame(42.0f);
    for (const char* clip : {"walk", "nod"}) {
        EXPECT_EQ(Record(clip).m_fCurrentFrame, 42.0f);
        EXPECT_EQ(Record(clip).ComputeInterpolatedFrame(0.5f), 42.0f); // no jump from the old frames
    }
}

TEST_F(AnimMixerTest, LogicBonesTakeTheCurrentFrameOfThePlainClips)
{
    ASSERT_TRUE(m_mixer.PlayAnimation(Hash("walk"), 1.0f, 0.0f, ActiveAnimation::kLoopForever, 0.0f));
    Steps(12);
    const uint32_t bones[] = {kHip};
    m_mixer.CalcLogicBonesLocalTransforms(1, bones);
    EXPECT_FLOAT_EQ(m_tree->Translation(kHip).x, 12.0f);
}

} // namespace

// The blend's buffer holds every array whole, however large the counts a
// model gives: its size is reckoned past 32 bits rather than wrapped to a
// small buffer that the blends would write beyond.
TEST(AnimBlendContextSize, HoldsEveryArrayPastFourGigabytes)
{
    constexpr uint32_t kFloats = 0x7166217Fu; // a damaged clip's count
    const uint64_t size = AnimBlendContext::GetSize(256, 256, kFloats, 256);
    EXPECT_GT(size, uint64_t{1} << 32);
    EXPECT_GE(size, uint64_t{kFloats} * sizeof(float) + 256 * sizeof(KoAnimationDest) +
                        256 * sizeof(KoTextureTransform) + 2 * 256);
    EXPECT_EQ(size % 16, 0u);
}
