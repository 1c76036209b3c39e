// Stacks of 1 m crates of 100 kg released 1 cm apart over a flat triangle
// grid, stepped at 50 steps a second: our collision world and contact
// solver in the race's physics order beside Bullet's discrete dynamics
// world on the same grid, boxes and masses. Each run is the first
// kStepsPerRun steps from the release (landing, settling, sleep); the table
// at the end gives the time per step of each and the ratio ours / Bullet's,
// which is the stacks' speed goal, with where each stack's top crate ended.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../RatioReporter.h"
#include "CollisionMeshBuilder.h"
#include "ViffFileWriter.h"
#include "collision/body/BKTPhysics.h"
#include "collision/body/CollidableBody.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/KViffLoader.h"

namespace {

constexpr int kCells = 20;        // the grid's unit cells a side
constexpr float kCentre = 10.0f;  // the stacks stand over the grid's middle
constexpr float kGap = 0.01f;     // between crates when released
constexpr float kMass = 100.0f;
constexpr int kStepsPerRun = 300; // six seconds
constexpr int kStacks[] = {3, 5};

float g_topHeight[2][6]; // [ours, Bullet][crates]: the top crate's height after a run

CollisionMeshSource Grid()
{
    CollisionMeshSource m;
    m.name = "plane.CollisionData";
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            m.vertices.push_back({static_cast<float>(x), 0.0f, static_cast<float>(z)});
    const uint32_t row = kCells + 1;
    for (uint32_t z = 0; z < kCells; ++z) {
        for (uint32_t x = 0; x < kCells; ++x) {
            const uint32_t a = z * row + x;
            m.triangles.push_back({{a, a + row, a + 1}, "road", 0x0001});
            m.triangles.push_back({{a + 1, a + row, a + row + 1}, "road", 0x0001});
        }
    }
    return m;
}

// The grid linked as the game links a track's collision file.
class LinkedGrid {
public:
    LinkedGrid()
    {
        m_loader.RegisterChunkHandler<CollisionDataLoader>(ChunkId("COLI"));
        ViffPayload payload;
        std::string error;
        if (!BuildCollisionMeshPayload(Grid(), {}, &payload, &error)) {
            std::fprintf(stderr, "grid: %s\n", error.c_str());
            return;
        }
        ViffFileWriter writer;
        writer.AddChunk(ChunkId("COLI"), payload);
        m_bytes = writer.Bytes();
        m_file = {reinterpret_cast<ChunkHeader*>(m_bytes.data()), static_cast<int32_t>(m_bytes.size()), nullptr, 0};
        m_linked = m_loader.LinkFile(m_file, "grid.vif");
    }
    ~LinkedGrid()
    {
        if (m_linked)
            m_loader.UnlinkFile(m_file);
    }
    LinkedGrid(const LinkedGrid&) = delete;
    LinkedGrid& operator=(const LinkedGrid&) = delete;

private:
    KViffLoader m_loader;
    std::vector<uint8_t> m_bytes;
    KViffFileHandle m_file{};
    bool m_linked = false;
};

// A body that takes every contact as it comes.
class Body final : public CollidableBody {
public:
    explicit Body(ECollidableBodyType type) : CollidableBody(type) {}
    void Setup(bool) override {}
    void UpdateLogicWhenVisible() override {}
    void UpdateLogicAlways() override {}
    uint32_t CollisionDetected(EmCollisionObject*, EmCollisionObject*, const KoVector3&, const KoVector3&,
                               EmCollisionResult&) override
    {
        return 0;
    }
    void CollisionResponseInitiated(EmCollisionObject*, EmCollisionObject*, bool, const KoVector3&, const KoVector3&,
                                    EmCollisionResult&) override
    {
    }
    void DoPhysicsCompleteUpdate(uint32_t, const int32_t*) override {}
};

// Our world with the grid as a static track body and `count` crates.
class OurStack {
public:
    explicit OurStack(int count) : m_trackRecord(Hash("track")), m_crateRecord(Hash("crate"))
    {
        g_pCollisionWorld = &m_world;
        EmCollisionObjSetup* ground = m_trackRecord.AddEmCollisionObjSetup(Hash("ground"));
        ground->m_uPhysObjectType = 0x1 | kPhysObjectType_Drivable;
        EmCollisionShapeSetup* mesh = ground->AddEmCollisionShapeSetup(eMESH_TYPE);
        mesh->m_szMeshName = new char[6]; // the mesh named by its base name, as a track names it
        std::memcpy(mesh->m_szMeshName, "Plane", 6);
        m_crateRecord.m_fMass = kMass;
        EmCollisionObjSetup* crate = m_crateRecord.AddEmCollisionObjSetup(Hash("crate"));
        crate->m_uPhysObjectType = 0x4;
        crate->AddEmCollisionShapeSetup(eBOX_TYPE)->m_vExtents = KoVector3(0.5f, 0.5f, 0.5f);

        m_bodies.push_back(new Body(kTypeCircuit));
        Body* track = m_bodies.back();
        track->m_pSetupObject = &m_trackRecord;
        track->SetFlag(CollidableBody::kIsStatic, true);
        track->SetupCollidableBody(&m_trackRecord, true);
        track->SetIsActive(true);
        for (int i = 0; i < count; ++i) {
            m_bodies.push_back(new Body(kTypeItem));
            Body* body = m_bodies.back();
            body->m_pSetupObject = &m_crateRecord;
            body->SetPosition(KoVector3(kCentre, 0.5f + i * (1.0f + kGap), kCentre));
            body->SetupCollidableBody(&m_crateRecord, true);
            body->BuildWorldTransform();
            body->UpdateAllEmCollisionObjectWorldTransform();
            body->SetFlag(CollidableBody::kAtRest, false);
            body->SetIsActive(true);
        }
    }
    ~OurStack()
    {
        for (Body* body : m_bodies)
            delete body;
        g_pCollisionWorld = nullptr;
    }
    OurStack(const OurStack&) = delete;
    OurStack& operator=(const OurStack&) = delete;

    // One physics step as the race runs it.
    void Step()
    {
        for (Body* body : m_bodies) {
            body->StartLogic();
            body->DoPhysicsUpdate();
        }
        m_world.Update();
        BKTPhysics::SolveConstraints(&m_world.GetResults());
        for (Body* body : m_bodies) {
            body->PostPhysicsUpdate(0, nullptr);
            body->EndLogic();
        }
    }
    float TopHeight() const { return m_bodies.back()->m_vPosition.y; }

private:
    EmCollisionWorld m_world;
    CollidableBodySetup m_trackRecord;
    CollidableBodySetup m_crateRecord;
    std::vector<Body*> m_bodies;
};

// Bullet's world with the same grid and crates.
class BulletStack {
public:
    explicit BulletStack(int count)
        : m_dispatcher(&m_configuration), m_world(&m_dispatcher, &m_broadphase, &m_solver, &m_configuration),
          m_crate(btVector3(0.5f, 0.5f, 0.5f))
    {
        m_world.setGravity(btVector3(0, -9.81f, 0));
        const CollisionMeshSource grid = Grid();
        for (const auto& t : grid.triangles) {
            btVector3 v[3];
            for (int i = 0; i < 3; ++i) {
                const auto& p = grid.vertices[t.v[i]];
                v[i] = btVector3(p[0], p[1], p[2]);
            }
            m_triangles.addTriangle(v[0], v[1], v[2]);
        }
        m_ground = std::make_unique<btBvhTriangleMeshShape>(&m_triangles, true);
        m_groundBody = std::make_unique<btRigidBody>(0.0f, nullptr, m_ground.get());
        m_world.addRigidBody(m_groundBody.get());
        btVector3 inertia;
        m_crate.calculateLocalInertia(kMass, inertia);
        for (int i = 0; i < count; ++i) {
            btTransform place;
            place.setIdentity();
            place.setOrigin(btVector3(kCentre, 0.5f + i * (1.0f + kGap), kCentre));
            m_states.push_back(std::make_unique<btDefaultMotionState>(place));
            m_bodies.push_back(std::make_unique<btRigidBody>(kMass, m_states.back().get(), &m_crate, inertia));
            m_world.addRigidBody(m_bodies.back().get());
        }
    }
    ~BulletStack()
    {
        for (auto& body : m_bodies)
            m_world.removeRigidBody(body.get());
        m_world.removeRigidBody(m_groundBody.get());
    }
    BulletStack(const BulletStack&) = delete;
    BulletStack& operator=(const BulletStack&) = delete;

    void Step() { m_world.stepSimulation(1.0f / 50.0f, 0); }
    float TopHeight() const { return m_bodies.back()->getCenterOfMassPosition().y(); }

private:
    btDefaultCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher;
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    btDiscreteDynamicsWorld m_world;
    btTriangleMesh m_triangles;
    std::unique_ptr<btBvhTriangleMeshShape> m_ground;
    std::unique_ptr<btRigidBody> m_groundBody;
    btBoxShape m_crate;
    std::vector<std::unique_ptr<btDefaultMotionState>> m_states;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
};

enum Kind { kOurs, kBullet, kNumKinds };
const char* const kKindNames[kNumKinds] = {"ours", "bullet"};

// The stack is built and dropped untimed; the steps are timed, and the time
// is reported per step.
template <typename Stack>
void Run(benchmark::State& state, Kind kind)
{
    const int count = static_cast<int>(state.range(0));
    float top = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        auto stack = std::make_unique<Stack>(count);
        state.ResumeTiming();
        for (int step = 0; step < kStepsPerRun; ++step)
            stack->Step();
        state.PauseTiming();
        top = stack->TopHeight();
        stack.reset();
        state.ResumeTiming();
    }
    g_topHeight[kind][count] = top;
    state.SetItemsProcessed(state.iterations() * kStepsPerRun);
}

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nstacks of crates, CPU time per physics step over the first %d steps, top crate's height then\n",
                kStepsPerRun);
    for (int count : kStacks) {
        const double ours = reporter.Time(kKindNames[kOurs], count) / kStepsPerRun;
        const double bullet = reporter.Time(kKindNames[kBullet], count) / kStepsPerRun;
        std::printf("  stack of %d  ours %7.2f us (top at %.3f m)  bullet %7.2f us (top at %.3f m)", count, ours,
                    g_topHeight[kOurs][count], bullet, g_topHeight[kBullet][count]);
        if (ours > 0.0 && bullet > 0.0)
            std::printf("  ratio %5.2f", ours / bullet);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    g_activeTTYOutputTypes = 0; // the track body's set-up notes are not the bench's
    GameTime::SetLogicFrameRate(50);
    EmCollisionCache::CreateCache();
    EmCollisionCache::Preallocate();
    LinkedGrid grid;
    for (int count : kStacks) {
        benchmark::RegisterBenchmark(kKindNames[kOurs], Run<OurStack>, kOurs)->Arg(count)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(kKindNames[kBullet], Run<BulletStack>, kBullet)
            ->Arg(count)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatios(reporter);
    return 0;
}
