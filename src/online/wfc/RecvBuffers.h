#pragma once

#include <cstdint>

// The receive buffers of a connection: one per node id, from the second
// pool, handed to the library when the connection is made.

inline constexpr int32_t kWfcRecvBuffers = 8;
inline constexpr int32_t kWfcRecvBufferSize = 4096;

using wfcRecvBufferSet = uint8_t* [kWfcRecvBuffers];

void wfcAllocRecvBuffers(wfcRecvBufferSet& buffers);
// Takes them back from the library first, so that no datagram lands in
// freed memory.
void wfcFreeRecvBuffers(wfcRecvBufferSet& buffers);
// Gives the library the buffer of every node id below the number of
// connected consoles except this console's own.
void wfcHandOutRecvBuffers(const wfcRecvBufferSet& buffers);
