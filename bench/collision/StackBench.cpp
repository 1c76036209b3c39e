// Crates of 1 m and 100 kg stacked on a flat triangle grid, stepped at 50
// steps a second under the game's normal gravity: our collision world and
// contact solver in the race's physics order beside Bullet's discrete
// dynamics world on the same grid, boxes, masses and gravity. The scenes:
// stacks of 2, 3, 5 and 8 released 1 cm apart, a stack of 8 whose odd
// crates stand 0.2 m aside, stacks of 5 and 8 leaning 5 cm a crate, and a
// crate dropped onto a stack that has gone to sleep: from 1 m and 1.5 m,
// 0.25 m off centre, onto 3; from 2 m, 0.2 m off centre, onto 3 and onto 2;
// from 3 m, 0.2 m off centre, onto 3. The table
// at the end gives, per scene, whether each engine's crates still stand
// where they were stacked after the scene's steps, the time per step of
// each, and the ratio ours / Bullet's; for the drops also, of ours, the
// steps from the drop until every crate sleeps again and how far the
// dropped crate slid on the stack from where it first came to rest there.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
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
#include "resources/formats/DataRegistries.h"
#include "resources/formats/KViffLoader.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

constexpr int kCells = 20;        // the grid's unit cells a side
constexpr float kCentre = 10.0f;  // the stacks stand over the grid's middle
constexpr float kGap = 0.01f;     // between crates when released
constexpr float kMass = 100.0f;
constexpr int kSteps = 500;       // ten seconds
// The drop: the stack sleeps for five seconds, then the crate falls and
// the scene runs ten seconds more.
constexpr int kDropStep = 250;
// A crate parked on the grid until it is dropped.
constexpr float kParked = 3.0f;
// A crate stands when it rests within this of its stacked height.
constexpr float kStandTolerance = 0.05f;

struct Scene {
    const char* name;
    int crates;
    float offset; // odd crates stand this far aside along x
    float lean;   // each crate stands this much further along x than the one under it
    bool drop;
    float dropHeight = 0.0f; // over the stack's top
    float dropAside = 0.0f;  // along x, off the stack's centre
};
constexpr Scene kScenes[] = {
    {"stack2", 2, 0.0f, 0.0f, false},  {"stack3", 3, 0.0f, 0.0f, false},  {"stack5", 5, 0.0f, 0.0f, false},
    {"stack8", 8, 0.0f, 0.0f, false},  {"offset8", 8, 0.2f, 0.0f, false}, {"lean5", 5, 0.0f, 0.05f, false},
    {"lean8", 8, 0.0f, 0.05f, false},  {"drop3", 3, 0.0f, 0.0f, true, 1.0f, 0.25f},
    {"drop3at2m", 3, 0.0f, 0.0f, true, 2.0f, 0.2f}, {"drop2at2m", 2, 0.0f, 0.0f, true, 2.0f, 0.2f},
    {"drop3at1.5m", 3, 0.0f, 0.0f, true, 1.5f, 0.25f}, {"drop3at3m", 3, 0.0f, 0.0f, true, 3.0f, 0.2f},
};
constexpr int kNumScenes = sizeof(kScenes) / sizeof(kScenes[0]);

int Steps(const Scene& scene) { return scene.drop ? kDropStep + kSteps : kSteps; }

// Where each crate is released (the dropped crate last, parked) and the
// height each should rest at.
struct Crate {
    KoVector3 start;
    float restHeight;
};
std::vector<Crate> Crates(const Scene& scene)
{
    std::vector<Crate> crates;
    for (int i = 0; i < scene.crates; ++i)
        crates.push_back({KoVector3(kCentre + (i % 2) * scene.offset + i * scene.lean, 0.5f + i * (1.0f + kGap),
                                    kCentre),
                          0.5f + static_cast<float>(i)});
    if (scene.drop)
        crates.push_back({KoVector3(kParked, 0.5f, kParked), 0.5f + static_cast<float>(scene.crates)});
    return crates;
}
KoVector3 DropStart(const Scene& scene)
{
    return KoVector3(kCentre + scene.dropAside, static_cast<float>(scene.crates) + scene.dropHeight + 0.5f, kCentre);
}

// The game's normal gravity, m/s/s.
float Gravity() { return CollidableBody::s_fGravityScale * CollidableBody::s_fBaseGravity; }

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

// Our world with the grid as a static track body and the scene's crates.
class OurScene {
public:
    explicit OurScene(const Scene& scene) : m_trackRecord(Hash("track")), m_crateRecord(Hash("crate"))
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

        m_bodies.push_back(std::make_unique<Body>(kTypeCircuit));
        Body* track = m_bodies.back().get();
        track->m_pSetupObject = &m_trackRecord;
        track->SetFlag(CollidableBody::kIsStatic, true);
        track->SetupCollidableBody(&m_trackRecord, true);
        track->SetIsActive(true);
        for (const Crate& c : Crates(scene)) {
            m_bodies.push_back(std::make_unique<Body>(kTypeItem));
            Body* body = m_bodies.back().get();
            body->m_pSetupObject = &m_crateRecord;
            body->SetupCollidableBody(&m_crateRecord, true);
            Place(*body, c.start);
            body->SetIsActive(true);
        }
    }
    ~OurScene()
    {
        m_bodies.clear();
        g_pCollisionWorld = nullptr;
    }
    OurScene(const OurScene&) = delete;
    OurScene& operator=(const OurScene&) = delete;

    // One physics step as the race runs it.
    void Step()
    {
        for (const auto& body : m_bodies) {
            body->StartLogic();
            body->DoPhysicsUpdate();
        }
        m_world.Update();
        BKTPhysics::SolveConstraints(&m_world.GetResults());
        for (const auto& body : m_bodies) {
            body->PostPhysicsUpdate(0, nullptr);
            body->EndLogic();
        }
    }
    void Drop(const KoVector3& at) { Place(*m_bodies.back(), at); }
    float Height(int crate) const { return m_bodies[static_cast<size_t>(crate) + 1]->m_vPosition.y; }
    KoVector3 Position(int crate) const { return m_bodies[static_cast<size_t>(crate) + 1]->m_vPosition; }
    bool AllAsleep() const
    {
        for (size_t i = 1; i < m_bodies.size(); ++i)
            if (!m_bodies[i]->GetFlag(CollidableBody::kAtRest))
                return false;
        return true;
    }

private:
    static void Place(Body& body, const KoVector3& at)
    {
        body.SetPosition(at);
        body.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        body.m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        body.BuildWorldTransform();
        body.UpdateAllEmCollisionObjectWorldTransform();
        body.SetFlag(CollidableBody::kAtRest, false);
    }

    EmCollisionWorld m_world;
    CollidableBodySetup m_trackRecord;
    CollidableBodySetup m_crateRecord;
    std::vector<std::unique_ptr<Body>> m_bodies;
};

// Bullet's world with the same grid, crates and gravity.
class BulletScene {
public:
    explicit BulletScene(const Scene& scene)
        : m_dispatcher(&m_configuration), m_world(&m_dispatcher, &m_broadphase, &m_solver, &m_configuration),
          m_crate(btVector3(0.5f, 0.5f, 0.5f))
    {
        m_world.setGravity(btVector3(0, Gravity(), 0));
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
        for (const Crate& c : Crates(scene)) {
            m_states.push_back(std::make_unique<btDefaultMotionState>(Pose(c.start)));
            m_bodies.push_back(std::make_unique<btRigidBody>(kMass, m_states.back().get(), &m_crate, inertia));
            m_world.addRigidBody(m_bodies.back().get());
        }
    }
    ~BulletScene()
    {
        for (auto& body : m_bodies)
            m_world.removeRigidBody(body.get());
        m_world.removeRigidBody(m_groundBody.get());
    }
    BulletScene(const BulletScene&) = delete;
    BulletScene& operator=(const BulletScene&) = delete;

    void Step() { m_world.stepSimulation(1.0f / 50.0f, 0); }
    void Drop(const KoVector3& at)
    {
        btRigidBody& body = *m_bodies.back();
        body.setWorldTransform(Pose(at));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.activate(true);
    }
    float Height(int crate) const
    {
        return m_bodies[static_cast<size_t>(crate)]->getCenterOfMassPosition().y();
    }

private:
    static btTransform Pose(const KoVector3& at)
    {
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(btVector3(at.x, at.y, at.z));
        return pose;
    }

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

// [kind][scene]: whether the last run's crates stood where they were stacked.
bool g_stands[kNumKinds][kNumScenes];

// Of our last run of a drop: the steps from the drop until every crate
// slept again (-1: not within the scene), and how far the dropped crate
// slid across the stack from the step it first came to rest there (its
// height within kStandTolerance of its stacked one) to the end.
struct Settling {
    int steps = -1;
    float slide = 0.0f;
};
Settling g_settling[kNumScenes];

template <typename World>
void Watch(const World&, const Scene&, int, Settling&, KoVector3&)
{
}
template <>
void Watch(const OurScene& world, const Scene& scene, int step, Settling& settling, KoVector3& landed)
{
    if (!scene.drop || step < kDropStep)
        return;
    const int dropped = scene.crates;
    if (settling.steps < 0 && step > kDropStep && world.AllAsleep())
        settling.steps = step - kDropStep;
    const KoVector3 at = world.Position(dropped);
    if (landed.y == 0.0f && std::fabs(at.y - (0.5f + static_cast<float>(scene.crates))) < kStandTolerance)
        landed = at;
    if (landed.y != 0.0f)
        settling.slide = std::hypot(at.x - landed.x, at.z - landed.z);
}

// The scene is built untimed; its steps are timed, and the time is
// reported per step.
template <typename World>
void Run(benchmark::State& state, Kind kind)
{
    const int index = static_cast<int>(state.range(0));
    const Scene& scene = kScenes[index];
    const std::vector<Crate> crates = Crates(scene);
    bool stands = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(scene);
        Settling settling;
        KoVector3 landed(0.0f, 0.0f, 0.0f);
        state.ResumeTiming();
        for (int step = 0; step < Steps(scene); ++step) {
            if (scene.drop && step == kDropStep)
                world->Drop(DropStart(scene));
            world->Step();
            // A few comparisons beside a step of some hundred microseconds.
            Watch(*world, scene, step, settling, landed);
        }
        if (kind == kOurs)
            g_settling[index] = settling;
        state.PauseTiming();
        stands = true;
        for (size_t i = 0; i < crates.size(); ++i)
            stands = stands && std::fabs(world->Height(static_cast<int>(i)) - crates[i].restHeight) < kStandTolerance;
        world.reset();
        state.ResumeTiming();
    }
    g_stands[kind][index] = stands;
    state.SetItemsProcessed(state.iterations() * Steps(scene));
    state.SetLabel(scene.name);
}

void PrintTable(const RatioReporter& reporter)
{
    std::printf("\nscene        steps  ours: stands, us a step   bullet: stands, us a step   ratio ours/bullet"
                "   ours: steps to sleep, slide (m)\n");
    for (int i = 0; i < kNumScenes; ++i) {
        const Scene& scene = kScenes[i];
        const double steps = Steps(scene);
        const double ours = reporter.Time(kKindNames[kOurs], i) / steps;
        const double bullet = reporter.Time(kKindNames[kBullet], i) / steps;
        std::printf("%-11s  %5d   %-6s %8.2f           %-6s %8.2f", scene.name, Steps(scene),
                    g_stands[kOurs][i] ? "stands" : "falls", ours, g_stands[kBullet][i] ? "stands" : "falls", bullet);
        if (ours > 0.0 && bullet > 0.0)
            std::printf("           %5.2f", ours / bullet);
        if (scene.drop)
            std::printf("               %5d  %6.3f", g_settling[i].steps, static_cast<double>(g_settling[i].slide));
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
    for (int i = 0; i < kNumScenes; ++i) {
        benchmark::RegisterBenchmark(kKindNames[kOurs], Run<OurScene>, kOurs)->Arg(i)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(kKindNames[kBullet], Run<BulletScene>, kBullet)
            ->Arg(i)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter);
    return 0;
}
