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
//
// A restart starts the game again inside the run, as the console's own
// restart does: whatever asks for it (RESET, the HOME menu's reset, the game
// through Wii_SetSystemReset(eUserReset_Restart), or OSRestart directly),
// the console goes down through its shutdown sequence, the application and
// the platform object are taken down as at the end of a run, and both are
// made again from the command line: the settings, debug channels, game clock
// and states start afresh and the save is loaded again, while the window,
// the video and sound outputs, the input script, the storage and the disc
// stay and the frames go on counting. The heaps are the program's: what the
// console takes once at its first start (frame buffers, FIFO, pools) is
// kept for the next, and nothing else may be left in them.
int RunKartProgram(int argc, char** argv, const KartVideo& video = {});
