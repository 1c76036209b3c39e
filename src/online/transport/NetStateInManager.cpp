/*
 * Receives numbered state streams from one peer and passes each newer copy to its stream's
 * handler. ReadPacket marks the stream for acknowledgement, lets the sequence packet judge the
 * number and stores what the handler refuses; UpdateCallbacks offers the stored content again.
 * SendPackets asks for streams that have taken nothing yet and acknowledges the others. Each slot
 * owns its stored buffer, so code that moves or drops slots must keep exactly one owner.
 */
#include "online/transport/NetStateInManager.h"

#include <new>

#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetLog.h"
#include "online/transport/NetPacketBits.h"
#include "online/transport/NetStateOutManager.h"

void NetStateInManager::Reset()
{
    // Buffers are freed while the count still tells which slots are in use.
    for (uint32_t i = 0; i < m_uStateInNum; ++i)
        FreeStored(m_StateIns[i]);
    m_pPeer = nullptr;
    m_uStateInNum = 0;
}

void NetStateInManager::Init(void* peer, NetSendCallback sendCallback, uint8_t requestPacketType,
                             uint8_t acksPacketType)
{
    m_pPeer = peer;
    m_SendCallback = sendCallback;
    m_uStateRequestPacketType = requestPacketType;
    m_uStateAcknowledgementsPacketType = acksPacketType;
}

bool NetStateInManager::Add(uint8_t type, RecvCallback callback, void* userData)
{
    if (m_uStateInNum == kMaxStates || type < NetPacket::STATE_DATA_0 || type > NetPacket::STATE_DATA_7) {
        net_printf("NetStateInManager: state stream of type %u refused\n", type);
        return false;
    }
    StateIn& state = m_StateIns[m_uStateInNum++];
    // The slot may have served a removed stream; clearing its number lets the first copy in and
    // has the stream requested.
    state.inSequencePacket.Reset(NetInSequencePacket::REJECT_SAME_AND_OLD);
    state.recvCallback = callback;
    state.userData = userData;
    state.uPacketType = type;
    state.bAcknowledgmentRequired = false;
    state.uCallbackPacketBitSize = 0;
    // Overwritten without a delete, because slots past the count own nothing: Remove and Reset see
    // to that.
    state.pCallbackPacketBuffer = nullptr;
    return true;
}

void NetStateInManager::Remove(uint8_t type)
{
    for (uint32_t i = 0; i < m_uStateInNum; ++i) {
        if (m_StateIns[i].uPacketType != type)
            continue;
        FreeStored(m_StateIns[i]);
        for (uint32_t j = i; j + 1 < m_uStateInNum; ++j)
            m_StateIns[j] = m_StateIns[j + 1];
        // The shift copied pointers, so the vacated last slot still names a buffer its neighbour
        // now owns. It is cleared, not freed, to avoid a double delete.
        m_StateIns[--m_uStateInNum].pCallbackPacketBuffer = nullptr;
        return;
    }
}

bool NetStateInManager::IsAdded(uint8_t type) const
{
    for (uint32_t i = 0; i < m_uStateInNum; ++i)
        if (m_StateIns[i].uPacketType == type)
            return true;
    return false;
}

NetStateInManager::StateIn* NetStateInManager::Find(uint32_t type)
{
    for (uint32_t i = 0; i < m_uStateInNum; ++i)
        if (m_StateIns[i].uPacketType == type)
            return &m_StateIns[i];
    return nullptr;
}

void NetStateInManager::FreeStored(StateIn& state)
{
    delete[] state.pCallbackPacketBuffer;
    state.pCallbackPacketBuffer = nullptr;
    state.uCallbackPacketBitSize = 0;
}

void NetStateInManager::ReadPacket(uint8_t type, NetInPacket& payload)
{
    StateIn* state = Find(type);
    if (state == nullptr)
        return;
    // Every copy, taken or not, is acknowledged: the acknowledgement may be
    // what was lost.
    state->bAcknowledgmentRequired = true;
    if (!state->inSequencePacket.Start(payload))
        return;
    // Older stored content goes first, so the handler is never offered it after this newer copy.
    FreeStored(*state);
    if (state->recvCallback == nullptr || state->recvCallback(state->inSequencePacket, m_pPeer, state->userData))
        return;
    // The number is already taken and will be acknowledged, so the peer may not send this content
    // again; hence the stored copy. It starts at the cursor, so a handler that wants the whole
    // content again must refuse before reading any of it.
    const int32_t left = state->inSequencePacket.GetBitsLeft();
    if (left <= 0)
        return;
    const auto bits = static_cast<uint32_t>(left);
    // Rounded up to whole bytes: 13 bits need 2. If the allocation fails, the content is dropped.
    state->pCallbackPacketBuffer = new (std::nothrow) uint8_t[(bits + 7) / 8];
    if (state->pCallbackPacketBuffer == nullptr)
        return;
    CopyBits(state->inSequencePacket, state->pCallbackPacketBuffer, bits);
    state->uCallbackPacketBitSize = bits;
}

void NetStateInManager::SendPackets()
{
    if (m_SendCallback == nullptr)
        return;
    NetSizedOutPacket<256> request;
    // Streams are named by their offset from the first state type, so type 34 goes out as 2. The
    // request is repeated each pass until a copy is taken.
    for (uint32_t i = 0; i < m_uStateInNum; ++i)
        if (!m_StateIns[i].inSequencePacket.HasSequenceNumber())
            request.Write(m_StateIns[i].uPacketType - NetPacket::STATE_DATA_0, NetStateOutManager::kStreamIdBits);
    if (request.GetBitSize() != 0)
        m_SendCallback(m_uStateRequestPacketType, request, m_pPeer);
    NetSizedOutPacket<256> acks;
    for (uint32_t i = 0; i < m_uStateInNum; ++i) {
        StateIn& state = m_StateIns[i];
        // A stream that holds no number yet is asked for above instead: an
        // acknowledgement would name a number it never took.
        if (!state.bAcknowledgmentRequired || !state.inSequencePacket.HasSequenceNumber())
            continue;
        // Several copies since the last pass share one acknowledgement. It names the number held,
        // not the one that arrived: with 7 held, a late copy of 5 is answered with 7.
        state.bAcknowledgmentRequired = false;
        acks.Write(state.uPacketType - NetPacket::STATE_DATA_0, NetStateOutManager::kStreamIdBits);
        acks.Write(state.inSequencePacket.GetSequenceNumber(), NetSequencePacket::kNumberBits);
    }
    if (acks.GetBitSize() != 0)
        m_SendCallback(m_uStateAcknowledgementsPacketType, acks, m_pPeer);
}

void NetStateInManager::UpdateCallbacks()
{
    for (uint32_t i = 0; i < m_uStateInNum; ++i) {
        StateIn& state = m_StateIns[i];
        if (state.pCallbackPacketBuffer == nullptr || state.recvCallback == nullptr)
            continue;
        // A new reader each time, so the handler starts at the beginning of the stored bits
        // however far it read before.
        NetInPacket stored(state.pCallbackPacketBuffer, state.uCallbackPacketBitSize, false);
        if (state.recvCallback(stored, m_pPeer, state.userData))
            FreeStored(state);
    }
}
