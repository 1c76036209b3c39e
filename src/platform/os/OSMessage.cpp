/*
 * Passes messages through a ring guarded by one mutex, with a condition for each direction:
 * senders wait on received while the ring is full, receivers on sent while it is empty. Each
 * success signals the opposite side.
 */
#include "platform/os/OSMessage.h"

#include "platform/os/OSReport.h"

void OSInitMessageQueue(OSMessageQueue* queue, OSMessage* storage, int32_t capacity)
{
    OS_ASSERT(storage != nullptr && capacity > 0);
    OSInitMutex(&queue->lock);
    OSInitCond(&queue->sent);
    OSInitCond(&queue->received);
    queue->messages = storage;
    queue->capacity = capacity;
    queue->first = 0;
    queue->count = 0;
}

bool OSSendMessage(OSMessageQueue* queue, OSMessage message, int32_t flags)
{
    OSLockMutex(&queue->lock);
    // Tested again after each wait, since a signal wakes every waiter and another sender may take
    // the room first.
    while (queue->count == queue->capacity) {
        if (!(flags & OS_MESSAGE_BLOCK)) {
            OSUnlockMutex(&queue->lock);
            return false;
        }
        OSWaitCond(&queue->received, &queue->lock);
    }
    // With capacity 4, first 3 and count 2, the message goes to slot 5 % 4 = 1.
    queue->messages[(queue->first + queue->count) % queue->capacity] = message;
    ++queue->count;
    OSSignalCond(&queue->sent);
    OSUnlockMutex(&queue->lock);
    return true;
}

bool OSReceiveMessage(OSMessageQueue* queue, OSMessage* message, int32_t flags)
{
    OSLockMutex(&queue->lock);
    while (queue->count == 0) {
        if (!(flags & OS_MESSAGE_BLOCK)) {
            OSUnlockMutex(&queue->lock);
            return false;
        }
        OSWaitCond(&queue->sent, &queue->lock);
    }
    // A null pointer discards the message, which still frees its slot.
    if (message)
        *message = queue->messages[queue->first];
    queue->first = (queue->first + 1) % queue->capacity;
    --queue->count;
    OSSignalCond(&queue->received);
    OSUnlockMutex(&queue->lock);
    return true;
}
