#pragma once

// The sample disc and the programs the benchmarks run, where this build
// placed them. They come from one small file the build writes
// (bench/CMakeLists.txt), not from the compile command, so that the
// benchmarks compile alike in every clone of the project and share the
// compiler cache.
namespace kart_bench {

const char* SampleDisc();   // the sample disc the build made
const char* GameProgram();  // the game program the build made
const char* BareProgram();  // a program that does nothing

} // namespace kart_bench

#define KART_SAMPLE_DISC (::kart_bench::SampleDisc())
#define KART_PROGRAM (::kart_bench::GameProgram())
#define BARE_PROGRAM (::kart_bench::BareProgram())
