#pragma once

#include <cstdint>

// A TCP socket of the debugger's transport. Every operation returns at once:
// the sockets underneath never block.
class VrnScriptVMDebugSocket {
public:
    struct Address {
        uint8_t ip[4] = {}; // most significant first
        uint16_t port = 0;
    };

    virtual ~VrnScriptVMDebugSocket() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsValid() = 0;
    virtual bool PollRead(bool* readable) = 0;
    virtual bool Connect(const Address&) { return false; } // the target never connects out
    virtual bool Accept(Address* peer, VrnScriptVMDebugSocket* into) = 0;
    virtual bool Recv(void* buffer, int32_t size, int32_t* received) = 0;
    // Sends what the socket takes now; *sent may be 0 when its buffer is full.
    virtual bool Send(const void* data, int32_t size, int32_t* sent) = 0;
    // Binds `port` on `address` (host order; loopback unless the caller
    // chose otherwise).
    virtual bool Bind(uint16_t port, uint32_t address) = 0;
    virtual bool Listen() = 0;
    // The port bound (the host's choice after binding port 0); 0 when unknown.
    virtual uint16_t LocalPort() = 0;

    // A new closed socket from the debugger heap, null when out of memory.
    static VrnScriptVMDebugSocket* Create();
    static void Delete(VrnScriptVMDebugSocket* socket);
    // This host's address as "a.b.c.d"; false when it has none.
    static bool GetThisTargetName(char* buffer, int32_t size);
};

// The name of a socket library error code, with an explanation for some;
// unknown codes are formatted into one static buffer that the next call
// overwrites.
const char* VrnScriptVMDebugSocketGetSOErrorDescription(int32_t code);
