#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_Object.h"

// One named bump allocator over a block of memory handed to it. Memory comes
// back only when the whole heap is cleared; a locked heap refuses both
// allocation and clearing (it marks a finished stage of the audio data).
// Under the sanitizer build a cleared heap is poisoned and each block it
// hands out afterwards is opened again, so that anything still pointing
// into a cleared heap is caught at its first use.
class XoAL0_Heap : public XoAL0_Object {
public:
    static constexpr uint32_t kNameLength = 32; // with the terminator

    XoAL0_Heap(uint8_t* buffer, uint32_t size, const char* name);
    explicit XoAL0_Heap(const char* name); // no memory yet
    // Opens what a clear poisoned: the memory goes back to its owner.
    virtual ~XoAL0_Heap();

    // Gives the heap new memory. A locked heap keeps its next pointer (and
    // says so); otherwise allocation starts again at `buffer`. Returns 0.
    uint32_t SetHeapPtr(uint8_t* buffer, uint32_t size);

    // A block of `size` bytes on `alignment` (as an address); null when the
    // heap is locked or the block does not fit, with a report. The next
    // pointer keeps the rounding even when the block then does not fit.
    void* Alloc(uint32_t size, uint32_t alignment);

    // Takes back `block` of `size` bytes when it is the last block handed
    // out and the heap is unlocked (a buffer refused as soon as it was
    // filled); false otherwise, and it stays until the heap is cleared.
    bool GiveBackLast(const void* block, uint32_t size);

    uint32_t Clear();  // 1 when locked
    uint32_t Lock();   // 1 when already locked
    uint32_t Unlock(); // 1 when already unlocked

    // Hands this locked heap's free space to `other`, which must have no
    // memory yet: 1 when `other` is null or this heap, this heap is unlocked,
    // or `other` already has memory.
    uint32_t TransferToHeap(XoAL0_Heap* other);

    uint32_t GetFreeSize() const;
    uint32_t GetUsedSize() const;
    uint32_t GetTotalSize() const { return m_BufferSize; }
    uint8_t* GetBaseAddress() const { return m_BufferPtr; }
    uint8_t* GetNextAddress() const { return m_NextAllocPtr; }
    bool Contains(const void* p) const;
    bool IsLocked() const { return m_Locked; }
    const char* GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return m_NameHash; }

    // The heap's report line (without its line end): name, hash, kilobytes
    // total, used and free, first and one-past-last arena address, and
    // whether it is locked or current.
    void OutputReport() const;

private:
    void SetName(const char* name);

    uint8_t* m_BufferPtr = nullptr;
    uint32_t m_BufferSize = 0;
    uint8_t* m_NextAllocPtr = nullptr;
    char m_Name[kNameLength] = {};
    uint32_t m_NameHash = 0;
    bool m_Locked = false;
    // The memory a clear poisoned (sanitizer build), opened when the heap goes.
    uint8_t* m_PoisonedPtr = nullptr;
    uint32_t m_PoisonedSize = 0;
};
