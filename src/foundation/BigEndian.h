#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/os/HostArena.h"

// Fields of stored images that are used in place and stay big-endian (UI
// chunks, blind data, key-frame arrays): the bytes as stored, read and written
// through the byte-order primitives. Each is as large as the stored field and
// 1-aligned, so a struct of them has the stored layout exactly (a static_assert
// on its size proves no field was missed) and can sit at any offset.
template <typename T>
class BigEndian {
    static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));

public:
    T Get() const
    {
        if constexpr (sizeof(T) == 1) {
            return std::bit_cast<T>(m_bytes[0]);
        } else if constexpr (sizeof(T) == 2) {
            return std::bit_cast<T>(static_cast<uint16_t>(m_bytes[0] << 8 | m_bytes[1]));
        } else {
            return std::bit_cast<T>(uint32_t{m_bytes[0]} << 24 | uint32_t{m_bytes[1]} << 16 |
                                    uint32_t{m_bytes[2]} << 8 | uint32_t{m_bytes[3]});
        }
    }

    void Set(T value)
    {
        if constexpr (sizeof(T) == 1) {
            m_bytes[0] = std::bit_cast<uint8_t>(value);
        } else if constexpr (sizeof(T) == 2) {
            const auto v = std::bit_cast<uint16_t>(value);
            m_bytes[0] = static_cast<uint8_t>(v >> 8);
            m_bytes[1] = static_cast<uint8_t>(v);
        } else {
            const auto v = std::bit_cast<uint32_t>(value);
            m_bytes[0] = static_cast<uint8_t>(v >> 24);
            m_bytes[1] = static_cast<uint8_t>(v >> 16);
            m_bytes[2] = static_cast<uint8_t>(v >> 8);
            m_bytes[3] = static_cast<uint8_t>(v);
        }
    }

    operator T() const { return Get(); }
    BigEndian& operator=(T value)
    {
        Set(value);
        return *this;
    }

private:
    uint8_t m_bytes[sizeof(T)];
};

using BEU8 = BigEndian<uint8_t>;
using BEU16 = BigEndian<uint16_t>;
using BEI32 = BigEndian<int32_t>;
using BEU32 = BigEndian<uint32_t>;
using BEFloat = BigEndian<float>;

static_assert(sizeof(BEU32) == 4 && alignof(BEU32) == 1);

// A big-endian 32-bit word holding an arena address: the relocated pointer
// fields of an in-place image and the run-time links written into it.
template <typename T>
class BEArenaPtr {
public:
    T* get() const { return static_cast<T*>(FromArenaAddress(m_address.Get())); }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }
    BEArenaPtr& operator=(T* p)
    {
        m_address.Set(ToArenaAddress(p));
        return *this;
    }
    uint32_t Address() const { return m_address.Get(); }

private:
    BEU32 m_address;
};
static_assert(sizeof(BEArenaPtr<int>) == 4);
