#pragma once

#include <cstdint>

#include "foundation/bits/NetInPacket.h"

// Copies the next `bits` bits of `from` into `dest` in the wire's bit
// order, so that a NetInPacket over `dest` reads them back as they were.
inline void CopyBits(NetInPacket& from, uint8_t* dest, uint32_t bits)
{
    uint32_t i = 0;
    for (; 8 * (i + 1) <= bits; ++i)
        dest[i] = static_cast<uint8_t>(from.Read(8));
    if (const uint32_t rest = bits - 8 * i; rest != 0)
        dest[i] = static_cast<uint8_t>(from.Read(rest) << (8 - rest));
}
