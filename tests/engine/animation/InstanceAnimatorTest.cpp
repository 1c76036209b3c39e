/*
 * Steps KoInstanceAnimator through clips whose pose reveals the frame, and checks what it plays,
 * draws and reports. PlayAnimation starts a clip on the animator's instance, Update moves the
 * frame by one logic step, and PrepareForRendering samples between the last two frames and fills
 * the instance's local matrices; logic bones use the newest frame instead. The later tests cover
 * the sound and clip-record hooks, the conversion of poses to matrices and a clip from the sample
 * content. The logic time and the hooks are shared by the whole process, so the tests put them
 * back when they finish.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>
#include <map>
#include <sstream>

#include "AnimationFixtures.h"
#include "engine/animation/KoAnimatorHooks.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "TestPaths.h"

namespace {

// A 100-frame clip: the hip's x and float 0 are the frame.
model::Clip Hundred()
{
    model::Clip clip;
    clip.name = "hundred";
    clip.code = 4;
    clip.frames = 100;
    // The second key sits at 100, one past the last frame, 99, so the value still equals the frame
    // between 99 and 100.
    clip.tracks = {{model::Track::Translation, kHip, {{0, {0, 0, 0}}, {100, {100, 0, 0}}}},
                   {model::Track::Float, 0, {{0, {0}}, {100, {100}}}}};
    return clip;
}

class InstanceAnimatorTest : public AnimationTest {
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        // The logic time is global, and PlayAnimation derives the speed from it. A fixed step
        // makes the expected frames exact; TearDown restores the old value.
        m_logicTime = GameTime::ms_fLogicTime;
        GameTime::ms_fLogicTime = 0.02f;
        m_clip = std::make_unique<OneClip>(Hundred());
        m_animator.m_pInstance = m_clip->Instance();
    }
    void TearDown() override
    {
        GameTime::ms_fLogicTime = m_logicTime;
        // Empty hooks, so that no later test calls into this one's lambdas.
        SetAnimatorHooks({});
        AnimationTest::TearDown();
    }

    // Plays the hundred-frame clip at one frame a logic step.
    void Play(uint32_t loops, float start)
    {
        // PlayAnimation sets the speed itself, 1.2 frames a step here, so the override to 1 has to
        // come after it.
        ASSERT_TRUE(m_animator.PlayAnimation(Hash("hundred"), 1.0f, 0.0f, loops, start));
        m_animator.m_fSpeed = 1.0f;
    }
    // The hip's x after drawing: the frame drawn.
    float DrawnFrame(float fraction)
    {
        // Fraction 0 draws the frame before the last Update, 1 the frame it reached, and values
        // between blend the two.
        m_animator.PrepareForRendering(fraction);
        return m_clip->Instance()->m_pLocalMatrices[kHip].m_vTran.x;
    }

    KoFloatInVec m_logicTime;
    std::unique_ptr<OneClip> m_clip;
    // Constructed before SetUp runs, so while no hooks are set, and destroyed before m_clip, whose
    // instance it points to.
    KoInstanceAnimator m_animator;
};

TEST_F(InstanceAnimatorTest, SpeedsAreFramesPerLogicStep)
{
    EXPECT_EQ(m_animator.GetTypeHash(), 0xA12CD244u);
    EXPECT_FALSE(m_animator.IsAnimating());
    EXPECT_EQ(m_animator.GetNumFrames(), 0.0f);
    ASSERT_TRUE(m_animator.PlayAnimation(Hash("hundred"), 1.0f, 0.0f, 0, 0.0f));
    // Speed 1 plays 60 frames a second: 60 × 0.02 s = 1.2 frames a step.
    EXPECT_FLOAT_EQ(m_animator.GetRealSpeed(), 1.2f);
    EXPECT_EQ(m_animator.GetNumFrames(), 100.0f);
    EXPECT_TRUE(m_animator.IsAnimating());
}

TEST_F(InstanceAnimatorTest, AOneShotClipHoldsItsLastFrame)
{
    ASSERT_TRUE(m_animator.PlayAnimation(Hash("hundred"), 1.0f, 0.0f, 0, 0.0f));
    // 82 steps of 1.2 reach 98.4, still short of the last frame, 99.
    for (int tick = 0; tick < 82; ++tick)
        m_animator.Update();
    EXPECT_TRUE(m_animator.IsAnimating());
    EXPECT_LT(m_animator.GetCurrentFrame(), 99.0f);
    m_animator.Update(); // 99.6 > 99
    EXPECT_EQ(m_animator.GetCurrentFrame(), 99.0f);
    EXPECT_FALSE(m_animator.IsAnimating());
    EXPECT_FALSE(m_animator.WillLoopNext());
    EXPECT_FALSE(m_animator.HasJustLooped());
    // A further step neither moves the frame nor starts the clip again.
    m_animator.Update();
    EXPECT_EQ(m_animator.GetCurrentFrame(), 99.0f);
}

TEST_F(InstanceAnimatorTest, LoopsCountDownAndWrapOnce)
{
    Play(2, 99.5f);
    EXPECT_TRUE(m_animator.WillLoopNext());
    // 99.5 + 1 = 100.5 passes the length of 100, which is taken off, leaving 0.5 and using up one
    // of the two loops.
    m_animator.Update();
    EXPECT_FLOAT_EQ(m_animator.GetCurrentFrame(), 0.5f);
    EXPECT_EQ(m_animator.m_uLoopCount, 1u);
    EXPECT_TRUE(m_animator.HasJustLooped());
    // The loop report lasts for one step only, so whoever needs it must ask after each Update.
    m_animator.Update();
    EXPECT_FALSE(m_animator.HasJustLooped());

    // 1000 steps of one frame wrap ten times, yet the count must stay at its special value, or the
    // clip would stop in the end.
    Play(KoInstanceAnimator::kLoopForever, 0.0f);
    for (int tick = 0; tick < 1000; ++tick)
        m_animator.Update();
    EXPECT_EQ(m_animator.m_uLoopCount, KoInstanceAnimator::kLoopForever);
    EXPECT_LT(m_animator.GetCurrentFrame(), 100.0f);
}

// Half-way through the step that wrapped from 99.5 to 0.5 the frame is 100:
// drawn as frame 0 while loops remain, as the last frame once they are used.
TEST_F(InstanceAnimatorTest, DrawingInterpolatesAcrossAWrap)
{
    Play(2, 99.5f);
    m_animator.Update();
    // The blend runs on past the end, 99.5 + 0.5 = 100, rather than back from 99.5 towards 0.5,
    // which would show a frame near 50.
    EXPECT_NEAR(DrawnFrame(0.5f), 0.0f, 1e-4f);
    EXPECT_NEAR(DrawnFrame(0.0f), 99.5f, 1e-3f);
    EXPECT_NEAR(DrawnFrame(1.0f), 0.5f, 1e-3f);

    // This wrap spends the only loop. With none left, frame 100 is held at 99 instead of becoming
    // 0.
    Play(1, 99.5f);
    m_animator.Update();
    EXPECT_EQ(m_animator.m_uLoopCount, 0u);
    EXPECT_NEAR(DrawnFrame(0.5f), 99.0f, 1e-3f);
    // The instance's float follows the clip too.
    EXPECT_NEAR(m_clip->Instance()->m_pFloatAnimData[0], 99.0f, 1e-3f);

    // Running backwards, the latest frame is drawn, never below 0.
    Play(0, 0.5f);
    // One step takes the frame from 0.5 to -0.5, outside the clip, so drawing has to clamp it.
    m_animator.m_fSpeed = -1.0f;
    m_animator.Update();
    EXPECT_TRUE(m_animator.IsAnimOutOfFrameBounds());
    EXPECT_EQ(DrawnFrame(0.5f), 0.0f);
}

TEST_F(InstanceAnimatorTest, AnUnknownClipChangesNothingButAStoppedAnimator)
{
    // The failed call puts the stopped animator back at frame 0: neither the old 5 nor the
    // requested 3 survives.
    m_animator.m_fCurrentFrame = 5.0f;
    EXPECT_FALSE(m_animator.PlayAnimation(Hash("nothing"), 1.0f, 0.0f, 0, 3.0f));
    EXPECT_EQ(m_animator.GetCurrentFrame(), 0.0f);
    EXPECT_EQ(m_animator.GetCurrentAnimation(), nullptr);

    Play(0, 10.0f);
    m_animator.Update();
    const KoAnimation* playing = m_animator.GetCurrentAnimation();
    // While a clip plays, a failed call must leave clip, speed and frame as they were: 10 + 1 = 11
    // at speed 1. The refused overlay changes nothing either.
    EXPECT_FALSE(m_animator.PlayAnimation(Hash("nothing"), 2.0f, 0.0f, 3, 0.0f));
    EXPECT_FALSE(m_animator.OverlayAnimationFrame(Hash("hundred"), 50.0f));
    EXPECT_EQ(m_animator.GetCurrentAnimation(), playing);
    EXPECT_EQ(m_animator.GetCurrentFrame(), 11.0f);
    EXPECT_EQ(m_animator.GetRealSpeed(), 1.0f);

    // Ceasing rewinds but keeps the clip pointer, so a current animation that is not null doesn't
    // mean one is playing; IsAnimating tells.
    m_animator.CeaseAllAnimations();
    EXPECT_EQ(m_animator.GetCurrentAnimation(), playing);
    EXPECT_EQ(m_animator.GetCurrentFrame(), 0.0f);
    EXPECT_FALSE(m_animator.IsAnimating());

    // Without an instance there is no tree to find the clip in.
    KoInstanceAnimator alone;
    EXPECT_FALSE(alone.PlayAnimation(Hash("hundred"), 1.0f, 0.0f, 0, 0.0f));
}

TEST_F(InstanceAnimatorTest, LogicBonesTakeTheLatestFrameOnly)
{
    KoRenderInstance& instance = *m_clip->Instance();
    // The last index lies past the tree's bones and has to be passed over.
    const uint32_t bones[] = {kWalker, kHip, kWalkerBones + 3};
    // No clip yet: a tree with clips gives the listed bones their default
    // pose.
    instance.m_pLocalMatrices[kHip] = Translation(5, 5, 5);
    // The knee is left off the list, so its marker shows whether unlisted bones are written.
    instance.m_pLocalMatrices[kKnee] = Translation(6, 6, 6);
    m_animator.CalcLogicBonesLocalTransforms(3, bones);
    KoMatrix44 defaults[kWalkerBones];
    m_clip->Tree()->CalculateDefaultLocalTransforms(defaults);
    EXPECT_TRUE(Near(instance.m_pLocalMatrices[kHip], defaults[kHip]));
    EXPECT_TRUE(Near(instance.m_pLocalMatrices[kKnee], Translation(6, 6, 6))); // not listed

    Play(0, 40.0f);
    // Logic takes no fraction: after the step from 40 it sees 41, never a blend of the two.
    m_animator.Update();
    m_animator.CalcLogicBonesLocalTransforms(3, bones);
    EXPECT_NEAR(instance.m_pLocalMatrices[kHip].m_vTran.x, 41.0f, 1e-3f);
    // Below frame 0 logic takes frame 0, as drawing does.
    Play(0, 0.5f);
    // 0.5 - 3 = -2.5, well below the first frame.
    m_animator.m_fSpeed = -3.0f;
    m_animator.Update();
    m_animator.CalcLogicBonesLocalTransforms(3, bones);
    EXPECT_EQ(instance.m_pLocalMatrices[kHip].m_vTran.x, 0.0f);

    // A tree without clips keeps what it loaded.
    InstancePtr plain = Make("plain");
    KoInstanceAnimator other;
    other.m_pInstance = plain.get();
    plain->m_pLocalMatrices[0] = Translation(1, 2, 3);
    const uint32_t root[] = {0};
    other.CalcLogicBonesLocalTransforms(1, root);
    EXPECT_TRUE(Near(plain->m_pLocalMatrices[0], Translation(1, 2, 3)));
}

// What the sound hooks were last given. The frames start at -1, which no call in this test passes,
// so a value never delivered stands out.
struct Heard {
    uint32_t hash = 0;
    float from = -1, to = -1, frames = -1;
    KoMatrix44 world;
    int calls = 0;
};
Heard s_heard;
// Counts the live clip records. Its address also stands for a record, as the hooks never look
// inside one.
int s_active = 0;

TEST_F(InstanceAnimatorTest, SoundsHearTheFramesCrossedAndFollowTheirBranch)
{
    KoAnimatorHooks hooks;
    hooks.processAudio = [](AnimAudioData*, uint32_t hash, float from, float to, float frames) {
        s_heard.hash = hash;
        s_heard.from = from;
        s_heard.to = to;
        s_heard.frames = frames;
        ++s_heard.calls;
    };
    hooks.updateAudioMatrix = [](AnimAudioData*, const KoMatrix44& world) { s_heard.world = world; };
    SetAnimatorHooks(hooks);
    s_heard = {};
    // Only an address to recognise: the hooks ignore it, and the test compares it without reading
    // through it.
    auto* data = reinterpret_cast<AnimAudioData*>(&s_heard);

    Play(KoInstanceAnimator::kLoopForever, 98.5f);
    m_animator.Update();
    EXPECT_EQ(s_heard.calls, 0); // not linked yet
    EXPECT_FALSE(m_animator.LinkToAudioAnimData(data, Hash("nowhere")));
    EXPECT_TRUE(m_animator.LinkToAudioAnimData(data, Hash("foot")));
    // A failed link leaves the earlier one alone, so the data from the link to the foot is still
    // there below.
    EXPECT_FALSE(m_animator.LinkToAudioAnimData(nullptr, Hash("nowhere")));
    EXPECT_EQ(m_animator.GetAudioAnimData(), data);
    m_animator.Update();
    EXPECT_EQ(s_heard.calls, 1);
    EXPECT_EQ(s_heard.hash, Hash("hundred"));
    // The step from 99.5 wraps, so the hook gets an end below its start. The frame count passed
    // along lets it work out that 99.5 to 100 and 0 to 0.5 were crossed.
    EXPECT_FLOAT_EQ(s_heard.from, 99.5f);
    EXPECT_FLOAT_EQ(s_heard.to, 0.5f);
    EXPECT_EQ(s_heard.frames, 100.0f);

    // Set directly, since no world transforms are computed here; the call must pass on the linked
    // branch's matrix.
    m_clip->Instance()->m_pWorldMatrices[kFoot] = Translation(4, 5, 6);
    m_animator.UpdateAudioMatrices();
    EXPECT_TRUE(Near(s_heard.world, Translation(4, 5, 6)));

    KoInstanceAnimator alone;
    EXPECT_FALSE(alone.LinkToAudioAnimData(data, Hash("foot")));
}

TEST_F(InstanceAnimatorTest, TheRacersKeepAClipRecordWhenTheyAreThere)
{
    // The fixture's animator was made before the hooks were set, so it has no record: the hook is
    // called at construction.
    EXPECT_EQ(m_animator.m_pActive, nullptr);
    KoAnimatorHooks hooks;
    hooks.createActiveAnimation = [] {
        ++s_active;
        return reinterpret_cast<ActiveAnimation*>(&s_active);
    };
    hooks.destroyActiveAnimation = [](ActiveAnimation*) { --s_active; };
    SetAnimatorHooks(hooks);
    s_active = 0;
    {
        // The inner scope ends both animators before the count is read again.
        KoInstanceAnimator a, b;
        EXPECT_EQ(s_active, 2);
        EXPECT_NE(a.m_pActive, nullptr);
    }
    EXPECT_EQ(s_active, 0);
}

TEST(InstanceAnimator, PosesBecomeScaledRotatedTranslatedRows)
{
    const float h = std::sqrt(0.5f);
    KoAnimationDest poses[2];
    // The 9s in the unused w lanes must not reach the matrix, whose last column is 0, 0, 0, 1.
    poses[0].translation = KoVector4(1, 2, 3, 9);
    poses[0].rotation = KoQuaternion(KoVector4(0, 0, h, h)); // a quarter turn about z
    poses[0].scale = KoVector4(2, 3, 4, 9);
    poses[1].translation = KoVector4(0.0f);
    poses[1].rotation = KoQuaternionConstants::IDENTITY();
    poses[1].scale = KoVector4(1.0f);
    KoMatrix44 m[2];
    KoInstanceAnimator::TransformComponentsToMatrix(poses, m, 2);
    // The turn takes x to y and y to -x, and each row is then multiplied by its own scale: x gives
    // (0, 2, 0), y gives (-3, 0, 0).
    const KoMatrix44 expected(KoVector4(0, 2, 0, 0), KoVector4(-3, 0, 0, 0), KoVector4(0, 0, 4, 0),
                              KoVector4(1, 2, 3, 1));
    EXPECT_TRUE(Near(m[0], expected));
    EXPECT_TRUE(Near(m[1], KoMatrix44Constants::IDENTITY()));
}

// The matrices are made four lanes at a time; they must hold the bits of
// the one-float-at-a-time form (2a as a + a, left to right), whatever the
// pose: rotations off unit length, signed zeros, subnormals, negative,
// infinite and not-a-number scales (whose zero w lanes become -0 or NaN).
TEST(InstanceAnimator, PoseMatricesHoldTheScalarFormsBits)
{
    const auto scalar = [](const KoAnimationDest& p) {
        const KoVector4& q = p.rotation.GetAsVector4();
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        const float sx = p.scale.x, sy = p.scale.y, sz = p.scale.z;
        // Keep the order of these operations: regrouping a sum or product can change its last bit,
        // and the comparison is of bits.
        const float rows[4][4] = {
            {1.0f - (y + y) * y - (z + z) * z, (x + x) * y + (z + z) * w,
             (x + x) * z - (y + y) * w, 0.0f},
            {(x + x) * y - (z + z) * w, 1.0f - (x + x) * x - (z + z) * z, (y + y) * z + (x + x) * w, 0.0f},
            {(x + x) * z + (y + y) * w, (y + y) * z - (x + x) * w, 1.0f - (x + x) * x - (y + y) * y, 0.0f},
            {p.translation.x, p.translation.y, p.translation.z, 1.0f}};
        KoMatrix44 m;
        float* out = &m.m_vRowX.x;
        for (int c = 0; c < 4; ++c) {
            // The w lane is scaled too: 0 times a negative scale is -0, and 0 times infinity is
            // NaN. The translation row below is not scaled.
            out[c] = rows[0][c] * sx;
            out[4 + c] = rows[1][c] * sy;
            out[8 + c] = rows[2][c] * sz;
            out[12 + c] = rows[3][c];
        }
        return m;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        KoVector4 translation, rotation, scale;
    };
    const Case cases[] = {
        {{1, 2, 3, 9}, {0.1f, -0.7f, 0.3f, 0.64f}, {2, 3, 4, 9}},
        {{-0.0f, 0.0f, 5e-3f, 0}, {0.0f, -0.0f, 0.0f, 1.0f}, {1, 1, 1, 0}},
        {{1e30f, -1e-30f, tiny, 0}, {0.9f, 0.2f, -0.1f, 0.05f}, {-1.0f, -2.5f, 0.0f, 0}},
        {{0, 0, 0, 0}, {3.0f, -4.0f, 12.0f, 0.5f}, {-0.0f, inf, -inf, 0}},
        {{nan, 1, 2, nan}, {0.5f, 0.5f, -0.5f, -0.5f}, {nan, 1.0f, -nan, 0}},
        {{7, 8, 9, 1}, {tiny, -tiny, 1e-20f, -1.0f}, {1e20f, 1e-20f, 3.0f, 0}},
    };
    for (const Case& c : cases) {
        KoAnimationDest pose;
        pose.translation = c.translation;
        pose.rotation = KoQuaternion(c.rotation);
        pose.scale = c.scale;
        KoMatrix44 m;
        KoInstanceAnimator::TransformComponentsToMatrix(&pose, &m, 1);
        const KoMatrix44 expected = scalar(pose);
        // Bytes are compared because == would call 0 and -0 equal and a NaN different from itself.
        EXPECT_EQ(std::memcmp(&m, &expected, sizeof m), 0)
            << "rotation " << c.rotation.x << ' ' << c.rotation.y << ' ' << c.rotation.z << ' ' << c.rotation.w;
    }
}

// The sample disc's mine: "Auto" played for 200 logic steps gives the lamp
// the keys of the model's text at every key frame it passes.
TEST_F(AnimationTest, TheMinesAutoClipFollowsItsKeys)
{
    LoadedForest mine(model::BuildForest(ContentModel("mine")));
    ASSERT_NE(mine.forest, nullptr);
    const KoRenderTree* tree = mine.forest->GetTree(Hash("mine"));
    InstancePtr instance(tree->CreateInstance(0, false));
    const uint32_t lamp = tree->GetBranchIndex(Hash("lamp"));

    // The lamp's keys as the text gives them: translations and rotations.
    std::ifstream in(std::string(KART_CONTENT_DIR) + "/models/mine.model");
    std::map<int, KoVector4> moves, turns;
    std::stringstream lines;
    lines << in.rdbuf();
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, branch, kind;
        int frame = 0;
        float x = 0, y = 0, z = 0, degrees = 0;
        // Lines that are not keys of the lamp are skipped, including those too short to read.
        if (!(words >> key >> branch >> frame >> kind) || key != "key" || branch != "lamp")
            continue;
        if (kind == "translate" && words >> x >> y >> z)
            moves[frame] = KoVector4(x, y, z, 1);
        if (kind == "rotate" && words >> x >> y >> z >> degrees) {
            // A quaternion holds half the angle, hence 360 and not 180: 90 degrees gives 0.785
            // radians. The axis is used as written, so it must have unit length.
            const float half = degrees * 3.14159265f / 360.0f;
            turns[frame] = KoVector4(x * std::sin(half), y * std::sin(half), z * std::sin(half), std::cos(half));
        }
    }
    // With no rotation keys the loop below would compare nothing.
    ASSERT_FALSE(turns.empty());

    const KoFloatInVec logicTime = GameTime::ms_fLogicTime;
    GameTime::ms_fLogicTime = 0.02f;
    KoInstanceAnimator animator;
    animator.m_pInstance = instance.get();
    ASSERT_TRUE(animator.PlayAnimation(Hash("Auto"), 1.0f, 0.0f, KoInstanceAnimator::kLoopForever, 0.0f));
    const float frames = animator.GetNumFrames();
    int hits = 0;
    for (int tick = 0; tick < 200; ++tick) {
        animator.Update();
        // Fraction 1 draws exactly the frame GetCurrentFrame returns, so the matrix and the key
        // belong to the same moment.
        animator.PrepareForRendering(1.0f);
        const float frame = animator.GetCurrentFrame();
        const KoMatrix44& local = instance->m_pLocalMatrices[lamp];
        for (const auto& [at, q] : turns) {
            // The clip loops, so a key at its very end is met as frame 0.
            const float k = static_cast<float>(at) == frames ? 0.0f : static_cast<float>(at);
            // Steps of 1.2 land on few whole frames, such as 6 after five steps; the margin
            // absorbs the rounding of the repeated sums.
            if (std::fabs(frame - k) > 1e-3f)
                continue;
            ++hits;
            KoAnimationDest pose;
            pose.rotation = KoQuaternion(q);
            pose.scale = KoVector4(1.0f);
            // Where the text has no move at this frame, the drawn translation is used, so only
            // rotation and scale are tested.
            pose.translation = moves.count(at) != 0 ? moves[at] : local.m_vTran;
            KoMatrix44 expected;
            KoInstanceAnimator::TransformComponentsToMatrix(&pose, &expected, 1);
            EXPECT_TRUE(Near(local, expected, 2e-3f)) << "frame " << frame;
        }
    }
    // Guards against a run that passes because hardly any step met a key.
    EXPECT_GE(hits, 8);
    GameTime::ms_fLogicTime = logicTime;
}

} // namespace
