#pragma once

#include <cstdint>

#include "platform/os/OSMutex.h"

// A ring of datagrams between the main thread and the worker: fixed buffers
// allocated once, each with the node id of its peer. Writes to a full ring
// are dropped (the match protocol tolerates loss); overlong packets are cut.

inline constexpr int32_t kPktLen = 1462;     // bytes in each buffer
inline constexpr int32_t kPktMaxCount = 32;  // buffers in each ring
inline constexpr int32_t kPktSlots = 128;    // slot storage; the first PktMaxCount are used

struct pktBuf {
    uint8_t Aid;
    int32_t Len;
    uint8_t* Mem; // PktLen bytes from the second pool
};

struct pktHnd {
    OSMutex Mutex;
    int32_t PktLen;
    int32_t PktMaxCount; // a power of two: slot = running index & (PktMaxCount - 1)
    int32_t Count;
    uint32_t ReadIdx;
    uint32_t WriteIdx;
    pktBuf Buffer[kPktSlots];
};

// `count` must be a power of two, at most kPktSlots.
void pktCreate(pktHnd* ring, int32_t length, int32_t count);
void pktDestroy(pktHnd* ring);
// Bytes stored: `length` cut to PktLen, or 0 when the ring is full.
int32_t pktWrite(const void* data, int32_t length, uint8_t aid, pktHnd* ring);
// Bytes of the oldest packet, copied with its node id; 0 when the ring is
// empty or `bufferLength` cannot hold the packet (it then stays first).
int32_t pktRead(uint8_t* aid, void* buffer, int32_t bufferLength, pktHnd* ring);
