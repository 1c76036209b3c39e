#pragma once

#include <cstdint>

// What the socket library's own files share (the core in SO.cpp, the datagram
// calls beside it). A descriptor is used by one thread at a time; the table
// itself is locked.
namespace so_internal {

// Records `code` as this thread's last error and answers it.
int32_t Fail(int32_t code);
// Fail with the SO_E* code of a host errno (SO_EIO when none matches).
int32_t FailFromErrno(int hostErrno);

// The host descriptor behind `s`, or a recorded failure: SO_ENETDOWN before
// SOStartup, SO_EBADF for a descriptor that is not open.
int HostDescriptor(int32_t s);

// Enters a non-blocking host socket in the table and answers its descriptor;
// SO_EMFILE (and the host socket closed) when the table is full.
int32_t AddDescriptor(int hostFd);

} // namespace so_internal
