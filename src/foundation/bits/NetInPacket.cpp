/*
 * Reads bit fields out of a buffer that the caller keeps alive. Reads and peeks all end in
 * FieldAt, which checks the bounds and turns a position in this packet into one in the buffer; the
 * cursor is moved by the callers, so peeking leaves it alone.
 */
#include "foundation/bits/NetInPacket.h"

#include "foundation/Assert.h"
#include "foundation/bits/BitPacker.h"

void NetInPacket::Init(const uint8_t* data, uint32_t size, bool sizeInBytes)
{
    KART_ASSERT(!sizeInBytes || size <= UINT32_MAX / 8);
    m_uBaseBitOffset = 0;
    m_uBitSize = sizeInBytes ? size * 8 : size;
    m_uBitPos = 0;
    m_pData = data;
}

void NetInPacket::Init(const NetInPacket& source, uint32_t bits)
{
    // Signed, because the source's cursor may be past its end: size 8 and cursor 16 leave -8,
    // which refuses even a window of 0 bits.
    const int64_t left = int64_t{source.m_uBitSize} - source.m_uBitPos;
    if (int64_t{bits} > left)
        return;
    m_uBaseBitOffset = source.m_uBaseBitOffset + source.m_uBitPos;
    m_uBitSize = bits;
    m_uBitPos = 0;
    m_pData = source.m_pData;
}

uint32_t NetInPacket::FieldAt(uint64_t position, uint32_t bits) const
{
    KART_ASSERT(bits <= 32);
    // The 64-bit sum cannot wrap round to a small value and pass the test.
    if (bits == 0 || bits > 32 || position + bits > m_uBitSize)
        return 0;
    uint32_t value = 0;
    BitPacker::UnPackBits(&value, bits, m_pData, m_uBaseBitOffset + static_cast<uint32_t>(position));
    return value;
}

void NetInPacket::BitStreamAt(uint64_t position, uint8_t* dest, uint32_t bits) const
{
    uint32_t i = 0;
    // 12 bits go as chunks of 8 and 4; 0 bits still store one zero byte.
    do {
        const uint32_t chunk = bits - 8 * i < 8 ? bits - 8 * i : 8;
        dest[i] = static_cast<uint8_t>(FieldAt(position + 8 * i, chunk));
        ++i;
    } while (8 * uint64_t{i} < bits);
}

uint32_t NetInPacket::Read(uint32_t bits)
{
    KART_ASSERT(bits >= 1 && bits <= 32);
    const uint32_t value = FieldAt(m_uBitPos, bits);
    m_uBitPos += bits;
    return value;
}

uint64_t NetInPacket::Read64()
{
    // Read in its own statement, since the operands of | have no fixed order.
    const uint64_t high = Read(32);
    return high << 32 | Read(32);
}

void NetInPacket::ReadBytes(uint8_t* dest, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        dest[i] = static_cast<uint8_t>(Read(8));
}

void NetInPacket::ReadBitStream(uint8_t* dest, uint32_t bits)
{
    BitStreamAt(m_uBitPos, dest, bits);
    m_uBitPos += bits;
}

void NetInPacket::PeekBitStream(uint8_t* dest, uint32_t bits) const
{
    BitStreamAt(m_uBitPos, dest, bits);
}

uint32_t NetInPacket::Peek(uint32_t bits, uint32_t offset) const
{
    KART_ASSERT(bits >= 1 && bits <= 32);
    return FieldAt(uint64_t{m_uBitPos} + offset, bits);
}

void NetInPacket::DiscardBits(uint32_t bits)
{
    if (uint64_t{m_uBitPos} + bits <= m_uBitSize)
        m_uBitPos += bits;
}
