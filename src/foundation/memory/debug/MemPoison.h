#pragma once

#include <cstddef>

// Under the sanitizer build the managers poison free blocks and block
// headers, so that an overflow from an allocated block into them is caught
// even though these heaps, not the sanitizer's, serve the memory. The manager
// code that reads and writes headers is built without address checks
// (KART_MEM_NO_ASAN); everything else sees poisoned bytes as unaddressable.
// An allocated block is addressable only up to the size asked for: its tail
// up to the block's rounded size stays poisoned (MemExpose), so that a read
// past the requested size is caught too. Elsewhere all of this compiles to
// nothing.

//
// The leak checker does not look inside the banks on its own; a bank is
// registered with it (MemScanForLeaks), so that C-library blocks that game
// objects point to are not reported as leaked. At exit, before the check,
// each bank is narrowed to the pages the run touched: the rest hold no
// pointers, and reading them in made the check a good part of a short run.
//
// Page faults are most of what a short sanitized run costs: a bank's shadow
// (an eighth of it, all written when its free space is poisoned) is asked
// for in huge pages (MemShadowInHugePages), and at exit so is the program's
// untouched static data that the leak check reads (a zero page per 2 MiB
// instead of a fault per 4 KiB page).

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define KART_MEM_NO_ASAN __attribute__((no_sanitize_address))
inline void MemPoison(const void* p, size_t bytes) { ASAN_POISON_MEMORY_REGION(p, bytes); }
inline void MemUnpoison(const void* p, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(p, bytes); }
void MemScanForLeaks(const void* p, size_t bytes);
void MemShadowInHugePages(const void* p, size_t bytes);
#else
#define KART_MEM_NO_ASAN
inline void MemPoison(const void*, size_t) {}
inline void MemUnpoison(const void*, size_t) {}
inline void MemScanForLeaks(const void*, size_t) {}
inline void MemShadowInHugePages(const void*, size_t) {}
#endif

// Makes the first `requested` bytes of a block of `blockSize` addressable and
// the rest of it not.
inline void MemExpose(const void* block, size_t blockSize, size_t requested)
{
    MemPoison(static_cast<const char*>(block) + requested, blockSize - requested);
    MemUnpoison(block, requested);
}
