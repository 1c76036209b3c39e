#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/OSClock.h"
#include "platform/SC.h"
#include "platform/VITypes.h"

// The host's own options, written with a double dash, taken off the command
// line before the game reads its single-dash options:
//
//   --disc DIR                       the disc (a directory with "disc.id")
//   --nand DIR                       the internal storage
//   --clock virtual|realtime         the clock mode (virtual by default)
//   --frames N                       stop after N video frames (retraces)
//   --input FILE                     the controller input script
//   --tv ntsc|pal|eurgb60            the console's television setting
//   --aspect 4:3|16:9                the console's aspect setting
//   --language NAME                  japanese, english, german, french, spanish, italian or dutch
//   --audio-out FILE                 where the audio mix goes (WAV)
//
// Without --disc there is no disc in the drive; without --nand no storage.
namespace host_options {

struct Options {
    const char* disc = nullptr; // as given; nullptr when absent
    const char* nand = nullptr;
    host_clock::Mode clock = host_clock::Mode::Virtual;
    uint32_t frames = 0; // 0: no limit
    const char* input = nullptr;
    VITvFormat tv = VI_TV_NTSC;
    uint8_t euRgb60 = 0;
    SCAspectRatio aspect = host_sc::kDefaults.aspectRatio;
    SCLanguage language = host_sc::kDefaults.language;
    const char* audioOut = nullptr;
};

// Reads and removes the host options from argv (argv[0] stays; the rest keep
// their order), checks them, and applies them: clock mode, disc, storage,
// system settings, television format and frame limit. On an unknown
// double-dash option or a bad value, writes a message to `error` and returns
// false; argv, the clock, the settings and the frame limit stay as they were
// (a disc directory that passed its check before a bad --nand stays chosen).
bool Take(int* argc, char** argv, char* error, size_t errorSize);

// The options last taken (defaults before).
const Options& Get();

} // namespace host_options
