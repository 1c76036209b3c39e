#pragma once

#include <cstdint>

#include "platform/os/OSMutex.h"

// A queue of up to 16 friend messages of at most 64 bytes, from the first
// pool. Pushing to a full queue, or a longer message, drops it silently.

inline constexpr uint32_t kMsgSlots = 16;
inline constexpr uint32_t kMsgMaxLen = 64;
inline constexpr uint64_t kMsgToEveryFriend = ~uint64_t{0};

struct msgDat {
    uint64_t FcTo; // friend code of the receiver; kMsgToEveryFriend for all
    uint8_t MsgId;
    uint8_t Len;     // 0..64
    uint8_t IdxFrom; // friend slot of the sender, on the receiving side
    uint8_t Pad;
    uint8_t Dat[kMsgMaxLen];
};

struct msgHnd {
    OSMutex Mutex;
    uint32_t Count;
    uint32_t IdxR; // running indexes; slot = index & 15
    uint32_t IdxW;
    msgDat Dat[kMsgSlots];
};

msgHnd* msgCreate();
void msgDestroy(msgHnd* queue); // may be null
void msgPush(uint8_t msgId, uint64_t fcTo, uint8_t idxFrom, const void* data, uint32_t length, msgHnd* queue);
// Copies the oldest message out; `data` must hold 64 bytes. False when empty.
bool msgPop(uint8_t* msgId, uint64_t* fcTo, uint8_t* idxFrom, void* data, uint32_t* length, msgHnd* queue);
// Empties the queue. Unlocked: only for the worker while no other thread uses it.
void msgFlush(msgHnd* queue);
