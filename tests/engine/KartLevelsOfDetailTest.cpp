// The sample disc's kart drawn by the engine's render walk at four distances
// from a free camera: the level each draw chooses, counted by what reaches
// the primitive collectors.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../DrawnScope.h"
#include "ForestFixtures.h"
#include "FreeCameraScene.h"
#include "ModelText.h"
#include "RenderStateFixture.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "TestPaths.h"

namespace {

// The meshes of every primitive offered for drawing, drawn at once.
class MeshRecorder final : public IPrimCollector {
public:
    MeshRecorder() : IPrimCollector(4) {}
    bool AcceptPrimitive(KoRenderPrimitive* const, const KoMatrix44* const) override
    {
        meshes.push_back(KoRenderMesh::ms_pCurrentMesh);
        return true;
    }
    bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return true; }
    bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return true; }
    std::vector<const KoRenderMesh*> meshes;
};

class KartLevelsOfDetailTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        RVL_gReverseCullMode = 1; // the game's winding
        m_scene.emplace();
        std::ifstream in(std::string(KART_CONTENT_DIR) + "/models/racers/blaze.model");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(text.str(), forests, error)) << error;
        m_forest = std::make_unique<LoadedForest>(model::BuildForest(forests[0].second));
        ASSERT_NE(m_forest->forest, nullptr);
    }
    void TearDown() override
    {
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
        m_forest.reset();
        m_scene.reset();
    }

    std::optional<FreeCameraScene> m_scene;
    std::unique_ptr<LoadedForest> m_forest;
    DrawnScope m_drawn; // the walks run for a reader of the drawing
};

// Four karts down the view, 4, 30, 50 and 80 m ahead (the free camera's 45
// degrees bring them nearer, to 3, 24, 40 and 63 m): the nearest is drawn
// whole, chassis, wheels and lights; the next two each at a lower level.
// Only the first three levels count unless every level is asked for (as
// racers ask while racing): then the farthest is one box. The shadow
// pass's minimum level keeps even the nearest from its full level.
TEST_F(KartLevelsOfDetailTest, DistantKartsAreDrawnAtLowerLevelsThanNearOnes)
{
    const KoRenderTree* tree = m_forest->forest->GetTree(Hash("blaze_kart"));
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->GetBranch(0)->IsLod());
    const auto* lod = static_cast<const KoLodBranch*>(tree->GetBranch(0));
    ASSERT_EQ(lod->m_uNumThresholds, 4u);
    const KoLodThreshold* levels = lod->m_pThresholds.get();

    constexpr float kAhead[] = {4.0f, 30.0f, 50.0f, 80.0f};
    std::vector<InstancePtr> karts;
    std::vector<KoMatrix44> places(4);
    for (size_t k = 0; k < 4; ++k) {
        karts.emplace_back(tree->CreateInstance(0, false));
        ASSERT_NE(karts[k], nullptr);
        KoMatrix44 turn, at;
        turn.SetToYRotation(2.5f);
        at.SetToTranslation(KoVector3(-1.5f + 1.0f * static_cast<float>(k), -1.0f, -kAhead[k]));
        places[k] = turn * at;
        karts[k]->m_pWorldTransform = &places[k];
        karts[k]->UpdateWorldTransforms();
    }

    // The level each kart's draw chose: the mesh of a lower level, or the
    // whole kart's parts below the chassis.
    const auto levelDrawn = [&](KoRenderInstance& kart) {
        MeshRecorder recorder;
        KoGlobalRenderState::ms_pCurrentPrimCollector = &recorder;
        kart.Render();
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
        std::map<int, size_t> seen;
        for (const KoRenderMesh* mesh : recorder.meshes) {
            int level = 0;
            for (int l = 1; l < 4; ++l)
                level = mesh == levels[l].m_pMesh.get() ? l : level;
            ++seen[level];
        }
        return seen;
    };
    EXPECT_EQ(levelDrawn(*karts[0]), (std::map<int, size_t>{{0, 7}})) << "the chassis, four wheels, two lights";
    EXPECT_EQ(levelDrawn(*karts[1]), (std::map<int, size_t>{{1, 2}})) << "the body and its axles";
    EXPECT_EQ(levelDrawn(*karts[2]), (std::map<int, size_t>{{2, 2}})) << "the body on its base";
    EXPECT_EQ(levelDrawn(*karts[3]), (std::map<int, size_t>{{2, 2}})) << "the third level serves beyond";
    KoLodBranch::ms_bReturnOnlyExistingLODS = true;
    EXPECT_EQ(levelDrawn(*karts[3]), (std::map<int, size_t>{{3, 1}})) << "one box";
    KoLodBranch::ms_bReturnOnlyExistingLODS = false;

    KoLodBranch::s_uMinLod = 2;
    EXPECT_EQ(levelDrawn(*karts[0]), (std::map<int, size_t>{{2, 2}}));
    KoLodBranch::s_uMinLod = 0;
}

} // namespace
