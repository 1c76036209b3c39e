/*
 * Times Hash on a C string beside std::hash on a view of the same letters, at 4, 16 and 64
 * characters, both reported as bytes per second.
 */
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>

#include "foundation/VornHash.h"

namespace {

std::string NameOfLength(int64_t length)
{
    std::string name;
    // The alphabet wraps after 'z', so a length of 28 ends in "zab".
    for (int64_t i = 0; i < length; ++i)
        name.push_back(static_cast<char>('a' + i % 26));
    return name;
}

void BM_VornHash(benchmark::State& state)
{
    const std::string name = NameOfLength(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Hash(name.c_str()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_StdHash(benchmark::State& state)
{
    const std::string name = NameOfLength(state.range(0));
    const std::hash<std::string_view> hasher;
    // The view takes the string's stored length, whereas Hash is handed only a pointer.
    for (auto _ : state)
        benchmark::DoNotOptimize(hasher(std::string_view(name)));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_VornHash)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_StdHash)->Arg(4)->Arg(16)->Arg(64);

} // namespace
