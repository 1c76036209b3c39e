#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "AnimationFixtures.h"
#include "engine/animation/KoAnimation.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"

namespace {

constexpr uint32_t kCodes[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10};

// How near a decoded key lies to the key: floats exactly (within rounding),
// 16-bit codes within a hair, 8-bit codes within half a code of a wide range.
float Tolerance(uint32_t code)
{
    switch (code) {
    case 6:
    case 7:
        return 1e-3f;
    case 9:
    case 10:
        return 0.05f;
    default:
        return 1e-5f;
    }
}

// The expected visibility at a frame: the last key at or before it.
bool VisibleAt(const model::ClipTrack& t, uint32_t frame)
{
    bool shown = true;
    for (const model::Key& k : t.keys)
        if (k.frame <= frame)
            shown = k.value[0] != 0;
    return shown;
}

void ExpectRotation(const KoQuaternion& q, const std::array<float, 4>& key, float tolerance, const std::string& what)
{
    const KoVector4& v = q.GetAsVector4();
    const float dot = v.x * key[0] + v.y * key[1] + v.z * key[2] + v.w * key[3];
    const float sign = dot < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(v.x, sign * key[0], tolerance) << what;
    EXPECT_NEAR(v.y, sign * key[1], tolerance) << what;
    EXPECT_NEAR(v.z, sign * key[2], tolerance) << what;
    EXPECT_NEAR(v.w, sign * key[3], tolerance) << what;
}

// Every code: keys -> encoder -> fix-up -> decoder gives the keys back at
// key frames, absent channels their defaults, visibility at every frame.
TEST_F(AnimationTest, EveryCodeGivesItsKeysBackAtKeyFrames)
{
    const KoRenderTree& tree = *Walker();
    for (uint32_t code : kCodes) {
        SCOPED_TRACE("code " + std::to_string(code));
        const KoAnimation* anim = Clip(code);
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(anim->GetNumFrames(), static_cast<int>(kWalkerFrames));
        const model::Clip clip = WalkerClip(code);
        const float tol = Tolerance(code);
        for (uint32_t frame = 0; frame < kWalkerFrames; ++frame) {
            Pose p = Decode(*anim, static_cast<float>(frame));
            for (const model::ClipTrack& t : clip.tracks) {
                if (t.track == model::Track::Visibility) {
                    EXPECT_EQ(p.visibility[t.target] & 1, VisibleAt(t, frame) ? 1 : 0) << "frame " << frame;
                    continue;
                }
                for (const model::Key& k : t.keys) {
                    if (k.frame != frame)
                        continue;
                    const std::string what = "frame " + std::to_string(frame) + " track " +
                                             std::to_string(static_cast<int>(t.track)) + " of " +
                                             std::to_string(t.target);
                    const auto& v = k.value;
                    switch (t.track) {
                    case model::Track::Translation:
                        ExpectVector(p.poses[t.target].translation, v[0], v[1], v[2],
                                     p.poses[t.target].translation.w, tol);
                        break;
                    case model::Track::Rotation:
                        ExpectRotation(p.poses[t.target].rotation, v, tol, what);
                        break;
                    case model::Track::Scale:
                        ExpectVector(p.poses[t.target].scale, v[0], v[1], v[2], p.poses[t.target].scale.w, tol);
                        break;
                    case model::Track::UVOffset:
                        EXPECT_NEAR(p.uv[t.target].PosU, v[0], tol) << what;
                        EXPECT_NEAR(p.uv[t.target].PosV, v[1], tol) << what;
                        break;
                    case model::Track::UVAngle:
                        EXPECT_NEAR(p.uv[t.target].Angle, v[0], tol) << what;
                        break;
                    case model::Track::UVScale:
                        EXPECT_NEAR(p.uv[t.target].ScaleU, v[0], tol) << what;
                        EXPECT_NEAR(p.uv[t.target].ScaleV, v[1], tol) << what;
                        break;
                    case model::Track::Float:
                        EXPECT_NEAR(p.floats[t.target], v[0], tol) << what;
                        break;
                    case model::Track::Visibility:
                        break;
                    }
                }
            }
            // Channels no track animates keep the tree's default pose.
            ExpectDefaultBone(p, kWalker);
            EXPECT_TRUE(SameVector(p.poses[kHip].rotation.GetAsVector4(), tree.m_pRotations.get()[kHip].Get()));
            EXPECT_TRUE(SameVector(p.poses[kLamp].translation, tree.m_pTranslations.get()[kLamp].Get()));
            EXPECT_EQ(p.uv[1].PosU, tree.m_pDefaultTextureTrans.get()[1].PosU);
            if (code != 0) {
                EXPECT_EQ(p.floats[1], tree.m_pDefaultAnimFloats.get()[1]);
            }
        }
    }
}

// The single-bone queries answer exactly what the whole pose holds, through
// the index table or by stepping over the bones before.
TEST_F(AnimationTest, SingleBoneQueriesMatchTheWholePose)
{
    const KoRenderTree& tree = *Walker();
    for (uint32_t code : kCodes) {
        const KoAnimation* anim = Clip(code);
        for (float frame : {0.0f, 13.7f, 37.25f}) {
            const Pose p = Decode(*anim, frame);
            for (uint8_t b = 0; b < kWalkerBones; ++b) {
                SCOPED_TRACE("code " + std::to_string(code) + " bone " + std::to_string(b));
                KoAnimationDest one;
                anim->GetBone(one, &tree, b, frame);
                EXPECT_TRUE(SameVector(one.translation, p.poses[b].translation));
                EXPECT_TRUE(SameVector(one.rotation.GetAsVector4(), p.poses[b].rotation.GetAsVector4()));
                EXPECT_TRUE(SameVector(one.scale, p.poses[b].scale));
                KoQuaternion q;
                anim->GetBoneRotation(q, &tree, b, frame);
                EXPECT_TRUE(SameVector(q.GetAsVector4(), p.poses[b].rotation.GetAsVector4()));
                KoVector4 t(0.0f, 0.0f, 0.0f, 42.0f);
                anim->GetBoneTranslation(t, &tree, b, frame);
                EXPECT_EQ(t.x, p.poses[b].translation.x);
                EXPECT_EQ(t.z, p.poses[b].translation.z);
                EXPECT_EQ(t.w, 42.0f); // left as it was
            }
            // A bone the animation lacks leaves the result alone.
            KoAnimationDest untouched;
            untouched.translation = KoVector4(7.0f);
            anim->GetBone(untouched, &tree, kWalkerBones, frame);
            EXPECT_EQ(untouched.translation.x, 7.0f);
        }
    }
}

// The track mask: a group of four bits per bone and UV bone, then a bit per
// float. Seven bones and two UV bones fill word 0 and the first nibble of
// word 1 (the second UV bone: scale), so float 0 is bit 4 of word 1.
TEST_F(AnimationTest, TheTrackMaskSpillsIntoASecondWord)
{
    for (uint32_t code : kCodes) {
        if (code == 0)
            continue;
        const KoAnimation* anim = Clip(code);
        const uint32_t table = 2 * KoAnimation::Format(code)->indexBytes * kWalkerBones;
        uint32_t words[2];
        std::memcpy(words, reinterpret_cast<const uint8_t*>(anim) + 24 + table, sizeof words);
        EXPECT_EQ(words[1] & 0x7F, 0x4u | 0x10u | 0x40u) << "code " << code;
        EXPECT_EQ(words[0] >> 4 * kFoot & 0xF, 0xFu) << "code " << code;
        EXPECT_EQ(words[0] >> 4 * kLamp & 0xF, 0x8u) << "code " << code;
    }
}

TEST_F(AnimationTest, WholePosesInterpolateTwoFramesApartAndStayInsideTheirPoses)
{
    const KoAnimation& anim = *Clip(0);
    // 21 poses: 40 frames.
    EXPECT_EQ(anim.m_noFrames, 21);
    EXPECT_EQ(anim.GetNumFrames(), 40);
    const auto hipX = [&](float frame) { return Decode(anim, frame).poses[kHip].translation; };
    const KoVector4 pose1 = hipX(2.0f), pose2 = hipX(4.0f);
    const KoVector4 mid = hipX(3.0f);
    EXPECT_FLOAT_EQ(mid.x, pose1.x + (pose2.x - pose1.x) * 0.5f);
    EXPECT_FLOAT_EQ(mid.z, pose1.z + (pose2.z - pose1.z) * 0.5f);
    const KoVector4 last = hipX(40.0f), before = hipX(38.0f), at39 = hipX(39.0f);
    EXPECT_FLOAT_EQ(at39.x, before.x + (last.x - before.x) * 0.5f);
    // Frames outside the clip show its first or last pose.
    for (float outside : {41.0f, 1.0e9f, std::nanf("")})
        EXPECT_TRUE(SameVector(hipX(outside), outside > 0 ? last : hipX(0.0f))) << outside;
    EXPECT_TRUE(SameVector(hipX(-5.0f), hipX(0.0f)));
}

// Each stream repeats with its own length: frame 23.25 of a 10-frame
// stream is frame 3.25.
TEST_F(AnimationTest, StreamsRepeatWithTheirOwnLength)
{
    model::Clip clip;
    clip.code = 4;
    clip.frames = 10;
    clip.tracks = {{model::Track::Float, 0, {{0, {1}}, {4, {3}}, {8, {-2}}}}};
    OneClip one(clip);
    EXPECT_EQ(one.Decode(23.25f).floats[0], one.Decode(3.25f).floats[0]);
    EXPECT_NE(one.Decode(3.25f).floats[0], one.Decode(3.0f).floats[0]);
}

// The reduced form ends every key exactly on the next key's start (or the
// end value), whatever its own a1 and a2 say.
TEST_F(AnimationTest, AReducedKeyEndsOnTheNextKeysStart)
{
    model::Clip clip;
    clip.code = 4;
    clip.frames = 20;
    clip.tracks = {{model::Track::Float, 0, {{0, {1}}, {10, {4}}}}};
    OneClip one(clip, [](std::vector<uint8_t>& params) {
        // Key 0 of the one-component channel: a0, a1, a2 at words 0-2.
        StoreBEFloat(params.data() + 4, 50.0f);
        StoreBEFloat(params.data() + 8, -70.0f);
    });
    EXPECT_NEAR(one.Decode(9.9999f).floats[0], 4.0f, 1e-2f);
    EXPECT_EQ(one.Decode(10.0f).floats[0], 4.0f);
    EXPECT_GT(std::fabs(one.Decode(5.0f).floats[0] - 2.5f), 1.0f); // the tampered middle
}

// A rotation that comes out of zero length is the identity.
TEST_F(AnimationTest, AZeroLengthRotationIsTheIdentity)
{
    for (uint32_t code : {0u, 4u, 10u}) {
        model::Clip clip;
        clip.code = code;
        clip.frames = 4;
        clip.tracks = {{model::Track::Rotation, kKnee, {{0, {0, 0, 0, 0}}}}};
        OneClip one(clip);
        ExpectVector(one.Decode(2.0f).poses[kKnee].rotation.GetAsVector4(), 0, 0, 0, 1, 0);
    }
}

// Which absent channels each flag writes. Codes with an index table write
// every default unless flag 1 is set; the others write them for flags 0,
// and with flag 2 only the unanimated channels of animated bones.
TEST_F(AnimationTest, FlagsChooseWhichDefaultsAreWritten)
{
    const KoRenderTree& tree = *Walker();
    struct Case {
        uint32_t code, flags;
        bool animatedBoneDefaults, otherDefaults;
    };
    const Case cases[] = {
        {1, 0, true, true},    {1, 1, false, false},  {1, 2, true, true},    {2, 1, false, false},
        {3, 2, true, true},    {4, 0, true, true},    {4, 1, false, false},  {4, 2, true, false},
        {4, 3, true, false},   {10, 2, true, false},  {8, 1, false, false},  {6, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " flags " + std::to_string(c.flags));
        Pose p = Sentinel();
        Clip(c.code)->HandleGetPose(p.poses, p.uv, p.floats, p.visibility, &tree, 5.0f, Instance(), c.flags);
        // The hip's translation is animated, its rotation not; the root
        // animates nothing; float 1, the lamp... all absent.
        EXPECT_EQ(p.poses[kHip].rotation.GetAsVector4().w != kSentinel, c.animatedBoneDefaults);
        EXPECT_NE(p.poses[kHip].translation.x, kSentinel);
        EXPECT_EQ(p.poses[kWalker].scale.x != kSentinel, c.otherDefaults);
        EXPECT_EQ(p.uv[1].PosU != kSentinel, c.otherDefaults);
        EXPECT_EQ(p.floats[1] != kSentinel, c.otherDefaults);
        EXPECT_EQ(p.visibility[kTail] == 0x41, c.otherDefaults); // shown: bit 0 set on 0x40
        EXPECT_EQ(p.visibility[kFoot] & 0xFE, 0x40); // an animated bit keeps the others
    }
}

// A float the game owns keeps its value: not sampled, not defaulted.
TEST_F(AnimationTest, AnOverriddenFloatKeepsTheGamesValue)
{
    KoRenderInstance& instance = *Instance();
    instance.SetFloatVal(0, 11.0f);
    instance.SetFloatVal(1, 12.0f);
    for (uint32_t code : {1u, 4u, 9u}) {
        Pose p = Sentinel();
        float* floats = instance.m_pFloatAnimData;
        floats[2] = kSentinel;
        Clip(code)->HandleGetPose(p.poses, p.uv, floats, p.visibility, Walker(), 7.0f, &instance, 0);
        EXPECT_EQ(floats[0], 11.0f); // animated by the clip
        EXPECT_EQ(floats[1], 12.0f); // absent from the clip
        EXPECT_NE(floats[2], kSentinel);
    }
}

// Quantised parameters: minimum + delta × code / largest code.
TEST_F(AnimationTest, QuantisedCodesSpanTheirChannelsRange)
{
    struct Case {
        uint32_t code, q;
        float value;
    };
    const Case cases[] = {{10, 0, -2.0f}, {10, 255, 2.0f}, {10, 51, -1.2f}, {9, 51, -1.2f}, {6, 65535, 2.0f},
                          {7, 0, -2.0f}};
    for (const Case& c : cases) {
        model::Clip clip;
        clip.code = c.code;
        clip.frames = 8;
        clip.tracks = {{model::Track::Float, 0, {{0, {1}}}}};
        const uint32_t codeBytes = KoAnimation::Format(c.code)->codeBytes;
        OneClip one(clip, [&](std::vector<uint8_t>& params) {
            StoreBEFloat(params.data(), -2.0f);
            StoreBEFloat(params.data() + 4, 4.0f);
            if (codeBytes == 1)
                params[8] = static_cast<uint8_t>(c.q);
            else
                StoreBE16(params.data() + 8, static_cast<uint16_t>(c.q));
        });
        EXPECT_FLOAT_EQ(one.Decode(0.0f).floats[0], c.value) << c.code << " " << c.q;
    }
    // Float parameters ignore the range.
    model::Clip clip;
    clip.code = 8;
    clip.frames = 8;
    clip.tracks = {{model::Track::Float, 0, {{0, {1.75f}}}}};
    OneClip one(clip, [](std::vector<uint8_t>& params) { StoreBEFloat(params.data() + 4, 0.0f); });
    EXPECT_EQ(one.Decode(0.0f).floats[0], 1.75f);
}

TEST(AnimationFormat, QuantisedBlocksArePaddedToWords)
{
    // Three keys of three components: 30 codes.
    EXPECT_EQ(KoAnimation::Format(10)->ChannelParamBytes(3, 3), 40u);
    EXPECT_EQ(KoAnimation::Format(6)->ChannelParamBytes(3, 3), 68u);
    EXPECT_EQ(KoAnimation::Format(8)->ChannelParamBytes(3, 3), 128u);
    EXPECT_EQ(KoAnimation::Format(4)->ChannelParamBytes(3, 3), 120u);
    EXPECT_EQ(KoAnimation::Format(1)->ChannelParamBytes(3, 3), 144u);
    for (uint32_t code : {5u, 11u, 0xFFFFFFFFu})
        EXPECT_EQ(KoAnimation::Format(code), nullptr);
}

// A quantised image counts its own floats: with none, no float is written,
// whatever the flags ask.
TEST_F(AnimationTest, AQuantisedClipWithoutFloatsWritesNone)
{
    model::Clip clip;
    clip.code = 10;
    clip.frames = 8;
    clip.tracks = {{model::Track::Translation, kHip, {{0, {1, 2, 3}}}}};
    OneClip one(clip);
    EXPECT_EQ(one.Anim().m_noFloatStreams, 0);
    Pose p = Sentinel();
    one.Anim().HandleGetPose(p.poses, p.uv, p.floats, p.visibility, one.Tree(), 1.0f, one.Instance(), 0);
    for (uint32_t j = 0; j < kWalkerFloats; ++j)
        EXPECT_EQ(p.floats[j], kSentinel);
    EXPECT_FLOAT_EQ(p.poses[kHip].translation.y, 2.0f);
}

// Type codes without a decoder load, untouched, as no animation.
TEST_F(AnimationTest, CodesWithoutADecoderGiveNoAnimation)
{
    model::Forest forest = WalkerForest();
    auto& anims = forest.trees[0].animations;
    std::vector<uint8_t> five(24, 0), eleven(24, 0);
    five[3] = 5;
    eleven[3] = 11;
    anims = {{"five", five, {}, false}, {"eleven", eleven, {}, false}, {"code4", anims[4].data, anims[4].params, true}};
    LoadedForest loaded(model::BuildForest(forest));
    ASSERT_NE(loaded.forest, nullptr);
    const KoRenderTree& tree = *loaded.forest->m_ppTrees.get()[0];
    EXPECT_EQ(tree.GetAnimByHash(Hash("five")), nullptr);
    EXPECT_EQ(tree.GetAnimByIndex(1), nullptr);
    EXPECT_NE(tree.GetAnimByHash(Hash("code4")), nullptr);
    const auto* block = reinterpret_cast<const uint8_t*>(tree.m_pAnimationEntrys.get()[0].m_pAnimData.get());
    EXPECT_EQ(std::vector<uint8_t>(block, block + 24), five);
}

} // namespace
