/*
 * Allocates, hands out and takes back the per-node receive buffers that a match connection gives
 * the DWC library.
 */
#include "online/wfc/RecvBuffers.h"

#include <cstring>

#include "online/wfc/Mem.h"
#include "platform/dwc/DWC.h"

void wfcAllocRecvBuffers(wfcRecvBufferSet& buffers)
{
    for (uint8_t*& buffer : buffers) {
        // The old pointer is overwritten, so an earlier set must have been freed before.
        buffer = static_cast<uint8_t*>(memAlloc2(kWfcRecvBufferSize));
        std::memset(buffer, 0, kWfcRecvBufferSize);
    }
}

void wfcFreeRecvBuffers(wfcRecvBufferSet& buffers)
{
    for (int32_t aid = 0; aid < kWfcRecvBuffers; ++aid) {
        if (!buffers[aid])
            continue;
        DWC_SetRecvBuffer(static_cast<uint8_t>(aid), nullptr, 0);
        memFree2(buffers[aid]);
        buffers[aid] = nullptr;
    }
}

void wfcHandOutRecvBuffers(const wfcRecvBufferSet& buffers)
{
    const int32_t hosts = DWC_GetNumConnectionHost();
    const uint8_t own = DWC_GetMyAID();
    // With 3 hosts and own id 1, buffers 0 and 2 are given.
    for (int32_t aid = 0; aid < hosts && aid < kWfcRecvBuffers; ++aid)
        if (aid != own && buffers[aid])
            DWC_SetRecvBuffer(static_cast<uint8_t>(aid), buffers[aid], kWfcRecvBufferSize);
}
