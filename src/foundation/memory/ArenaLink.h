#pragma once

#include <cstdint>

#include "platform/os/HostArena.h"

// Block headers and free chains link by arena address. The managers follow
// those links on every step of a walk, so they convert them here, inline and
// without the mapping's first-use check, instead of through the checked
// converters: a manager checks its range against the mapping once, when it
// is bound, and every link it writes stays inside that range or points at
// its own sentinel. 0 is the null link.
namespace arena_link {

inline uint8_t* Base() { return host_arena::g_pMappedBase; }

template <typename T>
inline T* Target(uint32_t address)
{
    return address == 0 ? nullptr : reinterpret_cast<T*>(Base() + address);
}

inline uint32_t AddressOf(const void* p)
{
    return p == nullptr ? 0 : static_cast<uint32_t>(static_cast<const uint8_t*>(p) - Base());
}

} // namespace arena_link
