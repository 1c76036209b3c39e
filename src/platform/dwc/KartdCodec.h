#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The byte codec of the online service's TCP stream, shared by the service
// (kartd) and its client in the DWC module. Every message is one frame:
//
//   offset 0  u16  length of what follows (type + body), 1..kMaxFrameBody+1
//   offset 2  u8   message type (KartdMessages.h)
//   offset 3  ...  body: big-endian integers, byte blocks and texts
//
// A text is a u8 length then that many bytes, never holding a NUL byte, so
// that every name read from the wire is bounded and terminates cleanly.
namespace kartd {

// The service's TCP port unless a setting names another.
constexpr uint16_t kDefaultPort = 47610;

constexpr size_t kFrameHeaderBytes = 3;
constexpr size_t kMaxFrameBody = 4096;
constexpr size_t kMaxFrameBytes = kFrameHeaderBytes + kMaxFrameBody;

// Writes a frame into a caller's buffer; a write past its end marks the
// writer failed and changes nothing more.
class KartdWriter {
public:
    KartdWriter(uint8_t* buffer, size_t capacity, uint8_t type);

    void U8(uint8_t value);
    void U16(uint16_t value);
    void U32(uint32_t value);
    void U64(uint64_t value);
    void Bytes(const void* data, size_t size);
    // Fails for a text longer than `maxBytes` (at most 255) or holding a NUL.
    void Text(std::string_view text, size_t maxBytes);

    // The frame's length with its header written in, or 0 when a write failed
    // or the body is longer than a frame may be.
    size_t Finish();
    void Fail() { m_failed = true; }

private:
    bool Reserve(size_t bytes);

    uint8_t* m_buffer;
    size_t m_capacity;
    size_t m_size;
    bool m_failed;
};

// Reads a frame's body; a read past its end marks the reader failed and
// answers zeros from then on.
class KartdReader {
public:
    KartdReader(const uint8_t* body, size_t size) : m_body(body), m_size(size), m_at(0), m_failed(false) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    void Bytes(void* out, size_t size);
    // Copies a text of at most `maxBytes` (excluding the NUL written after
    // it) into `out`, which holds maxBytes + 1; a longer text or one with a
    // NUL fails the reader.
    void Text(char* out, size_t maxBytes);
    // The length of the block that follows as a u16 count, checked against
    // `maxBytes`.
    size_t BlockSize(size_t maxBytes);

    // True when every read fitted and the body was read to its end.
    bool Done() const { return !m_failed && m_at == m_size; }
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }

private:
    const uint8_t* Take(size_t bytes);

    const uint8_t* m_body;
    size_t m_size;
    size_t m_at;
    bool m_failed;
};

// Finds the first whole frame at the start of a stream buffer.
enum class FrameStatus { Incomplete, Ready, Bad };
struct Frame {
    uint8_t type = 0;
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    size_t frameSize = 0;
};
FrameStatus PeekFrame(const uint8_t* data, size_t size, Frame& frame);

} // namespace kartd
