#pragma once

#include <cstdint>

#include "foundation/bits/NetOutPacket.h"

// A NetOutPacket with its own buffer of N bytes. Copies copy the bits
// written so far into their own buffer.
template <uint32_t N>
class NetSizedOutPacket : public NetOutPacket {
public:
    NetSizedOutPacket() : NetOutPacket(m_Data, N) {}
    NetSizedOutPacket(const NetSizedOutPacket& other) : NetSizedOutPacket() { NetOutPacket::operator=(other); }
    NetSizedOutPacket& operator=(const NetSizedOutPacket& other)
    {
        NetOutPacket::operator=(other);
        return *this;
    }
    using NetOutPacket::operator=;

private:
    uint8_t m_Data[N] = {};
};
