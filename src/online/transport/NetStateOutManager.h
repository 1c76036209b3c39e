#pragma once

#include <cstdint>

#include "online/transport/NetCoalescePacket.h"

class NetOutSequencePacket;

// The state streams to one peer: each is a sequence packet its owner keeps
// current, sent (one stream per serve turn, round-robin) until the peer
// acknowledges its current number, and repeated every fourth turn while an
// older number is all the peer has acknowledged.
class NetStateOutManager {
public:
    static constexpr uint32_t kMaxStates = 16;
    static constexpr uint32_t kStreamIdBits = 3;
    static constexpr uint8_t kNoneSent = 255;

    void Reset();
    void Init(void* peer, NetSendCallback sendCallback, uint8_t requestPacketType, uint8_t acksPacketType);
    // Registers the stream sent as sub-packets of `type` (32-39); false, with
    // a line on the network channel, for a 17th or another type.
    bool Add(uint8_t type, NetOutSequencePacket* packet);
    void Remove(uint8_t type);
    void SendStatePackets();
    // STATE_REQUEST and STATE_ACKS from the peer.
    void ReadPacket(uint8_t type, NetInPacket& payload);

    uint32_t GetStateOutNum() const { return m_uStateOutNum; }

private:
    struct StateOut {
        NetOutSequencePacket* pOutSequencePacket = nullptr; // not owned
        uint8_t uPacketType = 0;
        bool bRecipientSequenceNumber = false;
        bool bSentSequenceNumber = false;
        uint8_t uRepeatSendDelay = 0;
        uint16_t uRecipientSequenceNumber = 0;
        uint16_t uSentSequenceNumber = 0;
    };

    StateOut* Find(uint32_t type);
    bool NeedsSending(StateOut& state) const;

    void* m_pPeer = nullptr;
    NetSendCallback m_SendCallback = nullptr;
    uint8_t m_uStateRequestPacketType = NetPacket::STATE_REQUEST;
    uint8_t m_uStateAcknowledgementsPacketType = NetPacket::STATE_ACKS;
    uint8_t m_uLastStateOutSent = kNoneSent;
    uint8_t m_uStateOutNum = 0;
    StateOut m_StateOuts[kMaxStates];
};
