#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/controllers/InputScript.h"
#include "platform/host/SC.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VITypes.h"

// The host's own options, written with a double dash, taken off the command
// line before the game reads its single-dash options: --disc DIR, --nand DIR,
// --clock virtual|realtime[:N], --frames N, --input FILE, --input-timeout
// SECONDS, --tv ntsc|pal|eurgb60,
// --aspect 4:3|16:9, --language NAME, --audio-out FILE, --video none|gl,
// --frame-out DIR[:EVERY[:FIRST]], --window [WxH], --fullscreen, --online ADDR:PORT,
// --online-keys FILE, --script-debug PORT, --host-link PORT, --preview-link PORT,
// --tool-bind ADDR (PrintUsage says what each does). Without --disc there is no disc in the drive; without
// --nand no storage. --window (or --fullscreen) draws through gl and keeps
// real time unless --video or --clock say otherwise.
namespace host_options {

inline constexpr const char* kHelpOption = "--help";

enum class Video : uint8_t { None, Gl };

struct Options {
    const char* disc = nullptr; // as given; nullptr when absent
    const char* nand = nullptr;
    host_clock::Mode clock = host_clock::Mode::Virtual;
    uint32_t clockRate = 1; // --clock realtime:N
    uint32_t frames = 0; // 0: no limit
    const char* input = nullptr;
    uint32_t inputTimeoutSeconds = host_input::kDefaultPipeWaitSeconds; // --input-timeout
    VITvFormat tv = VI_TV_NTSC;
    uint8_t euRgb60 = 0;
    SCAspectRatio aspect = host_sc::kDefaults.aspectRatio;
    SCLanguage language = host_sc::kDefaults.language;
    const char* audioOut = nullptr;
    Video video = Video::None;
    // --frame-out: the directory (empty when absent), every how many
    // frames a picture is written, and the first frame that may be.
    char frameOut[4096] = "";
    uint32_t frameOutEvery = 1;
    uint32_t frameOutFirst = 0;
    // --window: shown in a window of that size (0 x 0: the host's choice),
    // or the whole screen with --fullscreen.
    bool window = false;
    uint32_t windowWidth = 0;
    uint32_t windowHeight = 0;
    bool fullscreen = false;
    // --online: the online service's address (empty and 0 when absent), and
    // --online-keys: its key file (nullptr when absent).
    char onlineAddress[16] = "";
    uint16_t onlinePort = 0;
    const char* onlineKeys = nullptr;
    // --script-debug: a remote script debugger may connect, on this port (0:
    // one the host picks). --tool-bind: the address the developer tools'
    // listeners bind, in host order; loopback unless asked.
    bool scriptDebug = false;
    uint16_t scriptDebugPort = 0;
    // --host-link: the port the console's host link listens on (0: the link
    // is off).
    uint16_t hostLinkPort = 0;
    // --preview-link: the port the viewers' model link listens on (0: none).
    uint16_t previewLinkPort = 0;
    uint32_t toolBindAddress = 0x7F000001;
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

// Whether --help is among the arguments; the program then prints its usage
// and stops, whatever else the line holds.
bool HelpAsked(int argc, char** argv);

// The host options and the environment variables the host reads, one per
// line with what each does.
void PrintUsage(std::FILE* out);

} // namespace host_options
