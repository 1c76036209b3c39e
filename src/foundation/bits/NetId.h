#pragma once

#include <cstdint>

class NetInPacket;
class NetOutPacket;

// A player's id inside a match, 16 bits, 16 on the wire:
//
//   bit  15 ............. 2 | 1   0
//        peer part            user number 0-3 on that peer
//
// The peer part names one console (always a multiple of 4); a peer's own id
// has user number 0. The value 0 means "no id".
class NetId {
public:
    constexpr NetId() = default;
    constexpr explicit NetId(uint16_t value) : m_uData(value) {}

    void Reset() { m_uData = 0; }
    bool IsInitialised() const { return m_uData != 0; }

    void Write(NetOutPacket& packet) const;
    void Read(NetInPacket& packet);

    NetId GetPeerId() const { return NetId(static_cast<uint16_t>(m_uData & ~3u)); }
    uint32_t GetUserNum() const { return m_uData & 3u; }
    uint32_t GetPeerData() const { return m_uData >> 2; }
    // The id of user `userNum` (0-3) of the peer whose id this is.
    NetId GetUserNetId(uint32_t userNum) const { return NetId(static_cast<uint16_t>(m_uData | userNum)); }
    constexpr operator uint16_t() const { return m_uData; }

    // A new peer id from the program-wide counter: 4, 8, ..., 0xFFFC, then 4
    // again; never 0, user bits always 0.
    static NetId GetPeerNetId();

private:
    uint16_t m_uData = 0;

    static uint16_t m_uLastData;
};
