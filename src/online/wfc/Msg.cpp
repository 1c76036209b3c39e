/*
 * Queues friend messages as copies in a fixed ring. Pushing writes at IdxW and popping reads at
 * IdxR, both under the queue's mutex; Count, not the indexes, tells full from empty.
 */
#include "online/wfc/Msg.h"

#include <cstring>
#include <new>

#include "online/wfc/Mem.h"

msgHnd* msgCreate()
{
    auto* queue = new (memAlloc1(sizeof(msgHnd))) msgHnd{};
    OSInitMutex(&queue->Mutex);
    return queue;
}

void msgDestroy(msgHnd* queue)
{
    if (queue)
        memFree1(queue);
}

void msgPush(uint8_t msgId, uint64_t fcTo, uint8_t idxFrom, const void* data, uint32_t length, msgHnd* queue)
{
    OSLockMutex(&queue->Mutex);
    if (queue->Count < kMsgSlots && length <= kMsgMaxLen) {
        // The index keeps counting and is masked: IdxW 17 lands in slot 1. The narrowing of the
        // length below loses nothing, since it is at most 64.
        msgDat& slot = queue->Dat[queue->IdxW & (kMsgSlots - 1)];
        slot.FcTo = fcTo;
        slot.MsgId = msgId;
        slot.Len = static_cast<uint8_t>(length);
        slot.IdxFrom = idxFrom;
        if (length > 0)
            std::memcpy(slot.Dat, data, length);
        ++queue->IdxW;
        ++queue->Count;
    }
    OSUnlockMutex(&queue->Mutex);
}

bool msgPop(uint8_t* msgId, uint64_t* fcTo, uint8_t* idxFrom, void* data, uint32_t* length, msgHnd* queue)
{
    OSLockMutex(&queue->Mutex);
    // When the queue is empty the caller's outputs are left untouched.
    const bool any = queue->Count > 0;
    if (any) {
        const msgDat& slot = queue->Dat[queue->IdxR & (kMsgSlots - 1)];
        *msgId = slot.MsgId;
        *fcTo = slot.FcTo;
        *idxFrom = slot.IdxFrom;
        *length = slot.Len;
        std::memcpy(data, slot.Dat, slot.Len);
        ++queue->IdxR;
        --queue->Count;
    }
    OSUnlockMutex(&queue->Mutex);
    return any;
}

void msgFlush(msgHnd* queue)
{
    queue->Count = 0;
    queue->IdxR = 0;
    queue->IdxW = 0;
}
