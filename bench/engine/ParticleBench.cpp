// The particle depth sort (keys and four byte histograms in one pass, then
// four radix passes) beside std::stable_sort of the same keys, for 100, 1000
// and 3000 particles of one emitter spread in front of the free camera; and
// the emitter's update of as many particles that live on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "ModelImage.h"
#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"

namespace {

constexpr int kRing = 3000;

// A forest of one tree with one emitter, fixed up in game memory, and an
// instance of it; the ring holds `count` of its particles at scattered
// depths, the same every run.
class Scene {
public:
    explicit Scene(int count)
    {
        model::Forest f;
        model::Material material;
        material.name = "fx";
        f.materials = {material};
        model::Tree tree;
        tree.branches = {{.name = "fx"}};
        model::Emitter emitter;
        emitter.material = 0;
        tree.emitters = {emitter};
        f.trees = {tree};
        const model::Images images = model::BuildForest(f);
        m_data.reset(new (std::align_val_t{32}) uint8_t[images.data.size()]);
        m_graphics.reset(new (std::align_val_t{32}) uint8_t[images.graphics.size() + 32]);
        std::copy(images.data.begin(), images.data.end(), m_data.get());
        std::copy(images.graphics.begin(), images.graphics.end(), m_graphics.get());
        m_forest = KoRenderForest::CreateFromFileInMemory(m_data.get(), m_data.get(),
                                                          static_cast<uint32_t>(images.data.size()), m_graphics.get(),
                                                          static_cast<uint32_t>(images.graphics.size()));
        KoEmitterInstance::Init(kRing);
        m_instance = m_forest->GetTree(Hash("fx"))->CreateInstance(0, false);
        m_pEmitter = m_instance->m_ppEmitterInstances[0];
        m_pEmitter->m_myBufferOffset = 0;
        m_pEmitter->m_uNumParticles = static_cast<uint32_t>(count);
        uint32_t x = 12345;
        for (int i = 0; i < count; ++i) {
            x = x * 1664525u + 1013904223u;
            KoEmitterInstance::Slot(static_cast<uint32_t>(i)).Position =
                KoVector4(static_cast<float>(x % 40) - 20.0f, 0.0f, -static_cast<float>((x >> 8) % 200), 1.0f);
        }
    }
    ~Scene()
    {
        m_pEmitter->m_uNumParticles = 0;
        delete m_instance;
        m_forest->Cleanup();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    KoEmitterInstance& Emitter() const { return *m_pEmitter; }

private:
    struct AlignedDelete {
        void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{32}); }
    };
    std::unique_ptr<uint8_t[], AlignedDelete> m_data, m_graphics;
    KoRenderForest* m_forest = nullptr;
    KoRenderInstance* m_instance = nullptr;
    KoEmitterInstance* m_pEmitter = nullptr;
};

void BM_ParticleSort(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const Scene scene(count);
    std::vector<unsigned short> indices(static_cast<size_t>(count));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Emitter().GetSortedIndices(indices.data()));
    state.SetItemsProcessed(state.iterations() * count);
}

struct ParticleKey {
    float key;
    unsigned short slot;
};

// The same keys from the same camera, kept and sorted with the standard
// library.
void BM_ParticleStableSort(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const Scene scene(count);
    std::vector<ParticleKey> keys(static_cast<size_t>(count));
    std::vector<unsigned short> indices(static_cast<size_t>(count));
    for (auto _ : state) {
        KoCamera* camera = AppFunctions::GetCurrentCamera();
        camera->BringUpToDate();
        const KoVector3 forwards = camera->GetForwards();
        const KoVector3 reference = camera->m_Position + forwards * 2.0f;
        size_t kept = 0;
        for (int i = 0; i < count; ++i) {
            const float key = forwards.DotProduct(
                KoEmitterInstance::Slot(static_cast<uint32_t>(i)).Position.AsKoVector3() - reference).v;
            if (key >= 0.0f)
                keys[kept++] = {key, static_cast<unsigned short>(i)};
        }
        std::stable_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(kept),
                         [](const ParticleKey& a, const ParticleKey& b) { return a.key < b.key; });
        for (size_t i = 0; i < kept; ++i)
            indices[i] = keys[i].slot;
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Each update ages and moves the particles (without life they never die)
// and copies them on to the ring's write position, which walks round the
// ring and over its end.
void BM_ParticleUpdate(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const Scene scene(count);
    KoEmitterInstance& emitter = scene.Emitter();
    emitter.m_uLastUpdateFrame = KoGlobalRenderState::ms_iParticleUpdateFrame;
    for (auto _ : state) {
        ++KoGlobalRenderState::ms_iParticleUpdateFrame;
        emitter.Update(1.0f / 60.0f);
    }
    if (emitter.m_uNumParticles != static_cast<uint32_t>(count))
        state.SkipWithError("the particles did not live on");
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_ParticleSort)->Arg(100)->Arg(1000)->Arg(3000);
BENCHMARK(BM_ParticleStableSort)->Arg(100)->Arg(1000)->Arg(3000);
BENCHMARK(BM_ParticleUpdate)->Arg(100)->Arg(1000)->Arg(2000);
