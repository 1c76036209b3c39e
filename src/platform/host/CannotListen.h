#pragma once

#include <cstdint>

// What every tool that listens for a program of the host's (the script
// debugger, the host link, the preview link) says when it cannot have its
// port: one line on standard error whatever debug channels are on, in the
// same words, "kart: cannot listen on port N: WHY". The game then runs
// without that tool.
namespace host_listen {

inline constexpr const char* kPortTaken = "another program is listening there";
inline constexpr const char* kNotAllowed = "not allowed";
inline constexpr const char* kRefused = "the host refused it";

// Why, from the host's errno of the failed bind or listen.
const char* Reason(int hostErrno);

void SayCannotListen(uint16_t port, const char* why);

} // namespace host_listen
