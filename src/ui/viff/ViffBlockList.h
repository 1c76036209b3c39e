#pragma once

#include <cstdint>

// Chunk headers of one kind (object definitions, fonts, text tables) kept in
// a list threaded through the headers' first two words, `next` and `prev`
// (big-endian arena addresses written at registration). The chunk
// registered last is first, so its entries hide older ones of the same hash.
template <typename Header>
class ViffBlockList {
public:
    Header* First() const { return m_pFirst; }

    void Register(Header* block)
    {
        block->prev = nullptr;
        block->next = m_pFirst;
        if (m_pFirst != nullptr)
            m_pFirst->prev = block;
        else
            m_pLast = block;
        m_pFirst = block;
    }

    // A block with both links null that is not first is not listed: nothing
    // happens.
    void Unregister(Header* block)
    {
        if (block->next.Address() == 0 && block->prev.Address() == 0 && block != m_pFirst)
            return;
        if (block->prev != nullptr)
            block->prev->next = block->next.get();
        else
            m_pFirst = block->next;
        if (block->next != nullptr)
            block->next->prev = block->prev.get();
        else
            m_pLast = block->prev;
        block->next = nullptr;
        block->prev = nullptr;
    }

private:
    Header* m_pFirst = nullptr;
    Header* m_pLast = nullptr;
};
