#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../framework/GameTimeScope.h"
#include "../resources/SampleContent.h"
#include "../resources/TestDisc.h"
#include "CollisionMeshDump.h"
#include "CollisionTestCache.h"
#include "CrateDrop.h"
#include "FakeBody.h"
#include "TrackFile.h"
#include "collision/body/BKTPhysics.h"
#include "collision/body/BktSuspensionRay.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "foundation/VornHash.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/loading/ResourceManager.h"

namespace {

// The sample disc's track built from its description and its surface types,
// loaded through the resource manager as a race loads them.
class HarbourCollisionTest : public CollisionTest {
protected:
    HarbourCollisionTest()
    {
        RegisterGameChunkHandlers(g_kviff_loader);
        std::string error;
        EXPECT_TRUE(BuildTrackFile(ReadContent("tracks/harbour/harbour.track"), &m_file, &error)) << error;
        m_disc.Write("Tracks/harbour.vif", m_file); // what this console reads for "Tracks/harbour.zif"
        m_disc.Write("Resource/surfacetypes.def", ReadContent("Resource/surfacetypes.def"));
        m_disc.Mount();
        ResetSurfaceTypes();
        ResourceManager::Create();
    }
    ~HarbourCollisionTest() override
    {
        m_mesh.reset();
        ResourceManager::Destroy();
        ResetSurfaceTypes();
    }

    void Load()
    {
        StartLoadSurfaceDefinitions();
        while (!WaitLoadSurfaceDefinitions())
            ResourceManager::s_pResourceManager->Update();
        ASSERT_TRUE(ParseSurfaceDefintions());
        ResourceManager& rm = *ResourceManager::s_pResourceManager;
        rm.LoadViffResource("Tracks/harbour.zif");
        ASSERT_NE(rm.GetResource("Tracks/harbour.zif", 0), nullptr);
        CollisionHeader* image = g_collisionDataManager.Find("track.CollisionData");
        ASSERT_NE(image, nullptr);
        m_mesh = std::make_unique<EmCollShapeMesh>(image);
    }

    std::vector<uint8_t> m_file;
    TestDisc m_disc;
    std::unique_ptr<EmCollShapeMesh> m_mesh;
};

TEST_F(HarbourCollisionTest, TheToolListsTheTracksCollisionMesh)
{
    std::string text, error;
    ASSERT_TRUE(DescribeCollisionMeshes(m_file, &text, &error)) << error;
    EXPECT_EQ(text.rfind("track.CollisionData: ", 0), 0u) << text;
}

TEST_F(HarbourCollisionTest, RaysFindTheRoadTheWallsAndTheWater)
{
    Load();
    ASSERT_NE(m_mesh->GetMeshHeader(), nullptr);
    // The south quay heads east along z = -60, 14 m wide: its left edge at
    // z = -67, the verge out to -71 and the wall there. The bridge crosses
    // at z = 60, its top at x = 0, y = 4, 10 m wide.
    struct Case {
        const char* what;
        KoVector3 start, dir;
        uint16_t search; // the world's mask for ground 0x1, for known surfaces 0x800, for resets 0x1000
        uint32_t surface;
        uint16_t flags;
        float t;
    };
    const Case cases[] = {
        {"the start line", KoVector3(-60, 5, -60), KoVector3(0, -10, 0), 0x0001, Hash("road"), 0x0001, 0.5f},
        {"the quay's verge", KoVector3(-60, 5, -69), KoVector3(0, -10, 0), 0x0001, Hash("grass"), 0x0001, 0.5f},
        {"the quay wall", KoVector3(-60, 0.5f, -60), KoVector3(0, 0, -20), 0x0002, Hash("barrier_stone"), 0x0012,
         0.55f},
        {"off the bridge's edge", KoVector3(0, 9, 67), KoVector3(0, -10, 0), 0x0004, Hash("reset"), 0x0014, 0.5f},
        {"the bridge's top", KoVector3(0, 9, 60), KoVector3(0, -10, 0), 0x0001, Hash("road"), 0x0001, 0.5f},
        {"nothing beside the bridge", KoVector3(0, 4.5f, 60), KoVector3(0, 0, 20), 0x0002, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmCollisionRayCastResult result;
        EmRayCastTriangleCallBack callback(c.start, c.dir, result, nullptr, true);
        callback.m_searchFlags = c.search;
        EmAABB box;
        box.m_Min = KoVector3::GetMin(c.start, c.start + c.dir);
        box.m_Max = KoVector3::GetMax(c.start, c.start + c.dir);
        m_mesh->RayCast(box, callback);
        ASSERT_EQ(result.IsHit(), c.surface != 0);
        if (c.surface == 0)
            continue;
        EXPECT_EQ(static_cast<uint32_t>(result.m_pTriangle->GetSurfaceType()), c.surface);
        EXPECT_EQ(m_mesh->GetTriangle(result.m_pTriangle->m_triangleIndex).flags, c.flags);
        EXPECT_NEAR(result.m_fIntersectDistance.v, c.t, 1e-4f);
    }
    // Loading marked the surfaces the track uses: the walls' sparks are in
    // use, the road's dust too.
    EXPECT_TRUE(LookupSurface(Hash("barrier_stone"))->mbUsed);
    EXPECT_TRUE(STP_GetWorldFXUsed(Hash("sparks")));
    EXPECT_TRUE(STP_GetSurfaceFXUsed(Hash("dust_light")));
    EXPECT_FALSE(STP_GetSurfaceFXUsed(Hash("sparks")));
}

} // namespace

// A crate dropped on the quay by the start line, level, tilted and on an
// edge, from 2 m: it lands, comes to rest on the quay (y = 0 there) within
// six seconds and then lies still, asleep, for the rest of the 30 s run.
// Level, it settles on its face on four contacts. A second run of each gives
// the same states step for step.
TEST_F(HarbourCollisionTest, ACrateDroppedOnTheQuayComesToRest)
{
    Load();
    GameTimeScope time;
    const struct {
        const char* how;
        KoQuaternion rotation;
        bool level;
    } drops[] = {
        {"level", KoQuaternionConstants::g_IDENTITY, true},
        {"tilted", Turn(KoVector3(0.6f, 0.0f, 0.8f), 0.5f), false},
        {"on an edge", Turn(KoVector3(0.0f, 0.0f, 1.0f), 0.785398f), false},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.how);
        const std::vector<CrateState> run = DropCrate("Track", KoVector3(-60, 2.5f, -60), drop.rotation, 1500);
        ExpectComesToRest(run);
        EXPECT_NEAR(run.back().position.x, -60.0f, 1.0f); // it does not slide away
        EXPECT_NEAR(run.back().position.z, -60.0f, 1.0f);
        if (drop.level) {
            const auto asleep = std::find_if(run.begin(), run.end(), [](const CrateState& s) { return s.asleep; });
            ASSERT_NE(asleep, run.begin());
            EXPECT_EQ((asleep - 1)->contacts, 4u);
        }
        EXPECT_TRUE(DropCrate("Track", KoVector3(-60, 2.5f, -60), drop.rotation, 1500) == run);
    }
}

// Crates stacked on the quay by the start line stand as they do on a plane.
TEST_F(HarbourCollisionTest, StacksOfCratesStandOnTheQuay)
{
    Load();
    GameTimeScope time;
    ExpectStacksStand("Track", KoVector3(-60.0f, 0.0f, -60.0f));
}

// The road is one-sided, open to the sky. A crate thrown up from under the
// bridge, where the deck is 3.5 m high, strikes its underside and comes
// back down: it is pushed back the way it came, never up through the road
// onto the deck.
TEST_F(HarbourCollisionTest, ACrateThrownUpUnderTheBridgeStaysUnderIt)
{
    Load();
    GameTimeScope time;
    constexpr float kDeck = 3.5f, kHalf = 0.5f;
    const auto throwUp = [](int step, auto& crates) {
        if (step == 0)
            crates[0]->m_vLinearVelocity = KoVector3(0, 12, 0);
    };
    std::vector<CrateState> run;
    for (const auto& step : DropCrates("Track", {{KoVector3(-5, 0, 60), KoQuaternionConstants::g_IDENTITY}}, 100, throwUp))
        run.push_back(step[0]);
    const auto highest = std::max_element(run.begin(), run.end(), [](const CrateState& a, const CrateState& b) {
        return a.position.y < b.position.y;
    });
    EXPECT_LT(highest->position.y + kHalf, kDeck + 0.05f) << "through the deck at step " << (highest - run.begin());
    EXPECT_GT(highest->position.y + kHalf, kDeck - 0.1f) << "it never reached the deck";
    EXPECT_LT(run.back().position.y, highest->position.y - 1.0f) << "it did not come back down";
}

// A body can start a step sunk in the road (a kart the contacts left in it,
// which its suspension lifts back out): wholly under the quay, its top 3 cm
// short of the surface, it is thrown up so fast that the step's move carries
// its centre back over the road. It comes out on top, lands and rests there;
// it is never taken for a body striking the road from beneath and pushed
// down through it.
TEST_F(HarbourCollisionTest, ACrateLiftedOutOfTheRoadItWasSunkInComesOutOnTop)
{
    Load();
    GameTimeScope time;
    constexpr float kHalf = 0.5f, kSunk = kHalf - 0.03f;
    const auto lift = [](int step, auto& crates) {
        if (step == 0)
            crates[0]->m_vLinearVelocity = KoVector3(0, 30, 0); // 0.6 m in the step
    };
    std::vector<CrateState> run;
    for (const auto& step :
         DropCrates("Track", {{KoVector3(-60, -kSunk, -60), KoQuaternionConstants::g_IDENTITY}}, 800, lift))
        run.push_back(step[0]);
    for (size_t i = 0; i < run.size(); ++i)
        ASSERT_GT(run[i].position.y, 0.0f) << "under the road at step " << i;
    EXPECT_NEAR(run.back().position.y, kHalf, 0.03f);
    EXPECT_TRUE(run.back().asleep);
}

TEST_F(HarbourCollisionTest, AWheelRayOverTheQuayReTestsItsTriangle)
{
    Load();
    EmCollisionWorld world;
    EmCollisionObjSetup groundSetup(Hash("ground"));
    groundSetup.m_uPhysObjectType = 0x1;
    auto track = std::make_unique<FakeBody>(kTypeCircuit);
    EmCollisionObject* ground = track->Attach(new EmCollShapeMesh(g_collisionDataManager.Find("track.CollisionData")),
                                              &groundSetup, &world);
    track->SetIsActive(true);
    EmCollisionObjSetup crateSetup(Hash("crate"));
    crateSetup.m_uPhysObjectType = 0x4;
    auto crateBody = std::make_unique<FakeBody>(kTypeItem);
    crateBody->SetPosition(KoVector3(0, -50, 0));
    EmCollisionObject* crate = crateBody->Attach(new EmCollShapeBox(KoVector3(0.5f, 0.5f, 0.5f)), &crateSetup, &world);
    crateBody->SetIsActive(true);

    BktSuspensionRay wheel;
    wheel.AddToSweepAndPrune(&world);
    wheel.SetFullTestInterval(4);
    const KoVector3 above(-60, 1, -60);
    auto cast = [&] { return wheel.RayCast(above, KoVector3(0, -1, 0), 2.0f, 0xFFFFFFFF, nullptr, false, false); };
    ASSERT_TRUE(cast()); // a full test: nothing cached yet
    EXPECT_EQ(wheel.m_lastResult.m_pObject, ground);
    EmCollShapeTriangle* road = wheel.m_lastResult.m_pTriangle;
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(road->GetSurfaceType()), Hash("road"));
    EXPECT_NEAR(wheel.m_lastResult.m_fIntersectDistance.v, 1.0f, 1e-4f);

    // A crate under the wheel is not seen until the next full test.
    crateBody->SetPosition(KoVector3(-60, 0.3f, -60));
    crateBody->UpdateAllEmCollisionObjectWorldTransform();
    for (int quick = 0; quick < 2; ++quick) {
        ASSERT_TRUE(cast());
        EXPECT_EQ(wheel.m_lastResult.m_pTriangle, road);
        EXPECT_NEAR(wheel.m_lastResult.m_fIntersectDistance.v, 1.0f, 1e-4f);
    }
    ASSERT_TRUE(cast());
    EXPECT_EQ(wheel.m_lastResult.m_pObject, crate);
    EXPECT_NEAR(wheel.m_lastResult.m_fIntersectDistance.v, 0.2f, 1e-4f);
    wheel.RemoveFromSweepAndPrune();
}
