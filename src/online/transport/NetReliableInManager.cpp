/*
 * Receives one peer's reliable messages, which may arrive more than once, and acknowledges them by
 * id. ReadPacket drops old and repeated ids, then hands a new message to its channel's handler or
 * stores it until UpdateCallbacks finds one. Both paths record the id, and SendAcks later reports
 * the recorded ids not yet acknowledged. ReadHeaderPacket moves the oldest id forward, which frees
 * places in the id table; when that table is full, new messages are turned away.
 */
#include "online/transport/NetReliableInManager.h"

#include "foundation/bits/NetSizedOutPacket.h"
#include "online/transport/NetPacketBits.h"
#include "online/transport/NetRejectCounters.h"
#include "online/transport/NetReliableOutManager.h"
#include "online/transport/NetSequencePacket.h"

// Empties the ids and stored messages but leaves the handlers alone, whereas Reset clears the
// handlers and the peer but not the ids or messages.
void NetReliableInManager::Init(void* peer, NetSendCallback sendCallback, uint8_t headerPacketType,
                                uint8_t acksPacketType)
{
    m_pPeer = peer;
    m_SendCallback = sendCallback;
    m_uHeaderPacketType = headerPacketType;
    m_uAcksPacketType = acksPacketType;
    m_uPacketNum = 0;
    m_uReceivedIdNum = 0;
    m_uOldestId = 0;
}

void NetReliableInManager::Reset()
{
    m_pPeer = nullptr;
    for (uint32_t channel = 0; channel < kMaxChannels; ++channel)
        RemoveRecvCallback(static_cast<uint8_t>(channel));
}

void NetReliableInManager::AddRecvCallback(uint8_t channel, RecvCallback callback, void* userData)
{
    if (channel >= kMaxChannels)
        return;
    m_RecvCallbacks[channel] = callback;
    m_RecvCallbackUserData[channel] = userData;
}

void NetReliableInManager::RemoveRecvCallback(uint8_t channel)
{
    AddRecvCallback(channel, nullptr, nullptr);
}

void NetReliableInManager::ReadPacket(uint8_t channel, NetInPacket& payload)
{
    constexpr uint32_t kIdBits = NetReliableOutManager::kIdBits;
    if (channel > NetReliableOutManager::kMaxChannel) {
        ++g_NetRejectCounters.forged;
        return;
    }
    if (payload.GetBitsLeft() < static_cast<int32_t>(kIdBits)) {
        ++g_NetRejectCounters.truncated;
        return;
    }
    const auto id = static_cast<uint16_t>(payload.Read(kIdBits));
    // The sender already holds our acknowledgement of anything older.
    if (LoopingNumbersSubtract(id, m_uOldestId, kIdBits) < 0) {
        ++g_NetRejectCounters.stale;
        return;
    }
    for (uint32_t i = 0; i < m_uReceivedIdNum; ++i) {
        // A repeat never reaches the handler again; clearing the flag only makes the next SendAcks
        // include the id once more.
        if (m_ReceivedIds[i].uId == id) {
            m_ReceivedIds[i].bAckSent = false; // our acknowledgement was lost: again
            return;
        }
    }
    // A message whose id cannot be recorded must not be delivered, or its next arrival would look
    // new and be delivered twice.
    if (m_uReceivedIdNum == kMaxIds) {
        ++g_NetRejectCounters.overCount; // it comes again later
        return;
    }
    if (RecvCallback handler = m_RecvCallbacks[channel]; handler != nullptr) {
        NetInPacket message;
        message.Init(payload, static_cast<uint32_t>(payload.GetBitsLeft()));
        handler(message, m_pPeer, m_RecvCallbackUserData[channel]);
    } else {
        // Returning before the id is recorded means no acknowledgement goes out for a message that
        // was not kept.
        if (m_uPacketNum == kMaxPackets) {
            ++g_NetRejectCounters.overCount;
            return;
        }
        StoredPacket& stored = m_Packets[m_uPacketNum++];
        stored.uPacketType = channel;
        const auto left = static_cast<uint32_t>(payload.GetBitsLeft());
        stored.uBitsSize = left < kMaxStoredBits ? left : kMaxStoredBits;
        CopyBits(payload, stored.uBuffer, stored.uBitsSize);
    }
    // Reached only once the message was handed over or stored, so an acknowledgement stands for a
    // message this side has taken.
    m_ReceivedIds[m_uReceivedIdNum++] = {id, channel, false};
}

void NetReliableInManager::ReadHeaderPacket(NetInPacket& payload)
{
    constexpr uint32_t kIdBits = NetReliableOutManager::kIdBits;
    if (payload.GetBitsLeft() < static_cast<int32_t>(kIdBits)) {
        ++g_NetRejectCounters.truncated;
        return;
    }
    const auto oldest = static_cast<uint16_t>(payload.Read(kIdBits));
    // Ids wrap around, so they are compared by looping distance, not with a plain less-than. A
    // header that repeats the current oldest id or arrives late changes nothing.
    if (LoopingNumbersSubtract(m_uOldestId, oldest, kIdBits) >= 0)
        return;
    m_uOldestId = oldest;
    uint32_t kept = 0;
    // Closes the gaps in place, keeping the order; `kept` never passes i, so no unread entry is
    // overwritten. With a new oldest of 5, ids 3, 5 and 7 leave 5 and 7.
    for (uint32_t i = 0; i < m_uReceivedIdNum; ++i)
        if (LoopingNumbersSubtract(m_ReceivedIds[i].uId, oldest, kIdBits) >= 0)
            m_ReceivedIds[kept++] = m_ReceivedIds[i];
    m_uReceivedIdNum = static_cast<uint8_t>(kept);
}

void NetReliableInManager::SendAcks()
{
    // The group header has four bits for the count, stored less one, so 1 to 16 fit.
    constexpr uint32_t kMaxGroup = 16;
    NetSizedOutPacket<256> acks;
    // Each pass writes one group for the channel of the first pending id and marks its ids sent,
    // so the loop ends. Twenty pending ids on one channel make groups of 16 and 4, both in the
    // same sub-packet.
    for (;;) {
        const ReceivedId* first = nullptr;
        for (uint32_t i = 0; i < m_uReceivedIdNum && first == nullptr; ++i)
            if (!m_ReceivedIds[i].bAckSent)
                first = &m_ReceivedIds[i];
        if (first == nullptr)
            break;
        const uint8_t channel = first->uPacketType;
        uint32_t count = 0;
        for (uint32_t i = 0; i < m_uReceivedIdNum && count < kMaxGroup; ++i)
            count += !m_ReceivedIds[i].bAckSent && m_ReceivedIds[i].uPacketType == channel ? 1 : 0;
        // Channel in the high four bits, count less one in the low four: two ids on channel 3 give
        // 3 * 16 + 1 = 49.
        acks.Write(static_cast<uint32_t>(channel) << 4 | (count - 1), 8);
        for (uint32_t i = 0, written = 0; i < m_uReceivedIdNum && written < count; ++i) {
            ReceivedId& received = m_ReceivedIds[i];
            if (received.bAckSent || received.uPacketType != channel)
                continue;
            acks.Write(received.uId, NetReliableOutManager::kIdBits);
            received.bAckSent = true;
            ++written;
        }
    }
    if (acks.GetBitSize() != 0 && m_SendCallback != nullptr)
        m_SendCallback(m_uAcksPacketType, acks, m_pPeer);
}

void NetReliableInManager::UpdateCallbacks()
{
    for (uint32_t i = 0; i < m_uPacketNum;) {
        if (m_RecvCallbacks[m_Packets[i].uPacketType] == nullptr) {
            ++i;
            continue;
        }
        // Copied out because the shift below overwrites this slot. The message also leaves the
        // store before its handler runs, so a handler that reaches this manager again does not
        // find it there. The index stays put, as the next message has moved into its place.
        const StoredPacket stored = m_Packets[i];
        for (uint32_t j = i; j + 1 < m_uPacketNum; ++j)
            m_Packets[j] = m_Packets[j + 1];
        --m_uPacketNum;
        Deliver(stored);
    }
}

// Calls the handler without a null test; UpdateCallbacks has just checked that the channel has
// one.
void NetReliableInManager::Deliver(const StoredPacket& stored)
{
    NetInPacket message(stored.uBuffer, stored.uBitsSize, false);
    m_RecvCallbacks[stored.uPacketType](message, m_pPeer, m_RecvCallbackUserData[stored.uPacketType]);
}
