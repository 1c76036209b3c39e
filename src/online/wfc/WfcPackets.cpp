/*
 * Passes packets between the game and the network through two buffers: wfcSend fills
 * SendPacketsNet, while wfcRecvCb fills RecvPacketsNet for wfcRecv to empty. Without a context,
 * sending and receiving return 0.
 */
#include "online/NetLog.h"
#include "online/wfc/Com.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcContext.h"

namespace {

constexpr uint8_t kAidUnknown = 255;

} // namespace

int32_t wfcSend(const void* data, int32_t length, uint8_t aid)
{
    return wfcContext ? pktWrite(data, length, aid, &wfcContext->Buffers->SendPacketsNet) : 0;
}

int32_t wfcRecv(void* buffer, int32_t bufferLength, uint8_t* aid)
{
    return wfcContext ? pktRead(aid, buffer, bufferLength, &wfcContext->Buffers->RecvPacketsNet) : 0;
}

void wfcRecvCb(uint8_t aid, uint8_t* buffer, int size, void*)
{
    // Empty deliveries are dropped here, so they never take up room in the buffer.
    if (wfcContext && buffer && size > 0)
        pktWrite(buffer, size, aid, &wfcContext->Buffers->RecvPacketsNet);
}

void wfcSendCb(int, uint8_t, void*) {}

void wfcClosedCb(DWCError error, BOOL, BOOL isServer, uint8_t aid, int index, void*)
{
    // The match belongs to the main thread: the worker only raises the flag.
    if (isServer && wfcContext)
        wfcContext->HostLeft.store(true);
    net_printf("*** wfcClosedCb(Error:%d, Aid:%d, Idx:%d)\n", error, aid, index);
}

uint8_t wfcGetMyAid()
{
    const uint8_t aid = DWC_GetMyAID();
    // The library's answer comes first; the server state is consulted only while it has none.
    // Callers must be ready for 255, which is no node.
    if (aid != kAidUnknown)
        return aid;
    // A friend server's host is node 0 before anyone joins.
    if (comGetSystemState() == COM_STATE_SERVER)
        return 0;
    net_printf("*** Error: Can't determine what my AID is. :S\n");
    return kAidUnknown;
}
