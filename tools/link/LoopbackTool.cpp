/*
 * Parses the shared command line and opens the TCP connection to a program on this machine,
 * retrying while nothing accepts it yet.
 */
#include "LoopbackTool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace loopback_tool {

bool ParseArguments(int argc, char** argv, bool takesDepth, Arguments* out)
{
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            out->timeout = std::strtod(argv[++i], &end);
            // Written as a negated comparison so that NaN fails too; an empty argument parses as 0
            // and is refused here.
            if (*end != '\0' || !(out->timeout > 0.0))
                return false;
        } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            const long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 1 || port > 65535)
                return false;
            out->port = static_cast<uint16_t>(port);
        } else if (takesDepth && std::strcmp(argv[i], "--depth") == 0) {
            out->depth = true;
        } else if (argv[i][0] != '-' && out->file == nullptr) {
            out->file = argv[i];
        } else {
            return false;
        }
    }
    // Port 0 and a null file stand for "not given", which is why the parser refuses a port of 0.
    return out->port != 0 && out->file != nullptr;
}

int ConnectLoopback(uint16_t port, double timeoutSeconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (;;) {
        // Each try takes a new socket, since a socket's state after a failed connect is
        // unspecified.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) {
            const int on = 1;
            // Turns off Nagle's algorithm, which could hold back small writes.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
        close(fd);
        // The deadline is tested after a try, so even a tiny timeout gets one attempt.
        if (Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace loopback_tool
