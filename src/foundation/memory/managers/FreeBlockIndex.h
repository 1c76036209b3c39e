#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/memory/debug/MemPoison.h"
#include "platform/os/HostArena.h"

// An index over a list manager's free blocks, kept beside its address-ordered
// free list, so that the first block that fits, from either end, and the
// place of a block being freed are found without walking the list. It gives
// exactly the answers of that walk.
//
// The managed range is cut into chunks of 2^shift bytes. For each chunk the
// index keeps the lowest free block whose header lies in it (m_pFirst) and,
// in the leaves of a tree of maxima over the chunks (m_pTree: node i has
// children 2i and 2i + 1, the leaves start at m_leaves, in chunk order), the
// size of its largest free block. The free blocks of one chunk are
// consecutive in the free list, so a chunk is searched by following the list
// from its lowest block; the tree finds the nearest chunk, on either side,
// with a block of at least a given size.
//
// `List` reads the manager's headers by arena address: static Size, Next and
// Prev (the free-list neighbours). The manager tells the index about every
// change to its free list once the list is consistent again. The tables live
// in host memory of their own, outside the arena, and are touched only as
// chunks are used.
template <typename List>
class FreeBlockIndex {
public:
    static constexpr uint32_t kNone = 0;

    FreeBlockIndex() = default;
    FreeBlockIndex(const FreeBlockIndex&) = delete;
    FreeBlockIndex& operator=(const FreeBlockIndex&) = delete;
    ~FreeBlockIndex() { Release(); }

    // An empty index over [lo, lo + bytes); the free list ends at `end`.
    void Reset(uint32_t lo, uint32_t bytes, uint32_t shift, uint32_t end)
    {
        Release();
        m_lo = lo;
        m_shift = shift;
        m_end = end;
        const uint32_t chunks = static_cast<uint32_t>((uint64_t{bytes} + (uint32_t{1} << shift) - 1) >> shift);
        m_leaves = 1;
        while (m_leaves < chunks)
            m_leaves *= 2;
        m_mappedBytes = size_t{3} * m_leaves * sizeof(uint32_t);
        m_pTree = static_cast<uint32_t*>(host_arena::MapSideMemory(m_mappedBytes));
        m_pFirst = m_pTree + 2 * size_t{m_leaves};
    }

    // A block joined the free list with `size` bytes.
    void Insert(uint32_t block, uint32_t size)
    {
        const uint32_t c = ChunkOf(block);
        if (m_pFirst[c] == kNone || block < m_pFirst[c])
            m_pFirst[c] = block;
        Raise(c, size);
    }

    // `block` (of `size` bytes) left the free list and `replacement` took
    // its place there, as when a block is split or its header moves.
    void Replace(uint32_t block, uint32_t size, uint32_t replacement, uint32_t replacementSize)
    {
        const uint32_t c = ChunkOf(block);
        if (ChunkOf(replacement) != c) {
            Erase(block, size, replacement);
            Insert(replacement, replacementSize);
            return;
        }
        if (m_pFirst[c] == block)
            m_pFirst[c] = replacement;
        if (replacementSize >= Leaf(c))
            Raise(c, replacementSize);
        else if (size == Leaf(c))
            Recount(c);
    }

    // A block of `size` bytes left the free list; `next` is the block that
    // followed it there.
    void Erase(uint32_t block, uint32_t size, uint32_t next)
    {
        const uint32_t c = ChunkOf(block);
        if (m_pFirst[c] == block)
            m_pFirst[c] = next != m_end && ChunkOf(next) == c ? next : kNone;
        if (size == Leaf(c))
            Recount(c);
    }

    // A block on the free list changed size where it is.
    void Resize(uint32_t block, uint32_t oldSize, uint32_t newSize)
    {
        const uint32_t c = ChunkOf(block);
        if (newSize > Leaf(c))
            Raise(c, newSize);
        else if (oldSize == Leaf(c) && newSize < oldSize)
            Recount(c);
    }

    uint32_t Largest() const { return m_pTree != nullptr ? m_pTree[1] : 0; }

    // The lowest free block of at least `need` bytes; kNone when none.
    KART_MEM_NO_ASAN uint32_t First(uint32_t need) const { return FirstInChunk(Forward(0, need), need); }

    // The next free block above `block` (which is on the free list) of at
    // least `need` bytes.
    KART_MEM_NO_ASAN uint32_t After(uint32_t block, uint32_t need) const
    {
        const uint32_t c = ChunkOf(block);
        for (uint32_t b = List::Next(block); b != m_end && ChunkOf(b) == c; b = List::Next(b)) {
            if (List::Size(b) >= need)
                return b;
        }
        return c + 1 < m_leaves ? FirstInChunk(Forward(c + 1, need), need) : kNone;
    }

    // The lowest free block above `address`, which is not on the free list.
    KART_MEM_NO_ASAN uint32_t Above(uint32_t address) const
    {
        const uint32_t c = ChunkOf(address);
        for (uint32_t b = m_pFirst[c]; b != kNone && b != m_end && ChunkOf(b) == c; b = List::Next(b)) {
            if (b > address)
                return b;
        }
        return c + 1 < m_leaves ? FirstInChunk(Forward(c + 1, 1), 1) : kNone;
    }

    // The highest free block of at least `need` bytes.
    KART_MEM_NO_ASAN uint32_t Last(uint32_t need) const { return LastInChunk(Backward(m_leaves - 1, need), need); }

    // The next free block below `block` (which is on the free list) of at
    // least `need` bytes.
    KART_MEM_NO_ASAN uint32_t Before(uint32_t block, uint32_t need) const
    {
        const uint32_t c = ChunkOf(block);
        if (block != m_pFirst[c]) {
            for (uint32_t b = List::Prev(block);; b = List::Prev(b)) {
                if (List::Size(b) >= need)
                    return b;
                if (b == m_pFirst[c])
                    break;
            }
        }
        return c > 0 ? LastInChunk(Backward(c - 1, need), need) : kNone;
    }

    // Null when the index holds what the free list, which starts at `first`
    // and has been checked, says; else what is wrong.
    KART_MEM_NO_ASAN const char* Disagreement(uint32_t first) const
    {
        if (m_pTree == nullptr)
            return first == m_end ? nullptr : "the free-block index is missing";
        uint32_t b = first;
        for (uint32_t c = 0; c < m_leaves; ++c) {
            uint32_t largest = 0;
            const uint32_t lowest = b != m_end && ChunkOf(b) == c ? b : kNone;
            for (; b != m_end && ChunkOf(b) == c; b = List::Next(b))
                largest = std::max(largest, List::Size(b));
            if (m_pFirst[c] != lowest || Leaf(c) != largest)
                return "the free-block index disagrees with the free list";
        }
        if (b != m_end)
            return "a free block lies outside the free-block index";
        for (uint32_t n = m_leaves - 1; n >= 1; --n) {
            if (m_pTree[n] != std::max(m_pTree[2 * n], m_pTree[2 * n + 1]))
                return "the free-block index's tree is inconsistent";
        }
        return nullptr;
    }

private:
    static constexpr uint32_t kNoChunk = 0xFFFFFFFFu;

    uint32_t ChunkOf(uint32_t address) const { return (address - m_lo) >> m_shift; }
    uint32_t Leaf(uint32_t c) const { return m_pTree[m_leaves + c]; }

    // Raises a chunk's largest size: its ancestors only need raising, up to
    // the first that is already as large.
    void Raise(uint32_t c, uint32_t size)
    {
        uint32_t n = m_leaves + c;
        if (m_pTree[n] >= size)
            return;
        for (; n >= 1 && m_pTree[n] < size; n /= 2)
            m_pTree[n] = size;
    }

    // Sets a chunk's largest size and carries it up while it changes a maximum.
    void SetLeaf(uint32_t c, uint32_t size)
    {
        uint32_t n = m_leaves + c;
        m_pTree[n] = size;
        for (n /= 2; n >= 1; n /= 2) {
            const uint32_t largest = std::max(m_pTree[2 * n], m_pTree[2 * n + 1]);
            if (m_pTree[n] == largest)
                break;
            m_pTree[n] = largest;
        }
    }

    KART_MEM_NO_ASAN void Recount(uint32_t c)
    {
        uint32_t largest = 0;
        for (uint32_t b = m_pFirst[c]; b != kNone && b != m_end && ChunkOf(b) == c; b = List::Next(b))
            largest = std::max(largest, List::Size(b));
        SetLeaf(c, largest);
    }

    // The nearest chunk from `c` up (kUp) or down with a block of at least
    // `need` (> 0) bytes: climb until the sibling on that side qualifies,
    // then descend, nearest child first.
    template <bool kUp>
    uint32_t Nearest(uint32_t c, uint32_t need) const
    {
        uint32_t n = m_leaves + c;
        if (m_pTree[n] >= need)
            return c;
        for (;;) {
            if (n == 1)
                return kNoChunk;
            if ((n & 1) == (kUp ? 0u : 1u) && m_pTree[n ^ 1] >= need) {
                n ^= 1;
                break;
            }
            n /= 2;
        }
        while (n < m_leaves) {
            const uint32_t nearer = 2 * n + (kUp ? 0 : 1);
            n = m_pTree[nearer] >= need ? nearer : nearer ^ 1;
        }
        return n - m_leaves;
    }
    uint32_t Forward(uint32_t c, uint32_t need) const { return Nearest<true>(c, need); }
    uint32_t Backward(uint32_t c, uint32_t need) const { return Nearest<false>(c, need); }

    KART_MEM_NO_ASAN uint32_t FirstInChunk(uint32_t c, uint32_t need) const
    {
        if (c == kNoChunk)
            return kNone;
        uint32_t b = m_pFirst[c];
        while (List::Size(b) < need)
            b = List::Next(b);
        return b;
    }

    KART_MEM_NO_ASAN uint32_t LastInChunk(uint32_t c, uint32_t need) const
    {
        if (c == kNoChunk)
            return kNone;
        uint32_t found = kNone;
        for (uint32_t b = m_pFirst[c]; b != m_end && ChunkOf(b) == c; b = List::Next(b)) {
            if (List::Size(b) >= need)
                found = b;
        }
        return found;
    }

    void Release()
    {
        if (m_pTree != nullptr)
            host_arena::UnmapSideMemory(m_pTree, m_mappedBytes);
        m_pTree = nullptr;
        m_pFirst = nullptr;
    }

    uint32_t* m_pTree = nullptr;
    uint32_t* m_pFirst = nullptr;
    size_t m_mappedBytes = 0;
    uint32_t m_leaves = 0;
    uint32_t m_lo = 0;
    uint32_t m_shift = 0;
    uint32_t m_end = 0;
};
