/*
 * Checks how branches are turned to the camera. Creating an instance collects the branches where
 * turning subtrees start; drawing, or a direct call to DoUpdateCameraFacing, then walks those
 * subtrees and rewrites their world matrices from the camera's view or from an override matrix.
 * The facing mode lives in the shared tree, so a test sets it before making the instance when the
 * list of subtrees matters. A comb-shaped tree at the end overruns the global node stack on
 * purpose.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "InstanceFixtures.h"
#include "TTYCapture.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/tree/KoNodeStack.h"

namespace {

// Mode 1 turns the whole frame to the camera's; the rows keep their lengths.
const KoMatrix44 kScaled2(KoVector4(0, 2, 0, 0), KoVector4(-2, 0, 0, 0), KoVector4(0, 0, 2, 0),
                          KoVector4(0, 5, 0, 1));

class CamFacingTest : public InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        // The hook is a lambda without captures, so it reaches this test's camera through a static
        // that is set again for each test.
        s_camera = &m_camera;
        KoCameraHooks hooks;
        hooks.getCurrentCamera = []() -> KoCamera* { return s_camera; };
        SetCameraHooks(hooks);
        m_camera.Update(0); // at the origin looking down -z: the view's rotation is the identity
    }

    // Changes the tree, not an instance. An instance made earlier keeps its list of subtrees, but
    // the walk does read the new mode of a branch inside one of them, as the later change of label
    // to mode 3 shows.
    void SetFacing(uint32_t branch, uint16_t mode)
    {
        KoBranch* b = Tree("scene")->GetBranch(branch);
        b->m_uBranchFlags = static_cast<uint16_t>((b->m_uBranchFlags & ~KoBranch::kFacingMask) | mode);
    }

    static KoCamera* s_camera;
    KoFreeCam m_camera;
};

KoCamera* CamFacingTest::s_camera = nullptr;

TEST_F(CamFacingTest, TheSubtreesStartAtModeOneBranches)
{
    InstancePtr scene = Make("scene");
    ASSERT_EQ(scene->m_uNumCameraFacingSubTrees, 1u);
    EXPECT_EQ(scene->m_pCameraFacingSubTrees[0], static_cast<uint32_t>(kSign));

    // A mode-1 root is recorded first; mode 2 alone starts nothing.
    SetFacing(kScene, 1);
    InstancePtr rooted = Make("scene");
    ASSERT_EQ(rooted->m_uNumCameraFacingSubTrees, 2u);
    EXPECT_EQ(rooted->m_pCameraFacingSubTrees[0], 0u);
    EXPECT_EQ(rooted->m_pCameraFacingSubTrees[1], static_cast<uint32_t>(kSign));
    SetFacing(kScene, 0);
    SetFacing(kSign, 2);
    InstancePtr tilted = Make("scene");
    EXPECT_EQ(tilted->m_uNumCameraFacingSubTrees, 0u);
    EXPECT_EQ(tilted->m_pCameraFacingSubTrees, nullptr);
}

TEST_F(CamFacingTest, ModesTurnTheirBranchesKeepingScale)
{
    InstancePtr scene = Make("scene");
    scene->m_pLocalMatrices[kSign] = kScaled2;
    scene->UpdateWorldTransforms();
    // Cleared so that the check on the eye below can pass only if the draw writes this matrix
    // again.
    std::memset(&scene->m_pWorldMatrices[kEye], 0, sizeof(KoMatrix44));
    scene->Render();
    const KoMatrix44& sign = scene->m_pWorldMatrices[kSign];
    ExpectVector(sign.m_vRowX, 2, 0, 0, 0);
    ExpectVector(sign.m_vRowY, 0, 2, 0, 0);
    ExpectVector(sign.m_vRowZ, 0, 0, 2, 0);
    ExpectVector(sign.m_vTran, 1, 7, 3, 1);
    // label (mode 2) keeps its x axis: row 0 is that column times its length.
    const KoMatrix44& label = scene->m_pWorldMatrices[kLabel];
    // The column is (2, 0, 0), already of length 2, so the product is 4. The other rows come out
    // at the plain length 2.
    ExpectVector(label.m_vRowX, 4, 0, 0, 0);
    ExpectVector(label.m_vRowY, 0, 2, 0, 0);
    ExpectVector(label.m_vRowZ, 0, 0, 2, 0);
    ExpectVector(label.m_vTran, 3, 7, 3, 1);
    // The walk recomputes the siblings after the subtree's root too.
    ExpectVector(scene->m_pWorldMatrices[kEye].m_vTran, 1, 2, 13, 1);
    EXPECT_EQ(scene->m_bCamFacingDirty, 1u); // dirty again after the draw
    EXPECT_EQ(KoRenderTree::ms_uCurrentBranchIndex, KoRenderTree::kCurrentBranchNone);

    SetFacing(kLabel, 3);
    // Mode 3 does for y what mode 2 does for x, so the 4 moves to row 1. Called directly, the
    // update leaves the flag clear, whereas Render sets it again for the next draw.
    scene->DoUpdateCameraFacing();
    EXPECT_EQ(scene->m_bCamFacingDirty, 0u);
    ExpectVector(label.m_vRowX, 2, 0, 0, 0);
    ExpectVector(label.m_vRowY, 0, 4, 0, 0);
    ExpectVector(label.m_vRowZ, 0, 0, 2, 0);
}

TEST_F(CamFacingTest, TurnedBranchesTakeTheCamerasAxes)
{
    m_camera.SetFrameRotationX(3.14159274f / 2.0f / 0.03f); // a quarter turn of yaw
    m_camera.Update(0);
    InstancePtr scene = Make("scene");
    scene->DoUpdateCameraFacing();
    const KoMatrix44& v = m_camera.m_ViewMat;
    const KoMatrix44& sign = scene->m_pWorldMatrices[kSign];
    // The view's rotation is the inverse of the camera's, so the camera's axes in the world are
    // the view's columns: y here, z on the next line.
    ExpectVector(sign.m_vRowY, v.m_vRowX.y, v.m_vRowY.y, v.m_vRowZ.y, 0);
    ExpectVector(sign.m_vRowZ, v.m_vRowX.z, v.m_vRowY.z, v.m_vRowZ.z, 0);
    EXPECT_NEAR(std::fabs(sign.m_vRowZ.x), 1.0f, 1e-3f);
}

TEST_F(CamFacingTest, AnOverrideMatrixReplacesEveryMode)
{
    InstancePtr scene = Make("scene");
    scene->m_pLocalMatrices[kSign] = kScaled2;
    scene->UpdateWorldTransforms();
    // Sends x to z and z to -x. The position (9, 9, 9) must be ignored: sign stays at (1, 7, 3),
    // and its length 2 scales the new axes.
    KoMatrix44 turn(KoVector4(0, 0, 1, 0), KoVector4(0, 1, 0, 0), KoVector4(-1, 0, 0, 0), KoVector4(9, 9, 9, 1));
    scene->m_pCamFacingOverrideMatrix = &turn;
    scene->DoUpdateCameraFacing();
    const KoMatrix44& sign = scene->m_pWorldMatrices[kSign];
    ExpectVector(sign.m_vRowX, 0, 0, 2, 0);
    ExpectVector(sign.m_vRowZ, -2, 0, 0, 0);
    ExpectVector(sign.m_vTran, 1, 7, 3, 1);
    // The label's own mode 2 would give 4 along x. Under the override it has the same axis as
    // sign, at length 2.
    ExpectVector(scene->m_pWorldMatrices[kLabel].m_vRowX, 0, 0, 2, 0);
}

TEST_F(CamFacingTest, AnUnplacedTurningRootKeepsItsLocalPosition)
{
    SetFacing(kScene, 1);
    InstancePtr scene = Make("scene");
    scene->DoUpdateCameraFacing();
    ExpectVector(scene->m_pWorldMatrices[kScene].m_vTran, 1, 2, 3, 1);

    // Placed with the override flag, the root is exactly the placement.
    KoMatrix44 placement = Translation(10, 20, 30);
    // The flag drops the root's local (1, 2, 3), so the result is 10, 20, 30 and not 11, 22, 33.
    scene->m_pWorldTransform = &placement;
    scene->m_bOverrideMatrix = 1;
    scene->DoUpdateCameraFacing();
    ExpectVector(scene->m_pWorldMatrices[kScene].m_vTran, 10, 20, 30, 1);
}

TEST_F(CamFacingTest, AnAttachedInstanceFollowsTheTurnedBranch)
{
    InstancePtr host = Make("scene");
    InstancePtr rider = Make("plain");
    host->m_pLocalMatrices[kSign] = kScaled2;
    host->UpdateWorldTransforms();
    ASSERT_TRUE(rider->AttatchToBranch(host.get(), kLabel));
    rider->UpdateWorldTransforms(); // the host's label not yet turned
    // Drawing the rider turns its host first and then takes the label's new matrix. The host's
    // flag stays clear because the host itself was not drawn.
    rider->Render();
    EXPECT_EQ(host->m_bCamFacingDirty, 0u);
    const KoMatrix44& label = host->m_pWorldMatrices[kLabel];
    ExpectVector(label.m_vRowX, 4, 0, 0, 0);
    ExpectVector(rider->m_pWorldMatrices[0].m_vRowX, 4, 0, 0, 0);
    ExpectVector(rider->m_pWorldMatrices[0].m_vTran, 3, 7, 3, 1);
}

// A comb of branches, built in memory without the loader's checks: each
// spine branch has a leaf child and the next spine branch as sibling, so a
// walk holds every leaf pending at once.
struct CombTree {
    // A spine of 3 makes 1 + 2 * 3 = 7 branches: the spine is 1, 3, 5 and the leaves are 2, 4, 6.
    // The tree points straight into the vectors, so they get their full size first and must not
    // grow afterwards; a copied CombTree would still point at the first one's storage.
    explicit CombTree(uint32_t spine, uint16_t leafFacing)
    {
        const uint32_t n = 1 + 2 * spine;
        branches.resize(n);
        pointers.resize(n);
        identity.assign(n, KoVector4Image{0, 0, 0, 1});
        ones.assign(n, KoVector4Image{1, 1, 1, 0});
        zeros.assign(n, KoVector4Image{0, 0, 0, 0});
        for (uint32_t i = 0; i < n; ++i)
            branches[i] = {0xFFFF, 0xFFFF, 0xFFFF, 0, i, nullptr, nullptr};
        branches[0].m_uChild = 1;
        for (uint32_t k = 0; k < spine; ++k) {
            const auto s = static_cast<uint16_t>(1 + 2 * k);
            branches[s].m_uParent = 0;
            branches[s].m_uChild = static_cast<uint16_t>(s + 1);
            branches[s].m_uSibling = k + 1 < spine ? static_cast<uint16_t>(s + 2) : kNoBranch;
            branches[s + 1].m_uParent = s;
            branches[s + 1].m_uBranchFlags = leafFacing;
        }
        for (uint32_t i = 0; i < n; ++i)
            pointers[i] = &branches[i];
        tree.m_uNumBranches = n;
        tree.m_ppBranches = pointers.data();
        tree.m_pTranslations = zeros.data();
        tree.m_pRotations = identity.data();
        tree.m_pScales = ones.data();
    }

    std::vector<KoBranch> branches;
    std::vector<ArenaPtr<KoBranch>> pointers;
    std::vector<KoVector4Image> identity, ones, zeros;
    KoRenderTree tree{};
};

TEST_F(CamFacingTest, WalksNeedingMoreThanTheStackStopWithALogLine)
{
    // Two more leaves than the stack's depth. The comb is declared before the instance because the
    // instance uses its tree and must be destroyed first.
    CombTree comb(kNodeStackDepth + 2, 0);
    InstancePtr instance(comb.tree.CreateInstance(0, false));
    ASSERT_NE(instance, nullptr);
    TTYCapture capture(tty::kGraphics);
    instance->SetBranchVisibilityRecursive(0, KoRenderInstance::VOT_ALWAYS_OFF);
    const std::string log = capture.Take();
    EXPECT_EQ(CountOf(log, "Render instance walk stopped"), 1) << log;
    EXPECT_EQ(gNodeStackTop, 0u);
    // The root was reached before the stop and is forced off, 0x03. The last leaf was not reached
    // and keeps its 0x01.
    EXPECT_EQ(instance->m_pVisibilityFlags[0], 0x03);
    EXPECT_EQ(instance->m_pVisibilityFlags[comb.tree.m_uNumBranches - 1], 0x01);

    // The collection stops the same way; the instance is still made.
    CombTree facing(kNodeStackDepth + 2, 1);
    TTYCapture second(tty::kGraphics);
    InstancePtr turned(facing.tree.CreateInstance(0, false));
    EXPECT_EQ(CountOf(second.Take(), "Render instance walk stopped"), 1);
    EXPECT_NE(turned, nullptr);
    EXPECT_EQ(gNodeStackTop, 0u);
}

} // namespace
