#pragma once

#include <cstdint>

// The alignment the block pool would use for its buffers; it takes the
// smaller of this and 4 (see Bind).
inline constexpr uint32_t g_memory_base_alignment = 64;

// A pool of equal blocks over a buffer its owner provides in the arena:
// allocation pops a free list, freeing pushes onto it, last in first out. No
// lock, no records, no statistics. A block on the free list keeps in its
// second 32-bit word the arena address of the next one (the pool's end after
// the last) and leaves its first word as it was; so a block is at least 8
// bytes. The buffer is touched only as blocks are handed out: blocks from
// m_p_fresh up were never handed out and are not linked; they are handed out
// in address order once the list is empty, as a list of every block would.
class MemoryManager_Block {
public:
    MemoryManager_Block() = default;
    MemoryManager_Block(const MemoryManager_Block&) = delete;
    MemoryManager_Block& operator=(const MemoryManager_Block&) = delete;
    ~MemoryManager_Block();

    // Lays `numBlocks` blocks of max(blockSize, 8) bytes from `begin`
    // (rounded up to 4) and links them in address order. False, linking
    // nothing, when they would pass `limit` or there are no blocks.
    bool Bind(void* begin, const void* limit, uint32_t blockSize, uint32_t numBlocks);

    // Null when `size` exceeds the block size or no block is free.
    void* Alloc(uint32_t size);
    // An address that is not a block of this pool, or a block already free,
    // is reported and changes nothing.
    void Free(void* block);

    uint32_t GetBlockSize() const { return m_block_size; }

private:
    bool IsFree(const uint8_t* block) const;

    uint32_t m_block_size = 0;
    uint32_t m_num_blocks = 0;
    uint8_t* m_p_first_free = nullptr;
    uint8_t* m_p_begin = nullptr;
    uint8_t* m_p_end = nullptr;
    uint8_t* m_p_fresh = nullptr; // the first block never handed out
};
