/*
 * Holds unacknowledged messages for one peer in a fixed array, in the order they were queued.
 * SendPacket writes a fresh id and the message into the next slot; SendPackets announces the front
 * id, ages the entries and sends the longest-waiting ones while the byte budget lasts;
 * ReadAcksPacket matches the peer's acknowledgements and takes entries out. Sending removes
 * nothing, so an entry stays due for later passes until it is acknowledged or cleared.
 */
#include "online/transport/NetReliableOutManager.h"

#include "online/NetLog.h"
#include "online/transport/NetRejectCounters.h"

void NetReliableOutManager::Init(void* peer, NetSendCallback sendCallback, uint16_t maxBytesPerSend,
                                 uint8_t headerPacketType)
{
    m_pPeer = peer;
    m_SendCallback = sendCallback;
    m_uMaxBytesPerSend = maxBytesPerSend;
    m_uHeaderPacketType = headerPacketType;
    m_uPacketNum = 0;
    m_uLastIdNum = 0;
}

bool NetReliableOutManager::SendPacket(const NetOutPacket& message, uint8_t channel, AckCallback ackCallback,
                                       void* userData)
{
    if (channel > kMaxChannel) {
        net_printf("NetReliableOutManager: channel %u refused\n", channel);
        return false;
    }
    if (message.GetBitSize() > kMaxMessageBits) {
        net_printf("NetReliableOutManager: a message of %u bits on channel %u refused\n", message.GetBitSize(),
                   channel);
        return false;
    }
    if (m_uPacketNum == kMaxPackets) {
        ++g_NetRejectCounters.overCount;
        net_printf("NetReliableOutManager: queue full, a message on channel %u dropped\n", channel);
        return false;
    }
    Packet& packet = m_Packets[m_uPacketNum++];
    packet.outPacket.Reset();
    // The refusals above come first, so a refused message uses up no id. One counter serves all
    // channels; the first id after Init is 1, and 65535 is followed by 0.
    packet.outPacket.Write(++m_uLastIdNum, kIdBits);
    packet.outPacket.Write(message);
    packet.uPacketType = channel;
    packet.uTick = 0;
    packet.ackCallback = ackCallback;
    packet.ackCallbackUserData = userData;
    return true;
}

void NetReliableOutManager::ClearPackets(uint8_t channel)
{
    for (uint32_t i = 0; i < m_uPacketNum;) {
        // After a removal i stays put, because the next entry has slid into that slot unchecked.
        if (m_Packets[i].uPacketType == channel)
            RemoveAt(i);
        else
            ++i;
    }
}

bool NetReliableOutManager::HasPackets(uint8_t channel) const
{
    for (uint32_t i = 0; i < m_uPacketNum; ++i)
        if (m_Packets[i].uPacketType == channel)
            return true;
    return false;
}

void NetReliableOutManager::SendPackets()
{
    if (m_uPacketNum == 0 || m_SendCallback == nullptr)
        return;
    NetSizedOutPacket<4> header;
    // Entries keep their queueing order, so slot 0 holds the oldest message still waiting.
    header.Write(IdOf(m_Packets[0]), kIdBits);
    m_SendCallback(m_uHeaderPacketType, header, m_pPeer);
    // Ageing comes before choosing: a tick of 0 in the loop below then means "sent in this pass"
    // and ends it once all have gone.
    for (uint32_t i = 0; i < m_uPacketNum; ++i)
        ++m_Packets[i].uTick;
    uint32_t budget = m_uMaxBytesPerSend;
    for (;;) {
        Packet* longest = nullptr;
        for (uint32_t i = 0; i < m_uPacketNum; ++i)
            if (longest == nullptr || m_Packets[i].uTick > longest->uTick)
                longest = &m_Packets[i];
        // A message that does not fit ends the pass, even if a shorter one would fit, so long ones
        // are not overtaken forever. With a budget of 70 and two 40-byte messages, the first
        // leaves 30; the second waits and goes first next time with tick 2.
        if (longest->uTick == 0 || longest->outPacket.GetByteSize() > budget)
            return;
        m_SendCallback(longest->uPacketType, longest->outPacket, m_pPeer);
        longest->uTick = 0;
        budget -= longest->outPacket.GetByteSize();
    }
}

void NetReliableOutManager::ReadAcksPacket(NetInPacket& payload)
{
    while (payload.GetBitsLeft() > 0) {
        if (payload.GetBitsLeft() < 8) {
            ++g_NetRejectCounters.truncated;
            return;
        }
        const uint32_t group = payload.Read(8);
        // The high four bits are the channel, the low four the number of ids less one: 0x32 is
        // channel 3 with three ids.
        const uint32_t channel = group >> 4;
        const uint32_t count = (group & 0xF) + 1;
        if (channel > kMaxChannel) {
            ++g_NetRejectCounters.forged;
            return;
        }
        for (uint32_t n = 0; n < count; ++n) {
            if (payload.GetBitsLeft() < static_cast<int32_t>(kIdBits)) {
                ++g_NetRejectCounters.truncated;
                return;
            }
            const uint32_t id = payload.Read(kIdBits);
            for (uint32_t i = 0; i < m_uPacketNum; ++i) {
                if (m_Packets[i].uPacketType != channel || IdOf(m_Packets[i]) != id)
                    continue;
                // The callback gets a reference into the slot, so it must run before RemoveAt
                // moves the next message there.
                if (m_Packets[i].ackCallback != nullptr)
                    m_Packets[i].ackCallback(static_cast<uint8_t>(channel), m_Packets[i].outPacket, m_pPeer,
                                             m_Packets[i].ackCallbackUserData);
                RemoveAt(i);
                break;
            }
        }
    }
}

uint32_t NetReliableOutManager::IdOf(const Packet& packet)
{
    const uint8_t* stored = packet.outPacket.GetData();
    // Counts on the id lying high byte first at the start of the store: bytes 1 and 2 give 258.
    return static_cast<uint32_t>(stored[0]) << 8 | stored[1];
}

void NetReliableOutManager::RemoveAt(uint32_t index)
{
    for (uint32_t i = index; i + 1 < m_uPacketNum; ++i)
        m_Packets[i] = m_Packets[i + 1];
    --m_uPacketNum;
}
