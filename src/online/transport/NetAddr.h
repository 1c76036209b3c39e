#pragma once

#include <cstdint>

#include "online/NetTypes.h"

class NetInPacket;
class NetOutPacket;

// A peer's address: the node id the online service gives each console of a
// connection (the connection's host is 0). On the wire it is one raw byte.
class NetAddr {
public:
    NetAddr() = default;

    void Reset() { m_bSet = false; }
    void SetAid(uint8_t aid)
    {
        m_Aid = aid;
        m_bSet = true;
    }
    uint8_t GetAid() const { return m_Aid; }
    bool IsSet() const { return m_bSet; }
    // Copies the node id; whether `other` was set is not looked at.
    void Set(const NetAddr& other) { SetAid(other.m_Aid); }
    // Every match on this console is reached through its host, node 0.
    void Set(NetMatchId matchId);
    void SetMyAddr();
    void Write(NetOutPacket& packet) const;
    void Read(NetInPacket& packet);
    // Equal only when this address is set and the node ids match.
    bool operator==(const NetAddr& other) const { return m_bSet && m_Aid == other.m_Aid; }

private:
    uint8_t m_Aid = 0;
    bool m_bSet = false;
};
