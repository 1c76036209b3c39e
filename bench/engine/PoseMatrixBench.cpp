// Animation poses (translation, rotation, scale) made into local matrices,
// as a character's mixer does each drawn frame for its bones: 12 and 64
// bones of scattered unit rotations.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/animation/KoAnimation.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "foundation/maths/KoMatrix44.h"

namespace {

// Starts from a fixed seed, so a given count yields the same poses on every run.
std::vector<KoAnimationDest> Poses(int count)
{
    std::vector<KoAnimationDest> poses(static_cast<size_t>(count));
    uint32_t x = 12345;
    const auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        // The top 24 bits of x fit a float exactly, so the result lies from -0.5 up to but not
        // including 0.5: x >> 8 = 0x400000 gives 0.25 - 0.5 = -0.25.
        return static_cast<float>(x >> 8) / static_cast<float>(1u << 24) - 0.5f;
    };
    for (KoAnimationDest& p : poses) {
        const float a = next(), b = next(), c = next(), d = next();
        // Multiplying the four components by their reciprocal length makes a unit quaternion.
        const float r = 1.0f / std::sqrt(a * a + b * b + c * c + d * d);
        p.translation = KoVector4(next(), next(), next(), 0.0f);
        p.rotation = KoQuaternion(KoVector4(a * r, b * r, c * r, d * r));
        // Scales stay between 0.5 and 1.5, so none is zero or mirrored.
        p.scale = KoVector4(1.0f + next(), 1.0f + next(), 1.0f + next(), 0.0f);
    }
    return poses;
}

void BM_PoseMatrices(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<KoAnimationDest> poses = Poses(count);
    std::vector<KoMatrix44> matrices(static_cast<size_t>(count));
    for (auto _ : state) {
        KoInstanceAnimator::TransformComponentsToMatrix(poses.data(), matrices.data(), count);
        benchmark::DoNotOptimize(matrices.data());
        // Makes the compiler treat the matrices as read, so their stores stay in the loop.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PoseMatrices)->Arg(12)->Arg(64);

} // namespace
