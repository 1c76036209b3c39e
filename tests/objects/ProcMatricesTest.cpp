/*
 * Pins down how a dynamic object blends hand-set matrices, one slot per branch, into its animated
 * pose. The slots must be created first; a setter then stores a matrix and a mode in a branch's
 * slot, and the next prepare with the procedural bit set folds it into the instance's local
 * matrices before the world matrices are made. The tests read those local matrices directly, on a
 * walker made afresh for each test.
 */
#include <gtest/gtest.h>

#include "ObjectFixtures.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "foundation/VornHash.h"
#include "objects/BaseProceduralAnimationComponent.h"

namespace {

class ProcMatricesTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_object = MakeWalker();
        // Borrowed from the instance, so it is valid just as long as m_object lives; the tests
        // both read and overwrite the pose through it.
        m_local = m_object->m_pInstance->m_pLocalMatrices;
    }
    // The object draws on the walker's tree, which the base frees.
    void TearDown() override
    {
        m_object.reset();
        ObjectTest::TearDown();
    }
    void Prepare() { m_object->PrepareForRendering(1.0f, 0); }

    std::unique_ptr<BKTDynamicObject> m_object;
    KoMatrix44* m_local = nullptr;
};

TEST_F(ProcMatricesTest, SlotsStartAsTheBasePoseAndAreMadeOnce)
{
    BKTDynamicObject& o = *m_object;
    // Even the animated local matrix cannot be had by name before the slots exist, although the
    // instance already holds it.
    EXPECT_EQ(o.GetLocalMatrixPtrByName(Hash("hip")), nullptr);
    o.SetLocalProcMatrix(Hash("hip"), Translation(1, 0, 0)); // no slots yet: ignored
    o.SetLocalProcMatrixByIndex(kHip, Translation(1, 0, 0), 0);
    o.CreateProceduralMatrices();
    ASSERT_EQ(o.m_uNumProcMatrices, kWalkerBones);
    EXPECT_TRUE(Near(*o.GetOriginalLocalMatrixPtrByName(Hash("hip")), m_local[kHip]));
    // Identity and clear flags show that the two early calls left nothing behind for the new slots
    // to pick up.
    EXPECT_TRUE(Near(*o.GetLocalProcMatrixPtrByName(Hash("hip")), KoMatrix44Constants::IDENTITY()));
    EXPECT_EQ(o.m_pLocalProcMatricesFlags[kHip], 0u);

    o.SetLocalProcMatrixByIndex(kWalkerBones, Translation(2, 0, 0), 0); // past the slots: ignored
    o.SetLocalProcMatrix(Hash("hip"), Translation(1, 0, 0));
    // The address and the stored move are both compared, since a second creation that made new
    // slots would lose settings already given.
    KoMatrix44* slots = o.m_pLocalProcMatricesTransform;
    o.CreateProceduralMatrices();
    EXPECT_EQ(o.m_pLocalProcMatricesTransform, slots);
    EXPECT_TRUE(Near(slots[kHip], Translation(1, 0, 0)));
}

TEST_F(ProcMatricesTest, GettersAndTheirBounds)
{
    BKTDynamicObject& o = *m_object;
    EXPECT_EQ(o.GetWorkingProcWorldMatrixPtrByName(Hash("hip")), nullptr);
    EXPECT_EQ(o.GetWorldMatrixPtrByName(Hash("hip")), &o.m_pInstance->m_pWorldMatrices[kHip]);
    o.CreateProceduralMatrices();
    EXPECT_EQ(o.GetWorkingProcWorldMatrixPtrByName(Hash("knee")), &o.m_amWorkingProcWorldMatrices[kKnee]);
    EXPECT_EQ(o.GetParentWorkingProcWorldMatrixPtrByName(Hash("knee")), &o.m_amWorkingProcWorldMatrices[kHip]);
    EXPECT_EQ(o.GetParentWorkingProcWorldMatrixPtrByName(Hash("walker")), nullptr);
    EXPECT_EQ(o.GetParentWorldMatrixPtrByName(Hash("foot")), &o.m_pInstance->m_pWorldMatrices[kKnee]);
    EXPECT_EQ(o.GetParentWorldMatrixPtrByName(Hash("nothing")), nullptr);
    EXPECT_EQ(o.GetLocalMatrixPtrByName(Hash("fin")), &m_local[kFin]);
    EXPECT_EQ(o.GetWorkingProcWorldMatrix(kWalkerBones), nullptr);
    EXPECT_EQ(o.GetLocalProcMatrixPtrByName(Hash("nothing")), nullptr);

    // An unknown name must not raise the flag, which stands for a working matrix really having
    // been written.
    o.SetWorkingProcWorldMatrix(Hash("nothing"), Translation(1, 1, 1));
    EXPECT_EQ(o.m_uFlags & BKTDynamicObject::kWorkingMatrixSet, 0u);
    o.SetWorkingProcWorldMatrix(Hash("lamp"), Translation(1, 1, 1));
    EXPECT_TRUE(Near(*o.GetWorkingProcWorldMatrix(kLamp), Translation(1, 1, 1)));
    EXPECT_NE(o.m_uFlags & BKTDynamicObject::kWorkingMatrixSet, 0u);
}

// Each mode against the animated local matrix, in row-vector order (in
// A × B, A acts first); a setting is applied once, at the first prepare
// with the procedural bit.
TEST_F(ProcMatricesTest, ModesMeetTheAnimationInRowVectorOrder)
{
    BKTDynamicObject& o = *m_object;
    o.CreateProceduralMatrices();
    o.SetAnimator(KoInstanceAnimator::kTypeHash);
    ASSERT_TRUE(o.PlayAnimation(Hash("code4"), 0.0f, 0, 0, 20.0f));
    Prepare();
    // A copy, because each prepare rewrites the matrix it came from; the loop compares against it
    // in all eight rounds.
    const KoMatrix44 animated = m_local[kKnee];
    const KoMatrix44 base = *o.GetOriginalLocalMatrixPtrByName(Hash("knee"));
    // A turn joined with a move, since two pure moves give the same product in either order and
    // would hide a swapped multiplication.
    const KoMatrix44 proc = TurnMatrix(1, 0, 0, 90) * Translation(0, 2, 0);

    struct Case {
        void (BKTDynamicObject::*set)(uint32_t, const KoMatrix44&);
        uint32_t mode; // the same through the setter by index
        KoMatrix44 expected;
    };
    // Mode 0 replaces the pose outright, overwrite builds on the base pose and ignores the
    // animation, and the two additive modes keep the animation and differ in which side the matrix
    // stands.
    const Case cases[] = {
        {&BKTDynamicObject::SetLocalProcMatrix, 0, proc},
        {&BKTDynamicObject::SetLocalProcMatrixOverwrite, BKTDynamicObject::kProcOverwrite, proc * base},
        {&BKTDynamicObject::SetLocalProcMatrixAdditive, BKTDynamicObject::kProcAdditive, animated * proc},
        {&BKTDynamicObject::SetLocalProcMatrixAdditiveReverse, BKTDynamicObject::kProcAdditiveReverse, proc * animated},
    };
    for (const bool byIndex : {false, true}) {
        for (const Case& c : cases) {
            if (byIndex)
                o.SetLocalProcMatrixByIndex(kKnee, proc, c.mode);
            else
                (o.*c.set)(Hash("knee"), proc);
            // Cleared by hand to hold the setting back: this prepare must leave the animated pose
            // alone and keep the setting for the next one.
            o.m_uFlags &= ~BKTDynamicObject::kProcedural;
            Prepare();
            EXPECT_TRUE(Near(m_local[kKnee], animated, 1e-5f)); // pending while the bit is clear
            o.m_uFlags |= BKTDynamicObject::kProcedural;
            Prepare();
            EXPECT_TRUE(Near(m_local[kKnee], c.expected, 1e-5f));
            EXPECT_EQ(o.m_pLocalProcMatricesFlags[kKnee] & BKTDynamicObject::kProcPending, 0u);
            Prepare(); // applied once: the animation is back
            EXPECT_TRUE(Near(m_local[kKnee], animated, 1e-5f));
        }
    }
    // The world matrices are made after the matrices are applied.
    o.SetLocalProcMatrix(Hash("walker"), Translation(0, 7, 0));
    Prepare();
    EXPECT_EQ(o.m_pInstance->m_pWorldMatrices[kWalker].m_vTran.y, 7.0f);
}

// Without an animation writing them, reset slots bring every branch back
// to its base pose.
TEST_F(ProcMatricesTest, ResetRestoresTheBasePose)
{
    BKTDynamicObject& o = *m_object;
    o.CreateProceduralMatrices();
    KoMatrix44 base[kWalkerBones];
    for (uint32_t b = 0; b < kWalkerBones; ++b) {
        base[b] = m_local[b];
        // Throws every branch off its pose; no animation runs here, so a prepare that skipped a
        // branch would leave this value standing.
        m_local[b] = Translation(static_cast<float>(b), 5, 5);
    }
    o.SetLocalProcMatrixAdditive(Hash("hip"), Translation(1, 0, 0));
    o.ResetAllMatrices();
    // The additive bit outlives the reset, yet the hip must still end at its base pose below,
    // without the move by 1.
    EXPECT_NE(o.m_pLocalProcMatricesFlags[kHip] & BKTDynamicObject::kProcAdditive, 0u);
    Prepare();
    for (uint32_t b = 0; b < kWalkerBones; ++b)
        EXPECT_TRUE(Near(m_local[b], base[b])) << b;
}

// The component sets this frame's matrices before they are applied.
TEST_F(ProcMatricesTest, TheComponentPreparesFirst)
{
    struct Component : BaseProceduralAnimationComponent {
        BKTDynamicObject* object = nullptr;
        void Setup(BKTDynamicObject* o, void*) override { object = o; }
        void Reset() override {}
        void Update() override {}
        void PrepareForRendering(const KoFloatInVec&) override
        {
            object->SetLocalProcMatrix(Hash("fin"), Translation(0, 0, 3));
        }
        uint32_t GetType() const override { return 1; }
    } component;
    BKTDynamicObject& o = *m_object;
    component.Setup(&o, nullptr);
    o.m_pProceduralAnimator = &component;
    Prepare(); // no slots: the component is not asked
    EXPECT_NE(m_local[kFin].m_vTran.z, 3.0f);
    o.CreateProceduralMatrices();
    Prepare();
    // One prepare is enough: had the component been asked after the matrices were applied, the 3
    // would not be here yet.
    EXPECT_EQ(m_local[kFin].m_vTran.z, 3.0f);
}

} // namespace
