// Stands in for the model tool on the developer's PC: builds the first
// forest of a model's text form and sends it to a running game's viewer (the
// game started with --preview-link PORT):
//   kartpreview [--timeout S] --port N MODEL
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "LoopbackTool.h"
#include "ModelText.h"
#include "PreviewWriter.h"

int main(int argc, char** argv)
{
    loopback_tool::Arguments arguments;
    if (!loopback_tool::ParseArguments(argc, argv, false, &arguments)) {
        std::fprintf(stderr, "usage: kartpreview [--timeout S] --port N MODEL\n");
        return 2;
    }
    const char* source = arguments.file;
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    if (!in || !model::ParseModelText(text.str(), forests, error) || forests.empty()) {
        std::fprintf(stderr, "kartpreview: %s: %s\n", source, error.empty() ? "no forest" : error.c_str());
        return 1;
    }
    const std::vector<uint8_t> stream = model::PreviewStream(source, model::BuildForest(forests.front().second));
    const int fd = loopback_tool::ConnectLoopback(arguments.port, arguments.timeout);
    if (fd < 0) {
        std::fprintf(stderr, "kartpreview: the game does not answer on port %u\n", arguments.port);
        return 1;
    }
    size_t sent = 0;
    while (sent < stream.size()) {
        const ssize_t n = send(fd, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            std::fprintf(stderr, "kartpreview: the game closed the link\n");
            close(fd);
            return 1;
        }
        sent += static_cast<size_t>(n);
    }
    // The game takes the file at its own pace: closing at once could cut
    // off what it has not read. It never answers, so linger two seconds (or
    // the time-out, when shorter) unless it closes first.
    const int linger = static_cast<int>(std::min(arguments.timeout, 2.0) * 1000.0);
    pollfd closed{fd, POLLIN, 0};
    char ignored[64];
    while (poll(&closed, 1, linger) > 0 && recv(fd, ignored, sizeof ignored, 0) > 0) {
    }
    close(fd);
    return 0;
}
