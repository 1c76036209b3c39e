// The game. Host options (double dash) choose the disc, the clock, the
// television and the frame limit; the game's own options (single dash) go
// into the settings. It runs until the frame limit, SIGINT or SIGTERM, then
// takes the game down in order and exits 0.
//
//   kart --disc build/disc --frames 600 -tty system
#include <cstdio>

#include "app/CommandLine.h"
#include "framework/GameTime.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "app/WiiDisplay.h"
#include "foundation/DebugTTY.h"
#include "platform/HostOptions.h"
#include "platform/HostStop.h"
#include "platform/InputScript.h"

int main(int argc, char** argv)
{
    // A headless run prints only the channels that -tty asks for.
    DisableTTYOutput(tty::kAll);

    char error[256];
    if (!host_options::Take(&argc, argv, error, sizeof error)) {
        std::fprintf(stderr, "kart: %s\n", error);
        return 2;
    }
    if (const char* input = host_options::Get().input; input != nullptr) {
        InputScriptError inputError{};
        if (!host_input::LoadScriptFile(input, &inputError)) {
            std::fprintf(stderr, "kart: --input %s:%u: %s\n", input, inputError.line, inputError.message);
            return 2;
        }
    }
    host_stop::InstallSignalHandlers();
    ReadCommandLine(argc, argv);

    {
        KoPlatformWii platform;
        KoApplication application(platform);
        application.Run();
    }
    DebugTTYPrint(tty::kSystem, "Stopped: %d frames rendered, %u logic steps run\n", FrameCounter,
                  GameTime::ms_uiFrameCount);
    return 0;
}
