// Many items in one place: 1,000 to 3,000 item bodies (spheres of physics type 4 that
// collide with racers only, as the game's rockets and mines) with their
// ground rays, in the collision world over a ground object, either all
// within a metre of one spot in the middle of the field or spread 3 m apart
// over it, with no racer or with four
// racers driving round in a circle through the middle of them. Each
// iteration is one physics step of them: every item moves a little, casts
// its ground ray, the racers drive on and the world runs its collision
// pass. Items that cannot collide with each other, and rays that cannot take
// them, should cost no more clustered than spread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "collision/body/BktSuspensionRay.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/maths/KoMatrix44.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

constexpr uint32_t kItemType = 0x4;
constexpr uint32_t kTouchesRacers = 0x2;
// The items' ground and travel rays take the track and walls only.
constexpr uint32_t kItemRayTypes = 0x20000801u | 0x60000001u;
constexpr uint32_t kRacerType = 0x2;
constexpr float kSpreadSpacing = 3.0f;
constexpr float kRacerCircle = 2.0f;      // metres round the middle
constexpr float kRacerStep = 0.4f / 2.0f; // radians a step: 20 m/s at 50 steps a second

KoMatrix44 At(const KoVector3& p)
{
    KoMatrix44 m;
    m.SetToTranslation(p);
    return m;
}

// The world with the ground, `items` items placed `spacing` apart on a
// square grid (0: all within a metre of the middle of the field they cover
// 3 m apart) and `racers` racers. The spot is not the ground's centre: a ray
// cast straight down that costs the ground's ray test about 13 % more,
// which is no cost of the clustering.
class ItemCluster {
public:
    ItemCluster(float spacing, int items, int racers)
        : m_ground(std::make_unique<EmCollisionObjSetup>(1)), m_item(std::make_unique<EmCollisionObjSetup>(2)),
          m_racer(std::make_unique<EmCollisionObjSetup>(3))
    {
        EmCollisionCache::CreateCache();
        EmCollisionCache::Preallocate();
        m_ground->m_uPhysObjectType = 0x1;
        m_item->m_uPhysObjectType = kItemType;
        m_item->m_uPhysCollideTypesFlag = kTouchesRacers;
        m_groundObject = std::make_unique<EmCollisionObject>(m_ground.get());
        m_groundObject->SetShape(new EmCollShapeBox(KoVector3(500.0f, 1.0f, 500.0f)));
        m_groundObject->SetWorldTransform(At(KoVector3(0.0f, -1.0f, 0.0f)), false);
        m_world.Add(m_groundObject.get());
        m_groundObject->UpdateSAPVisibility(true);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(items))));
        const float middle = 0.5f * static_cast<float>(side - 1) * kSpreadSpacing;
        const float start = spacing == 0.0f ? middle : 0.0f;
        for (int i = 0; i < items; ++i) {
            const KoVector3 p(start + (i % side) * spacing + jitter(random), 0.5f,
                              start + (i / side) * spacing + jitter(random));
            m_positions.push_back(p);
            auto object = std::make_unique<EmCollisionObject>(m_item.get());
            object->SetShape(new EmCollShapeSphere(0.4f));
            object->SetWorldTransform(At(p), false);
            m_world.Add(object.get());
            object->UpdateSAPVisibility(true);
            m_objects.push_back(std::move(object));
            auto ray = std::make_unique<BktSuspensionRay>();
            ray->m_uPairTypesMask = kItemRayTypes;
            ray->AddToSweepAndPrune(&m_world);
            m_rays.push_back(std::move(ray));
        }
        m_middle = KoVector3(middle, 0.5f, middle);
        m_racer->m_uPhysObjectType = kRacerType;
        m_racer->m_uPhysCollideTypesFlag = 0x1 | kRacerType | kItemType;
        for (int i = 0; i < racers; ++i) {
            auto racer = std::make_unique<EmCollisionObject>(m_racer.get());
            racer->SetShape(new EmCollShapeBox(KoVector3(0.8f, 0.5f, 1.5f)));
            racer->SetWorldTransform(At(RacerAt(i, 0)), false);
            m_world.Add(racer.get());
            racer->UpdateSAPVisibility(true);
            m_racers.push_back(std::move(racer));
        }
    }
    ~ItemCluster()
    {
        m_rays.clear();
        for (auto& racer : m_racers)
            m_world.Remove(racer.get());
        for (auto& object : m_objects)
            m_world.Remove(object.get());
        m_world.Remove(m_groundObject.get());
    }

    // One physics step: each item drifts round its place and casts down.
    void Step(int step)
    {
        const float phase = 0.1f * static_cast<float>(step);
        for (size_t i = 0; i < m_objects.size(); ++i) {
            const float a = phase + 0.37f * static_cast<float>(i);
            const KoVector3 p = m_positions[i] + KoVector3(0.3f * std::cos(a), 0.0f, 0.3f * std::sin(a));
            m_objects[i]->SetWorldTransform(At(p), true);
            m_rays[i]->RayCast(p, KoVector3(0.0f, -1.0f, 0.0f), KoFloatInVec(2.0f), 0x60000001u, nullptr, false, false);
        }
        for (size_t i = 0; i < m_racers.size(); ++i)
            m_racers[i]->SetWorldTransform(At(RacerAt(static_cast<int>(i), step)), true);
        m_world.Update();
    }
    uint32_t BroadPhasePairs() { return m_world.GetSweepAndPrune().GetPairManager().GetNumPairs(); }

private:
    // Racers follow each other round the circle, evenly spaced.
    KoVector3 RacerAt(int racer, int step) const
    {
        const float a = kRacerStep * static_cast<float>(step) + 1.57f * static_cast<float>(racer);
        return m_middle + KoVector3(kRacerCircle * std::cos(a), 0.5f, kRacerCircle * std::sin(a));
    }

    EmCollisionWorld m_world;
    std::unique_ptr<EmCollisionObjSetup> m_ground;
    std::unique_ptr<EmCollisionObjSetup> m_item;
    std::unique_ptr<EmCollisionObjSetup> m_racer;
    std::unique_ptr<EmCollisionObject> m_groundObject;
    std::vector<KoVector3> m_positions;
    std::vector<std::unique_ptr<EmCollisionObject>> m_objects;
    std::vector<std::unique_ptr<BktSuspensionRay>> m_rays;
    std::vector<std::unique_ptr<EmCollisionObject>> m_racers;
    KoVector3 m_middle;
};

// Arguments: the items' spacing in metres (0: one spot), their number and
// the number of racers.
void BM_ItemsPhysicsStep(benchmark::State& state)
{
    ItemCluster cluster(static_cast<float>(state.range(0)), static_cast<int>(state.range(1)),
                        static_cast<int>(state.range(2)));
    // The rays enter the broad phase at the origin; the first step carries
    // every one to its item, which is set-up, not a step's cost.
    int step = 0;
    cluster.Step(step++);
    for (auto _ : state)
        cluster.Step(step++);
    state.counters["BroadPhasePairs"] = static_cast<double>(cluster.BroadPhasePairs());
}
BENCHMARK(BM_ItemsPhysicsStep)
    ->ArgsProduct({{0, 3}, {1000, 2000, 3000}, {0, 4}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
