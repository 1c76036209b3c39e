/*
 * Hands out memory from a single block by moving one pointer: below m_NextAllocPtr is used, above
 * it is free. Alloc moves it up, GiveBackLast takes it down by one block and Clear returns it to
 * the start. Locking stops all three, which is what lets TransferToHeap give the free rest to
 * another heap. The heap does not own its memory, so the destructor only lifts the poisoning that
 * Clear left.
 */
#include "audio/al0/XoAL0_Heap.h"

#include <cstdio>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "foundation/memory/debug/MemPoison.h"
#include "platform/os/HostArena.h"

namespace {

void PrintLocked(const char* name, const char* what)
{
    XoOutput("XoA: ERROR- The %s heap is locked - can not %s\n", name, what);
}

uintptr_t RoundUp(uintptr_t address, uint32_t alignment)
{
    // An alignment of 0 acts as 1, which avoids dividing by zero. Dividing also allows steps that
    // are not powers of two; 0x1005 on 32 gives 0x1020.
    const uintptr_t step = alignment != 0 ? alignment : 1;
    return (address + step - 1) / step * step;
}

} // namespace

XoAL0_Heap::XoAL0_Heap(uint8_t* buffer, uint32_t size, const char* name)
    : m_BufferPtr(buffer), m_BufferSize(size), m_NextAllocPtr(buffer)
{
    SetName(name);
}

XoAL0_Heap::XoAL0_Heap(const char* name) { SetName(name); }

XoAL0_Heap::~XoAL0_Heap() { MemUnpoison(m_PoisonedPtr, m_PoisonedSize); }

void XoAL0_Heap::SetName(const char* name)
{
    // Longer names are cut to 31 characters and the hash is taken from the cut name, so a lookup
    // must hash that same text.
    std::snprintf(m_Name, sizeof(m_Name), "%s", name != nullptr ? name : "");
    m_NameHash = XoAL0_Hash_String(m_Name);
}

uint32_t XoAL0_Heap::SetHeapPtr(uint8_t* buffer, uint32_t size)
{
    m_BufferPtr = buffer;
    m_BufferSize = size;
    if (m_Locked)
        PrintLocked(m_Name, "clear the heap");
    else
        m_NextAllocPtr = buffer;
    return 0;
}

void* XoAL0_Heap::Alloc(uint32_t size, uint32_t alignment)
{
    if (m_Locked) {
        PrintLocked(m_Name, "allocate from this heap");
        return nullptr;
    }
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_BufferPtr) + m_BufferSize;
    uintptr_t next = RoundUp(reinterpret_cast<uintptr_t>(m_NextAllocPtr), alignment);
    // A rounding past the end keeps the heap full rather than past its memory.
    if (next > end)
        next = end;
    m_NextAllocPtr = reinterpret_cast<uint8_t*>(next);
    // Since next was held to the end, the subtraction can't wrap. Take 100 bytes at 0x1000 with 90
    // used: on 32 the pointer goes from 0x105A to 0x1060, 4 bytes remain, and a request for 8
    // fails.
    if (m_BufferPtr == nullptr || size > end - next) {
        XoOutput("XoA: Failed to allocate %.2f KB in heap:%s\n", static_cast<double>(size) / 1024.0, m_Name);
        OutputReport();
        return nullptr;
    }
    m_NextAllocPtr += size;
    MemUnpoison(reinterpret_cast<void*>(next), size);
    if (g_DebugAudioAlloc)
        XoOutput("XoA: XoAL0_Heap '%s': Alloc %0.2fkB   Remain %0.2fkB\n", m_Name, static_cast<double>(size) / 1024.0,
                 static_cast<double>(GetFreeSize()) / 1024.0);
    return reinterpret_cast<void*>(next);
}

bool XoAL0_Heap::GiveBackLast(const void* block, uint32_t size)
{
    const auto* start = static_cast<const uint8_t*>(block);
    // Only the last block ends at the next pointer. After 40 bytes at 0x1020 the pointer is
    // 0x1048, and the difference of 40 matches. Padding skipped to align the block is not
    // returned.
    if (m_Locked || !Contains(block) || static_cast<uint32_t>(m_NextAllocPtr - start) != size)
        return false;
    m_NextAllocPtr -= size;
    return true;
}

uint32_t XoAL0_Heap::Clear()
{
    if (m_Locked) {
        PrintLocked(m_Name, "clear the heap");
        return 1;
    }
    m_NextAllocPtr = m_BufferPtr;
    if (m_BufferPtr != nullptr) {
        // The range of the previous clear is opened first, because SetHeapPtr may have changed the
        // buffer since and the old memory would stay poisoned.
        MemUnpoison(m_PoisonedPtr, m_PoisonedSize);
        MemPoison(m_BufferPtr, m_BufferSize);
        m_PoisonedPtr = m_BufferPtr;
        m_PoisonedSize = m_BufferSize;
    }
    return 0;
}

uint32_t XoAL0_Heap::Lock()
{
    if (m_Locked)
        return 1;
    m_Locked = true;
    return 0;
}

uint32_t XoAL0_Heap::Unlock()
{
    if (!m_Locked)
        return 1;
    m_Locked = false;
    return 0;
}

uint32_t XoAL0_Heap::TransferToHeap(XoAL0_Heap* other)
{
    // The lock matters because this heap keeps its size and pointer: if it were unlocked and
    // allocated again, it would hand out the bytes now given to `other`.
    if (other == nullptr || other == this || !m_Locked || other->m_BufferPtr != nullptr)
        return 1;
    other->m_BufferPtr = m_NextAllocPtr;
    other->m_BufferSize = GetFreeSize();
    if (other->m_Locked)
        PrintLocked(other->m_Name, "clear the heap");
    else
        other->m_NextAllocPtr = other->m_BufferPtr;
    return 0;
}

uint32_t XoAL0_Heap::GetFreeSize() const
{
    return m_BufferSize - static_cast<uint32_t>(m_NextAllocPtr - m_BufferPtr);
}

uint32_t XoAL0_Heap::GetUsedSize() const { return static_cast<uint32_t>(m_NextAllocPtr - m_BufferPtr); }

bool XoAL0_Heap::Contains(const void* p) const
{
    const auto address = reinterpret_cast<uintptr_t>(p);
    const auto base = reinterpret_cast<uintptr_t>(m_BufferPtr);
    // Comparing the distance from the base avoids overflow in base plus size. The end itself is
    // outside: 100 bytes at 0x1000 include 0x1063 but not 0x1064.
    return m_BufferPtr != nullptr && address >= base && address - base < m_BufferSize;
}

void XoAL0_Heap::OutputReport() const
{
    const int32_t total = static_cast<int32_t>(m_BufferSize / 1024);
    const int32_t used = static_cast<int32_t>(GetUsedSize() / 1024);
    const uint32_t start = m_BufferPtr != nullptr ? ToArenaAddress(m_BufferPtr) : 0;
    XoOutput("XoA: Name:%s  ID:0x%08X  Total:%5iK  Alloc:%5iK  Remain:%5iK  Start:0x%08X  End:0x%08X%s%s\n", m_Name,
             m_NameHash, total, used, total - used, start, start + m_BufferSize, m_Locked ? " ** LOCKED **" : "",
             XoAL0_HeapManager::IsCurrentHeap(this) ? " ** ACTIVE **" : "");
}
