/*
 * Tests the shadow maps drawn for racers and the projectors that lay them on the ground. A fake
 * race supplies racers, models and cameras through hooks, and a small hand-made collision mesh
 * serves as the ground. RenderMaps() picks the racers that qualify and draws their maps;
 * RenderProjectors() then uses those maps, so it must come second. The tests check who gets a map,
 * its colours and clearing, fading with distance, and how mesh triangles are gathered without
 * repeats or bad indices.
 */
#include "engine/effects/RenderWiiCharacterShadowMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "InstanceFixtures.h"
#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/effects/KoRaceHooks.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiFrameState.h"
#include "engine/tree/KoRenderTree.h"
#include "platform/gx/GXState.h"

namespace {

using Viff::CollisionData::CollisionMeshHeader_V1_1;
using Viff::CollisionData::OctreeNode_V1_1;
using Viff::CollisionData::Triangle;

// A camera that stays where the test puts it, at the default 60 degrees.
class FixedCamera : public KoCamera {
public:
    FixedCamera() : KoCamera(0)
    {
        m_fFov = 1.0472f;
        m_Dirty = false;
        m_projectDirty = false;
    }
    // Reset() and Update() do nothing and Clean() only drops the flag, so the position and field
    // of view change only when a test changes them.
    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override {}
    void Clean() override { m_Dirty = false; }
    void At(float x, float y, float z) { m_Position = KoVector3(x, y, z); }
};

// A 40 x 40 ground at y = 0 with four triangles: 0 faces up and is listed
// by both leaves, 1 faces up but is a barrier, 2 faces down, 3 faces up.
struct GroundMesh {
    GroundMesh()
    {
        // The corners of the ground are vertices 0 to 3 and its centre is vertex 4, which only
        // triangle 3 uses.
        vertices = new KoVector4Image[5]{{-20, 0, -20, 1}, {20, 0, -20, 1}, {20, 0, 20, 1}, {-20, 0, 20, 1}, {0, 0, 0, 1}};
        triangles = new Triangle[4]{{{0, 2, 1}, 0, 0},
                                    {{0, 3, 2}, Viff::CollisionData::kTriangleFlag_Barrier, 0},
                                    {{0, 1, 2}, 0, 0},
                                    {{4, 3, 2}, 0, 0}};
        // One normal per triangle, in the same order. Triangle 2 has the same corners as triangle
        // 0 in reverse, so its normal points down.
        normals = new KoVector4Image[4]{{0, 1, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0}};
        // Root with two leaves: the lower and the upper half in x (lower y
        // and z halves, which the ground at y = 0 touches).
        nodes = new OctreeNode_V1_1[3]{{0, 0, {1, 2, 0, 0, 0, 0, 0, 0}},
                                       {3, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
                                       {2, 3, {0, 0, 0, 0, 0, 0, 0, 0}}};
        // A leaf gives a count and a start in this array: the first takes three entries from 0
        // (triangles 0, 1, 2), the second two from 3 (triangles 0, 3). Triangle 0 is therefore met
        // twice in a walk over both.
        indices = new uint16_t[5]{0, 1, 2, 0, 3};
        // These counts must match the array lengths above, as they are the limits against which
        // the mesh's indices are checked.
        header.m_numVertices = 5;
        header.m_numTriangles = 4;
        header.m_numOctreeNodes = 3;
        header.m_numOctreeTriangleIndices = 5;
        // The ground is flat, so the box is given a height from -1 to 1 to have some volume around
        // y = 0.
        header.minx = -20, header.miny = -1, header.minz = -20;
        header.maxx = 20, header.maxy = 1, header.maxz = 20;
        header.m_pVertices = vertices;
        header.m_pTriangles = triangles;
        header.m_pTriangleNormals = normals;
        header.m_pOctreeNodes = nodes;
        header.m_pOctreeTriangleIndices = indices;
    }
    // The struct owns the five arrays, and the header's pointers into them become invalid here.
    ~GroundMesh()
    {
        delete[] vertices;
        delete[] triangles;
        delete[] normals;
        delete[] nodes;
        delete[] indices;
    }
    // Copying is ruled out because two objects would share the same arrays and delete them twice.
    GroundMesh(const GroundMesh&) = delete;
    GroundMesh& operator=(const GroundMesh&) = delete;

    KoVector4Image* vertices;
    Triangle* triangles;
    KoVector4Image* normals;
    OctreeNode_V1_1* nodes;
    uint16_t* indices;
    CollisionMeshHeader_V1_1 header{};
};

// The race and camera manager as the shadow maps see them.
struct FakeRace {
    std::vector<KoRaceShadowCaster> racers;
    // Runs parallel to racers: entry n holds the models of racer n, and Wire() points the caster
    // at them.
    std::vector<std::vector<KoRaceShadowModel>> models;
    // The first view also serves as the current camera, so the list must not be empty while the
    // hooks are in use.
    std::vector<FixedCamera*> views;
    // Racer numbers for which head shadows were requested, in order of the calls.
    std::vector<uint32_t> headCalls;
};
FakeRace* g_race = nullptr;

class ShadowMapTest : public InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        g_race = &m_race;
        m_view.At(0, 0, 0);
        m_race.views = {&m_view};
        KoCameraHooks cameras;
        // The lambdas read g_race when they are called, so a test can change views and racers
        // after setup without installing the hooks again.
        cameras.getCurrentCamera = [] { return static_cast<KoCamera*>(g_race->views[0]); };
        cameras.getNumViews = [] { return static_cast<uint32_t>(g_race->views.size()); };
        cameras.getViewCamera = [](uint32_t v) { return static_cast<KoCamera*>(g_race->views[v]); };
        SetCameraHooks(cameras);
        KoRaceHooks race;
        race.renderThisFrame = [] { return true; };
        race.numActiveRacers = [] { return static_cast<uint32_t>(g_race->racers.size()); };
        race.getShadowCaster = [](uint32_t n, KoRaceShadowCaster* c) {
            *c = g_race->racers[n];
            return true;
        };
        race.renderAvatarHeadShadows = [](uint32_t n) { g_race->headCalls.push_back(n); };
        SetRaceHooks(race);
        // With no light group there is no shadow light, so the maps fall back to their default
        // colour and direction.
        KoLightManager::SetCurrentLightGroup(static_cast<KoLightGroup*>(nullptr));
        RenderWiiCharacterShadowMaps::Initialise(GX_TF_I4, 256, 256, true);
        m_maps = RenderWiiCharacterShadowMaps::GetInstance();
        // Four different values, so that a test can tell this colour from black or from a default
        // when it checks what the last map leaves behind.
        BackgroundColour = GXColor{10, 20, 30, 40};
        // The maps are drawn for a reader of what the chip draws.
        host_gx::SetDrawSink(&m_drawn);
    }
    void TearDown() override
    {
        // The sink points at m_drawn, which dies with the fixture, so it is detached first.
        host_gx::SetDrawSink(nullptr);
        RenderWiiCharacterShadowMaps::Shutdown();
        m_instances.clear();
        // The race hooks go before g_race is cleared because they dereference it unchecked.
        SetRaceHooks({});
        g_race = nullptr;
        BackgroundColour = GXColor{0, 0, 0, 0};
        InstanceTest::TearDown();
    }

    // A racer whose one model, a "scene" instance, stands at (x, y, z).
    void AddRacer(float x, float y, float z)
    {
        m_instances.push_back(Make("scene"));
        KoRenderInstance* instance = m_instances.back().get();
        // The translation is in the last row of the first world matrix, so writing that row places
        // the model.
        instance->m_pWorldMatrices[0].SetRowW(KoVector4(x, y, z, 1));
        m_race.models.push_back({KoRaceShadowModel{instance, true}});
        m_race.racers.push_back({});
    }
    // Call this after AddRacer() and again when more racers are added. AddRacer() leaves a blank
    // caster, and only here does it get its flags and the pointer to its models.
    void Wire()
    {
        for (size_t n = 0; n < m_race.racers.size(); ++n) {
            KoRaceShadowCaster& c = m_race.racers[n];
            c.visibleOrForced = c.bodyVisible = c.active = true;
            c.models = m_race.models[n].data();
            c.numModels = static_cast<uint32_t>(m_race.models[n].size());
        }
    }

    FakeRace m_race;
    FixedCamera m_view;
    std::vector<InstancePtr> m_instances;
    RenderWiiCharacterShadowMaps* m_maps = nullptr;
    GroundMesh m_mesh;
    std::vector<host_gx::DrawRecord> m_drawn;
};

TEST_F(ShadowMapTest, FarRacersGetNoMapByNumberOfViews)
{
    struct Case {
        uint32_t views;
        float distance;
        bool map;
    };
    // The pairs sit on either side of the limits: 100 with one view and 80 with four.
    const Case cases[] = {{1, 99.0f, true}, {1, 101.0f, false}, {4, 79.0f, true}, {4, 81.0f, false}};
    FixedCamera far[3];
    for (FixedCamera& c : far)
        c.At(0, 0, 1000);
    // The extra cameras stand 1000 units away, beyond either limit, so m_view alone decides
    // whether the racer is near enough.
    AddRacer(0, 0, 0);
    Wire();
    for (const Case& c : cases) {
        m_race.views = {&m_view};
        for (uint32_t v = 1; v < c.views; ++v)
            m_race.views.push_back(&far[v - 1]);
        m_race.racers[0].models[0].instance->m_pWorldMatrices[0].SetRowW(KoVector4(c.distance, 0, 0, 1));
        KoTempAllocSetCurrentBuffer(0);
        m_maps->RenderMaps(&m_mesh.header);
        EXPECT_EQ(m_maps->m_NumMapsUsed, c.map ? 1u : 0u) << c.views << " views at " << c.distance;
    }
}

TEST_F(ShadowMapTest, RacersThatDoNotQualifyGetNoMap)
{
    AddRacer(0, 0, 0);
    Wire();
    // Taken after Wire(), so the copies start from a caster that qualifies and differ from it in a
    // single respect.
    const KoRaceShadowCaster ready = m_race.racers[0];
    KoRaceShadowCaster hidden = ready, ghost = ready, undrawn = ready;
    hidden.bodyVisible = false;
    ghost.ghostPlaying = false;
    // The caster keeps only a pointer to its models, so this one must outlive the loop that uses
    // it.
    const KoRaceShadowModel noDraw{ready.models[0].instance, false};
    undrawn.models = &noDraw;
    for (const KoRaceShadowCaster& c : {hidden, ghost, undrawn}) {
        m_race.racers[0] = c;
        m_maps->RenderMaps(&m_mesh.header);
        EXPECT_EQ(m_maps->m_NumMapsUsed, 0u);
    }
    m_race.racers[0] = ready;
    // The racer qualifies again here, so the missing ground mesh is the only reason left for not
    // making a map.
    m_maps->RenderMaps(nullptr);
    EXPECT_EQ(m_maps->m_NumMapsUsed, 0u);
    SetRaceHooks({}); // no race: nothing renders
    m_maps->RenderMaps(&m_mesh.header);
    EXPECT_EQ(m_maps->m_NumMapsUsed, 0u);
}

TEST_F(ShadowMapTest, WithoutAShadowLightTheColourAndDirectionAreTheDefaults)
{
    AddRacer(0, 0, 0);
    Wire();
    m_maps->RenderMaps(&m_mesh.header);
    ASSERT_EQ(m_maps->m_NumMapsUsed, 1u);
    EXPECT_EQ(m_maps->m_ShadowColor.r, 40);
    EXPECT_EQ(m_maps->m_ShadowColor.g, 40);
    EXPECT_EQ(m_maps->m_ShadowColor.b, 40);
    // The default direction is not quite unit length, about 0.9998, so the expected values are
    // divided by it to match the normalised result.
    const float length = std::sqrt(0.996f * 0.996f + 0.087f * 0.087f);
    ExpectVector(m_maps->m_ShadowLightDirn, 0, 0.996f / length, 0.087f / length, 0);
    EXPECT_EQ(m_race.headCalls, std::vector<uint32_t>{0});
    // The lowest detail level is static and shared with ordinary drawing, so it has to be back at
    // 0 once the maps are done.
    EXPECT_EQ(KoLodBranch::s_uMinLod, 0u);
}

TEST_F(ShadowMapTest, OnlyTheFirstMapClearsAndTheLastLeavesTheClearColour)
{
    const auto expectColour = [](GXColor c, GXColor e) {
        // The channels are widened to int so that a failure prints numbers, where bytes would
        // print as characters.
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{e.r, e.g, e.b, e.a}));
    };
    AddRacer(0, 0, 0);
    Wire();
    m_maps->RenderMaps(&m_mesh.header);
    ASSERT_EQ(m_maps->m_NumMapsUsed, 1u);
    // A lone map is both first and last, so it clears its target and also leaves the background
    // colour for the scene.
    const KoRenderTarget& lone = *m_maps->m_Maps[0].m_pRenderTarget;
    EXPECT_TRUE(lone.m_ClearTarget);
    expectColour(lone.m_ClearOnCopyColour, BackgroundColour);
    EXPECT_EQ(host_gx::GetState().copyClearColour.r, 10);

    AddRacer(5, 0, 0);
    Wire();
    const uint32_t copies = host_gx::GetStats().texCopies;
    m_maps->RenderMaps(&m_mesh.header);
    ASSERT_EQ(m_maps->m_NumMapsUsed, 2u);
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 2);
    EXPECT_TRUE(m_maps->m_Maps[0].m_pRenderTarget->m_ClearTarget);
    EXPECT_FALSE(m_maps->m_Maps[1].m_pRenderTarget->m_ClearTarget);
    // The first of two maps leaves opaque black for the second to be drawn on. Only the last one
    // leaves the background colour.
    expectColour(m_maps->m_Maps[0].m_pRenderTarget->m_ClearOnCopyColour, GXColor{0, 0, 0, 255});
    expectColour(m_maps->m_Maps[1].m_pRenderTarget->m_ClearOnCopyColour, BackgroundColour);
    EXPECT_EQ(m_maps->m_Maps[1].m_iMapID, 1);
}

TEST_F(ShadowMapTest, AMapWithoutTemporaryMemoryIsSkipped)
{
    AddRacer(0, 0, 0);
    Wire();
    // At half a byte a texel the map needs 128 × 128 / 2 = 8192 bytes, so an allocation from 64
    // must fail. The map is then not counted, nothing is copied and no render target stays
    // current.
    KoTempAllocInit(64, 64); // less than one 128 x 128 I4 map
    const uint32_t copies = host_gx::GetStats().texCopies;
    m_maps->RenderMaps(&m_mesh.header);
    EXPECT_EQ(m_maps->m_NumMapsUsed, 0u);
    EXPECT_EQ(host_gx::GetStats().texCopies, copies);
    EXPECT_EQ(KoRenderTarget::ms_pCurrentRenderTarget, nullptr);
}

TEST_F(ShadowMapTest, ProjectorsFadeWithDistanceAndDrawEachTriangleOnce)
{
    struct Case {
        float distance;
        int drawnRed; // -1: nothing drawn
    };
    // The default shadow colour of 40 fades with distance: 55 is half of 110 and gives 20, and at
    // 110 the projector is left out altogether.
    const Case cases[] = {{0.0f, 40}, {55.0f, 20}, {110.0f, -1}};
    AddRacer(0, 0, 0);
    Wire();
    for (const Case& c : cases) {
        // The maps are made with the camera back at the racer, as the last case's 110 is past the
        // limit of 100 for one view and would produce no map to project.
        m_view.At(0, 0, 0);
        KoTempAllocSetCurrentBuffer(0);
        m_maps->RenderMaps(&m_mesh.header);
        ASSERT_EQ(m_maps->m_NumMapsUsed, 1u);
        m_view.At(c.distance, 0.5f, 0);
        std::vector<host_gx::DrawRecord> draws;
        host_gx::SetDrawSink(&draws);
        m_maps->RenderProjectors(&m_mesh.header);
        // Recording goes back to the fixture's list because draws is destroyed at the end of this
        // pass of the loop.
        host_gx::SetDrawSink(&m_drawn);
        if (c.drawnRed < 0) {
            EXPECT_TRUE(draws.empty()) << c.distance;
            continue;
        }
        ASSERT_EQ(draws.size(), 1u) << c.distance;
        EXPECT_EQ(draws[0].primitive, GX_TRIANGLES);
        // Triangles 0 (reached through both leaves) and 3; the barrier and
        // the one facing away from the light receive nothing.
        EXPECT_EQ(draws[0].count, 6);
        EXPECT_EQ(m_maps->m_Maps[0].m_triangleIndices.Size(), 2);
        EXPECT_EQ(host_gx::GetState().material[0].r, c.drawnRed) << c.distance;
    }
}

TEST_F(ShadowMapTest, BadIndicesInTheMeshAreSkipped)
{
    // This replaces the barrier's entry in the first leaf, leaving triangle 0 listed by both
    // leaves.
    m_mesh.indices[1] = 99; // a triangle past the mesh's
    m_mesh.nodes[0].m_childIndices[2] = 99; // a node past the tree's
    m_mesh.triangles[3].v[0] = 77;          // a vertex past the mesh's
    KoWiiProjectedTextureShadowMap map;
    KoVector3 up(0, 1, 0);
    // The box around the origin touches both leaves. Triangle 2 faces away from up and triangle 3
    // now has a bad vertex, so only triangle 0 remains, stored once although it is found twice.
    map.FindUniqueTrianglesInVolume(&m_mesh.header, Aabb(KoVector3(-5, -5, -5), KoVector3(5, 5, 5)), &up);
    ASSERT_EQ(map.m_triangleIndices.Size(), 1);
    EXPECT_EQ(map.m_triangleIndices.Get(0), 0);
}

TEST(ProjUniqueIndexListTest, HoldsEachValueOnceUpToItsCapacity)
{
    ProjUniqueIndexList list;
    EXPECT_TRUE(list.Insert(7));
    EXPECT_TRUE(list.Insert(3));
    EXPECT_FALSE(list.Insert(7));
    EXPECT_TRUE(list.Insert(9));
    EXPECT_FALSE(list.Insert(3));
    EXPECT_EQ(list.Size(), 3);
    // Starting at 100 avoids the three values already held. With those in place only kCapacity - 3
    // of these fit, and the last three are refused.
    for (int v = 100; v < 100 + ProjUniqueIndexList::kCapacity; ++v)
        list.Insert(v);
    EXPECT_EQ(list.Size(), ProjUniqueIndexList::kCapacity);
    // False means the value was not added, whether because the list is full, as here, or because
    // it is already held, as below.
    EXPECT_FALSE(list.Insert(5000));
    EXPECT_FALSE(list.Insert(100)); // held already
}

} // namespace
