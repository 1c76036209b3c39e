/*
 * Chooses which of a peer's state streams to send next. SendStatePackets walks round the streams
 * from the one after the last visited and sends the first that NeedsSending approves, at most one
 * per call. ReadPacket records what the peer reports: an acknowledgement stores the number it
 * holds, a request marks it as holding none. NeedsSending weighs those records against the
 * packet's current number.
 */
#include "online/transport/NetStateOutManager.h"

#include "online/NetLog.h"
#include "online/transport/NetRejectCounters.h"
#include "online/transport/NetSequencePacket.h"

namespace {

// Three visits pass in silence (3, 2, 1) and the fourth, finding 0, sends.
constexpr uint8_t kRepeatDelay = 3;
constexpr uint32_t kAckBits = NetStateOutManager::kStreamIdBits + NetSequencePacket::kNumberBits;

} // namespace

void NetStateOutManager::Reset()
{
    m_pPeer = nullptr;
    m_uStateOutNum = 0;
    m_uLastStateOutSent = kNoneSent;
}

void NetStateOutManager::Init(void* peer, NetSendCallback sendCallback, uint8_t requestPacketType,
                              uint8_t acksPacketType)
{
    m_pPeer = peer;
    m_SendCallback = sendCallback;
    m_uStateRequestPacketType = requestPacketType;
    m_uStateAcknowledgementsPacketType = acksPacketType;
}

bool NetStateOutManager::Add(uint8_t type, NetOutSequencePacket* packet)
{
    if (m_uStateOutNum == kMaxStates || type < NetPacket::STATE_DATA_0 || type > NetPacket::STATE_DATA_7 ||
        packet == nullptr) {
        net_printf("NetStateOutManager: state stream of type %u refused\n", type);
        return false;
    }
    // With both flags false the stream is due at its first visit. The packet is only borrowed and
    // must outlive its registration here.
    m_StateOuts[m_uStateOutNum++] = {packet, type, false, false, 0, 0, 0};
    return true;
}

void NetStateOutManager::Remove(uint8_t type)
{
    for (uint32_t i = 0; i < m_uStateOutNum; ++i) {
        if (m_StateOuts[i].uPacketType != type)
            continue;
        for (uint32_t j = i; j + 1 < m_uStateOutNum; ++j)
            m_StateOuts[j] = m_StateOuts[j + 1];
        // The round-robin position is left alone; the modulo in SendStatePackets brings it back
        // into range.
        --m_uStateOutNum;
        return;
    }
}

NetStateOutManager::StateOut* NetStateOutManager::Find(uint32_t type)
{
    for (uint32_t i = 0; i < m_uStateOutNum; ++i)
        if (m_StateOuts[i].uPacketType == type)
            return &m_StateOuts[i];
    return nullptr;
}

bool NetStateOutManager::NeedsSending(StateOut& state) const
{
    const uint32_t current = state.pOutSequencePacket->GetSequenceNumber();
    // Sent without delay when the current number has not gone out yet or the peer has confirmed no
    // number at all.
    if (!state.bSentSequenceNumber || current != state.uSentSequenceNumber || !state.bRecipientSequenceNumber)
        return true;
    if (state.uRecipientSequenceNumber == current)
        return false;
    if (state.uRepeatSendDelay == 0)
        return true;
    // The test itself counts down, so it must be called once per visit; an extra call would
    // shorten the wait between repeats.
    --state.uRepeatSendDelay;
    return false;
}

void NetStateOutManager::SendStatePackets()
{
    if (m_uStateOutNum == 0 || m_SendCallback == nullptr)
        return;
    uint32_t position = m_uLastStateOutSent;
    for (uint32_t tries = 0; tries < m_uStateOutNum; ++tries) {
        // With three streams, position 2 is followed by 0; kNoneSent also leads to 0.
        position = position == kNoneSent ? 0 : (position + 1) % m_uStateOutNum;
        m_uLastStateOutSent = static_cast<uint8_t>(position);
        StateOut& state = m_StateOuts[position];
        // A packet its owner has not yet started has no content to send. Testing this first also
        // keeps NeedsSending from touching its delay.
        if (!state.pOutSequencePacket->HasSequenceNumber() || !NeedsSending(state))
            continue;
        state.bSentSequenceNumber = true;
        // Each send restarts the wait, whether the content was new or a repeat.
        state.uRepeatSendDelay = kRepeatDelay;
        state.uSentSequenceNumber = static_cast<uint16_t>(state.pOutSequencePacket->GetSequenceNumber());
        m_SendCallback(state.uPacketType, *state.pOutSequencePacket, m_pPeer);
        return;
    }
}

void NetStateOutManager::ReadPacket(uint8_t type, NetInPacket& payload)
{
    const bool request = type == m_uStateRequestPacketType;
    if (!request && type != m_uStateAcknowledgementsPacketType)
        return;
    const uint32_t entryBits = request ? kStreamIdBits : kAckBits;
    while (payload.GetBitsLeft() >= static_cast<int32_t>(entryBits)) {
        StateOut* state = Find(NetPacket::STATE_DATA_0 + payload.Read(kStreamIdBits));
        // Read before the null test, so that an unknown stream's entry is passed over whole and
        // the next one starts at the right bit.
        const uint32_t number = request ? 0 : payload.Read(NetSequencePacket::kNumberBits);
        if (state == nullptr)
            continue; // a stream this side does not send
        if (request) {
            // The peer holds nothing, so NeedsSending says yes at the next visit even if this
            // number was acknowledged earlier.
            state->bRecipientSequenceNumber = false;
        } else {
            state->uRecipientSequenceNumber = static_cast<uint16_t>(number);
            state->bRecipientSequenceNumber = true;
        }
    }
    // Fewer bits than one entry remain, 3 for a request or 13 for an acknowledgement; the whole
    // entries before them have already taken effect.
    if (payload.GetBitsLeft() > 0)
        ++g_NetRejectCounters.truncated;
}
