/*
 * Builds and parses the length-prefixed frames of the service's stream. The writer starts past the
 * header, appends fields and fills in the length in Finish; on the other side PeekFrame finds a
 * whole frame and a reader walks its body. Failure is sticky in both classes, so callers can run a
 * whole list of fields and check once at the end.
 */
#include "platform/dwc/KartdCodec.h"

#include <cstring>

namespace kartd {

KartdWriter::KartdWriter(uint8_t* buffer, size_t capacity, uint8_t type)
    : m_buffer(buffer), m_capacity(capacity), m_size(kFrameHeaderBytes), m_failed(capacity < kFrameHeaderBytes)
{
    if (!m_failed)
        m_buffer[2] = type;
}

bool KartdWriter::Reserve(size_t bytes)
{
    // m_size never passes m_capacity unless the writer is already failed, so the subtraction
    // cannot wrap. A capacity under three bytes fails in the constructor and stops at the first
    // test.
    if (m_failed || bytes > m_capacity - m_size) {
        m_failed = true;
        return false;
    }
    return true;
}

void KartdWriter::U8(uint8_t value)
{
    if (Reserve(1))
        m_buffer[m_size++] = value;
}

void KartdWriter::U16(uint16_t value)
{
    // High byte first: 0x1234 goes out as 12 34. The wider integers are built from this one.
    U8(static_cast<uint8_t>(value >> 8));
    U8(static_cast<uint8_t>(value));
}

void KartdWriter::U32(uint32_t value)
{
    U16(static_cast<uint16_t>(value >> 16));
    U16(static_cast<uint16_t>(value));
}

void KartdWriter::U64(uint64_t value)
{
    U32(static_cast<uint32_t>(value >> 32));
    U32(static_cast<uint32_t>(value));
}

void KartdWriter::Bytes(const void* data, size_t size)
{
    if (size != 0 && Reserve(size)) {
        std::memcpy(m_buffer + m_size, data, size);
        m_size += size;
    }
}

void KartdWriter::Text(std::string_view text, size_t maxBytes)
{
    if (text.size() > maxBytes || text.size() > 255 || text.find('\0') != std::string_view::npos) {
        m_failed = true;
        return;
    }
    U8(static_cast<uint8_t>(text.size()));
    Bytes(text.data(), text.size());
}

size_t KartdWriter::Finish()
{
    const size_t body = m_size - kFrameHeaderBytes;
    if (m_failed || body > kMaxFrameBody)
        return 0;
    // The length counts the type byte but not itself: a 5-byte body gives 6, and the whole frame
    // is 8 bytes.
    const size_t length = body + 1;
    m_buffer[0] = static_cast<uint8_t>(length >> 8);
    m_buffer[1] = static_cast<uint8_t>(length);
    return m_size;
}

const uint8_t* KartdReader::Take(size_t bytes)
{
    if (m_failed || bytes > m_size - m_at) {
        m_failed = true;
        return nullptr;
    }
    const uint8_t* at = m_body + m_at;
    m_at += bytes;
    return at;
}

uint8_t KartdReader::U8()
{
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

uint16_t KartdReader::U16()
{
    const uint8_t* p = Take(2);
    return p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
}

uint32_t KartdReader::U32()
{
    // The high half is read in its own statement because the operands of | have no fixed
    // evaluation order.
    const uint32_t high = U16();
    return high << 16 | U16();
}

uint64_t KartdReader::U64()
{
    const uint64_t high = U32();
    return high << 32 | U32();
}

void KartdReader::Bytes(void* out, size_t size)
{
    const uint8_t* p = Take(size);
    if (p)
        std::memcpy(out, p, size);
    else
        std::memset(out, 0, size);
}

void KartdReader::Text(char* out, size_t maxBytes)
{
    // Set first, so that a failed read leaves an empty string.
    out[0] = '\0';
    const size_t length = U8();
    if (length > maxBytes) {
        m_failed = true;
        return;
    }
    const uint8_t* p = Take(length);
    if (!p)
        return;
    if (std::memchr(p, 0, length)) {
        m_failed = true;
        return;
    }
    std::memcpy(out, p, length);
    out[length] = '\0';
}

size_t KartdReader::BlockSize(size_t maxBytes)
{
    const size_t size = U16();
    // Checks the remaining bytes too, without consuming them; the caller reads the block next with
    // Bytes.
    if (size > maxBytes || size > m_size - m_at) {
        m_failed = true;
        return 0;
    }
    return size;
}

FrameStatus PeekFrame(const uint8_t* data, size_t size, Frame& frame)
{
    if (size < 2)
        return FrameStatus::Incomplete;
    // A zero length is bad because the type byte is always counted. An oversized one is rejected
    // at once rather than waited for.
    const size_t length = static_cast<size_t>(data[0]) << 8 | data[1];
    if (length == 0 || length > kMaxFrameBody + 1)
        return FrameStatus::Bad;
    if (size < 2 + length)
        return FrameStatus::Incomplete;
    frame.type = data[2];
    // Borrowed from the stream buffer, so the frame is valid only while those bytes stay in place.
    frame.body = data + kFrameHeaderBytes;
    frame.bodySize = length - 1;
    frame.frameSize = 2 + length;
    return FrameStatus::Ready;
}

} // namespace kartd
