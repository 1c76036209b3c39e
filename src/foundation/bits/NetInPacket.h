#pragma once

#include <cstdint>

// A received bit stream (BitPacker order: bit 0 is the most significant bit
// of byte 0), or a window onto part of a larger one. Fields of 1 to 32 bits
// are read back to back from a cursor.
//
// Reading past the end never touches memory outside the stream: a field
// that does not lie wholly inside reads as 0 and the cursor still advances,
// so a reader finds out once, through GetBitsLeft() < 0, that the packet was
// short. Message formats are laid out so that a short packet reads as
// zeros rather than as another message.
class NetInPacket {
public:
    NetInPacket() = default;
    // `size` counts bytes when `sizeInBytes`, else bits.
    NetInPacket(const uint8_t* data, uint32_t size, bool sizeInBytes) { Init(data, size, sizeInBytes); }

    void Init(const uint8_t* data, uint32_t size, bool sizeInBytes);
    // This packet becomes a window of `bits` bits onto `source`, from the
    // source's cursor; left unchanged when the source has fewer bits left.
    void Init(const NetInPacket& source, uint32_t bits);

    // The next field of `bits` (1-32) bits; 0 when it does not lie wholly
    // inside the packet. The cursor advances by `bits` either way.
    uint32_t Read(uint32_t bits);
    // The high 32 bits, then the low 32 bits.
    uint64_t Read64();
    // `count` bytes of 8 bits each; a byte not wholly inside reads as 0.
    void ReadBytes(uint8_t* dest, uint32_t count);
    // `bits` bits in chunks of 8, one chunk per byte of `dest`; a short last
    // chunk lands in the low bits of its byte. Stores at least one byte.
    void ReadBitStream(uint8_t* dest, uint32_t bits);
    void PeekBitStream(uint8_t* dest, uint32_t bits) const;
    // The field of `bits` bits starting `offset` bits after the cursor; 0
    // when it does not lie wholly inside. The cursor stays.
    uint32_t Peek(uint32_t bits, uint32_t offset = 0) const;
    // Skips `bits` bits only when they all lie inside the packet.
    void DiscardBits(uint32_t bits);

    // Negative after reading past the end.
    int32_t GetBitsLeft() const { return static_cast<int32_t>(m_uBitSize - m_uBitPos); }
    bool EndOfBits() const { return m_uBitPos == m_uBitSize; }
    uint32_t GetBitSize() const { return m_uBitSize; }
    uint32_t GetBitPos() const { return m_uBitPos; }

private:
    // The field of `bits` (0-32) bits at `position` bits from this packet's
    // bit 0, or 0 when any of it lies outside the packet.
    uint32_t FieldAt(uint64_t position, uint32_t bits) const;
    void BitStreamAt(uint64_t position, uint8_t* dest, uint32_t bits) const;

    uint32_t m_uBaseBitOffset = 0; // this packet's bit 0 inside m_pData
    uint32_t m_uBitSize = 0;
    uint32_t m_uBitPos = 0; // relative to m_uBaseBitOffset; may run past m_uBitSize
    const uint8_t* m_pData = nullptr; // not owned
};
