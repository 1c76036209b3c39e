#pragma once

#include <cstddef>
#include <cstdint>

enum XoAllocationPool : uint32_t;

// Base of the library's classes. Their objects live in the audio heaps, made
// with the library's allocator (size x count bytes from a pool, see
// XoAL0_Allocate), whose memory comes back only when a whole heap is
// cleared; a few are made in the game's main heap with plain new. Deleting
// one runs its destructor and hands a main-heap block back; a block inside
// an audio heap is left to the heap.
class XoAL0_Object {
public:
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, uint32_t count, XoAllocationPool pool, uint32_t alignment) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
};
