// The render list's depth sort (insertion below ten nodes, the linked-list
// merge sort above) beside std::stable_sort of the same keys in an array, for
// 10, 100 and 1000 queued draws. Each run starts from the order the draws
// were queued in and computes the distances, as a frame does. The particle
// sort's benchmarks (ParticleBench.cpp) run in the same program. The
// tables at the end give the ratios ours / the standard library's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "../RatioReporter.h"
#include "engine/tree/KoRenderList.h"

namespace {

const KoVector4 kEye(0.0f, 1.0f, 0.0f, 1.0f);

void Draw(void*) {}

// `count` callback draws on a few layers at scattered distances, the same
// every run.
std::unique_ptr<KoRenderList> Queue(int count)
{
    auto list = std::make_unique<KoRenderList>(static_cast<unsigned>(count));
    uint32_t x = 12345;
    for (int i = 0; i < count; ++i) {
        x = x * 1664525u + 1013904223u;
        KoRenderCallback callback{Draw, nullptr, (x >> 28) % 4};
        KoMatrix44 world;
        world.SetToTranslation(KoVector3(static_cast<float>((x >> 8) % 500), 0.0f, static_cast<float>(x % 300)));
        list->Add(callback, &world);
    }
    return list;
}

void BM_DepthSort(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    std::unique_ptr<KoRenderList> list = Queue(count);
    for (auto _ : state) {
        list->m_PrimList = KoRenderList::List{};
        for (int i = 0; i < count; ++i)
            list->m_PrimList.AddTail(&list->m_pListNodes[i]);
        list->DepthSort(kEye);
        benchmark::DoNotOptimize(list->m_PrimList.GetFirst());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

struct Key {
    uint32_t layer;
    float dist;
    const KoSortedRenderNode* node;
};

void BM_StableSort(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    std::unique_ptr<KoRenderList> list = Queue(count);
    std::vector<Key> keys(static_cast<size_t>(count));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const KoSortedRenderNode& n = list->m_pListNodes[i];
            const KoVector4 d = n.m_WorldTransform.m_vTran - kEye;
            keys[static_cast<size_t>(i)] = {n.m_layer, d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w, &n};
        }
        std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            return a.layer > b.layer || (a.layer == b.layer && a.dist < b.dist);
        });
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_DepthSort)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_StableSort)->Arg(10)->Arg(100)->Arg(1000);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatios("depth sort against std::stable_sort", "draws", "BM_DepthSort", "BM_StableSort", {10, 100, 1000});
    reporter.PrintRatios("particle sort against std::stable_sort", "particles", "BM_ParticleSort",
                         "BM_ParticleStableSort", {100, 1000, 3000});
    return 0;
}
