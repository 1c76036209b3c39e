#pragma once

#include <cstddef>
#include <cstdint>

// The video back end a program offers for --video gl (its own library, which
// only the programs that draw link): null calls mean none, and --video gl is
// then refused.
struct KartVideo {
    bool (*startGl)(const char* frameOutDirectory, uint32_t frameOutEvery, char* error, size_t errorSize) = nullptr;
    void (*stop)() = nullptr;
};

// The game program's run, from its command line to its closing line: what
// `kart` does (main.cpp), callable in a process of its own making too, so
// that a benchmark or a test can run the main job in process. Returns the
// program's exit status: 0 after a run, 2 for a bad host option, input
// script, audio output file or video back end.
int RunKartProgram(int argc, char** argv, const KartVideo& video = {});
