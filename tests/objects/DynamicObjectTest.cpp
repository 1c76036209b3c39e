#include <gtest/gtest.h>

#include <cmath>

#include "ObjectFixtures.h"
#include "engine/forest/KoRenderForest.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"

namespace {

const KoMatrix44& Placed(const BKTDynamicObject& o) { return *o.m_pInstance->m_pWorldTransform; }

TEST_F(ObjectTest, ConstructionAndCreation)
{
    BKTDynamicObject bare("crate");
    EXPECT_EQ(bare.m_uFlags, 0xE49u);
    EXPECT_EQ(bare.m_uHashName, Hash("crate"));
    EXPECT_EQ(bare.m_pInstance, nullptr);
    ExpectVector(bare.m_qOrientation.GetAsVector4(), 0, 0, 0, 0, 0);
    EXPECT_EQ(bare.m_vScaling.y, 1.0f);

    EXPECT_EQ(BKTDynamicObject::CreateObject(static_cast<const KoRenderForest*>(nullptr), Hash("walker"), "a"),
              nullptr);
    EXPECT_EQ(BKTDynamicObject::CreateObject(m_walker->forest, Hash("nothing"), "a"), nullptr);
    EXPECT_EQ(BKTDynamicObject::CreateObject(static_cast<const KoRenderTree*>(nullptr), "a"), nullptr);

    KoMatrix44 placement = Translation(1, 2, 3);
    std::unique_ptr<BKTDynamicObject> o(
        BKTDynamicObject::CreateObject(m_walker->forest, Hash("walker"), "walker_one", &placement));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_pInstance->m_uNameHash, Hash("walker_one"));
    EXPECT_EQ(o->m_pInstance->m_pWorldTransform, &placement);
    EXPECT_EQ(o->m_pInstance->m_bOverrideMatrix, 0u);
    EXPECT_EQ(o->GetWorldTransform(), &placement);
    EXPECT_EQ(o->FindInstance(Hash("walker_one")), o->m_pInstance);
    EXPECT_EQ(o->FindInstance(Hash("walker")), nullptr);
}

// The first pose snaps both snapshots, after construction and after
// Disable; later poses of one logic step keep the step before as the
// previous snapshot.
TEST_F(ObjectTest, SnapshotsOfThePose)
{
    auto o = MakeWalker();
    const KoQuaternion still = Turn(0, 1, 0, 0);
    o->UpdatePosition(KoVector3(1, 0, 0), still, false);
    o->PrepareForRendering(0.3f, 0);
    ExpectVector(Placed(*o).m_vTran, 1, 0, 0, 1);

    NextStep();
    o->UpdatePosition(KoVector3(2, 0, 0), still, false);
    o->UpdatePosition(KoVector3(3, 0, 0), still, false);
    EXPECT_EQ(o->m_vOldPosition.x, 1.0f);
    o->PrepareForRendering(0.5f, 0);
    ExpectVector(Placed(*o).m_vTran, 2, 0, 0, 1);

    NextStep();
    o->UpdatePosition(KoVector3(4, 0, 0), still, false);
    EXPECT_EQ(o->m_vOldPosition.x, 3.0f);

    o->Disable();
    o->PrepareForRendering(0.5f, 0); // disabled: nothing moves
    ExpectVector(Placed(*o).m_vTran, 2, 0, 0, 1);
    NextStep();
    o->UpdatePosition(KoVector3(9, 0, 0), still, false);
    EXPECT_EQ(o->m_vOldPosition.x, 9.0f);
    o->Enable();
    ExpectVector(Placed(*o).m_vTran, 9, 0, 0, 1);
}

// Rows from the pose: scaling per row, the offset in the rotated and
// scaled frame, factor 0 the previous pose and 1 the latest.
TEST_F(ObjectTest, FactorsZeroAndOneGiveTheSnapshots)
{
    auto o = MakeWalker();
    o->m_vScaling = KoVector3(2, 3, 4);
    o->m_vOffset = KoVector3(1, 0, 0);
    o->UpdatePosition(KoVector3(5, 0, 0), Turn(0, 0, 1, 0), false);
    NextStep();
    o->UpdatePosition(KoVector3(5, 1, 0), Turn(0, 0, 1, 90), false);

    o->PrepareForRendering(0.0f, 0);
    EXPECT_TRUE(Near(Placed(*o), KoMatrix44(KoVector4(2, 0, 0, 0), KoVector4(0, 3, 0, 0), KoVector4(0, 0, 4, 0),
                                            KoVector4(7, 0, 0, 1))));
    o->PrepareForRendering(1.0f, 0);
    // A quarter turn about z: x goes to y.
    EXPECT_TRUE(Near(Placed(*o), KoMatrix44(KoVector4(0, 2, 0, 0), KoVector4(-3, 0, 0, 0), KoVector4(0, 0, 4, 0),
                                            KoVector4(5, 3, 0, 1))));
    // The instance's branches follow: the root's world matrix is its local
    // one in the placement.
    KoMatrix44 root;
    root.SetMul(o->m_pInstance->m_pLocalMatrices[0], Placed(*o));
    EXPECT_TRUE(Near(o->m_pInstance->m_pWorldMatrices[0], root));
}

// q and -q are one rotation: the previous orientation is turned to the
// latest one's hemisphere, so half-way is half the short turn.
TEST_F(ObjectTest, OppositeHemispheresInterpolateTheShortWay)
{
    auto o = MakeWalker();
    o->UpdatePosition(KoVector3(0, 0, 0), Turn(0, 0, 1, 0), false);
    NextStep();
    const KoVector4 q = Turn(0, 0, 1, 90).GetAsVector4();
    o->UpdatePosition(KoVector3(0, 0, 0), KoQuaternion(q * KoFloatInVec(-1.0f)), false);
    EXPECT_LT(o->m_qOldOrientation.GetAsVector4().w, 0.0f);
    o->PrepareForRendering(0.5f, 0);
    EXPECT_TRUE(Near(Placed(*o), TurnMatrix(0, 0, 1, 45), 1e-5f));
}

// Enable places the object at its latest pose at once.
TEST_F(ObjectTest, EnableRebuildsAtTheLatestPose)
{
    auto o = MakeWalker();
    o->UpdatePosition(KoVector3(1, 0, 0), Turn(1, 0, 0, 0), false);
    NextStep();
    o->UpdatePosition(KoVector3(3, 0, 0), Turn(1, 0, 0, 0), false);
    o->m_pInstance->m_pWorldMatrices[kFoot] = Translation(99, 99, 99);
    o->Enable();
    ExpectVector(Placed(*o).m_vTran, 3, 0, 0, 1);
    EXPECT_NE(o->m_pInstance->m_pWorldMatrices[kFoot].m_vTran.x, 99.0f);
}

// A hidden object is prepared but not drawn; an animation out of its frames
// keeps it from being drawn unless told to ignore that.
TEST_F(ObjectTest, WhatIsPreparedAndWhatIsDrawn)
{
    auto o = MakeWalker();
    auto* animator = new TestMixer;
    o->m_pAnimator = animator;
    const auto drawn = [] { return KoRenderInstance::m_mainRenderNumInstances; };

    o->m_uFlags |= BKTDynamicObject::kHidden;
    o->UpdatePosition(KoVector3(4, 0, 0), Turn(1, 0, 0, 0), false);
    o->PrepareForRendering(0.25f, 0);
    EXPECT_EQ(animator->prepared, 0.25f);
    ExpectVector(Placed(*o).m_vTran, 4, 0, 0, 1);
    uint64_t before = drawn();
    o->Render();
    o->RenderShadow();
    EXPECT_EQ(drawn(), before);

    o->m_uFlags &= ~BKTDynamicObject::kHidden;
    animator->outOfBounds = true;
    o->Render();
    EXPECT_EQ(drawn(), before);
    o->m_uFlags |= BKTDynamicObject::kIgnoreFrameBounds;
    o->Render();
    EXPECT_EQ(drawn(), before + 1);

    // The caller may have placed the object: no transforms, no animator.
    animator->prepared = -1.0f;
    o->PrepareForRendering(0.75f, BKTDynamicObject::kPrepareNoTransforms);
    EXPECT_EQ(animator->prepared, -1.0f);
    // The animator prepares only with both of its bits.
    o->m_uFlags &= ~BKTDynamicObject::kAnimate;
    o->PrepareForRendering(0.75f, 0);
    EXPECT_EQ(animator->prepared, -1.0f);
    EXPECT_EQ(std::count(animator->calls.begin(), animator->calls.end(), "Audio"), 2);
}

TEST_F(ObjectTest, GhostAndPlainRenderCommandsDrawAlike)
{
    auto o = MakeWalker();
    o->UpdatePosition(KoVector3(1, 1, 1), Turn(1, 0, 0, 0), false);
    KoFloatInVec half = 0.5f;
    BKTDynamicObject::PrepareForRenderingCommand(o.get(), &half);
    ExpectVector(Placed(*o).m_vTran, 1, 1, 1, 1);
    BKTDynamicObject::CameraPrepareForRendering(0.5f, nullptr); // no object: nothing
    const uint64_t start = KoRenderInstance::m_mainRenderNumInstances;
    BKTDynamicObject::RenderCommand(o.get(), nullptr);
    const uint64_t plain = KoRenderInstance::m_mainRenderNumInstances - start;
    float alpha = 0.3f;
    BKTDynamicObject::RenderGhostCommand(o.get(), &alpha);
    EXPECT_EQ(KoRenderInstance::m_mainRenderNumInstances - start, 2 * plain);
    EXPECT_EQ(plain, 1u);
}

TEST_F(ObjectTest, BranchVisibilityByNameOrIndex)
{
    auto o = MakeWalker();
    uint8_t* vis = o->m_pInstance->m_pVisibilityFlags;
    o->SetBranchVisibility(Hash("nothing"), KoRenderInstance::VOT_ALWAYS_OFF, true);
    for (uint32_t b = 0; b < kWalkerBones; ++b)
        EXPECT_EQ(vis[b], KoRenderInstance::kVisAnimated);
    o->SetBranchVisibility(Hash("hip"), KoRenderInstance::VOT_ALWAYS_OFF, true);
    EXPECT_EQ(vis[kFoot] & KoRenderInstance::kVisOverride, KoRenderInstance::kVisOverride);
    EXPECT_EQ(vis[kTail], KoRenderInstance::kVisAnimated);
    o->SetBranchVisibilityByIndex(kTail, KoRenderInstance::VOT_ALWAYS_ON, false);
    EXPECT_EQ(vis[kTail] & KoRenderInstance::kVisOverrideOn, KoRenderInstance::kVisOverrideOn);
    o->SetBranchVisibilityByIndex(-1, KoRenderInstance::VOT_ALWAYS_OFF, false);
}

// The sample disc's rocket, moved over logic steps: its instance's world
// matrices follow the pose interpolated at each drawn frame, and drawing
// reaches the instance.
TEST_F(ObjectTest, TheRocketFollowsItsInterpolatedPose)
{
    LoadedForest rocket(model::BuildForest(ContentModel("rocket")));
    ASSERT_NE(rocket.forest, nullptr);
    std::unique_ptr<BKTDynamicObject> o(BKTDynamicObject::CreateObject(rocket.forest, Hash("rocket"), "rocket"));
    ASSERT_NE(o, nullptr);
    const KoRenderTree& tree = *o->m_pInstance->m_pTree;
    for (int step = 0; step < 10; ++step) {
        NextStep();
        const float x = static_cast<float>(step) * 2.0f;
        o->UpdatePosition(KoVector3(x, 1, 0), Turn(0, 1, 0, static_cast<float>(step) * 10.0f), false);
        o->Update(true);
        for (float t : {0.0f, 0.5f, 1.0f}) {
            o->PrepareForRendering(t, 0);
            // The pose between the snapshots, by hand.
            const float previous = step == 0 ? 0.0f : x - 2.0f;
            const float angle = step == 0 ? 0.0f : (static_cast<float>(step) - 1.0f + t) * 10.0f;
            KoMatrix44 pose = TurnMatrix(0, 1, 0, angle);
            pose.m_vTran = KoVector4(previous + (x - previous) * t, 1, 0, 1);
            for (uint32_t b = 0; b < tree.m_uNumBranches; ++b) {
                KoMatrix44 expected;
                if (b == 0)
                    expected.SetMul(o->m_pInstance->m_pLocalMatrices[0], pose);
                else
                    expected.SetMul(o->m_pInstance->m_pLocalMatrices[b],
                                    o->m_pInstance->m_pWorldMatrices[tree.GetBranch(b)->m_uParent]);
                EXPECT_TRUE(Near(o->m_pInstance->m_pWorldMatrices[b], expected, 1e-4f))
                    << "step " << step << " t " << t << " branch " << b;
            }
        }
        const uint64_t before = KoRenderInstance::m_mainRenderNumInstances;
        o->Render();
        EXPECT_EQ(KoRenderInstance::m_mainRenderNumInstances, before + 1);
    }
}

} // namespace
