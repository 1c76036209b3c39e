#pragma once

#include <cstdint>

#include "foundation/bits/NetSizedOutPacket.h"
#include "online/transport/NetCoalescePacket.h"

// Messages to one peer that must arrive exactly once, on channels 0-10
// (the sub-packet type of a message is its channel). Each carries a 16-bit
// id and is repeated in every send pass, the longest-waiting first, until
// the peer acknowledges it.
class NetReliableOutManager {
public:
    static constexpr uint32_t kMaxPackets = 32;
    static constexpr uint32_t kMaxChannel = 10;
    // A message with its id must fit the 72-byte store and the 70-byte
    // send budget.
    static constexpr uint32_t kMaxMessageBits = 544;
    static constexpr uint32_t kIdBits = 16;

    using AckCallback = void (*)(uint8_t channel, const NetOutPacket& packet, void* peer, void* userData);

    void Init(void* peer, NetSendCallback sendCallback, uint16_t maxBytesPerSend, uint8_t headerPacketType);
    // Empties the queue; ids go on from where they were.
    void Reset() { m_uPacketNum = 0; }

    // Queues a copy of `message` on `channel`. False, with a line on the
    // network channel, when 32 are queued, the message is over 544 bits or
    // the channel is not one of 0-10.
    bool SendPacket(const NetOutPacket& message, uint8_t channel, AckCallback ackCallback, void* userData);
    // Drops the channel's queued messages without acknowledging them.
    void ClearPackets(uint8_t channel);
    // Messages of the channel wait for their acknowledgement.
    bool HasPackets(uint8_t channel) const;
    void SendPackets();
    void ReadAcksPacket(NetInPacket& payload);

    uint32_t GetPacketNum() const { return m_uPacketNum; }
    // Another message may be queued now.
    bool HasRoom() const { return m_uPacketNum < kMaxPackets; }
    uint16_t GetLastIdNum() const { return m_uLastIdNum; }

private:
    struct Packet {
        NetSizedOutPacket<72> outPacket; // the id, then the message
        uint8_t uPacketType = 0;         // the channel
        uint16_t uTick = 0;              // send passes since it last went
        AckCallback ackCallback = nullptr;
        void* ackCallbackUserData = nullptr;
    };

    // The id a stored message begins with.
    static uint32_t IdOf(const Packet& packet);
    void RemoveAt(uint32_t index);

    void* m_pPeer = nullptr;
    NetSendCallback m_SendCallback = nullptr;
    uint16_t m_uMaxBytesPerSend = 0;
    uint8_t m_uHeaderPacketType = NetPacket::RELIABLE_HEADER;
    uint8_t m_uPacketNum = 0;
    Packet m_Packets[kMaxPackets];
    uint16_t m_uLastIdNum = 0;
};
