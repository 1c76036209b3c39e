#include "app/KartProgram.h"

#include <unistd.h>

#include <cstdio>

#include "app/CommandLine.h"
#include "app/CommandLineCheck.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "app/RunReport.h"
#include "app/input/WiiPadAssignment.h"
#include "app/save/VMMemCard.h"
#include "engine/state/WiiFrameState.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "framework/RunFailure.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "framework/StateBase.h"
#include "platform/audio/AI.h"
#include "platform/controllers/InputScript.h"
#include "platform/gx/GXFrameBuffer.h"
#include "platform/host/HostOptions.h"
#include "platform/host/HostStop.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"
#include "resources/loading/StartupFiles.h"

namespace {

// The settings a start begins with: the game's options from the command
// line, and what the host tells the front-end scripts; nothing that a start
// or a run before left in them.
void ReadGameSettings(int argc, char** argv)
{
    g_GameSettings.Clear();
    ReadCommandLine(argc, argv);
    // The front-end scripts leave the intro out when an input script plays
    // the controllers: its presses are timed from start-up without it.
    g_GameSettings.Set(Hash("host_input_script"), host_options::Get().input != nullptr ? 1u : 0u);
}

// What a console has at power-on, and again when it starts over: the game's
// clock at zero, no state registered, no controller in play, the save to
// load, a blank frame buffer.
void PowerOnConsole()
{
    GameTime::Reset();
    WiiResetPadAssignment();
    StateBase::UnregisterAll();
    g_fAutoLoadFlag = true; // the player's save is loaded once a boot
    // The frame buffer is blank at power-on, not left with a run's last picture.
    host_gx::efb::Clear({0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT}, 0, 0);
}

// Whether the run ended for the game to start again (RESET, the HOME
// menu's reset, a restart the game asked for): not when it also failed,
// reached its frame limit, or POWER was pressed as it went down.
bool RestartAsked()
{
    const uint32_t limit = host_options::Get().frames;
    return host_os::GetHandOver() == host_os::HandOver::Restart && host_stop::ExitStatus() == 0 &&
           !host_os::PowerPressed() && (limit == 0 || host_vi::GetRetraceCount() < limit);
}

// The console starts again, in this process, from what the command line
// gave it: the settings the last start left go, the debug channels are the
// command line's; the window, the video and sound outputs, the input
// script, the storage and the disc stay, and the frames go on counting.
void StartAgain(int argc, char** argv)
{
    DisableTTYOutput(tty::kAll);
    ReadGameSettings(argc, argv);
    // It reads its files again, and says again what it misses.
    ResetStartupFileFailures();
    host_os::StartAgain();
    host_vi::KeepCountAtNextInit();
    // What the heaps hold between two starts is what the console keeps from
    // its first start (its frame buffers, FIFO and pools): a start that left
    // more behind would show here, growing from restart to restart.
    DebugTTYPrint(tty::kSystem,
                  "Console: started again in the same process (%ld) at frame %u, the heaps holding %u bytes of "
                  "MEM1 and %u of MEM2\n",
                  static_cast<long>(getpid()), host_vi::GetRetraceCount(), g_pMainHeapWii->m_mem1Heap.UsedBytes(),
                  g_pMainHeapWii->m_mem2Heap.UsedBytes());
}

} // namespace

int RunKartProgram(int argc, char** argv, const KartVideo& video)
{
    run_report::Start();
    // A headless run prints only the channels that -tty asks for.
    DisableTTYOutput(tty::kAll);

    if (host_options::HelpAsked(argc, argv)) {
        std::printf("Usage: kart [host options] [game options]\n\n");
        host_options::PrintUsage(stdout);
        std::printf("\n");
        PrintCommandLineUsage(stdout);
        return 0;
    }
    char error[256];
    if (!host_options::Take(&argc, argv, error, sizeof error)) {
        std::fprintf(stderr, "kart: %s (kart --help lists the options)\n", error);
        return 2;
    }
    // The console runs: nothing is handed over from a run before this one
    // in the same process (the benchmarks make many). From here SIGINT and
    // SIGTERM press POWER, also while the start waits for an input pipe.
    host_os::Reset();
    host_stop::ClearFailure();
    ResetStartupFileFailures();
    host_stop::InstallSignalHandlers();
    // Without --input no controller plays a script, whatever a run before
    // this one in the same process played.
    host_input::SetScript(nullptr);
    if (const char* input = host_options::Get().input; input != nullptr) {
        InputScriptError inputError{};
        if (!host_input::LoadScriptFile(input, &inputError, static_cast<int>(host_options::Get().inputTimeoutSeconds))) {
            // POWER pressed while the start waited for the pipe's writer:
            // switched off before the game began, as asked.
            if (host_os::IsPowerPressSignalled())
                return 0;
            std::fprintf(stderr, "kart: --input %s:%u: %s\n", input, inputError.line, inputError.message);
            return 2;
        }
    }
    if (const char* audioOut = host_options::Get().audioOut;
        audioOut != nullptr && !host_ai::SetOutputFile(audioOut)) {
        std::fprintf(stderr, "kart: --audio-out %s: %s\n", audioOut, host_ai::OutputError());
        return 2;
    }
    if (const host_options::Options& options = host_options::Get(); options.video == host_options::Video::Gl) {
        const char* frameOut = options.frameOut[0] != '\0' ? options.frameOut : nullptr;
        if (video.startGl == nullptr) {
            std::fprintf(stderr, "kart: --video gl: this program has no gl back end\n");
            return 2;
        }
        if (!video.startGl(frameOut, options.frameOutEvery, options.frameOutFirst, error, sizeof error)) {
            std::fprintf(stderr, "kart: --video gl: %s\n", error);
            return 2;
        }
    }
    ReadGameSettings(argc, argv);
    // After the game's -tty, which decides whether the window says it plays silent.
    if (const host_options::Options& options = host_options::Get(); options.window) {
        if (video.startWindow == nullptr) {
            std::fprintf(stderr, "kart: --window: this program has no window\n");
            return 2;
        }
        const host_window::WindowSettings settings{static_cast<int32_t>(options.windowWidth),
                                                   static_cast<int32_t>(options.windowHeight), options.fullscreen};
        if (!video.startWindow(settings, error, sizeof error)) {
            std::fprintf(stderr, "kart: --window: %s\n", error);
            if (video.stop != nullptr)
                video.stop();
            return 2;
        }
    }
    // One heap dump a run, then the run stops: a game that has run out of
    // memory cannot be trusted to go on.
    ResetOutOfMemoryDump();
    g_pfnOutOfMemoryStop = [] {
        std::fprintf(stderr, "kart: out of memory: the game's heaps are exhausted (the heap dump shows where the "
                             "memory went); stopping\n");
        host_stop::Fail(kOutOfMemoryStatus);
    };
    SetCommandLineToCheck(argc, argv);
    // What the starts before the last one counted, for the closing line.
    uint32_t framesBefore = 0;
    uint32_t stepsBefore = 0;
    for (;;) {
        PowerOnConsole();
        {
            KoPlatformWii platform;
            KoApplication application(platform);
            application.Run();
        }
        if (!RestartAsked())
            break;
        framesBefore += static_cast<uint32_t>(FrameCounter);
        stepsBefore += GameTime::ms_uiFrameCount;
        StartAgain(argc, argv);
    }
    if (video.stopWindow != nullptr)
        video.stopWindow();
    if (video.stop != nullptr)
        video.stop();
    run_report::PrintClosingLine(framesBefore + static_cast<uint32_t>(FrameCounter),
                                 stepsBefore + GameTime::ms_uiFrameCount, GameTime::ms_fFrameTime);
    g_pfnOutOfMemoryStop = nullptr;
    SetCommandLineToCheck(0, nullptr);
    // The mix file gets its header; one that cannot be finished fails the run.
    host_ai::SetOutputFile(nullptr);
    return host_stop::ExitStatus();
}
