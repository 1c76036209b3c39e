#pragma once

#include <cstdint>

// A bit stream being written into a caller's buffer, in BitPacker order
// (bit 0 is the most significant bit of byte 0). A 64-bit value goes as its
// high 32 bits, then its low 32 bits.
//
// A field that does not fit the space left is dropped whole and the cursor
// stays: writers of messages that must not be cut check GetBitSpace() first.
class NetOutPacket {
public:
    NetOutPacket() = default;
    NetOutPacket(uint8_t* buffer, uint32_t bytes) { Init(buffer, bytes); }
    virtual ~NetOutPacket() = default;
    // A copy would write into the same buffer; assignment copies the bits.
    NetOutPacket(const NetOutPacket&) = delete;
    // Copies the other packet's cursor and the bytes holding its bits into
    // this packet's own buffer; capacity and buffer stay. Refused, leaving
    // this packet as it was, when those bytes do not fit the buffer.
    NetOutPacket& operator=(const NetOutPacket& other);

    void Init(uint8_t* buffer, uint32_t bytes);
    // Cursor 0; the buffer keeps its bytes.
    void Reset() { m_uBitPos = 0; }

    // The low `bits` (1-32) bits of `value` at the cursor.
    virtual void Write(uint32_t value, uint32_t bits);
    void Write64(uint64_t value);
    void WriteBytes(const uint8_t* bytes, uint32_t count);
    // Appends the bits written so far into `other`.
    void Write(const NetOutPacket& other);
    // `bits` bits in chunks of up to 8, each the low bits of the next source
    // byte (the inverse of NetInPacket::ReadBitStream).
    void WriteBitStream(const uint8_t* bytes, uint32_t bits);

    uint32_t GetBitSpace() const { return m_uMaxBitSize - m_uBitPos; }
    uint8_t* GetData() { return m_pData; }
    const uint8_t* GetData() const { return m_pData; }
    uint32_t GetBitSize() const { return m_uBitPos; }
    uint32_t GetByteSize() const { return (m_uBitPos + 7) / 8; }

protected:
    uint32_t m_uMaxBitSize = 0; // buffer bytes * 8
    uint32_t m_uBitPos = 0;     // bits written
    uint8_t* m_pData = nullptr; // not owned
};
