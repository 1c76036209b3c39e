#pragma once

#include <cstdint>

// What the host programs that talk to a running game share: their command
// line ([--timeout S] [--depth] --port N FILE) and the connection to the
// game's port on loopback.
namespace loopback_tool {

struct Arguments {
    double timeout = 10.0; // seconds
    uint16_t port = 0;
    bool depth = false; // only where the program takes --depth
    const char* file = nullptr;
};

// False on anything else, or when the port or the file is missing.
bool ParseArguments(int argc, char** argv, bool takesDepth, Arguments* out);

// Connects to 127.0.0.1:`port`, trying again until `timeoutSeconds` have
// passed (the game may still be starting); each mail leaves at once. The
// socket, or -1.
int ConnectLoopback(uint16_t port, double timeoutSeconds);

} // namespace loopback_tool
