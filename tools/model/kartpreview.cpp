// Stands in for the model tool on the developer's PC: builds the first
// forest of a model's text form and sends it to a running game's viewer (the
// game started with --preview-link PORT):
//   kartpreview [--timeout S] --port N MODEL
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "ModelText.h"
#include "PreviewWriter.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: kartpreview [--timeout S] --port N MODEL\n");
    return 2;
}

// Connects to 127.0.0.1:`port`, trying again until `seconds` have passed.
int Connect(long port, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (;;) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

int main(int argc, char** argv)
{
    double timeout = 10.0;
    long port = 0;
    const char* source = nullptr;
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
        } else if (argv[i][0] != '-' && source == nullptr) {
            source = argv[i];
        } else {
            return Usage();
        }
    }
    if (port == 0 || source == nullptr)
        return Usage();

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
    const int fd = Connect(port, timeout);
    if (fd < 0) {
        std::fprintf(stderr, "kartpreview: the game does not answer on port %ld\n", port);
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
    const int linger = static_cast<int>(std::min(timeout, 2.0) * 1000.0);
    pollfd closed{fd, POLLIN, 0};
    char ignored[64];
    while (poll(&closed, 1, linger) > 0 && recv(fd, ignored, sizeof ignored, 0) > 0) {
    }
    close(fd);
    return 0;
}
