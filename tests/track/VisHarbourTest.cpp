// The sample disc's harbour drawn and animated by its visibility data, and
// hand-made data over the harbour's forest for what the harbour's own does
// not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "../engine/FreeCameraScene.h"
#include "../engine/RenderStateFixture.h"
#include "HarbourCircuitFixture.h"
#include "LookCamera.h"
#include "../framework/TTYCapture.h"
#include "TrackVisibility.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/ByteOrder.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/gx/GXState.h"
#include "track/vis/VisDataLoader.h"
#include "track/vis/VisManager.h"

using Viff::NavData::NavRacingLine;

namespace {

// Every primitive offered for drawing, drawn at once.
class RecordingCollector final : public IPrimCollector {
public:
    RecordingCollector() : IPrimCollector(16) {}
    bool AcceptPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const) override
    {
        offered.push_back(primitive);
        return true;
    }
    bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return true; }
    bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return true; }

    std::vector<const KoRenderPrimitive*> offered;
};

// The views the manager sees: `s_views` of them, each showing `s_camera`.
LookCamera* s_camera = nullptr;
uint32_t s_views = 1;

class VisHarbourTest : public HarbourCircuitTest {
protected:
    VisHarbourTest()
    {
        ResetRenderChip(m_fifo, sizeof m_fifo);
        RVL_gReverseCullMode = 1;
        m_scene.emplace();
        s_camera = &m_camera;
        s_views = 1;
        KoCameraHooks hooks;
        hooks.getCurrentCamera = [] { return static_cast<KoCamera*>(s_camera); };
        hooks.getNumViews = [] { return s_views; };
        hooks.getViewCamera = [](uint32_t) { return static_cast<KoCamera*>(s_camera); };
        SetCameraHooks(hooks);
        m_circuit->Setup(false);
    }
    ~VisHarbourTest() override
    {
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
        m_circuit->Cleanup(false);
        m_scene.reset();
        s_camera = nullptr;
    }

    // The primitives offered while the circuit draws the camera's view, and
    // the chip's primitive count for them.
    std::vector<const KoRenderPrimitive*> Draw(uint32_t* chipPrimitives = nullptr)
    {
        RecordingCollector collector;
        KoGlobalRenderState::ms_pCurrentPrimCollector = &collector;
        m_camera.BringUpToDate();
        m_camera.SetHardwareCamera();
        // The chip plays the models' lists for a reader of what it draws.
        std::vector<host_gx::DrawRecord> drawn;
        host_gx::SetDrawSink(&drawn);
        m_circuit->Render();
        host_gx::SetDrawSink(nullptr);
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
        if (chipPrimitives != nullptr)
            *chipPrimitives = static_cast<uint32_t>(drawn.size());
        return collector.offered;
    }

    // The animators prepared for one frame.
    uint32_t Prepare()
    {
        m_circuit->PrepareForRendering(KoFloatInVec(0.0f));
        return VisManager::dbgAnimatorsUpdated;
    }

    alignas(32) uint8_t m_fifo[64 * 1024];
    std::optional<FreeCameraScene> m_scene;
    LookCamera m_camera;
};

// List `entry` of camera volume `volume`'s block, read from the linked data.
const uint8_t* ListOf(int32_t volume, uint32_t entry)
{
    const auto* base = reinterpret_cast<const uint8_t*>(g_VisManager.GetData());
    const uint32_t table = LoadBE32(base + offsetof(VisData_t, m_pVolumeVisDataPtrs));
    return base + LoadBE32(base + table + 16 * static_cast<uint32_t>(volume + 1) + 4 * entry);
}

// The primitives a static or sky-dome list names, read against the trees.
void AddListed(const uint8_t* list, uint32_t instance, std::set<const KoRenderPrimitive*>& listed)
{
    const auto next = [&list] {
        const auto v = static_cast<int16_t>(LoadBE16(list));
        list += 2;
        return v;
    };
    for (int16_t delta = next(); delta != VisList::kEnd; delta = next()) {
        instance += static_cast<uint32_t>(delta);
        const KoRenderTree& tree = *g_VisManager.GetInstance(instance)->m_pTree;
        for (uint32_t b = 0; b < tree.m_uNumBranches; ++b) {
            if (!tree.GetBranch(b)->IsMesh())
                continue;
            const KoRenderMesh* mesh = static_cast<const KoMeshBranch*>(tree.GetBranch(b))->m_pMesh.get();
            int32_t primitive = 0;
            for (int16_t step = next(); step != VisList::kEnd; step = next())
                listed.insert(mesh->GetPrimitive(static_cast<uint32_t>(primitive += step)));
        }
    }
}

std::set<const KoRenderPrimitive*> PrimitivesOf(const KoRenderInstance& instance)
{
    std::set<const KoRenderPrimitive*> all;
    const KoRenderTree& tree = *instance.m_pTree;
    for (uint32_t b = 0; b < tree.m_uNumBranches; ++b)
        if (tree.GetBranch(b)->IsMesh()) {
            const KoRenderMesh* mesh = static_cast<const KoMeshBranch*>(tree.GetBranch(b))->m_pMesh.get();
            for (uint32_t p = 0; p < mesh->m_uNumPrimitives; ++p)
                all.insert(mesh->GetPrimitive(p));
        }
    return all;
}

// Round the lap behind each racing point, 3 m up, looking 10 m ahead: the
// camera is always in a volume, each animated tree (the crane, the office's
// three lamps, the east turn's spray) is prepared exactly where its
// volume's runs show it, and only the listed primitives and those of the
// seen animated trees reach the chip, which draws each one's strips.
TEST_F(VisHarbourTest, ACameraRoundTheRacingLineSeesOnlyWhatItsVolumeLists)
{
    constexpr uint32_t kTrees = 7, kAnimated = 5;
    ASSERT_NE(g_VisManager.GetData(), nullptr);
    ASSERT_EQ(g_VisManager.GetInstanceQty(), kTrees);
    for (uint32_t t = 0; t < kTrees; ++t)
        ASSERT_NE(g_VisManager.GetInstance(t), nullptr) << t;
    ASSERT_EQ(g_VisManager.GetAnimatorQty(), kAnimated);
    std::vector<std::set<const KoRenderPrimitive*>> animatedPrimitives;
    for (uint32_t j = 0; j < kAnimated; ++j) {
        EXPECT_EQ(g_VisManager.GetAnimator(j).m_pInstance, g_VisManager.GetInstance(2 + j)) << j;
        animatedPrimitives.push_back(PrimitivesOf(*g_VisManager.GetInstance(2 + j)));
    }
    EXPECT_EQ(g_VisManager.GetInstance(2)->m_pTree->GetRootHash(), Hash("crane"));
    EXPECT_EQ(g_VisManager.GetInstance(6)->m_pTree->GetRootHash(), Hash("spray_east"));
    const std::set<const KoRenderPrimitive*> trackPrimitives = PrimitivesOf(*g_VisManager.GetInstance(0));

    const NavRacingLine& line = m_circuit->GetNavigation()->m_aRacingLines.get()[0];
    int craneSeen = 0, trackCulled = 0;
    for (int32_t s = 0; s < line.m_iSegments; ++s) {
        const KoVector3 here = line.m_aSegments.get()[s].m_vRacingLine.Get();
        const KoVector3 ahead = line.m_aSegments.get()[(s + 1) % line.m_iSegments].m_vRacingLine.Get();
        KoVector3 forward = ahead - here;
        forward.Normalise();
        m_camera.Look(here - forward * KoFloatInVec(5.0f) + KoVector3(0.0f, 3.0f, 0.0f),
                      here + forward * KoFloatInVec(10.0f));
        const int32_t volume = g_VisManager.FindCameraVolume(&m_camera);
        ASSERT_GE(volume, 0) << "segment " << s;

        uint32_t seen = 0;
        std::set<const KoRenderPrimitive*> seenPrimitives;
        for (uint32_t j = 0; j < kAnimated; ++j)
            if (VisManager::IsVisible(j, reinterpret_cast<const BEU16*>(ListOf(volume, VisList::kAnimatedRuns)))) {
                ++seen;
                seenPrimitives.insert(animatedPrimitives[j].begin(), animatedPrimitives[j].end());
                craneSeen += j == 0 ? 1 : 0;
            }
        EXPECT_EQ(Prepare(), seen) << "segment " << s;

        std::set<const KoRenderPrimitive*> allowed;
        AddListed(ListOf(volume, VisList::kStatic), 0, allowed);
        AddListed(ListOf(volume, VisList::kSkydome), 1, allowed);
        trackCulled += std::any_of(trackPrimitives.begin(), trackPrimitives.end(),
                                   [&](const KoRenderPrimitive* p) { return allowed.count(p) == 0; });
        allowed.insert(seenPrimitives.begin(), seenPrimitives.end());
        uint32_t chip = 0;
        const std::vector<const KoRenderPrimitive*> offered = Draw(&chip);
        EXPECT_FALSE(offered.empty()) << "segment " << s << ": the road underneath";
        uint32_t strips = 0;
        for (const KoRenderPrimitive* p : offered) {
            EXPECT_EQ(allowed.count(p), 1u) << "segment " << s;
            strips += p->m_uNumStrips;
        }
        EXPECT_EQ(chip, strips) << "segment " << s;
    }
    EXPECT_GT(craneSeen, 0);
    EXPECT_LT(craneSeen, line.m_iSegments);
    EXPECT_GT(trackCulled, 0) << "somewhere the water under the bridge is out of sight";
}

// Hand-made data over the harbour's forest, linked in place of the disc's
// until the test ends; the circuit's instances are made again for it.
class HandMadeVisData {
public:
    explicit HandMadeVisData(const VisibilityModel& model)
    {
        const std::vector<uint8_t> chunk = WriteVisibilityChunk(model);
        m_size = static_cast<uint32_t>(chunk.size());
        m_data = static_cast<char*>(mem::memalign(32, m_size));
        std::memcpy(m_data, chunk.data(), m_size);
        m_loader.Link(m_data, m_size, nullptr, 0);
    }
    ~HandMadeVisData()
    {
        m_loader.Unlink(m_data, m_size);
        mem::free(m_data);
    }
    HandMadeVisData(const HandMadeVisData&) = delete;
    HandMadeVisData& operator=(const HandMadeVisData&) = delete;

private:
    VisDataLoader m_loader;
    char* m_data;
    uint32_t m_size;
};

const KoRenderForest& HarbourForest()
{
    return *g_forestManager.FindForest("track.Forest", 0u)->m_pForest.get();
}

// The harbour's trees in the disc's order; with `craneCulled` false the
// crane is drawn always. One camera volume round the start line.
VisibilityModel HarbourModel(bool craneCulled)
{
    VisibilityModel m;
    m.staticTrees = 1;
    m.skydomeTrees = 1;
    m.animatedTrees = craneCulled ? 1 : 0;
    m.treeHashes = {Hash("track"), Hash("skydome"), Hash("crane")};
    VisBox start;
    start.centre = {-60, 0, -60};
    start.extents[0] = start.extents[1] = start.extents[2] = 20.0f;
    m.cameraVolumes = {start};
    m.blocks.resize(2);
    m.blocks[1].statics = {{0, {{0}}}}; // the road alone
    m.blocks[1].animated = {false};
    return m;
}

TEST_F(VisHarbourTest, ThreeViewsPrepareNoAnimatedTreeButTheAlwaysDrawnOnes)
{
    m_camera.Look(KoVector3(186.0f, 80.0f, 40.0f), KoVector3(186.0f, 10.0f, 0.0f)); // high over the crane, no volume
    EXPECT_EQ(Prepare(), 5u) << "outside every volume every animated tree";
    s_views = 3;
    EXPECT_EQ(Prepare(), 0u);

    HandMadeVisData data(HarbourModel(false));
    g_VisManager.CreateInstances(HarbourForest());
    ASSERT_NE(g_VisManager.GetData(), nullptr);
    EXPECT_EQ(Prepare(), 1u);
    s_views = 1;
    EXPECT_EQ(Prepare(), 1u);
}

// In the start-line volume only the road's first primitive is drawn and
// the culled crane is not prepared; outside every volume block 0 holds,
// which lists the road's other primitives.
TEST_F(VisHarbourTest, EachCameraVolumeDrawsItsOwnListAndOutsideEveryVolumeBlockZeroHolds)
{
    VisibilityModel model = HarbourModel(true);
    model.blocks[0].statics = {{0, {{1, 2, 3}}}};
    HandMadeVisData data(model);
    g_VisManager.CreateInstances(HarbourForest());
    ASSERT_NE(g_VisManager.GetData(), nullptr);
    const KoRenderMesh& road = *static_cast<const KoMeshBranch*>(g_VisManager.GetInstance(0)->m_pTree->GetBranch(0))->m_pMesh;
    ASSERT_EQ(road.m_uNumPrimitives, 4u);

    m_camera.Look(KoVector3(-75.0f, 3.0f, -60.0f), KoVector3(-40.0f, 0.0f, -60.0f));
    EXPECT_EQ(Prepare(), 0u);
    EXPECT_EQ(Draw(), std::vector<const KoRenderPrimitive*>{road.GetPrimitive(0)});

    m_camera.Look(KoVector3(-60.0f, 30.0f, -110.0f), KoVector3(-60.0f, 0.0f, -60.0f)); // over the volume's end
    EXPECT_EQ(g_VisManager.FindCameraVolume(&m_camera), -1);
    EXPECT_EQ(Prepare(), 1u) << "block 0 has no animated runs: every tree is seen";
    // Where a camera left every volume is said once, until it is back in one
    // and leaves again.
    const char* const outside = "VisManager: a camera outside every camera volume at (-60.0, 30.0, -110.0)\n";
    const auto said = [&](const std::function<void()>& draw) {
        TTYCapture capture(tty::kGraphics);
        draw();
        return CountOf(capture.Take(), outside);
    };
    std::vector<const KoRenderPrimitive*> drawn;
    EXPECT_EQ(said([&] { drawn = Draw(); }), 1);
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), road.GetPrimitive(0)), 0);
    EXPECT_EQ(said([&] { Draw(); }), 0);
    EXPECT_EQ(said([&] {
                  m_camera.Look(KoVector3(-75.0f, 3.0f, -60.0f), KoVector3(-40.0f, 0.0f, -60.0f));
                  Draw();
                  m_camera.Look(KoVector3(-60.0f, 30.0f, -110.0f), KoVector3(-60.0f, 0.0f, -60.0f));
                  Draw();
              }),
              1);
}

// Lists that do not fit the trees drop the data: everything is drawn and
// prepared, and the searches miss.
TEST_F(VisHarbourTest, ListsThatDoNotFitTheTreesDropTheData)
{
    for (const uint32_t wrong : {0u, 1u}) {
        VisibilityModel model = HarbourModel(true);
        if (wrong == 0)
            model.blocks[1].statics = {{0, {{9}}}}; // the road has four primitives
        else
            model.blocks[0].skydome = {{3, {}}}; // past the three trees
        HandMadeVisData data(model);
        ASSERT_NE(g_VisManager.GetData(), nullptr);
        g_VisManager.CreateInstances(HarbourForest());
        EXPECT_EQ(g_VisManager.GetData(), nullptr) << wrong;
        EXPECT_EQ(g_VisManager.GetInstanceQty(), 3u);
        m_camera.Look(KoVector3(-75.0f, 3.0f, -60.0f), KoVector3(-40.0f, 0.0f, -60.0f));
        EXPECT_EQ(g_VisManager.FindCameraVolume(&m_camera), -1);
        EXPECT_EQ(Prepare(), 1u);
        EXPECT_GT(Draw().size(), 1u);
    }
}

// Without data the forest's groups give the instances and every animated
// one is prepared and drawn.
TEST_F(VisHarbourTest, WithoutDataEveryTreeOfTheGroupsIsDrawn)
{
    HandMadeVisData none(VisibilityModel{});
    ASSERT_EQ(g_VisManager.GetData(), nullptr);
    g_VisManager.CreateInstances(HarbourForest());
    ASSERT_EQ(g_VisManager.GetInstanceQty(), 7u);
    ASSERT_EQ(g_VisManager.GetAnimatorQty(), 5u);
    EXPECT_EQ(g_VisManager.GetAnimator(0).m_pInstance->m_pTree->GetRootHash(), Hash("crane"));
    m_camera.Look(KoVector3(-75.0f, 3.0f, -60.0f), KoVector3(-40.0f, 0.0f, -60.0f));
    EXPECT_EQ(Prepare(), 5u);
    const std::set<const KoRenderPrimitive*> road = PrimitivesOf(*g_VisManager.GetInstance(0));
    const std::vector<const KoRenderPrimitive*> drawn = Draw();
    EXPECT_GE(std::count_if(drawn.begin(), drawn.end(), [&](const KoRenderPrimitive* p) { return road.count(p) != 0; }),
              2);
}

} // namespace
