#include "app/KartProgram.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "app/CommandLineCheck.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "app/RunReport.h"
#include "app/save/VMMemCard.h"
#include "engine/state/WiiFrameState.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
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
    ReadCommandLine(argc, argv);
    // The front-end scripts leave the intro out when an input script plays
    // the controllers: its presses are timed from start-up without it.
    g_GameSettings.Set(Hash("host_input_script"), host_options::Get().input != nullptr ? 1u : 0u);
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
    GameTime::Reset();
    StateBase::UnregisterAll();
    g_fAutoLoadFlag = true; // the player's save is loaded once a boot
    // The frame buffer is blank at power-on, not left with a run's last picture.
    host_gx::efb::Clear({0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT}, 0, 0);

    SetCommandLineToCheck(argc, argv);
    {
        KoPlatformWii platform;
        KoApplication application(platform);
        application.Run();
    }
    if (video.stopWindow != nullptr)
        video.stopWindow();
    if (video.stop != nullptr)
        video.stop();
    run_report::PrintClosingLine(static_cast<uint32_t>(FrameCounter), GameTime::ms_uiFrameCount,
                                 GameTime::ms_fFrameTime);
    g_pfnOutOfMemoryStop = nullptr;
    SetCommandLineToCheck(0, nullptr);
    // The mix file gets its header; one that cannot be finished fails the run.
    host_ai::SetOutputFile(nullptr);
    return host_stop::ExitStatus();
}
