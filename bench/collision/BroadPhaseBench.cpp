// The sweep-and-prune broad phase beside two of Bullet's broad phases
// (btAxisSweep3, a quantised sweep and prune, and btDbvtBroadphase, a pair of
// dynamic box trees) on one race-sized scene: track-node boxes round a loop,
// scenery and items beside it, and karts driving round. Each broad phase is
// timed adding the scene, moving the karts one physics step (with Bullet's
// deferred pair search where it has one) and removing the scene. The table
// at the end gives the best time of each and the ratios ours / Bullet's,
// which are the broad phase's speed goal, with the pair count each reached.
// Bullet quantises (sweep) or fattens (trees) its boxes, so its counts can
// be higher.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../RatioReporter.h"
#include "collision/world/CollisionAabb.h"
#include "collision/world/EmCollisionSweepAndPrune.h"
#include "collision/world/EmSAPObject.h"

namespace {

constexpr int kTrackNodes = 300;
constexpr int kScenery = 660;
constexpr int kKarts = 40;
// 1,000 boxes, laid out as track nodes, scenery, karts. The karts are thus the last 40 (indices
// 960 to 999), which Drive and both MoveKarts rely on.
constexpr int kBoxes = kTrackNodes + kScenery + kKarts;
constexpr float kLoopRadius = 150.0f;
constexpr float kKartStep = 0.4f; // metres per physics step: 20 m/s at 50 steps a second

struct Aabb3 {
    float min[3];
    float max[3];
};

Aabb3 Around(float x, float y, float z, float hx, float hy, float hz)
{
    return Aabb3{{x - hx, y - hy, z - hz}, {x + hx, y + hy, z + hz}};
}

// The scene's boxes, static ones first; karts are placed by their distance
// along the loop.
struct Scene {
    Scene()
    {
        // The fixed seed gives every Scene built in this program the same boxes, so the broad
        // phases are compared on equal work.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // About 3.14 m for each of the 300 nodes. A node's box is some 4.4 m wide in x and 16.4 m
        // in z, so neighbours overlap all round the loop and give a steady base of pairs.
        const float nodeLength = 2.0f * 3.14159265f * kLoopRadius / kTrackNodes;
        for (int i = 0; i < kTrackNodes; ++i) {
            const float a = 2.0f * 3.14159265f * i / kTrackNodes;
            boxes.push_back(Around(kLoopRadius * std::cos(a), 0.0f, kLoopRadius * std::sin(a), nodeLength * 0.7f,
                                   3.0f, nodeLength * 0.7f + 6.0f));
        }
        for (int i = 0; i < kScenery; ++i) {
            const float a = 2.0f * 3.14159265f * unit(random);
            // Between 130 and 170 m from the centre, so scenery falls on both sides of the track
            // line.
            const float r = kLoopRadius + (unit(random) - 0.5f) * 40.0f;
            boxes.push_back(Around(r * std::cos(a), unit(random) * 3.0f, r * std::sin(a), 0.5f + unit(random),
                                   0.5f + unit(random), 0.5f + unit(random)));
        }
        for (int i = 0; i < kKarts; ++i) {
            distance.push_back(unit(random) * 2.0f * 3.14159265f * kLoopRadius);
            lane.push_back((unit(random) - 0.5f) * 10.0f);
            // Kart(i) reads distance[i] and lane[i], so both must be pushed first.
            boxes.push_back(Kart(i));
        }
    }
    Aabb3 Kart(int i) const
    {
        // Arc length over radius gives the angle: 75 m along the 150 m loop is 0.5 radians. The
        // lane only shifts the radius, by up to 5 m either way.
        const float a = distance[i] / kLoopRadius;
        const float r = kLoopRadius + lane[i];
        return Around(r * std::cos(a), 1.0f, r * std::sin(a), 1.2f, 0.8f, 1.2f);
    }
    void Drive()
    {
        for (int i = 0; i < kKarts; ++i) {
            distance[i] += kKartStep;
            boxes[kTrackNodes + kScenery + i] = Kart(i);
        }
    }

    std::vector<Aabb3> boxes;
    std::vector<float> distance;
    std::vector<float> lane;
};

// One interface over the three broad phases.
class BroadPhase {
public:
    // Callers add the scene once before moving or removing. Handles are kept in box order, so
    // MoveKarts can find a kart's handle by its box index.
    virtual ~BroadPhase() = default;
    virtual void Add(const Scene& scene) = 0;
    virtual void MoveKarts(const Scene& scene) = 0;
    virtual void RemoveAll() = 0;
    virtual int Pairs() = 0;
};

class Ours : public BroadPhase {
public:
    // AddObject is given the addresses of these elements, so the vector gets its full size here
    // and is not resized afterwards; growing it could move them.
    Ours() : m_objects(kBoxes) {}
    void Add(const Scene& scene) override
    {
        for (int i = 0; i < kBoxes; ++i) {
            const EmAABB box = Convert(scene.boxes[i]);
            m_handles.push_back(m_sap.AddObject(&box, &m_objects[i]));
        }
    }
    void MoveKarts(const Scene& scene) override
    {
        for (int i = kBoxes - kKarts; i < kBoxes; ++i)
            m_sap.UpdateObject(Convert(scene.boxes[i]), m_handles[i]);
    }
    void RemoveAll() override
    {
        for (uint32_t handle : m_handles)
            m_sap.RemoveObject(handle);
        m_handles.clear();
    }
    int Pairs() override { return static_cast<int>(m_sap.GetPairManager().GetNumPairs()); }

private:
    // Supplies the default constructor that lets the vector build its elements from a count alone.
    struct Object : EmSAPObject {
        Object() : EmSAPObject(kSAPCollisionObject) {}
    };
    static EmAABB Convert(const Aabb3& b)
    {
        EmAABB box;
        box.m_WorldMin = KoVector3(b.min[0], b.min[1], b.min[2]);
        box.m_WorldMax = KoVector3(b.max[0], b.max[1], b.max[2]);
        return box;
    }

    EmCollisionSweepAndPrune m_sap{nullptr};
    std::vector<Object> m_objects;
    std::vector<uint32_t> m_handles;
};

class Bullet : public BroadPhase {
public:
    // The sweep needs its world limits and handle count up front: the scene stays well inside
    // 1,000 m in x and z and 100 m in y, and its 1,000 boxes fit the 2,048 handles. A larger scene
    // must raise these.
    explicit Bullet(bool trees)
        : m_dispatcher(&m_configuration),
          m_broadPhase(trees ? static_cast<btBroadphaseInterface*>(new btDbvtBroadphase())
                             : new btAxisSweep3(btVector3(-1000, -100, -1000), btVector3(1000, 100, 1000), 2048)),
          m_deferred(trees)
    {
    }
    void Add(const Scene& scene) override
    {
        for (int i = 0; i < kBoxes; ++i) {
            const Aabb3& b = scene.boxes[i];
            // Group 1 with mask -1 lets every pair through Bullet's filter, so overlaps between
            // two static boxes are counted as well.
            m_proxies.push_back(m_broadPhase->createProxy(Min(b), Max(b), BOX_SHAPE_PROXYTYPE, nullptr, 1, -1,
                                                          &m_dispatcher));
        }
        Search();
    }
    void MoveKarts(const Scene& scene) override
    {
        for (int i = kBoxes - kKarts; i < kBoxes; ++i)
            m_broadPhase->setAabb(m_proxies[i], Min(scene.boxes[i]), Max(scene.boxes[i]), &m_dispatcher);
        Search();
    }
    void RemoveAll() override
    {
        for (btBroadphaseProxy* proxy : m_proxies)
            m_broadPhase->destroyProxy(proxy, &m_dispatcher);
        m_proxies.clear();
        Search();
    }
    int Pairs() override { return m_broadPhase->getOverlappingPairCache()->getNumOverlappingPairs(); }

private:
    static btVector3 Min(const Aabb3& b) { return btVector3(b.min[0], b.min[1], b.min[2]); }
    static btVector3 Max(const Aabb3& b) { return btVector3(b.max[0], b.max[1], b.max[2]); }
    // Only the trees need this call; the sweep updates its pairs as boxes are added, moved and
    // removed. Add, MoveKarts and RemoveAll end with it so that its cost falls inside the timed
    // phase.
    void Search()
    {
        if (m_deferred)
            m_broadPhase->calculateOverlappingPairs(&m_dispatcher);
    }

    // Declared before the dispatcher, which is built with its address and must be destroyed first.
    btDefaultCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_broadPhase;
    bool m_deferred;
    std::vector<btBroadphaseProxy*> m_proxies;
};

// Kind and Phase index the name tables below them, so the orders must match. The names joined as
// "ours/add" are at once the benchmark's name, the reporter's key and the key in g_pairs.
enum Kind { kOurs, kAxisSweep, kTrees, kNumKinds };
const char* const kKindNames[kNumKinds] = {"ours", "btAxisSweep3", "btDbvtBroadphase"};
enum Phase { kAdd, kStep, kRemove, kNumPhases };
const char* const kPhaseNames[kNumPhases] = {"add", "step", "remove"};

std::unique_ptr<BroadPhase> Make(int kind)
{
    if (kind == kOurs)
        return std::make_unique<Ours>();
    // Bullet's two kinds differ only in this flag: kAxisSweep gives false, kTrees true.
    return std::make_unique<Bullet>(kind == kTrees);
}

std::map<std::string, int> g_pairs; // pair count after each kind/phase

// Times one phase of one broad phase. The step phase keeps a single filled broad phase through all
// iterations, while add and remove take a fresh one each time, built with the clock stopped. The
// library may call this several times to settle the iteration count; g_pairs keeps the last call's
// count.
void Run(benchmark::State& state, int kind, int phase)
{
    Scene scene;
    std::unique_ptr<BroadPhase> broadPhase;
    int pairs = 0;
    if (phase == kStep) {
        broadPhase = Make(kind);
        broadPhase->Add(scene);
    }
    for (auto _ : state) {
        if (phase == kStep) {
            // Driving the karts and reading the pair count are timed too, the same small extra for
            // each kind.
            scene.Drive();
            broadPhase->MoveKarts(scene);
            pairs = broadPhase->Pairs();
            // Skips the pausing below, whose own overhead would weigh on so short a step.
            continue;
        }
        state.PauseTiming();
        broadPhase = Make(kind);
        if (phase == kRemove)
            broadPhase->Add(scene);
        state.ResumeTiming();
        if (phase == kAdd) {
            broadPhase->Add(scene);
        } else {
            broadPhase->RemoveAll();
        }
        state.PauseTiming();
        pairs = broadPhase->Pairs();
        // Destroyed while the clock is stopped, so that tearing down a filled broad phase does not
        // count towards the add.
        broadPhase.reset();
        // The clock has to run again before the iteration ends, since the library stops it itself
        // after the last one.
        state.ResumeTiming();
    }
    g_pairs[std::string(kKindNames[kind]) + "/" + kPhaseNames[phase]] = pairs;
}

// Gives -1 for a benchmark that did not run, for instance one left out by a filter on the command
// line.
double Time(const RatioReporter& reporter, int kind, int phase)
{
    return reporter.Time(std::string(kKindNames[kind]) + "/" + kPhaseNames[phase]);
}

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nbroad phases on %d boxes (%d track nodes, %d scenery, %d karts), CPU time, pairs after the phase\n",
                kBoxes, kTrackNodes, kScenery, kKarts);
    for (int phase = 0; phase < kNumPhases; ++phase) {
        std::printf("  %-7s", kPhaseNames[phase]);
        const double ours = Time(reporter, kOurs, phase);
        for (int kind = 0; kind < kNumKinds; ++kind) {
            const std::string key = std::string(kKindNames[kind]) + "/" + kPhaseNames[phase];
            const double t = Time(reporter, kind, phase);
            // The times are in microseconds because main registers the benchmarks with that unit.
            // A key absent from g_pairs is inserted as 0 pairs.
            std::printf("  %s %9.2f us (%4d pairs)", kKindNames[kind], t, g_pairs[key]);
            // Below 1 means ours is faster: 20 us against 40 us prints 0.50. The checks leave out
            // the ratio when either side did not run.
            if (kind != kOurs && t > 0.0 && ours > 0.0)
                std::printf(" ratio %5.2f", ours / t);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // With the phase in the outer loop, the three broad phases of one phase are registered next to
    // each other and appear together in the report.
    for (int phase = 0; phase < kNumPhases; ++phase)
        for (int kind = 0; kind < kNumKinds; ++kind)
            benchmark::RegisterBenchmark((std::string(kKindNames[kind]) + "/" + kPhaseNames[phase]).c_str(), Run,
                                         kind, phase)
                ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Must follow the runs, which fill both the reporter's times and g_pairs.
    PrintRatios(reporter);
    return 0;
}
