// Pulls the running game's picture over the host link (the game started
// with --host-link PORT) and writes it as a PNG of the embedded frame
// buffer's size:
//   kartshot [--timeout S] [--depth] --port N OUT.png
// --depth writes the 24-bit depth stream as the picture's red, green and
// blue instead of its colour.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ScreenshotLink.h"
#include "platform/gl/FrameWriter.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: kartshot [--timeout S] [--depth] --port N OUT.png\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    double timeout = 10.0;
    bool depth = false;
    long port = 0;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeout = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(timeout > 0.0))
                return Usage();
        } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 1 || port > 65535)
                return Usage();
        } else if (std::strcmp(argv[i], "--depth") == 0) {
            depth = true;
        } else if (argv[i][0] != '-' && out == nullptr) {
            out = argv[i];
        } else {
            return Usage();
        }
    }
    if (port == 0 || out == nullptr)
        return Usage();

    screenshot_link::Client client;
    screenshot_link::Description description;
    std::vector<uint8_t> pixels;
    if (!client.Connect(static_cast<uint16_t>(port), timeout) ||
        !screenshot_link::PullPicture(client, depth, &description, &pixels)) {
        std::fprintf(stderr, "kartshot: %s\n", client.Error()[0] != '\0' ? client.Error() : "a bad description");
        return 1;
    }
    if (!host_gl::WritePng(out, pixels.data(), description.efbWidth, description.efbHeight)) {
        std::fprintf(stderr, "kartshot: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
