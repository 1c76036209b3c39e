#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

#include "script/VrnScriptHeap.h"

// Blocks of one size for the script values that are made and freed most
// (map entries, arrays and their smallest element storage): they come from
// chunks of slots taken from the script heap, so that making one costs no
// heap search and no lock, and blocks made together sit together. A new
// chunk has as many slots as the pool has blocks in use (at least
// kChunkBlocks, at most kMaxChunkBlocks), so that a pool that grows to n
// blocks asks the heap about log n times rather than n / kChunkBlocks; when
// the heap has no room for that, kChunkBlocks, then one slot are tried, so
// that a block is made wherever little more than its own size fits. A chunk
// goes back to the heap when its last block is freed; while blocks live,
// the pool holds at most kMaxChunkBlocks - 1 free slots per chunk that still
// has a block in use.
template <size_t kBlockSize, size_t kAlignment>
class VrnScriptBlockPool {
public:
    static constexpr int kChunkBlocks = 16;
    static constexpr int kMaxChunkBlocks = 256;

    // Room for one block, or null when the script heap is full.
    void* Allocate()
    {
        if (m_withRoom == nullptr && !NewChunk(ChunkBlocks()) && !NewChunk(kChunkBlocks) && !NewChunk(1))
            return nullptr;
        ++m_inUse;
        Chunk* chunk = m_withRoom;
        Slot* slot = chunk->free;
        chunk->free = slot->nextFree;
        if (++chunk->used == chunk->slots)
            Unlink(chunk); // full
        return slot->storage;
    }

    void Free(void* block)
    {
        Slot* slot = reinterpret_cast<Slot*>(block);
        Chunk* chunk = slot->chunk;
        if (chunk->used == chunk->slots)
            Link(chunk); // has room again
        PushFree(chunk, slot);
        --m_inUse;
        if (--chunk->used == 0) {
            Unlink(chunk);
            VrnScriptFree(chunk);
        }
    }

private:
    struct Chunk;
    struct Slot {
        union {
            alignas(kAlignment) unsigned char storage[kBlockSize]; // first: a block's address is its slot's
            Slot* nextFree;
        };
        Chunk* chunk;
    };
    // A chunk's header; its slots follow it.
    struct Chunk {
        Chunk* prev = nullptr; // among the chunks with a free slot
        Chunk* next = nullptr;
        Slot* free = nullptr;
        int used = 0;
        int slots = 0;
    };
    static constexpr size_t kHeaderSize = (sizeof(Chunk) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);

    int ChunkBlocks() const { return std::clamp(m_inUse, kChunkBlocks, kMaxChunkBlocks); }

    bool NewChunk(int slots)
    {
        void* block = VrnScriptAlloc(static_cast<uint32_t>(kHeaderSize + slots * sizeof(Slot)), nullptr);
        if (block == nullptr)
            return false;
        auto* chunk = new (block) Chunk;
        chunk->slots = slots;
        auto* first = reinterpret_cast<Slot*>(static_cast<unsigned char*>(block) + kHeaderSize);
        for (int i = 0; i < slots; ++i) {
            Slot* slot = new (&first[i]) Slot;
            slot->chunk = chunk;
            PushFree(chunk, slot);
        }
        Link(chunk);
        return true;
    }

    static void PushFree(Chunk* chunk, Slot* slot)
    {
        slot->nextFree = chunk->free;
        chunk->free = slot;
    }
    void Link(Chunk* chunk)
    {
        chunk->prev = nullptr;
        chunk->next = m_withRoom;
        if (m_withRoom != nullptr)
            m_withRoom->prev = chunk;
        m_withRoom = chunk;
    }
    void Unlink(Chunk* chunk)
    {
        (chunk->prev != nullptr ? chunk->prev->next : m_withRoom) = chunk->next;
        if (chunk->next != nullptr)
            chunk->next->prev = chunk->prev;
    }

    Chunk* m_withRoom = nullptr; // chunks with at least one free slot
    int m_inUse = 0;              // blocks
};
