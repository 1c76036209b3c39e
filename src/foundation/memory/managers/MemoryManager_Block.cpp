#include "foundation/memory/managers/MemoryManager_Block.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/memory/ArenaLink.h"
#include "foundation/memory/debug/MemDebugBreak.h"
#include "foundation/memory/debug/MemPoison.h"
#include "platform/os/HostArena.h"

namespace {

// Callers hand in buffers of exactly number x size bytes on a multiple of 4,
// which would not fit after a larger shift.
constexpr uint32_t kAlignment = std::min<uint32_t>(g_memory_base_alignment, 4);
constexpr uint32_t kMinBlock = 8;
constexpr uint32_t kLinkOffset = 4; // the link is the second word

// Blocks of an odd size leave the link unaligned, so it is moved bytewise.
KART_MEM_NO_ASAN uint32_t LoadLink(const uint8_t* block)
{
    const uint8_t* b = block + kLinkOffset;
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

KART_MEM_NO_ASAN void StoreLink(uint8_t* block, uint32_t link)
{
    uint8_t* b = block + kLinkOffset;
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(link >> (8 * i));
}

} // namespace

// The owner's buffer outlives the pool's use of it; hand it back unpoisoned.
MemoryManager_Block::~MemoryManager_Block()
{
    if (m_p_begin != nullptr)
        MemUnpoison(m_p_begin, m_p_end - m_p_begin);
}

KART_MEM_NO_ASAN bool MemoryManager_Block::Bind(void* begin, const void* limit, uint32_t blockSize,
                                                uint32_t numBlocks)
{
    const uint32_t size = std::max(blockSize, kMinBlock);
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + kAlignment - 1) & ~uintptr_t{kAlignment - 1};
    const uint64_t bytes = uint64_t{size} * numBlocks;
    if (numBlocks == 0 || first > reinterpret_cast<uintptr_t>(limit) ||
        bytes > reinterpret_cast<uintptr_t>(limit) - first)
        return false;
    m_block_size = size;
    m_num_blocks = numBlocks;
    m_p_begin = reinterpret_cast<uint8_t*>(first);
    m_p_end = m_p_begin + bytes;
    // Links are arena addresses.
    KART_ASSERT(host_arena::Contains(m_p_begin) && host_arena::Contains(m_p_end - 1));
    m_p_first_free = nullptr;
    m_p_fresh = m_p_begin;
    MemPoison(m_p_begin, bytes);
    return true;
}

KART_MEM_NO_ASAN void* MemoryManager_Block::Alloc(uint32_t size)
{
    if (size > m_block_size)
        return nullptr;
    uint8_t* block = m_p_first_free;
    if (block != nullptr) {
        uint8_t* next = arena_link::Target<uint8_t>(LoadLink(block));
        m_p_first_free = next == m_p_end ? nullptr : next;
    } else if (m_p_fresh != m_p_end) {
        block = m_p_fresh;
        m_p_fresh += m_block_size;
    } else {
        return nullptr;
    }
    MemExpose(block, m_block_size, size);
    return block;
}

// A block freed twice would sit on the list twice and go to two owners. A
// fresh block was never handed out. Every block on the list holds a link in
// its second word; only when this block's word reads as one is the list
// walked to see whether it is really on it. Live blocks seldom hold the arena
// address of a block of their own pool there.
KART_MEM_NO_ASAN bool MemoryManager_Block::IsFree(const uint8_t* block) const
{
    if (block >= m_p_fresh)
        return true;
    const uint8_t* link = arena_link::Target<uint8_t>(LoadLink(block));
    const bool looksFree =
        link == m_p_end || (link >= m_p_begin && link < m_p_end && (link - m_p_begin) % m_block_size == 0);
    if (!looksFree)
        return false;
    uint32_t steps = 0;
    for (const uint8_t* f = m_p_first_free; f != nullptr && steps++ < m_num_blocks;) {
        if (f == block)
            return true;
        const uint8_t* next = arena_link::Target<uint8_t>(LoadLink(f));
        f = next == m_p_end ? nullptr : next;
    }
    return false;
}

KART_MEM_NO_ASAN void MemoryManager_Block::Free(void* block)
{
    auto* b = static_cast<uint8_t*>(block);
    if (b < m_p_begin || b >= m_p_end || (b - m_p_begin) % m_block_size != 0) {
        MemDebugBreak("block pool: free of %p, which is not a block of the pool", block);
        return;
    }
    if (IsFree(b)) {
        MemDebugBreak("block pool: free of %p, which is already free", block);
        return;
    }
    MemPoison(b, m_block_size);
    StoreLink(b, arena_link::AddressOf(m_p_first_free == nullptr ? m_p_end : m_p_first_free));
    m_p_first_free = b;
}
