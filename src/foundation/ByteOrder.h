#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Byte-order primitives. Every stored format (data files, tables, scripts,
// saves, packets) is big-endian, as the console wrote it; nothing reads or
// writes one in host order except through these. Loads and stores go through
// bytes, so any address will do.

static_assert(std::endian::native == std::endian::little, "the host layer assumes a little-endian host");

constexpr uint16_t ByteSwap16(uint16_t v) { return static_cast<uint16_t>(v >> 8 | v << 8); }

constexpr uint32_t ByteSwap32(uint32_t v)
{
    return (v >> 24) | (v >> 8 & 0x0000FF00u) | (v << 8 & 0x00FF0000u) | (v << 24);
}

inline uint16_t LoadBE16(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

inline uint32_t LoadBE32(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

inline float LoadBEFloat(const void* p) { return std::bit_cast<float>(LoadBE32(p)); }

inline void StoreBE16(void* p, uint16_t v)
{
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v >> 8);
    b[1] = static_cast<uint8_t>(v);
}

inline void StoreBE32(void* p, uint32_t v)
{
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v >> 24);
    b[1] = static_cast<uint8_t>(v >> 16);
    b[2] = static_cast<uint8_t>(v >> 8);
    b[3] = static_cast<uint8_t>(v);
}

inline void StoreBEFloat(void* p, float v) { StoreBE32(p, std::bit_cast<uint32_t>(v)); }

// The stored (big-endian) value at `p` turned to host order where it lies:
// how a loader swaps an image it uses in place, once.
inline void SwapBE16InPlace(void* p)
{
    const uint16_t v = LoadBE16(p);
    std::memcpy(p, &v, sizeof v);
}

inline void SwapBE32InPlace(void* p)
{
    const uint32_t v = LoadBE32(p);
    std::memcpy(p, &v, sizeof v);
}
