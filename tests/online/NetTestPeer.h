#pragma once

#include <cstdint>
#include <vector>

#include "online/transport/NetCoalescePacket.h"
#include "online/transport/NetReliableInManager.h"
#include "online/transport/NetReliableOutManager.h"
#include "online/transport/NetStateInManager.h"
#include "online/transport/NetStateOutManager.h"

// One side of a link between two consoles as a match peer holds it: the
// reliable and state managers of that peer sending into one datagram, which
// goes out (or early, when full) as bytes the other side takes apart and
// dispatches by sub-packet type.
class NetTestPeer {
public:
    using Datagram = std::vector<uint8_t>;

    NetTestPeer()
    {
        reliableOut.Init(this, Send, 70, NetPacket::RELIABLE_HEADER);
        reliableIn.Init(this, Send, NetPacket::RELIABLE_HEADER, NetPacket::RELIABLE_ACKS);
        stateOut.Init(this, Send, NetPacket::STATE_REQUEST, NetPacket::STATE_ACKS);
        stateIn.Init(this, Send, NetPacket::STATE_REQUEST, NetPacket::STATE_ACKS);
    }
    NetTestPeer(const NetTestPeer&) = delete;
    NetTestPeer& operator=(const NetTestPeer&) = delete;

    // One serve turn and flush: state streams, then acknowledgements and
    // reliable messages; the datagram, when there is one, joins `sent`.
    void Serve()
    {
        stateOut.SendStatePackets();
        stateIn.SendPackets();
        reliableIn.SendAcks();
        reliableOut.SendPackets();
        Flush();
    }
    // Takes one received datagram apart and hands each sub-packet to its
    // manager.
    void Receive(const uint8_t* data, uint32_t bytes)
    {
        NetInCoalescePacket datagram(data, bytes);
        uint8_t type = 0;
        NetInPacket payload;
        while (datagram.RemovePacket(type, payload)) {
            switch (NetPacket::ReceiverOf(type)) {
            case NetPacket::Receiver::ReliableData:
                reliableIn.ReadPacket(type, payload);
                break;
            case NetPacket::Receiver::ReliableHeader:
                reliableIn.ReadHeaderPacket(payload);
                break;
            case NetPacket::Receiver::ReliableAcks:
                reliableOut.ReadAcksPacket(payload);
                break;
            case NetPacket::Receiver::StateData:
                stateIn.ReadPacket(type, payload);
                break;
            case NetPacket::Receiver::StateRequest:
            case NetPacket::Receiver::StateAcks:
                stateOut.ReadPacket(type, payload);
                break;
            default:
                ++ignored;
                break;
            }
        }
        reliableIn.UpdateCallbacks();
        stateIn.UpdateCallbacks();
    }

    NetReliableOutManager reliableOut;
    NetReliableInManager reliableIn;
    NetStateOutManager stateOut;
    NetStateInManager stateIn;
    std::vector<Datagram> sent;
    // Sub-packets as they were appended: type and payload bits.
    std::vector<std::pair<uint8_t, uint32_t>> subPackets;
    int ignored = 0;

private:
    static void Send(uint8_t type, const NetOutPacket& packet, void* peer)
    {
        auto& self = *static_cast<NetTestPeer*>(peer);
        self.subPackets.push_back({type, packet.GetBitSize()});
        if (self.m_datagram.AddPacket(type, packet))
            return;
        self.Flush();
        self.m_datagram.AddPacket(type, packet);
    }
    void Flush()
    {
        if (!m_datagram.IsPacket())
            return;
        sent.emplace_back(m_datagram.GetData(), m_datagram.GetData() + m_datagram.GetByteSize());
        m_datagram.Reset();
    }

    NetOutCoalescePacket m_datagram;
};
