#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/window/WindowSettings.h"

// The video back end a program offers for --video gl, and the window it
// offers for --window (their own libraries, which only the programs that draw
// link): null calls mean none, and the option is then refused.
struct KartVideo {
    bool (*startGl)(const char* frameOutDirectory, uint32_t frameOutEvery, uint32_t frameOutFirst, char* error,
                    size_t errorSize) = nullptr;
    void (*stop)() = nullptr;
    bool (*startWindow)(const host_window::WindowSettings& settings, char* error, size_t errorSize) = nullptr;
    void (*stopWindow)() = nullptr;
};

// The game program's run, from its command line to its closing line: what
// `kart` does (main.cpp), callable in a process of its own making too, so
// that a benchmark or a test can run the main job in process. Returns the
// program's exit status: 0 after a run, 2 for a bad host option, input
// script, audio output file, video back end or window, or a game option an
// automatic run refused; what the run failed with otherwise (a load that
// failed, memory exhausted).
int RunKartProgram(int argc, char** argv, const KartVideo& video = {});
