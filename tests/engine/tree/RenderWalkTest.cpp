#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "ForestFixtures.h"
#include "FreeCameraScene.h"
#include "RenderStateFixture.h"
#include "TTYCapture.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"

namespace {

// A collector that records what it is offered and answers as told.
class Recorder : public IPrimCollector {
public:
    explicit Recorder(bool answer) : IPrimCollector(4), m_answer(answer) {}
    bool AcceptPrimitive(KoRenderPrimitive* const p, const KoMatrix44* const) override
    {
        offered.push_back(p);
        return m_answer;
    }
    bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return m_answer; }
    bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return m_answer; }
    std::vector<KoRenderPrimitive*> offered;

private:
    bool m_answer;
};

// The walk forest's instance in front of a free camera at the origin
// looking down -z (a 45-degree view).
class RenderWalkTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        m_scene.emplace();
        m_forest = std::make_unique<LoadedForest>(model::BuildForest(WalkForest()));
        ASSERT_NE(m_forest->forest, nullptr);
        m_instance.reset(m_forest->forest->GetTree(Hash("walk"))->CreateInstance(0, false));
        ASSERT_NE(m_instance, nullptr);
        m_instance->m_pWorldTransform = &m_placement;
        m_instance->SetBranchVisibility(1, KoRenderInstance::VOT_ALWAYS_OFF);
        host_gx::SetDrawSink(&m_drawn);
    }
    void TearDown() override
    {
        host_gx::SetDrawSink(nullptr);
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
        m_instance.reset();
        m_forest.reset();
        m_scene.reset();
        KoLodBranch::s_bForceHiLod = KoLodBranch::s_bTestLods = KoLodBranch::ms_bReturnOnlyExistingLODS = false;
        KoLodBranch::s_uMinLod = 0;
    }

    // The primitives drawn when the instance stands `distance` ahead.
    std::set<uint32_t> DrawnAt(float distance)
    {
        m_placement.SetToTranslation(KoVector3(0, 0, -distance));
        m_instance->UpdateWorldTransforms();
        m_drawn.clear();
        m_instance->Render();
        std::set<uint32_t> ids;
        for (const host_gx::DrawRecord& r : m_drawn)
            ids.insert(static_cast<uint32_t>(r.vertices[0].x));
        return ids;
    }

    std::optional<FreeCameraScene> m_scene;
    std::unique_ptr<LoadedForest> m_forest;
    InstancePtr m_instance;
    KoMatrix44 m_placement;
    std::vector<host_gx::DrawRecord> m_drawn;
};

TEST_F(RenderWalkTest, TheSceneDrawsWhatItShould)
{
    // Near: the culled one absent, the one after the skinned one drawn though
    // outside, the hidden branch's child drawn, level 0 with its subtree.
    EXPECT_EQ(DrawnAt(5), (std::set<uint32_t>{kSkinnedWalk, kOutside, kChild, kNear, kDetail}));
    // Far: level 1 has no mesh and nothing below it.
    EXPECT_EQ(DrawnAt(30), (std::set<uint32_t>{kSkinnedWalk, kOutside, kChild}));
    EXPECT_EQ(KoRenderTree::ms_uCurrentBranchIndex, KoRenderTree::kCurrentBranchNone);
    EXPECT_EQ(KoRenderMesh::ms_pCurrentMesh, nullptr);
    EXPECT_EQ(KoRenderInstance::ms_pCurrentInstance, nullptr);
}

TEST_F(RenderWalkTest, EveryCollectorOfTheChainIsAsked)
{
    Recorder first(false), second(true);
    first.m_pNext = &second;
    KoGlobalRenderState::ms_pCurrentPrimCollector = &first;
    const std::set<uint32_t> drawn = DrawnAt(5);
    EXPECT_TRUE(drawn.empty()); // the first keeps every primitive back
    EXPECT_EQ(first.offered.size(), 5u);
    EXPECT_EQ(second.offered, first.offered);
}

TEST_F(RenderWalkTest, ShadowWalkDrawsCastersOnly)
{
    m_placement.SetToTranslation(KoVector3(0, 0, -5));
    m_instance->UpdateWorldTransforms();
    m_drawn.clear();
    m_instance->RenderShadow();
    EXPECT_TRUE(m_drawn.empty()); // no primitive has a shadow list
    EXPECT_EQ(KoRenderInstance::m_shadowRenderNumInstances > 0, true);
}

// A level-of-detail branch in memory with the given threshold distances.
class LodTest : public RenderWalkTest {
protected:
    KoLodBranch& Lod(std::vector<float> distances)
    {
        m_levels = std::make_unique<std::vector<KoLodThreshold>>();
        for (float d : distances)
            m_levels->push_back({d, nullptr, kNoBranch, 0});
        m_branch = std::make_unique<KoLodBranch>();
        m_branch->m_uNumThresholds = static_cast<uint32_t>(distances.size());
        m_branch->m_pThresholds = m_levels->data();
        return *m_branch;
    }
    // The level chosen at `distance` along -z, as an index, -1 for none.
    int Level(const KoLodBranch& lod, float distance)
    {
        KoMatrix44 at;
        at.SetToTranslation(KoVector3(0, 0, -distance));
        const KoLodThreshold* t = lod.GetCurrentLod(at);
        return t == nullptr ? -1 : static_cast<int>(t - m_levels->data());
    }
    void SixtyDegrees() { m_scene->Camera().m_fFov = std::bit_cast<float>(0x3F860AA6u); }

    std::unique_ptr<std::vector<KoLodThreshold>> m_levels;
    std::unique_ptr<KoLodBranch> m_branch;
};

TEST_F(LodTest, ChoosesByCorrectedDistance)
{
    SixtyDegrees(); // d' = d
    const KoLodBranch& four = Lod({10, 20, 30, 40});
    EXPECT_EQ(Level(four, 5), 0);
    EXPECT_EQ(Level(four, 15), 1);
    EXPECT_EQ(Level(four, 25), 2);
    EXPECT_EQ(Level(four, 1000), 2); // only three levels count
    KoLodBranch::ms_bReturnOnlyExistingLODS = true;
    EXPECT_EQ(Level(four, 35), 3);

    // A narrower view sees more detail: 45 degrees at 12 is under 10.
    m_scene->Camera().m_fFov = 0.785398f;
    KoLodBranch::ms_bReturnOnlyExistingLODS = false;
    EXPECT_EQ(Level(four, 12), 0);
}

TEST_F(LodTest, TheLastExistingLevelEndsAtAFarLimit)
{
    SixtyDegrees();
    KoLodBranch::ms_bReturnOnlyExistingLODS = true;
    const KoLodBranch& two = Lod({100, 1000});
    EXPECT_EQ(Level(two, 225), 1);
    EXPECT_EQ(Level(two, 226), -1);
    const KoLodBranch& three = Lod({100, 200, 1000});
    EXPECT_EQ(Level(three, 325), 2); // 200 + 1.25 * 100
    EXPECT_EQ(Level(three, 326), -1);
}

TEST_F(LodTest, SwitchesForceAndLimitLevels)
{
    SixtyDegrees();
    const KoLodBranch& three = Lod({10, 20, 30});
    KoLodBranch::s_uMinLod = 1;
    EXPECT_EQ(Level(three, 5), 1);
    KoLodBranch::s_uMinLod = 5;
    EXPECT_EQ(Level(three, 5), 2);
    KoLodBranch::s_bTestLods = true;
    EXPECT_EQ(Level(three, 5), -1);
    KoLodBranch::s_bForceHiLod = true;
    EXPECT_EQ(Level(three, 500), 0);
    EXPECT_EQ(Level(Lod({}), 5), -1); // no levels: nothing drawn
}

} // namespace
