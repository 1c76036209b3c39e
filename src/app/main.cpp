// The game. Host options (double dash) choose the disc, the clock, the
// television, the video back end, the window and the frame limit; the game's
// own options (single dash) go into the settings. It runs until the frame
// limit, SIGINT or SIGTERM (or its window is closed), then takes the game
// down in order and exits 0; an automatic run that cannot go on (an option
// refused, a load that failed) is taken down the same way and exits non-zero.
//
//   kart --disc build/disc --frames 600 -tty system
#include "app/KartProgram.h"
#include "platform/gl/HostVideo.h"
#include "platform/window/HostWindow.h"

int main(int argc, char** argv)
{
    return RunKartProgram(argc, argv, {host_video::StartGl, host_video::Stop, host_window::Start, host_window::Stop});
}
