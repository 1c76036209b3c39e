/*
 * Times matrix products, vector normalisation, quaternion blends and the conversion of a
 * quaternion to a matrix. Each benchmark builds its inputs before the timed loop, then steps
 * through them with a counter taken modulo the ring size and hands the result to DoNotOptimize so
 * that the work is kept. Variants of one operation draw on the same inputs, so their times can be
 * compared directly.
 */
#include <benchmark/benchmark.h>

#include <array>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"

// The three operations that dominate per-frame maths: transform
// concatenation, direction normalisation and orientation blending. Each works
// over a small ring of inputs so the compiler cannot fold a constant.

namespace {

// A power of two, so the unsigned i % kRing in the timed loops reduces to a cheap mask.
constexpr size_t kRing = 64;

std::array<KoMatrix44, kRing> Transforms()
{
    std::array<KoMatrix44, kRing> ring;
    for (size_t i = 0; i < kRing; ++i) {
        KoMatrix44& m = ring[i];
        // (1, 2, 2) has length 3, so a third of it is a unit axis; the angles run from 0 to 6.3.
        m.SetToRotation(KoVector3(1.0f, 2.0f, 2.0f) * KoFloatInVec(1.0f / 3.0f), 0.1f * static_cast<float>(i));
        m.Scale(KoVector3(1.0f + 0.01f * static_cast<float>(i)));
        m.SetTranslation(KoVector3(static_cast<float>(i), 2.0f, -3.0f));
    }
    return ring;
}

std::array<KoVector3, kRing> Directions()
{
    std::array<KoVector3, kRing> ring;
    // The constant y of -2 keeps every vector away from zero length, even the first, (1, -2, 0).
    for (size_t i = 0; i < kRing; ++i)
        ring[i] = KoVector3(1.0f + static_cast<float>(i), -2.0f, 0.5f * static_cast<float>(i));
    return ring;
}

std::array<KoQuaternion, kRing> Orientations()
{
    std::array<KoQuaternion, kRing> ring;
    // The axis is already unit length, as 0.36 + 0.64 = 1.
    for (size_t i = 0; i < kRing; ++i)
        ring[i].CreateRotation(KoVector3(0.0f, 0.6f, 0.8f), 0.05f * static_cast<float>(i));
    return ring;
}

void BM_MatrixSetMul(benchmark::State& state)
{
    const auto ring = Transforms();
    KoMatrix44 out;
    size_t i = 0;
    for (auto _ : state) {
        out.SetMul(ring[i % kRing], ring[(i + 1) % kRing]);
        benchmark::DoNotOptimize(out);
        ++i;
    }
}

void BM_MatrixSetMul3x4(benchmark::State& state)
{
    const auto ring = Transforms();
    KoMatrix44 out;
    size_t i = 0;
    for (auto _ : state) {
        out.SetMul3x4(ring[i % kRing], ring[(i + 1) % kRing]);
        benchmark::DoNotOptimize(out);
        ++i;
    }
}

void BM_Vector3Normalise(benchmark::State& state)
{
    const auto ring = Directions();
    size_t i = 0;
    for (auto _ : state) {
        // Normalise works in place, so each pass takes a fresh copy; the ring keeps its
        // unnormalised inputs.
        KoVector3 v = ring[i % kRing];
        v.Normalise();
        benchmark::DoNotOptimize(v);
        ++i;
    }
}

void BM_Vector3SafeNormalise(benchmark::State& state)
{
    const auto ring = Directions();
    size_t i = 0;
    for (auto _ : state) {
        KoVector3 v = ring[i % kRing];
        v.SafeNormalise();
        benchmark::DoNotOptimize(v);
        ++i;
    }
}

void BM_QuaternionSlerp(benchmark::State& state)
{
    const auto ring = Orientations();
    KoQuaternion out;
    size_t i = 0;
    for (auto _ : state) {
        // Partners 17 places on are 17 * 0.05 = 0.85 apart in angle, until the index wraps: 47
        // pairs with 0, which is 2.35 apart.
        ring[i % kRing].Slerp(ring[(i + 17) % kRing], 0.3f, out);
        benchmark::DoNotOptimize(out);
        ++i;
    }
}

void BM_QuaternionNormalisedLerp(benchmark::State& state)
{
    const auto ring = Orientations();
    KoQuaternion out;
    size_t i = 0;
    for (auto _ : state) {
        ring[i % kRing].SafeNormalisedLerp(ring[(i + 17) % kRing], 0.3f, out);
        benchmark::DoNotOptimize(out);
        ++i;
    }
}

void BM_QuaternionToMatrix(benchmark::State& state)
{
    const auto ring = Orientations();
    KoMatrix44 out;
    size_t i = 0;
    for (auto _ : state) {
        out = ring[i % kRing].GetAsMatrix();
        benchmark::DoNotOptimize(out);
        ++i;
    }
}

BENCHMARK(BM_MatrixSetMul);
BENCHMARK(BM_MatrixSetMul3x4);
BENCHMARK(BM_Vector3Normalise);
BENCHMARK(BM_Vector3SafeNormalise);
BENCHMARK(BM_QuaternionSlerp);
BENCHMARK(BM_QuaternionNormalisedLerp);
BENCHMARK(BM_QuaternionToMatrix);

} // namespace
