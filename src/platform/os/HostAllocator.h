#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

// An allocator for containers of the host's own machinery (the renderer, its
// caches and buffers): memory from the C library, outside the game's heaps,
// so that what runs beside the game never changes what the game's heaps hold
// or how full they are.
namespace host_memory {

template <typename T>
struct HostAllocator {
    using value_type = T;

    HostAllocator() = default;
    template <typename U>
    constexpr HostAllocator(const HostAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            std::abort();
        void* p = std::malloc(n * sizeof(T) == 0 ? 1 : n * sizeof(T));
        if (p == nullptr)
            std::abort(); // the host is out of memory: nothing sensible is left to do
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <typename U>
    friend bool operator==(const HostAllocator&, const HostAllocator<U>&) noexcept
    {
        return true;
    }
};

} // namespace host_memory
