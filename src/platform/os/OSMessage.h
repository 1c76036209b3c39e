#pragma once

#include <cstdint>

#include "platform/os/OSMutex.h"

// Message queues: a fixed ring of pointer-sized messages, kept in storage the
// caller gives. Any thread may send or receive; a blocking call waits until
// there is room (send) or a message (receive).

using OSMessage = void*;

enum : int32_t { OS_MESSAGE_NOBLOCK = 0, OS_MESSAGE_BLOCK = 1 };

struct OSMessageQueue {
    OSMutex lock;
    OSCond sent;     // a message arrived
    OSCond received; // room was made
    OSMessage* messages;
    int32_t capacity;
    int32_t first; // slot of the oldest message
    int32_t count;
};

void OSInitMessageQueue(OSMessageQueue* queue, OSMessage* storage, int32_t capacity);

// Appends `message`. Without OS_MESSAGE_BLOCK a full queue answers false and
// keeps nothing.
bool OSSendMessage(OSMessageQueue* queue, OSMessage message, int32_t flags);

// Takes the oldest message into `*message` (when not null). Without
// OS_MESSAGE_BLOCK an empty queue answers false.
bool OSReceiveMessage(OSMessageQueue* queue, OSMessage* message, int32_t flags);
