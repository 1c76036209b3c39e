/*
 * Maps the errno of a failed listener to one of three fixed reasons and prints the port with that
 * reason on standard error.
 */
#include "platform/host/CannotListen.h"

#include <cerrno>
#include <cstdio>

namespace host_listen {

const char* Reason(int hostErrno)
{
    switch (hostErrno) {
    case EADDRINUSE:
        return kPortTaken;
    case EACCES:
    case EPERM:
        return kNotAllowed;
    default:
        return kRefused;
    }
}

void SayCannotListen(uint16_t port, const char* why)
{
    std::fprintf(stderr, "kart: cannot listen on port %u: %s\n", static_cast<unsigned>(port), why);
}

} // namespace host_listen
