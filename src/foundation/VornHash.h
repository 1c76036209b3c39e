#pragma once

#include <cstdint>
#include <string>

// The 32-bit name hash. Names of resources, settings, states, messages and
// setup objects are stored and compared as these identifiers, and many are
// built into code and data as constants, so every bit of the result is fixed.

inline constexpr uint32_t kVornHashInitial = 0x04C11DB7u;

namespace vornhash_detail {

constexpr void Mix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
}

// Reads one byte at a time, so the key needs no alignment and the result does
// not depend on the host's byte order. Byte is char or unsigned char.
template <typename Byte>
constexpr uint32_t Lookup2(const Byte* k, uint32_t length, uint32_t initval)
{
    auto at = [k](uint32_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(k[i])); };
    auto word = [&at](uint32_t i) { return at(i) | at(i + 1) << 8 | at(i + 2) << 16 | at(i + 3) << 24; };

    uint32_t a = 0x9e3779b9u;
    uint32_t b = 0x9e3779b9u;
    uint32_t c = initval;
    uint32_t i = 0;
    for (; length - i >= 12; i += 12) {
        a += word(i);
        b += word(i + 4);
        c += word(i + 8);
        Mix(a, b, c);
    }

    c += length;
    // The lowest byte of c carries the length, so the remainder's bytes 8-10
    // land one byte up.
    switch (length - i) {
    case 11: c += at(i + 10) << 24; [[fallthrough]];
    case 10: c += at(i + 9) << 16; [[fallthrough]];
    case 9: c += at(i + 8) << 8; [[fallthrough]];
    case 8: b += at(i + 7) << 24; [[fallthrough]];
    case 7: b += at(i + 6) << 16; [[fallthrough]];
    case 6: b += at(i + 5) << 8; [[fallthrough]];
    case 5: b += at(i + 4); [[fallthrough]];
    case 4: a += at(i + 3) << 24; [[fallthrough]];
    case 3: a += at(i + 2) << 16; [[fallthrough]];
    case 2: a += at(i + 1) << 8; [[fallthrough]];
    case 1: a += at(i); break;
    default: break;
    }
    Mix(a, b, c);
    return c;
}

} // namespace vornhash_detail

// Hash of `length` bytes at `k` with initial value `initval`. Pure; a length of
// zero reads nothing.
constexpr uint32_t vornhash(const unsigned char* k, unsigned int length, unsigned int initval)
{
    return vornhash_detail::Lookup2(k, length, initval);
}

// The program's one naming convention: a zero-terminated name hashed over its
// length, as the bytes stand, with kVornHashInitial. Usable in constant
// expressions, so code can switch on names: `case Hash("None"):`.
constexpr uint32_t Hash(const char* name)
{
    return vornhash_detail::Lookup2(name, static_cast<uint32_t>(std::char_traits<char>::length(name)),
                                    kVornHashInitial);
}

// The identifier of "None", the program's value for no name.
inline constexpr uint32_t kHashNone = Hash("None");
static_assert(kHashNone == 0xd3f77803u);
