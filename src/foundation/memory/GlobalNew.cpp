// Global new and delete route to the main heap, so that every object of a
// program that links this file lives in the arena. New never returns null:
// a request that cannot be served runs the main heap's out-of-memory path,
// calls the fatal-error hook, and stops the program with the message and
// the out-of-memory status (HeapDumper.h). The
// nothrow forms return null instead. A host library running in a host scope
// (the graphics driver) is served by the C library, and delete gives every
// block back to where it came from.

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "foundation/CallStack.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "platform/os/HostArena.h"
#include "platform/os/HostMemoryScope.h"

namespace {

// Sizes beyond 32 bits cannot be served by any heap; they are asked as the
// largest size, which takes the same out-of-memory path.
uint32_t Request(std::size_t size)
{
    return size > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(size);
}

void* HostAllocate(std::size_t size, std::size_t alignment, const char* message, bool mayFail)
{
    void* p = nullptr;
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        p = std::malloc(size == 0 ? 1 : size);
    else if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0)
        p = nullptr;
    if (p != nullptr || mayFail)
        return p;
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

void* Allocate(std::size_t size, std::size_t alignment, const char* message, bool mayFail)
{
    if (host_memory::InHostScope())
        return HostAllocate(size, alignment, message, mayFail);
    Heap* heap = MainHeap();
    void* p = alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__
                  ? heap->Alloc(Request(size), false)
                  : heap->CustomAlign(Request(size), Request(alignment), false);
    if (p != nullptr)
        return p;
    BSOD(message, Request(size), 0, 0, nullptr);
    if (mayFail)
        return nullptr;
    // No caller of new expects null: the program stops here, with the line
    // and the out-of-memory status rather than a crash.
    std::fprintf(stderr, "%s\n", message);
    std::_Exit(kOutOfMemoryExitStatus);
}

void Free(void* p)
{
    if (p == nullptr || host_arena::Contains(p))
        MainHeap()->Free(p);
    else
        std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size, 0, "new: Out of memory", false); }
void* operator new[](std::size_t size) { return Allocate(size, 0, "new[]: Out of memory", false); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<std::size_t>(alignment), "new: Out of memory", false);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<std::size_t>(alignment), "new[]: Out of memory", false);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0, "new: Out of memory", true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0, "new[]: Out of memory", true);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment), "new: Out of memory", true);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment), "new[]: Out of memory", true);
}

void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
