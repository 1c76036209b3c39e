#pragma once

#include <cstdint>

// Reads a packet body front to back. Every read checks what remains first
// and fails, changing nothing, when the body is too short.
class VrnScriptVMDebugPacketReader {
public:
    VrnScriptVMDebugPacketReader(const uint8_t* data, int32_t size) : m_data(data), m_dataSize(size < 0 ? 0 : size) {}

    bool Read32(uint32_t* out);
    bool Read32(int32_t* out);
    bool Read64(uint64_t* out);
    // Copies `size` raw bytes.
    bool ReadBytes(void* out, int32_t size);
    // A NUL-terminated string that must end within the body; at most
    // `bufferSize` - 1 characters are kept, always terminated.
    bool ReadString(char* buffer, int32_t bufferSize);
    // The string in place (valid while the body is).
    bool ReadStringInPlace(const char** out);

    int32_t Remaining() const { return m_dataSize - m_idx; }
    const uint8_t* Current() const { return m_data + m_idx; }

private:
    const uint8_t* m_data;
    int32_t m_dataSize;
    int32_t m_idx = 0;
};
