#pragma once

#include <cstdint>

#include "online/transport/NetCoalescePacket.h"
#include "online/transport/NetSequencePacket.h"

// The state streams from one peer: each accepts only newer numbers, hands
// the content to its handler, keeps what the handler could not take yet,
// and acknowledges every copy it sees; streams with nothing accepted yet
// are asked for.
class NetStateInManager {
public:
    static constexpr uint32_t kMaxStates = 16;

    // True when the handler took the data; otherwise it is kept and offered
    // again each update until taken or replaced by a newer state.
    using RecvCallback = bool (*)(NetInPacket& payload, void* peer, void* userData);

    NetStateInManager() = default;
    ~NetStateInManager() { Reset(); }
    NetStateInManager(const NetStateInManager&) = delete;
    NetStateInManager& operator=(const NetStateInManager&) = delete;

    // Frees kept data and forgets the peer and the streams.
    void Reset();
    void Init(void* peer, NetSendCallback sendCallback, uint8_t requestPacketType, uint8_t acksPacketType);
    // False, with a line on the network channel, for a 17th stream or a
    // type outside 32-39.
    bool Add(uint8_t type, RecvCallback callback, void* userData);
    void Remove(uint8_t type);
    bool IsAdded(uint8_t type) const;

    void ReadPacket(uint8_t type, NetInPacket& payload);
    // STATE_REQUEST for streams with nothing yet, STATE_ACKS for what is due.
    void SendPackets();
    void UpdateCallbacks();

private:
    struct StateIn {
        NetInSequencePacket inSequencePacket{NetInSequencePacket::REJECT_SAME_AND_OLD};
        RecvCallback recvCallback = nullptr;
        void* userData = nullptr;
        uint8_t uPacketType = 0;
        bool bAcknowledgmentRequired = false;
        uint32_t uCallbackPacketBitSize = 0;
        uint8_t* pCallbackPacketBuffer = nullptr; // owned
    };

    static void FreeStored(StateIn& state);
    StateIn* Find(uint32_t type);

    void* m_pPeer = nullptr;
    NetSendCallback m_SendCallback = nullptr;
    uint8_t m_uStateRequestPacketType = NetPacket::STATE_REQUEST;
    uint8_t m_uStateAcknowledgementsPacketType = NetPacket::STATE_ACKS;
    uint8_t m_uStateInNum = 0;
    StateIn m_StateIns[kMaxStates];
};
