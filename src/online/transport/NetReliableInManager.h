#pragma once

#include <cstdint>

#include "online/transport/NetCoalescePacket.h"

// The receiving end of one peer's reliable channels: hands each message to
// its channel's handler once, in arrival order, keeps messages for channels
// without a handler yet, and acknowledges every id it has taken.
class NetReliableInManager {
public:
    static constexpr uint32_t kMaxPackets = 32;
    static constexpr uint32_t kMaxIds = 32;
    static constexpr uint32_t kMaxChannels = 16;
    static constexpr uint32_t kMaxStoredBits = 560;

    using RecvCallback = void (*)(NetInPacket& payload, void* peer, void* userData);

    void Init(void* peer, NetSendCallback sendCallback, uint8_t headerPacketType, uint8_t acksPacketType);
    // Forgets the peer and every handler.
    void Reset();

    void AddRecvCallback(uint8_t channel, RecvCallback callback, void* userData);
    void RemoveRecvCallback(uint8_t channel);

    void ReadPacket(uint8_t channel, NetInPacket& payload);
    void ReadHeaderPacket(NetInPacket& payload);
    void SendAcks();
    // Hands stored messages to handlers registered since they arrived.
    void UpdateCallbacks();

    uint32_t GetStoredNum() const { return m_uPacketNum; }
    uint32_t GetReceivedIdNum() const { return m_uReceivedIdNum; }

private:
    struct StoredPacket {
        uint8_t uPacketType = 0;
        uint8_t uBuffer[kMaxStoredBits / 8] = {};
        uint32_t uBitsSize = 0;
    };
    struct ReceivedId {
        uint16_t uId = 0;
        uint8_t uPacketType = 0;
        bool bAckSent = false;
    };

    void Deliver(const StoredPacket& stored);

    void* m_pPeer = nullptr;
    NetSendCallback m_SendCallback = nullptr;
    uint8_t m_uHeaderPacketType = NetPacket::RELIABLE_HEADER;
    uint8_t m_uAcksPacketType = NetPacket::RELIABLE_ACKS;
    uint8_t m_uPacketNum = 0;
    uint8_t m_uReceivedIdNum = 0;
    StoredPacket m_Packets[kMaxPackets];
    ReceivedId m_ReceivedIds[kMaxIds];
    uint16_t m_uOldestId = 0;
    RecvCallback m_RecvCallbacks[kMaxChannels] = {};
    void* m_RecvCallbackUserData[kMaxChannels] = {};
};
