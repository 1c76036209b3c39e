/*
 * Checks how a set of key frames is evaluated at a fractional frame: which keys are blended, which
 * are held, and which output fields stay untouched. Tests build a UiTestSet from key-set text, or
 * from a hand-made KFRM chunk where keys carry extra bytes, look the set up by name hash and
 * evaluate it into a struct prepared beforehand. What the evaluation skips thus shows as the
 * prepared value. The depth test also reads the render list's static sort flags, which outlive a
 * test and so are cleared on both sides.
 */
#include "ui/scenes/CKeyFrameEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiTestSet.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"
#include "ui/system/VrnToolRenderList.h"

namespace {

using Viff::KeyFrame::GouraudKeyFrameData;
using Viff::KeyFrame::KeyFrameData;
using Viff::KeyFrame::ParticleKeyFrameData;

// Put in the hash before evaluating: finding it afterwards means the evaluation did not write that
// field.
constexpr uint32_t kSentinel = 0xDEADBEEFu;

class KeyFrameTest : public ::testing::Test {
protected:
    const CKeyFrameEntry& Keys(const UiTestSet& set, const char* name)
    {
        const CKeyFrameEntry* keys =
            const_cast<UiTestSet&>(set).Set()->m_KeyframeManager.GetKeyFrameEntry(Hash(name));
        EXPECT_NE(keys, nullptr);
        return *keys;
    }
    // The output starts zeroed, so a property the mask holds back reads 0 afterwards. The default
    // mask of 0 holds nothing back.
    static KeyFrameData Eval(const CKeyFrameEntry& keys, float frame, int type = LINEAR_PLAYBACK, uint8_t mask = 0)
    {
        KeyFrameData out{};
        out.hash = kSentinel;
        keys.GetKeyFrameFromIndex(out, frame, type, mask);
        return out;
    }
};

TEST_F(KeyFrameTest, InterpolatesLinearlyAndByCosine)
{
    UiTestSet set("keyset k\n"
                  "key a frame 0 rgba 255 0 10 255 pos 0 0 z 1\n"
                  "key b frame 10 rgba 0 0 20 255 pos 1 2 z 1\n");
    const CKeyFrameEntry& keys = Keys(set, "k");
    const KeyFrameData linear = Eval(keys, 5.5f);
    // The fraction is 5.5 / 10 = 0.55, so y is 0.55 * 2 = 1.1, while the reported frame drops its
    // fraction to 5.
    EXPECT_FLOAT_EQ(linear.x, 0.55f);
    EXPECT_FLOAT_EQ(linear.y, 1.1f);
    EXPECT_EQ(linear.frame_number, 5u);
    EXPECT_EQ(linear.hash, kSentinel); // only a set of one key writes the hash
    EXPECT_NEAR(Eval(keys, 5.0f, COSINE_PLAYBACK).x, 0.5f, 1e-5f);
    // Cosine easing turns a fraction t into (1 - cos(pi * t)) / 2: t = 0.25 gives 0.1464, and t =
    // 0.5 stays at 0.5, where linear and cosine agree.
    EXPECT_NEAR(Eval(keys, 2.5f, COSINE_PLAYBACK).x, 0.1464f, 1e-4f);
    EXPECT_EQ(Eval(keys, 5.0f).r, 127); // 255 -> 0 at one half truncates
    EXPECT_EQ(Eval(keys, 5.0f).b, 15);

    // At and past the last key: that key, with its frame.
    for (float frame : {10.0f, 11.0f, 1000.0f}) {
        const KeyFrameData held = Eval(keys, frame);
        EXPECT_FLOAT_EQ(held.x, 1.0f) << frame;
        EXPECT_EQ(held.frame_number, 10u) << frame;
        EXPECT_EQ(held.hash, kSentinel) << frame;
    }
}

TEST_F(KeyFrameTest, OverrideBitsLeaveTheirPropertiesAlone)
{
    // Every property checked here has a midpoint other than 0 (position 0.5, scale 2, rotation
    // 0.5, colours 100), so a 0 in the output can only mean it was not written.
    UiTestSet set("keyset k\n"
                  "key a frame 0 rgba 0 0 0 0 pos 0 0 scale 1 1 rot 0\n"
                  "key b frame 10 rgba 200 200 200 200 pos 1 1 scale 3 3 rot 1\n");
    const CKeyFrameEntry& keys = Keys(set, "k");
    const KeyFrameData all = Eval(keys, 5.0f, LINEAR_PLAYBACK, 0xFE);
    EXPECT_FLOAT_EQ(all.x, 0.0f);
    EXPECT_FLOAT_EQ(all.scale_x, 0.0f);
    EXPECT_FLOAT_EQ(all.rotation, 0.0f);
    EXPECT_EQ(all.r + all.g + all.b + all.a, 0);
    EXPECT_EQ(all.frame_number, 5u); // always written
    // These two bits together hold back position and alpha; scale and red still blend, to 2 and
    // 100.
    const KeyFrameData some = Eval(keys, 5.0f, LINEAR_PLAYBACK, 0x02 | 0x80);
    EXPECT_FLOAT_EQ(some.x, 0.0f);
    EXPECT_FLOAT_EQ(some.scale_x, 2.0f);
    EXPECT_EQ(some.r, 100);
    EXPECT_EQ(some.a, 0);
}

TEST_F(KeyFrameTest, OneKeyAlwaysYieldsThatKeyWithItsHash)
{
    UiTestSet set("keyset k\nkey only frame 7 pos 0.25 0.5\n");
    // Frames before, on and after the key: even frame 0 reports the key's own frame, 7.
    for (float frame : {0.0f, 7.0f, 100.0f}) {
        const KeyFrameData out = Eval(Keys(set, "k"), frame);
        EXPECT_EQ(out.hash, Hash("only"));
        EXPECT_EQ(out.frame_number, 7u);
        EXPECT_FLOAT_EQ(out.y, 0.5f);
    }
}

TEST_F(KeyFrameTest, OnlyADepthChangeFlagsTheQueuesForResorting)
{
    UiTestSet set("keyset flat\nkey a frame 0 z 1 pos 0 0\nkey b frame 10 z 1 pos 1 1 rot 2\n"
                  "keyset deep\nkey a frame 0 z 1\nkey b frame 10 z 2\n");
    // The flags are static and shared by both queues' users, so they are cleared first; otherwise
    // a flag left set earlier would fail the flat case.
    VrnToolRenderList::ms_bSortFlag[kQUEUE_FRONT] = VrnToolRenderList::ms_bSortFlag[kQUEUE_BACK] = false;
    // Position and rotation change here but depth does not, so blending alone must not ask for a
    // new sort.
    Eval(Keys(set, "flat"), 5.0f);
    EXPECT_FALSE(VrnToolRenderList::ms_bSortFlag[kQUEUE_FRONT] || VrnToolRenderList::ms_bSortFlag[kQUEUE_BACK]);
    EXPECT_FLOAT_EQ(Eval(Keys(set, "deep"), 5.0f).zposition, 1.5f);
    EXPECT_TRUE(VrnToolRenderList::ms_bSortFlag[kQUEUE_FRONT] && VrnToolRenderList::ms_bSortFlag[kQUEUE_BACK]);
    // Leaves no pending sort request behind for later tests.
    VrnToolRenderList::ms_bSortFlag[kQUEUE_FRONT] = VrnToolRenderList::ms_bSortFlag[kQUEUE_BACK] = false;
}

TEST_F(KeyFrameTest, KeysOnOneFrameHoldInsteadOfDividingByZero)
{
    // Keys b and c share frame 5, a segment of length zero, where the fraction would be 0 / 0.
    // Quarter steps land exactly on 5 and on both sides of it, and run past the last key at 9.
    UiTestSet set("keyset k\nkey a frame 0 pos 0 0\nkey b frame 5 pos 1 1\nkey c frame 5 pos 2 2\n"
                  "key d frame 9 pos 3 3\n");
    for (float frame = 0.0f; frame <= 10.0f; frame += 0.25f)
        EXPECT_TRUE(std::isfinite(Eval(Keys(set, "k"), frame).x)) << frame;
}

TEST_F(KeyFrameTest, EmptySetsWriteNothing)
{
    UiTestSet set("keyset k\n");
    EXPECT_EQ(Eval(Keys(set, "k"), 3.0f).hash, kSentinel);
}

// Up to 11 keys the segment is found linearly, above by bisection: both
// must agree with the pair of keys around each frame, is_on included.
TEST_F(KeyFrameTest, LinearAndBinarySearchesAgreeWithTheKeysAround)
{
    // 11 is the last count searched linearly and 12 the first bisected; 13 and 24 add an odd and a
    // larger count.
    for (uint32_t count : {11u, 12u, 13u, 24u}) {
        std::string text = "keyset k\n";
        // Keys after the fourth are shifted by 5 frames, giving 0, 10, 20, 30, 45, 55 and so on.
        // The uneven gap catches a search or fraction that assumes equal spacing, and switching
        // off every odd key makes a wrong neighbour show in is_on.
        for (uint32_t i = 0; i < count; ++i)
            text += "key k" + std::to_string(i) + " frame " + std::to_string(i * 10 + (i > 3 ? 5 : 0)) + " pos " +
                    std::to_string(i) + " 0" + (i % 2 == 1 ? " off" : "") + "\n";
        UiTestSet set(text);
        const CKeyFrameEntry& keys = Keys(set, "k");
        const uint32_t lastFrame = keys.GetKeyFrameData(count - 1)->frame_number;
        for (float frame = 0.0f; frame <= static_cast<float>(lastFrame + 5); frame += 0.5f) {
            const KeyFrameData out = Eval(keys, frame);
            // The expected segment is found by a plain scan on the whole frame, while the fraction
            // keeps the half. Frame 37.5 lies between key 3 (30) and key 4 (45): t = 7.5 / 15 =
            // 0.5, so x is 3.5.
            const auto u = static_cast<uint32_t>(frame);
            uint32_t i = 0;
            while (i + 1 < count && keys.GetKeyFrameData(i + 1)->frame_number <= u)
                ++i;
            const KeyFrameData& k = *keys.GetKeyFrameData(i);
            if (i + 1 == count) {
                EXPECT_FLOAT_EQ(out.x, k.x) << count << " " << frame;
                continue;
            }
            const KeyFrameData& k1 = *keys.GetKeyFrameData(i + 1);
            const float t = (frame - static_cast<float>(k.frame_number)) /
                            static_cast<float>(k1.frame_number - k.frame_number);
            EXPECT_NEAR(out.x, k.x + t * (k1.x - k.x), 1e-5f) << count << " " << frame;
            // is_on steps instead of blending: at frame 5 it is still key 0's.
            EXPECT_EQ(out.is_on, u == k1.frame_number ? k1.is_on : k.is_on) << count << " " << frame;
        }
    }
}

// Builds a set of two keys with extra bytes per key (corner colours or the
// particle fields).
UiFileWriter ExtraKeys(std::vector<uint8_t> first, std::vector<uint8_t> second)
{
    // The bytes follow each key's base fields as given, so both keys need the same length. The x
    // values differ, so tests can tell a held key (0.25) from a blend.
    UiKeySource a = UiKey(Hash("a"), 0);
    a.x = 0.25f;
    a.extra = std::move(first);
    UiKeySource b = UiKey(Hash("b"), 10);
    b.x = 1.0f;
    b.extra = std::move(second);
    UiFileWriter w;
    w.AddChunk(ChunkId("KFRM"), KeyFramePayload({{Hash("k"), {a, b}, 0, 0.0f, 0.0f}}));
    return w;
}

TEST_F(KeyFrameTest, GouraudKeysHoldOnTheirFrameAndBlendTheirCorners)
{
    // Sixteen bytes are four corners of four colour bytes; halfway from 0 to 200 each should be
    // 100.
    std::vector<uint8_t> dark(16, 0);
    std::vector<uint8_t> light(16, 200);
    UiTestSet set(ExtraKeys(dark, light));
    const CKeyFrameEntry& keys = Keys(set, "k");
    ASSERT_TRUE(set.Set()->m_KeyframeManager.KeysFit(&keys, sizeof(GouraudKeyFrameData)));
    EXPECT_FALSE(set.Set()->m_KeyframeManager.KeysFit(&keys, sizeof(ParticleKeyFrameData)));

    KeyFrameData out{};
    GouraudKeyFrameData gouraud{};
    out.hash = kSentinel;
    // On the first key's frame a gouraud set holds it (hash written); a
    // plain set interpolates from it (hash not written).
    keys.GetKeyFrameFromIndex(out, gouraud, 0.0f, LINEAR_PLAYBACK, 0);
    EXPECT_EQ(out.hash, Hash("a"));
    EXPECT_EQ(gouraud.rgba_data[3], 0);
    keys.GetKeyFrameFromIndex(out, gouraud, 5.0f, LINEAR_PLAYBACK, 0);
    EXPECT_EQ(gouraud.rgba_data[15], 100);
    EXPECT_FLOAT_EQ(gouraud.x, out.x);
    EXPECT_EQ(gouraud.hash, 0u); // the extra output takes only the evaluated properties
}

TEST_F(KeyFrameTest, ParticleKeysBlendTheirCountsAndIgnoreOverridesWhenHeld)
{
    auto particle = [](uint32_t perSec, int32_t lifetime, float speed) {
        // Fields are stored big-endian at their offsets within the 60 extra bytes; those not set
        // stay 0 in both keys.
        std::vector<uint8_t> bytes(60, 0);
        StoreBE32(bytes.data() + 0, 7); // particle_type
        StoreBE32(bytes.data() + 4, perSec);
        StoreBE32(bytes.data() + 8, static_cast<uint32_t>(lifetime));
        StoreBEFloat(bytes.data() + 24, speed);
        return bytes;
    };
    UiTestSet set(ExtraKeys(particle(0, 10, 1.0f), particle(10, 0, 3.0f)));
    const CKeyFrameEntry& keys = Keys(set, "k");
    ASSERT_TRUE(set.Set()->m_KeyframeManager.KeysFit(&keys, sizeof(ParticleKeyFrameData)));
    KeyFrameData out{};
    ParticleKeyFrameData p{};
    keys.GetKeyFrameFromIndex(out, p, 5.5f, LINEAR_PLAYBACK, 0);
    // The change is truncated, not the sum: 10 * 0.55 = 5.5 adds 5 to the count, and the lifetime
    // loses 5 from 10. Truncating the lifetime's sum of 4.5 would give 4.
    EXPECT_EQ(p.particle_per_sec, 5u);
    EXPECT_EQ(p.particle_lifetime, 5); // 10 + (-5.5 toward zero)
    EXPECT_FLOAT_EQ(p.particle_speed, 2.1f);
    EXPECT_EQ(p.particle_type, 7u);
    // out still holds the blend from frame 5.5, x = 0.6625, so reading 0.25 shows the held key was
    // copied despite the mask.
    keys.GetKeyFrameFromIndex(out, p, 0.0f, LINEAR_PLAYBACK, 0xFE);
    EXPECT_FLOAT_EQ(out.x, 0.25f); // held: every base field, overrides or not
}

} // namespace
