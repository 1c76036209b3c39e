#pragma once

#include <cstdint>

#include "script/VrnScriptVM.h"
#include "script/debug/VrnScriptVMDebugProtocol.h"

class VrnScriptVMDebugTransport;

// Sends one packet in two passes: the body writer runs once to measure (the
// writes only count bytes) and once to send, and must write the same bytes
// both times:
//
//   VrnScriptVMDebugPacketWriter w(transport, "print", 0);
//   while (!w.IsDone()) { w.Write32(...); ...; w.Update(); }
//
// A failed send drops the rest of the packet silently; the packet is still
// ended, so that the transport learns of the failure.
class VrnScriptVMDebugPacketWriter {
public:
    enum State { S_SIZE = 0, S_SEND = 1, S_DONE = 2, S_MANUAL_SEND = 3, S_ERROR = 4 };

    VrnScriptVMDebugPacketWriter(VrnScriptVMDebugTransport* transport, const char* ident, uint64_t requestId)
        : m_transport(transport), m_ident(ident), m_requestId(requestId)
    {
    }

    bool IsDone() const { return m_state == S_DONE || m_state == S_ERROR; }
    bool Failed() const { return m_state == S_ERROR; }
    void Update();

    void Write32(uint32_t v);
    void Write64(uint64_t v);
    void WriteString(const char* text);
    void WriteBytes(const void* data, int32_t size);

private:
    State m_state = S_SIZE;
    VrnScriptVMDebugTransport* m_transport;
    int32_t m_dataSize = 0;
    bool m_sendFailed = false;
    VrnScriptVMDebugProtocolPacketIdent m_ident;
    uint64_t m_requestId;
};

// A value as the debugger reads it: its type, then a payload, a string, or
// for collections an expanded flag, the count and (depth above 0) each key
// and value at depth - 1.
void WriteVMValue(VrnScriptVMDebugPacketWriter& writer, const VrnScriptVM::VMValue& value, int32_t depth);
