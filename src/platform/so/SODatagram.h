#pragma once

#include <cstdint>

#include "platform/so/SO.h"

// The socket library's datagram calls, on descriptors SOSocket made with
// SO_SOCK_DGRAM, and the network start-up error code.

// Bytes sent, SO_EAGAIN when the host cannot take it now, SO_EMSGSIZE past
// SO_MAX_DATAGRAM bytes.
int32_t SOSendTo(int32_t s, const void* data, int32_t size, const SOSockAddrIn* to);
// One waiting datagram: its size (the rest of a longer one is dropped) with
// the sender's address when `from` is not null; SO_EAGAIN when none waits.
int32_t SORecvFrom(int32_t s, void* buffer, int32_t size, SOSockAddrIn* from);

// Room for the online service's peer datagrams: a 24-byte header and a
// 1,462-byte ring packet.
inline constexpr int32_t SO_MAX_DATAGRAM = 1500;

// The error code the error screens translate for a failed SOStartup or
// SOCleanup answer: 0 for success, else a negative code whose magnitude lies
// in the network range 50000-59999 (50000 plus the socket error's row).
int32_t NETGetStartupErrorCode(int32_t result);
