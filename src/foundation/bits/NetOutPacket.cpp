/*
 * Appends bit fields to a buffer owned by the caller. The larger writes are split into fields that
 * go through the virtual two-argument Write, the one place that checks the space and advances the
 * cursor, so an override of it sees each piece.
 */
#include "foundation/bits/NetOutPacket.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/bits/BitPacker.h"

NetOutPacket& NetOutPacket::operator=(const NetOutPacket& other)
{
    if (this == &other)
        return *this;
    const uint32_t bytes = other.GetByteSize();
    // Copying more than the buffer holds would write past its end.
    KART_ASSERT(bytes <= m_uMaxBitSize / 8);
    if (bytes > m_uMaxBitSize / 8)
        return *this;
    // An empty packet may hold a null pointer, which memmove must not be given even for 0 bytes.
    // The two buffers may overlap.
    if (bytes != 0)
        std::memmove(m_pData, other.m_pData, bytes);
    m_uBitPos = other.m_uBitPos;
    return *this;
}

void NetOutPacket::Init(uint8_t* buffer, uint32_t bytes)
{
    KART_ASSERT(bytes <= UINT32_MAX / 8);
    m_uMaxBitSize = bytes * 8;
    m_uBitPos = 0;
    m_pData = buffer;
}

void NetOutPacket::Write(uint32_t value, uint32_t bits)
{
    KART_ASSERT(bits >= 1 && bits <= 32);
    if (bits == 0 || bits > 32 || bits > GetBitSpace())
        return;
    BitPacker::PackBits(value, bits, m_pData, m_uBitPos);
    m_uBitPos += bits;
}

void NetOutPacket::Write64(uint64_t value)
{
    // Two separate fields: with 40 bits of space left, the high half is stored and the low half
    // dropped.
    Write(static_cast<uint32_t>(value >> 32), 32);
    Write(static_cast<uint32_t>(value), 32);
}

void NetOutPacket::WriteBytes(const uint8_t* bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        Write(bytes[i], 8);
}

void NetOutPacket::Write(const NetOutPacket& other)
{
    const uint32_t size = other.GetBitSize(); // fixed first: `other` may be this packet
    uint32_t at = 0;
    for (; size - at >= 32; at += 32) {
        uint32_t piece = 0;
        BitPacker::UnPackBits(&piece, 32, other.m_pData, at);
        Write(piece, 32);
    }
    // The rest after the 32-bit pieces: 40 bits go as 32, then 8.
    if (size != at) {
        uint32_t piece = 0;
        BitPacker::UnPackBits(&piece, size - at, other.m_pData, at);
        Write(piece, size - at);
    }
}

void NetOutPacket::WriteBitStream(const uint8_t* bytes, uint32_t bits)
{
    for (uint32_t i = 0; 8 * i < bits; ++i)
        Write(bytes[i], bits - 8 * i < 8 ? bits - 8 * i : 8);
}
