/*
 * Builds walker forests in memory, loads them and decodes their clips into poses that tests can
 * compare. Every decode starts from a pose full of sentinels and runs through DecodeWith, whether
 * the clip comes from the shared walker forest or from a OneClip with its single, possibly altered
 * clip. Trees and clips are reached through the loaded forest, so it has to outlive the instance
 * and the pointers taken from it.
 */
#include "AnimationFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ModelText.h"
#include "foundation/VornHash.h"
#include "TestPaths.h"

namespace {

Pose DecodeWith(const KoAnimation& anim, const KoRenderTree* tree, KoRenderInstance* instance, float frame)
{
    Pose p = Sentinel();
    anim.HandleGetPose(p.poses, p.uv, p.floats, p.visibility, tree, frame, instance, 0);
    return p;
}

} // namespace

Pose Sentinel()
{
    Pose p;
    for (KoAnimationDest& d : p.poses)
        d.translation = d.scale = d.rotation.m_Quat = KoVector4(kSentinel);
    for (KoTextureTransform& t : p.uv)
        t = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
    for (float& f : p.floats)
        f = kSentinel;
    std::memset(p.visibility, kSentinelVisibility, sizeof p.visibility);
    return p;
}

bool SameVector(const KoVector4& a, const KoVector4& b)
{
    // Exact comparison: a component holding NaN never matches, while 0 and -0 do.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void AnimationTest::SetUp()
{
    InstanceTest::SetUp();
    m_walker = std::make_unique<LoadedForest>(model::BuildForest(WalkerForest()));
    // A fatal assertion leaves SetUp here, before Walker() would use the null forest.
    ASSERT_NE(m_walker->forest, nullptr);
    // Codes 0 to 10 without 5; WalkerForest skips a clip that fails to encode, which shows up here
    // as a lower count.
    ASSERT_EQ(Walker()->m_uNumAnimations, 10u);
    m_instance = InstancePtr(Walker()->CreateInstance(0, false));
    ASSERT_NE(m_instance, nullptr);
}

void AnimationTest::TearDown()
{
    // The instance goes first because its tree lives in the forest.
    m_instance.reset();
    m_walker.reset();
    InstanceTest::TearDown();
}

KoRenderTree* AnimationTest::Walker() const { return m_walker->forest->GetTree(Hash("walker")); }

const KoAnimation* AnimationTest::Clip(uint32_t code) const
{
    // Code 3 looks up "code3", the name WalkerClip gives it; no clip is built for code 5.
    return Walker()->GetAnimByHash(Hash(("code" + std::to_string(code)).c_str()));
}

Pose AnimationTest::Decode(const KoAnimation& anim, float frame) const
{
    return DecodeWith(anim, Walker(), Instance(), frame);
}

void AnimationTest::ExpectDefaultBone(const Pose& p, uint32_t bone) const
{
    const KoRenderTree& tree = *Walker();
    EXPECT_TRUE(SameVector(p.poses[bone].translation, tree.m_pTranslations.get()[bone].Get())) << bone;
    EXPECT_TRUE(SameVector(p.poses[bone].rotation.GetAsVector4(), tree.m_pRotations.get()[bone].Get())) << bone;
    EXPECT_TRUE(SameVector(p.poses[bone].scale, tree.m_pScales.get()[bone].Get())) << bone;
}

OneClip::OneClip(const model::Clip& clip, const std::function<void(std::vector<uint8_t>&)>& tamper)
{
    model::Forest forest = WalkerForest();
    model::Animation a;
    std::string error;
    EXPECT_TRUE(model::EncodeClip(clip, {kWalkerBones, kWalkerUVBones, kWalkerFloats}, a, error)) << error;
    // Runs between encoding and building, so the loader and decoder see the changed bytes.
    if (tamper)
        tamper(a.params);
    // Replaces the walker's own clips, which makes this one index 0 for Anim().
    forest.trees[0].animations = {a};
    m_forest = std::make_unique<LoadedForest>(model::BuildForest(forest));
    EXPECT_NE(m_forest->forest, nullptr);
    // m_tree and the instance stay null on this path, so Anim() and Decode() can't be used.
    if (m_forest->forest == nullptr)
        return;
    m_tree = m_forest->forest->m_ppTrees.get()[0];
    EXPECT_NE(m_tree->GetAnimByIndex(0), nullptr);
    m_instance = InstancePtr(m_tree->CreateInstance(0, false));
}

Pose OneClip::Decode(float frame) const { return DecodeWith(Anim(), m_tree, m_instance.get(), frame); }

model::Forest ContentModel(const char* name)
{
    std::ifstream in(std::string(KART_CONTENT_DIR) + "/models/" + name + ".model");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    EXPECT_TRUE(model::ParseModelText(text.str(), forests, error)) << error;
    // Only the first forest in the text is returned.
    return forests.empty() ? model::Forest{} : forests[0].second;
}
