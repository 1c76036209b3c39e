/*
 * Passes packets through a ring of buffers allocated up front, so reading and writing copy bytes
 * but allocate nothing. Both advance a running index and adjust Count under the ring's mutex.
 * pktCreate must come first and pktDestroy last, with no reader or writer active during either.
 */
#include "online/wfc/Pkt.h"

#include <cstring>

#include "online/NetLog.h"
#include "online/wfc/Mem.h"
#include "platform/os/OSReport.h"

void pktCreate(pktHnd* ring, int32_t length, int32_t count)
{
    // The index mask works only with a power of two: 32 & 31 is 0, while 48 & 47 is 32 and fails
    // the test.
    OS_ASSERT(count > 0 && count <= kPktSlots && (count & (count - 1)) == 0 && length > 0);
    OSInitMutex(&ring->Mutex);
    ring->PktLen = length;
    ring->PktMaxCount = count;
    ring->Count = 0;
    ring->ReadIdx = 0;
    ring->WriteIdx = 0;
    for (int32_t i = 0; i < count; ++i)
        ring->Buffer[i] = pktBuf{0, 0, static_cast<uint8_t*>(memAlloc2(length))};
}

void pktDestroy(pktHnd* ring)
{
    for (int32_t i = 0; i < ring->PktMaxCount; ++i) {
        memFree2(ring->Buffer[i].Mem);
        ring->Buffer[i].Mem = nullptr;
    }
}

int32_t pktWrite(const void* data, int32_t length, uint8_t aid, pktHnd* ring)
{
    if (length < 0)
        return 0;
    OSLockMutex(&ring->Mutex);
    if (ring->Count >= ring->PktMaxCount) {
        net_printf("*** pktWrite() No more buffers...\n");
        OSUnlockMutex(&ring->Mutex);
        return 0;
    }
    if (length > ring->PktLen) {
        net_printf("*** pktWrite() Len>%d !!!\n", ring->PktLen);
        // With buffers of 1,462 bytes, a packet of 1,500 is stored and answered as 1,462.
        length = ring->PktLen;
    }
    pktBuf& slot = ring->Buffer[ring->WriteIdx & static_cast<uint32_t>(ring->PktMaxCount - 1)];
    if (length > 0)
        std::memcpy(slot.Mem, data, static_cast<size_t>(length));
    slot.Aid = aid;
    slot.Len = length;
    ++ring->WriteIdx;
    ++ring->Count;
    OSUnlockMutex(&ring->Mutex);
    return length;
}

int32_t pktRead(uint8_t* aid, void* buffer, int32_t bufferLength, pktHnd* ring)
{
    OSLockMutex(&ring->Mutex);
    if (ring->Count == 0) {
        OSUnlockMutex(&ring->Mutex);
        return 0;
    }
    const pktBuf& slot = ring->Buffer[ring->ReadIdx & static_cast<uint32_t>(ring->PktMaxCount - 1)];
    if (bufferLength < slot.Len) {
        net_printf("*** pktRead() Buffer length to small (%d)!!!\n", bufferLength);
        OSUnlockMutex(&ring->Mutex);
        return 0;
    }
    if (slot.Len > 0)
        std::memcpy(buffer, slot.Mem, static_cast<size_t>(slot.Len));
    *aid = slot.Aid;
    // Read before the unlock: once Count has dropped, a writer may reuse the buffer that `slot`
    // refers to.
    const int32_t length = slot.Len;
    ++ring->ReadIdx;
    --ring->Count;
    OSUnlockMutex(&ring->Mutex);
    return length;
}
