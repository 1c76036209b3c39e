#pragma once

#include <cstdint>

#include "script/debug/VrnScriptVMDebugProtocol.h"

// A packet connection to one remote debugger. Packets go out as a header
// announcing the body's length, then exactly that many body bytes.
class VrnScriptVMDebugTransport {
public:
    class BigDataProgressCallback {
    public:
        virtual ~BigDataProgressCallback() = default;
        virtual void OnProgress(const char* label, int32_t done, int32_t total) = 0;
    };

    virtual ~VrnScriptVMDebugTransport() = default;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool GetThisTargetName(char* buffer, int32_t size) = 0;
    virtual bool BeginSendPacket(VrnScriptVMDebugProtocolPacketIdent ident, uint64_t requestId, int32_t size) = 0;
    virtual bool SendPacketData(const uint8_t* data, int32_t size) = 0;
    virtual void EndSendPacket() = 0;
    // True with a complete packet; the body stays valid until
    // EndGetReceivedPacket.
    virtual bool BeginGetReceivedPacket(VrnScriptVMDebugProtocolPacketIdent* ident, uint64_t* requestId,
                                        const uint8_t** data, int32_t* size) = 0;
    virtual void EndGetReceivedPacket() = 0;
    virtual void Update() = 0;
    virtual bool IsConnected() = 0;

    // Receives `size` bytes sent as a run of "bigdata" packets into `buffer`
    // (null: count them only). False when the link drops, another packet
    // interrupts (it is consumed), a chunk would run past `size` (nothing is
    // written past it), or the host asks the program to stop.
    bool ReceiveBigData(uint8_t* buffer, int32_t size, BigDataProgressCallback* progress);
};
