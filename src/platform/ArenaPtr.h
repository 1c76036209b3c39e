#pragma once

#include <cstdint>

#include "platform/os/HostArena.h"

// A pointer held in 32 bits as an arena address: the form of every address
// the design keeps in a 32-bit word (fixed-up image fields, heap headers,
// script values, message parameters). Reads like a pointer; 4 bytes, trivially
// copyable, so it can sit inside stored and loaded structures.
template <typename T>
class ArenaPtr {
public:
    constexpr ArenaPtr() = default;
    constexpr ArenaPtr(std::nullptr_t) {}
    ArenaPtr(T* p) : m_uAddress(ToArenaAddress(p)) {}

    static constexpr ArenaPtr FromAddress(uint32_t address)
    {
        ArenaPtr p;
        p.m_uAddress = address;
        return p;
    }

    T* get() const { return static_cast<T*>(FromArenaAddress(m_uAddress)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }

    constexpr uint32_t Address() const { return m_uAddress; }
    constexpr explicit operator bool() const { return m_uAddress != 0; }

    friend constexpr bool operator==(ArenaPtr a, ArenaPtr b) { return a.m_uAddress == b.m_uAddress; }

private:
    uint32_t m_uAddress = 0;
};

static_assert(sizeof(ArenaPtr<int>) == 4);
