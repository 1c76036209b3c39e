#pragma once

// The debugger's side of the remote script debugger protocol, shared by
// vrndbg, its tests and the fuzz targets: framing of the byte stream, the
// commands it sends and the target's messages it reads. Bodies are read
// with the target's own checked packet reader.

#include <cstdint>
#include <string>
#include <vector>

struct DebugClientPacket {
    std::string ident;
    uint64_t requestId = 0;
    std::vector<uint8_t> body;
};

// Builds a body: big-endian integers, strings with their NUL, raw bytes.
class DebugBodyWriter {
public:
    DebugBodyWriter& U32(uint32_t v);
    DebugBodyWriter& U64(uint64_t v);
    DebugBodyWriter& Str(const std::string& text);
    DebugBodyWriter& Raw(const std::vector<uint8_t>& raw);
    std::vector<uint8_t> bytes;
};

// A packet's header and body, as they go on the wire.
std::vector<uint8_t> FrameDebugPacket(const DebugClientPacket& packet);

// Cuts a received byte stream into packets. A bad mark or a body length out
// of range breaks the stream for good (the link is then useless).
class DebugStreamReader {
public:
    void Feed(const uint8_t* data, size_t size);
    // The next complete packet; false when none is complete yet or the stream is broken.
    bool Next(DebugClientPacket* packet);
    bool Broken() const { return m_broken; }

private:
    std::vector<uint8_t> m_buffer;
    bool m_broken = false;
};

struct DebugItem;

// A script value as the target encodes it; collections with their items when
// sent expanded.
struct DebugValue {
    uint32_t type = 0;
    uint32_t payload = 0;
    std::string text;
    bool collection = false;
    bool expanded = false;
    uint32_t count = 0;
    std::vector<DebugItem> items;
};

// A collection's entry: its key and its element.
struct DebugItem {
    DebugValue key;
    DebugValue element;
};

struct DebugVMState {
    uint32_t stopped = 0, reason = 0, pc = 0, fp = 0, yield = 0;
    std::vector<DebugValue> stack;
};

// One message from the target, decoded; which fields hold depends on the ident.
struct DebugTargetMessage {
    std::string ident;
    uint64_t requestId = 0;
    uint64_t vmid = 0;
    std::string debuggerName, scriptName, packageName, text; // text: "print", "error"
    uint8_t packageKey[16] = {};
    DebugVMState state;                                      // "newvm", "vmstop", "vmresume"
    DebugValue value;                                        // "value"
    uint32_t opcodeCount = 0, operatorCount = 0, typeSlots = 0; // "hello"
};

// Decodes a message of the target; false (with a reason) for an unknown
// ident or a body that does not hold what its ident says.
bool ReadDebugTargetMessage(const DebugClientPacket& packet, DebugTargetMessage* message, std::string* error);

// The value as vrndbg prints it: 5, 1.5, "text", null, array[3] {0: 1, ...}.
std::string FormatDebugValue(const DebugValue& value);

// Commands.
DebugClientPacket DebugBreakpoints(uint64_t vmid, const std::vector<int32_t>& offsets);
DebugClientPacket DebugRunCommand(const char* ident, int32_t begin, int32_t end);
// "eval" reading a global: the code is a one-variable image that returns it.
DebugClientPacket DebugEvalGlobal(uint64_t requestId, uint64_t vmid, const std::string& name, uint32_t depth);
