#pragma once

#include <cstdint>

// A fixed-size block pool over a buffer its owner supplies and frees. Free
// blocks are chained through their first word; allocation and release take
// constant time and never touch the buffer's neighbours.
class MessageAllocator {
public:
    // A free block: the next free one, or null at the end of the chain.
    struct sMsgAllocation {
        sMsgAllocation* m_pNext;
    };

    MessageAllocator() = default;
    MessageAllocator(const MessageAllocator&) = delete;
    MessageAllocator& operator=(const MessageAllocator&) = delete;

    // Carves `count` blocks of `size` bytes out of `buffer`, which must hold
    // Blocks(size, count) bytes and be aligned for a pointer.
    void Init(uint32_t size, uint32_t count, void* buffer);
    // Forgets the buffer; every field is zero again.
    void Shutdown();

    // A free block, or null when none is left.
    void* Allocate();
    // Returns a block of this pool. A block that is already free or not a
    // block of the pool is caught by an assertion and kept off the chain.
    void Free(void* p);
    bool InRange(const void* p) const;

    // The size of a block that holds `size` bytes: room for the chain's
    // pointer, and a multiple of its alignment so every block is aligned.
    static uint32_t BlockSize(uint32_t size);

    uint32_t m_uiMessageSize = 0;
    uint32_t m_uiTotalMessages = 0;
    uint32_t m_uiFreeMessages = 0;
    sMsgAllocation* m_pFree = nullptr;
    void* m_pBegin = nullptr;
    void* m_pEnd = nullptr; // one past the last block
};
