/*
 * Checks a render instance from creation to deletion. One memory block is sized from the tree's
 * counts, cut into arrays and filled with the tree's defaults; the tests then update, draw and
 * attach instances. World transforms run from the root down, so a branch builds on its parent's
 * matrix. Skin palettes are built from the world matrices in temporary memory, and their address
 * is published in the global render state. The expected numbers rest on the fixture's small scene
 * of six branches and 40 floats.
 */
#include "engine/tree/KoRenderInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "InstanceFixtures.h"
#include "engine/camera/KoCameraInstance.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoInstanceUpdateManager.h"
#include "foundation/VornHash.h"

namespace {

using Layout = KoRenderInstance::BlockLayout;

// Counts of a tree and the offsets they must give. The row {3, 2, 33, 1, 2} runs: 3 local matrices
// of 64 end at 192, 3 world matrices at 384, 16 flag bytes at 400, 2 * 48 at 496, 33 * 4 at 628,
// two mask words at 636, one emitter at 640, two cameras at 648, rounded to 656.
struct LayoutCase {
    uint32_t branches, textureMatrices, floats, emitters, cameras;
    Layout expected; // world, visibility, texture matrices, floats, masks, emitters, cameras, size
};

// Sizes by the block's rule: 64 n twice, n rounded to 16, 48 q, 4 f, a
// word per 32 floats, 4 e, 4 c, the whole rounded to 16.
constexpr LayoutCase kLayouts[] = {
    {1, 0, 0, 0, 0, {64, 128, 144, 144, 144, 144, 144, 144}},
    {3, 2, 33, 1, 2, {192, 384, 400, 496, 628, 636, 640, 656}},
    {17, 0, 32, 0, 0, {1088, 2176, 2208, 2208, 2336, 2340, 2340, 2352}},
    {16, 1, 1, 0, 1, {1024, 2048, 2064, 2112, 2116, 2120, 2120, 2128}},
};

TEST(RenderInstanceLayoutTest, BlockFollowsTheCounts)
{
    // The rows straddle the steps: 32 and 33 floats need one and two mask words, 16 and 17
    // branches need 16 and 32 flag bytes. An absent array takes no room, so its offset equals the
    // next one's.
    for (const LayoutCase& c : kLayouts) {
        KoRenderTree tree{};
        tree.m_uNumBranches = c.branches;
        tree.m_NumTextureMatrices = c.textureMatrices;
        tree.m_uNoFloatStreams = c.floats;
        tree.m_uNumEmitters = c.emitters;
        tree.m_uNumCameras = c.cameras;
        const Layout l = KoRenderInstance::Layout(tree);
        EXPECT_EQ(l.world, c.expected.world) << c.branches;
        EXPECT_EQ(l.visibility, c.expected.visibility) << c.branches;
        EXPECT_EQ(l.textureMatrices, c.expected.textureMatrices) << c.branches;
        EXPECT_EQ(l.floats, c.expected.floats) << c.branches;
        EXPECT_EQ(l.masks, c.expected.masks) << c.branches;
        EXPECT_EQ(l.emitters, c.expected.emitters) << c.branches;
        EXPECT_EQ(l.cameras, c.expected.cameras) << c.branches;
        EXPECT_EQ(l.size, c.expected.size) << c.branches;
    }
}

TEST(RenderInstanceLayoutTest, ACountTooLargeForTheAddressSpaceGivesNoSize)
{
    KoRenderTree tree{};
    tree.m_uNumBranches = 1;
    // 0xFFFFFFFF * 48 wraps in 32 bits to -48, which would turn the offset 144 into a believable
    // 96. Size 0 reports the overflow instead.
    tree.m_NumTextureMatrices = 0xFFFFFFFF;
    EXPECT_EQ(KoRenderInstance::Layout(tree).size, 0u);
}

class RenderInstanceTest : public InstanceTest {};

TEST_F(RenderInstanceTest, ArraysLieInOneBlockInTheirOrder)
{
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    const auto* base = reinterpret_cast<const uint8_t*>(scene->m_pLocalMatrices);
    const Layout l = KoRenderInstance::Layout(*scene->m_pTree);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(scene->m_pWorldMatrices), base + l.world);
    EXPECT_EQ(scene->m_pVisibilityFlags, base + l.visibility);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(scene->m_pTextureMatrices), base + l.textureMatrices);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(scene->m_pFloatAnimData), base + l.floats);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(scene->m_pFloatOverideMasks), base + l.masks);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(scene->m_ppCameraInstances), base + l.cameras);
    EXPECT_EQ(scene->m_ppEmitterInstances, nullptr);
    // 128 covers a branch's local and world matrix; then come 16 flag bytes, 2 texture matrices,
    // 40 floats and 2 mask words. There are no emitters to add.
    EXPECT_EQ(l.cameras, 6u * 128 + 16 + 96 + 160 + 8);

    InstancePtr plain = Make("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_pTextureMatrices, nullptr);
    EXPECT_EQ(plain->m_pFloatAnimData, nullptr);
    EXPECT_EQ(plain->m_pFloatOverideMasks, nullptr);
    EXPECT_EQ(plain->m_ppCameraInstances, nullptr);
}

TEST_F(RenderInstanceTest, ConstructionSetsTheDefaults)
{
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->m_uNameHash, Hash("scene"));
    EXPECT_EQ(Make("scene", 1234)->m_uNameHash, 1234u);

    // arm: a quarter turn about z, scale 2, under the root at (1, 2, 3);
    // hand one unit along arm's y.
    const KoMatrix44 arm(KoVector4(0, 2, 0, 0), KoVector4(-2, 0, 0, 0), KoVector4(0, 0, 2, 0), KoVector4(1, 2, 3, 1));
    // arm's y row is (-2, 0, 0), so one unit along it from (1, 2, 3) gives (-1, 2, 3).
    const KoMatrix44 hand(arm.m_vRowX, arm.m_vRowY, arm.m_vRowZ, KoVector4(-1, 2, 3, 1));
    EXPECT_TRUE(Near(scene->m_pLocalMatrices[kScene], Translation(1, 2, 3)));
    EXPECT_TRUE(Near(scene->m_pWorldMatrices[kArm], arm));
    EXPECT_TRUE(Near(scene->m_pWorldMatrices[kHand], hand));
    for (uint32_t i = 0; i < kSceneBranches; ++i)
        EXPECT_EQ(scene->m_pVisibilityFlags[i], 1) << i;
    for (uint32_t i = 0; i < kSceneFloats; ++i)
        EXPECT_EQ(scene->m_pFloatAnimData[i], static_cast<float>(i) + 0.5f);
    EXPECT_EQ(scene->m_pFloatOverideMasks[0], 0u);
    EXPECT_EQ(scene->m_pFloatOverideMasks[1], 0u);
    // The default texture transform turns nothing.
    EXPECT_FLOAT_EQ(scene->m_pTextureMatrices[1].RowX.x, 1.0f);
    EXPECT_FLOAT_EQ(scene->m_pTextureMatrices[1].RowY.y, 1.0f);
}

TEST_F(RenderInstanceTest, TheRootFollowsThePlacement)
{
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(Near(scene->m_pWorldMatrices[kScene], scene->m_pLocalMatrices[kScene]));

    KoMatrix44 placement = Translation(10, 0, 0);
    placement.m_vRowX = KoVector4(3, 0, 0, 0);
    scene->m_pWorldTransform = &placement;
    scene->UpdateWorldTransforms();
    // The local (1, 2, 3) passes through the placement: x is 1 * 3 + 10 = 13, while y and z are
    // unchanged.
    EXPECT_TRUE(Near(scene->m_pWorldMatrices[kScene], KoMatrix44(placement.m_vRowX, placement.m_vRowY,
                                                                 placement.m_vRowZ, KoVector4(13, 2, 3, 1))));
    // With the flag set the root's local matrix is left out, so the placement must arrive bit for
    // bit. The eye, 10 along z below the root, shows that children follow.
    scene->m_bOverrideMatrix = 1;
    scene->UpdateWorldTransforms();
    EXPECT_EQ(std::memcmp(&scene->m_pWorldMatrices[kScene], &placement, sizeof placement), 0);
    EXPECT_FLOAT_EQ(scene->m_pWorldMatrices[kEye].m_vTran.x, 10.0f);
    EXPECT_FLOAT_EQ(scene->m_pWorldMatrices[kEye].m_vTran.z, 10.0f);
}

// A parent counts as hidden when its whole byte is 0. At 0x02 arm is forced off but not 0, so hand
// keeps its 0x07; at 0 hand is cleared outright, override bits included. The eye does not hang
// from arm and stays 1.
TEST_F(RenderInstanceTest, AHiddenParentHidesItsChildren)
{
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    scene->m_pVisibilityFlags[kArm] = 0x02; // forced off: the byte is not 0
    scene->m_pVisibilityFlags[kHand] = 0x07;
    scene->UpdateWorldTransforms();
    EXPECT_EQ(scene->m_pVisibilityFlags[kHand], 0x07);
    scene->m_pVisibilityFlags[kArm] = 0;
    scene->UpdateWorldTransformsNoParentScale();
    EXPECT_EQ(scene->m_pVisibilityFlags[kHand], 0);
    EXPECT_EQ(scene->m_pVisibilityFlags[kEye], 1);
}

TEST_F(RenderInstanceTest, WithoutParentScaleChildrenSeeOnlyTheParentsTurn)
{
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    // hand's offset is taken along arm's y at unit length: (1, 2, 3) + (-1, 0, 0) = (0, 2, 3),
    // where the full update gives (-1, 2, 3). The axes lose arm's scale of 2 as well.
    scene->UpdateWorldTransformsNoParentScale();
    const KoMatrix44 hand(KoVector4(0, 1, 0, 0), KoVector4(-1, 0, 0, 0), KoVector4(0, 0, 1, 0), KoVector4(0, 2, 3, 1));
    EXPECT_TRUE(Near(scene->m_pWorldMatrices[kHand], hand));
}

TEST_F(RenderInstanceTest, LogicBonesUpdateOnlyTheListedBranches)
{
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    scene->m_pLocalMatrices[kScene] = Translation(0, 0, 0);
    std::memset(&scene->m_pWorldMatrices[kEye], 0, sizeof(KoMatrix44));
    // Parents come before their children, since a branch is built on its parent's world matrix. 77
    // is past the six branches and must be skipped. The eye is not listed, so its cleared matrix
    // keeps w at 0.
    uint32_t bones[] = {0, kArm, kHand, 77};
    scene->UpdateLogicBonesWorldTranforms(4, bones);
    EXPECT_NEAR(scene->m_pWorldMatrices[kHand].m_vTran.x, -2.0f, 1e-6f);
    EXPECT_NEAR(scene->m_pWorldMatrices[kHand].m_vTran.y, 0.0f, 1e-6f);
    EXPECT_EQ(scene->m_pWorldMatrices[kEye].m_vTran.w, 0.0f);
}

// Bit 0x01 is the branch's own visibility and survives the changes, 0x02 marks an override and
// 0x04 holds the forced value. Off takes 0x05 to 0x03, on takes 0x00 to 0x06, and auto drops both
// upper bits, 0x07 to 0x01. The unknown type 7 changes nothing.
TEST_F(RenderInstanceTest, VisibilityOverrides)
{
    struct Case {
        uint8_t before;
        int type;
        uint8_t after;
    };
    constexpr Case kCases[] = {
        {0x05, KoRenderInstance::VOT_ALWAYS_OFF, 0x03}, {0x00, KoRenderInstance::VOT_ALWAYS_ON, 0x06},
        {0x07, KoRenderInstance::VOT_AUTO, 0x01},       {0x05, 7, 0x05},
    };
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    for (const Case& c : kCases) {
        scene->m_pVisibilityFlags[kHand] = c.before;
        scene->SetBranchVisibility(kHand, static_cast<KoRenderInstance::VisibilityOverideTypes>(c.type));
        EXPECT_EQ(scene->m_pVisibilityFlags[kHand], c.after) << c.type;
    }
    // Six flags lie in a 16-byte area, so a stray write at index 6 would land in the padding.
    // Comparing all 16 bytes catches it.
    const std::vector<uint8_t> before(scene->m_pVisibilityFlags, scene->m_pVisibilityFlags + 16);
    scene->SetBranchVisibility(kSceneBranches, KoRenderInstance::VOT_ALWAYS_OFF);
    EXPECT_EQ(std::vector<uint8_t>(scene->m_pVisibilityFlags, scene->m_pVisibilityFlags + 16), before);
}

TEST_F(RenderInstanceTest, RecursiveOverridesReachTheSubtreeOnly)
{
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    scene->SetBranchVisibilityRecursive(kSign, KoRenderInstance::VOT_ALWAYS_OFF);
    // sign and label, indices 3 and 4, are reached; the eye, a sibling of sign, is not.
    const uint8_t expected[kSceneBranches] = {1, 1, 1, 0x03, 0x03, 1};
    EXPECT_EQ(std::memcmp(scene->m_pVisibilityFlags, expected, kSceneBranches), 0);
    scene->SetBranchVisibilityRecursive(kScene, KoRenderInstance::VOT_ALWAYS_ON);
    for (uint32_t i = 0; i < kSceneBranches; ++i)
        EXPECT_EQ(scene->m_pVisibilityFlags[i], 0x07) << i;
    scene->SetBranchVisibilityRecursive(-1, KoRenderInstance::VOT_AUTO);
    scene->SetBranchVisibilityRecursive(kSceneBranches, KoRenderInstance::VOT_AUTO);
    EXPECT_EQ(scene->m_pVisibilityFlags[kScene], 0x07);
}

TEST_F(RenderInstanceTest, GameOwnedFloatsKeepTheirValues)
{
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    // Float 33 is bit 1 of mask word 1, as 33 = 32 + 1, and the set bit keeps animation updates
    // from overwriting the value. Index 40 would still fit in that word, so the refusal has to
    // come from the float count, not from the size of the mask.
    scene->SetFloatVal(33, -1.0f);
    EXPECT_EQ(scene->m_pFloatOverideMasks[1], 0x2u);
    scene->SetFloatVal(kSceneFloats, -2.0f); // past the floats: ignored
    EXPECT_EQ(scene->m_pFloatOverideMasks[1], 0x2u);

    float source[100];
    for (int i = 0; i < 100; ++i)
        source[i] = 100.0f + static_cast<float>(i);
    scene->UpdateAnimFloatArray(source, 32);
    EXPECT_EQ(scene->m_pFloatAnimData[31], 131.0f);
    EXPECT_EQ(scene->m_pFloatAnimData[32], 32.5f);
    scene->UpdateAnimFloatArray(source, 100); // at most the tree's 40
    EXPECT_EQ(scene->m_pFloatAnimData[32], 132.0f);
    EXPECT_EQ(scene->m_pFloatAnimData[33], -1.0f);
    EXPECT_EQ(scene->m_pFloatAnimData[39], 139.0f);
    EXPECT_EQ(scene->m_pFloatOverideMasks[0], 0u);
    EXPECT_EQ(scene->m_pFloatOverideMasks[1], 0x2u);
}

TEST_F(RenderInstanceTest, OnlyInstancesWithWorkPerFrameAreListed)
{
    const auto listed = []() {
        std::vector<KoRenderInstance*> all;
        for (KoRenderInstance* i = KoInstanceUpdateManager::ms_UpdateList.head; i != nullptr;
             i = i->m_VornListHook_InstanceListHook.m_pNext)
            all.push_back(i);
        return all;
    };
    InstancePtr scene = Make("scene");   // camera-facing branches
    InstancePtr plain = Make("plain");   // nothing to do
    InstancePtr smoke = Make("smoke");   // an emitter
    InstancePtr quiet = Make("scene", 0, false);
    // The list is in order of creation. quiet is missing in spite of its turning branches because
    // it was made with false as the last argument.
    EXPECT_EQ(listed(), (std::vector<KoRenderInstance*>{scene.get(), smoke.get()}));
    KoInstanceUpdateManager::Remove(plain.get());
    scene.reset();
    EXPECT_EQ(listed(), (std::vector<KoRenderInstance*>{smoke.get()}));
    EXPECT_EQ(KoInstanceUpdateManager::ms_UpdateList.tail, smoke.get());
    KoInstanceUpdateManager::FrameUpdate(0.02f);
    smoke.reset();
    EXPECT_EQ(KoInstanceUpdateManager::ms_UpdateList.head, nullptr);
    EXPECT_EQ(KoInstanceUpdateManager::ms_UpdateList.tail, nullptr);
}

// An instance hung under a turning branch must have its matrices redone from its root when the
// host turns, so branch 0 goes to the front of its list and the host is noted as a dependency.
// hand lies outside the turning subtree and causes neither.
TEST_F(RenderInstanceTest, AttachingUnderATurningBranchAddsTheRootOnce)
{
    InstancePtr host = Make("scene");
    InstancePtr rider = Make("scene");
    InstancePtr plain = Make("plain");
    ASSERT_TRUE(host && rider && plain);
    EXPECT_FALSE(plain->AttatchToBranch(nullptr, 0));
    EXPECT_FALSE(plain->AttatchToBranch(host.get(), kSceneBranches));

    EXPECT_TRUE(plain->AttatchToBranch(host.get(), kHand));
    // The pointer leads into the host's own block, so the host has to outlive its use by the
    // attached instance.
    EXPECT_EQ(plain->m_pWorldTransform, &host->m_pWorldMatrices[kHand]);
    EXPECT_EQ(plain->m_uNumCameraFacingSubTrees, 0u);
    EXPECT_EQ(plain->m_pCamFacingDependancy, nullptr);

    ASSERT_EQ(rider->m_uNumCameraFacingSubTrees, 1u);
    // A second attachment to the same branch must not list the root again.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_TRUE(rider->AttatchToBranch(host.get(), kLabel));
        ASSERT_EQ(rider->m_uNumCameraFacingSubTrees, 2u);
        EXPECT_EQ(rider->m_pCameraFacingSubTrees[0], 0u);
        EXPECT_EQ(rider->m_pCameraFacingSubTrees[1], static_cast<uint32_t>(kSign));
        EXPECT_EQ(rider->m_pCamFacingDependancy, host.get());
    }
    EXPECT_TRUE(plain->AttatchToBranch(host.get(), kSign));
    ASSERT_EQ(plain->m_uNumCameraFacingSubTrees, 1u);
    EXPECT_EQ(plain->m_pCameraFacingSubTrees[0], 0u);
}

// Rows of the chip's 3 x 4 form: row r is column r of the engine matrix.
void ExpectRows(const float* palette, std::initializer_list<float> rows)
{
    int i = 0;
    for (float v : rows) {
        EXPECT_NEAR(palette[i], v, 1e-5f) << "float " << i;
        ++i;
    }
}

// The main palette has two entries of 12 floats per bone or blend: the full transform, then the
// same without translation. So arm is at 0 and 12, hand at 24, and the blend at 48 and 60. The
// shadow palette holds the full transforms alone, which puts the blend at 24.
TEST_F(RenderInstanceTest, PalettesHoldBonesAndBlendsInTheChipsForm)
{
    g_hwCamera.SetViewMatrix(Translation(0, 0, -5));
    InstancePtr scene = Make("scene");
    ASSERT_NE(scene, nullptr);
    scene->Render();
    float* palette = KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices;
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(scene->m_bSkinMatricesCalculated, 0u);
    ASSERT_TRUE(scene->GenerateSkinMatrices());
    EXPECT_EQ(scene->m_bSkinMatricesCalculated, 1u);
    // Bone arm: its inverse bind moves by -1 in x, then arm's world, then the
    // view: rows (0 2 0), (-2 0 0), (0 0 2), at (1, 0, -2).
    ExpectRows(palette, {0, -2, 0, 1, 2, 0, 0, 0, 0, 0, 2, -2});
    ExpectRows(palette + 12, {0, -2, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0});
    // Bone hand at (-1, 2, -2) in view space.
    ExpectRows(palette + 24, {0, -2, 0, -1, 2, 0, 0, 2, 0, 0, 2, -2});
    // 0.25 arm + 0.75 hand.
    ExpectRows(palette + 48, {0, -2, 0, -0.5f, 2, 0, 0, 1.5f, 0, 0, 2, -2});
    ExpectRows(palette + 60, {0, -2, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0});

    scene->RenderShadow();
    float* shadow = KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices;
    ASSERT_NE(shadow, palette);
    ExpectRows(shadow, {0, -2, 0, 1, 2, 0, 0, 0, 0, 0, 2, -2});
    // The blended position is 0.25 * 1 + 0.75 * -1 = -0.5 in x and 0.25 * 0 + 0.75 * 2 = 1.5 in y.
    ExpectRows(shadow + 24, {0, -2, 0, -0.5f, 2, 0, 0, 1.5f, 0, 0, 2, -2});
    EXPECT_EQ(KoRenderInstance::ms_pCurrentInstance, nullptr);
}

TEST_F(RenderInstanceTest, SpentTemporaryMemorySkipsOnlyTheSkinnedInstance)
{
    InstancePtr scene = Make("scene");
    InstancePtr plain = Make("plain");
    ASSERT_TRUE(scene && plain);
    // The main palette takes 6 * 48 = 288 bytes and the shadow palette 3 * 48 = 144.
    KoTempAllocInit(128, 128); // less than either palette needs
    const uint64_t draws = KoRenderInstance::m_mainRenderNumInstances;
    scene->Render();
    EXPECT_EQ(scene->m_bSkinMatricesCalculated, 1u);
    EXPECT_EQ(KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices, nullptr);
    EXPECT_EQ(KoRenderInstance::ms_pCurrentInstance, nullptr);
    EXPECT_FALSE(scene->GenerateShadowSkinMatrices());
    plain->Render();
    EXPECT_EQ(plain->m_bSkinMatricesCalculated, 0u);
    // With no skin there is nothing to build, which counts as success even when memory is spent.
    EXPECT_TRUE(plain->GenerateShadowSkinMatrices());
    EXPECT_EQ(KoRenderInstance::m_mainRenderNumInstances, draws + 2);
}

TEST_F(RenderInstanceTest, AutoInstancesChainFromTheLastTree)
{
    // Returns the last tree's instance, linked back towards the first. The caller owns the chain
    // and has to read each link before deleting its holder.
    KoRenderInstance* last = m_forest->forest->CreateAutoInstances(false);
    ASSERT_NE(last, nullptr);
    std::vector<uint32_t> names;
    while (last != nullptr) {
        names.push_back(last->m_uNameHash);
        KoRenderInstance* next = last->m_pNext;
        delete last;
        last = next;
    }
    EXPECT_EQ(names, (std::vector<uint32_t>{Hash("smoke"), Hash("plain"), Hash("scene")}));
}

TEST_F(RenderInstanceTest, TextureMatricesTurnAboutTheCentre)
{
    const KoTextureTransform transforms[2] = {{0.5f, 0.5f, 0.0f, 1.0f, 1.0f}, {0.75f, 0.5f, 1.5707964f, 2.0f, 1.0f}};
    KoRenderTextureMatrix out[2];
    Tree("scene")->CalculateTextureTransforms(out, transforms);
    const auto expect = [](const KoVector4& row, float x, float y, float z, float w) {
        ExpectVector(row, x, y, z, w, 1e-3f);
    };
    expect(out[0].RowX, 1, 0, 0, 0.5f);
    expect(out[0].RowY, 0, 1, 0, 0.5f);
    expect(out[0].RowZ, 0, 0, 0, 1);
    // A quarter turn: cos 0, sin 1; the offset (0.25, 0) turned.
    expect(out[1].RowX, 0, -2, 0, 0.5f);
    // Turned by a quarter, (0.25, 0) becomes (0, 0.25); adding the centre (0.5, 0.5) gives the
    // last column, 0.5 and 0.75. The scale of 2 falls on the x row, as -1 * 2.
    expect(out[1].RowY, 1, 0, 0, 0.75f);
}

} // namespace
