// Pulls the running game's picture over the host link (the game started
// with --host-link PORT) and writes it as a PNG of the embedded frame
// buffer's size:
//   kartshot [--timeout S] [--depth] --port N OUT.png
// --depth writes the 24-bit depth stream as the picture's red, green and
// blue instead of its colour.
#include <cstdio>
#include <vector>

#include "LoopbackTool.h"
#include "ScreenshotLink.h"
#include "platform/gl/FrameWriter.h"

int main(int argc, char** argv)
{
    loopback_tool::Arguments arguments;
    if (!loopback_tool::ParseArguments(argc, argv, true, &arguments)) {
        std::fprintf(stderr, "usage: kartshot [--timeout S] [--depth] --port N OUT.png\n");
        return 2;
    }
    screenshot_link::Client client;
    screenshot_link::Description description;
    std::vector<uint8_t> pixels;
    if (!client.Connect(arguments.port, arguments.timeout) ||
        !screenshot_link::PullPicture(client, arguments.depth, &description, &pixels)) {
        std::fprintf(stderr, "kartshot: %s\n", client.Error()[0] != '\0' ? client.Error() : "a bad description");
        return 1;
    }
    if (!host_gl::WritePng(arguments.file, pixels.data(), description.efbWidth, description.efbHeight)) {
        std::fprintf(stderr, "kartshot: cannot write %s\n", arguments.file);
        return 1;
    }
    return 0;
}
