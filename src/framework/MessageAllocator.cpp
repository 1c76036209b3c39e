#include "framework/MessageAllocator.h"

#include <cstddef>

#include "foundation/Assert.h"

uint32_t MessageAllocator::BlockSize(uint32_t size)
{
    constexpr uint32_t kAlign = alignof(sMsgAllocation);
    const uint32_t atLeast = size > sizeof(sMsgAllocation) ? size : uint32_t{sizeof(sMsgAllocation)};
    return (atLeast + kAlign - 1) / kAlign * kAlign;
}

void MessageAllocator::Init(uint32_t size, uint32_t count, void* buffer)
{
    KART_ASSERT(reinterpret_cast<uintptr_t>(buffer) % alignof(sMsgAllocation) == 0);
    m_uiMessageSize = BlockSize(size);
    m_uiTotalMessages = count;
    m_uiFreeMessages = count;
    auto* bytes = static_cast<unsigned char*>(buffer);
    m_pBegin = buffer;
    m_pEnd = bytes + std::size_t{m_uiMessageSize} * count;
    m_pFree = nullptr;
    // Chained from the last block back, so the chain runs in address order.
    for (uint32_t i = count; i-- > 0;) {
        auto* block = reinterpret_cast<sMsgAllocation*>(bytes + std::size_t{m_uiMessageSize} * i);
        block->m_pNext = m_pFree;
        m_pFree = block;
    }
}

void MessageAllocator::Shutdown()
{
    m_uiMessageSize = 0;
    m_uiTotalMessages = 0;
    m_uiFreeMessages = 0;
    m_pFree = nullptr;
    m_pBegin = nullptr;
    m_pEnd = nullptr;
}

void* MessageAllocator::Allocate()
{
    sMsgAllocation* block = m_pFree;
    if (block == nullptr)
        return nullptr;
    m_pFree = block->m_pNext;
    --m_uiFreeMessages;
    return block;
}

void MessageAllocator::Free(void* p)
{
    // A block freed twice would sit on the chain twice and be handed out to
    // two messages at once. Checked in every build: the chain holds at most
    // one pool's blocks, so the walk is short.
    bool valid = InRange(p) && (static_cast<unsigned char*>(p) - static_cast<unsigned char*>(m_pBegin)) %
                                      m_uiMessageSize == 0;
    for (const sMsgAllocation* f = m_pFree; valid && f != nullptr; f = f->m_pNext)
        valid = f != p;
    KART_ASSERT(valid);
    if (!valid)
        return;
    auto* block = static_cast<sMsgAllocation*>(p);
    block->m_pNext = m_pFree;
    m_pFree = block;
    ++m_uiFreeMessages;
}

bool MessageAllocator::InRange(const void* p) const
{
    // Compared as integers: the pointer may belong to another object.
    const auto a = reinterpret_cast<uintptr_t>(p);
    return a >= reinterpret_cast<uintptr_t>(m_pBegin) && a < reinterpret_cast<uintptr_t>(m_pEnd);
}
