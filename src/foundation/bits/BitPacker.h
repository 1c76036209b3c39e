#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/Assert.h"

// Writes and reads integer fields of 1 to 32 bits at any bit position of a
// byte buffer. Bit order, the same on every host and on the wire:
//
//   byte      0                1
//   bit  [0 1 2 3 4 5 6 7][8 9 ...]      position p = bit 7 - p % 8 of byte p / 8
//         ^ MSB      LSB ^
//
// A field of n bits at position p fills positions p .. p + n - 1 with the
// low n bits of the value, its most significant bit at p. Bits of the
// touched bytes outside the field keep their values.
//
// The caller guarantees that the buffer holds bytes p / 8 .. (p + n - 1) / 8;
// readers of outside data check the length first.
class BitPacker {
public:
    template <typename T>
    static void PackBits(const T& value, uint32_t numBits, uint8_t* buffer, uint32_t bitPosition)
    {
        if (!ValidWidth<T>(numBits))
            return;
        uint32_t remaining = numBits;
        const uint32_t bits = ToBits(value);
        while (remaining != 0) {
            const uint32_t used = bitPosition & 7u;
            const uint32_t count = Min(8u - used, remaining);
            const uint32_t shift = 8u - used - count; // of the chunk within its byte
            const uint32_t chunk = (bits >> (remaining - count)) & LowMask(count);
            const uint32_t mask = LowMask(count) << shift;
            uint8_t& byte = buffer[bitPosition >> 3];
            byte = static_cast<uint8_t>((byte & ~mask) | (chunk << shift));
            remaining -= count;
            bitPosition += count;
        }
    }

    // Stores the field in the low bits of *out; every higher bit is 0 (no
    // sign extension for int32_t). A bool becomes true for any non-zero field.
    template <typename T>
    static void UnPackBits(T* out, uint32_t numBits, const uint8_t* buffer, uint32_t bitPosition)
    {
        if (!ValidWidth<T>(numBits))
            return;
        uint32_t remaining = numBits;
        uint32_t bits = 0;
        while (remaining != 0) {
            const uint32_t used = bitPosition & 7u;
            const uint32_t count = Min(8u - used, remaining);
            const uint32_t shift = 8u - used - count;
            bits = (bits << count) | ((buffer[bitPosition >> 3] >> shift) & LowMask(count));
            remaining -= count;
            bitPosition += count;
        }
        if constexpr (std::is_same_v<T, bool>)
            *out = bits != 0;
        else
            *out = static_cast<T>(bits);
    }

private:
    template <typename T>
    static constexpr bool kPackable =
        std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint8_t> ||
        std::is_same_v<T, bool>;

    template <typename T>
    static bool ValidWidth(uint32_t numBits)
    {
        static_assert(kPackable<T>, "fields are unsigned or signed 32-bit, unsigned 8-bit or bool");
        KART_ASSERT(numBits >= 1 && numBits <= 8 * sizeof(T));
        return numBits >= 1 && numBits <= 8 * sizeof(T);
    }

    template <typename T>
    static uint32_t ToBits(const T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return value ? 1u : 0u;
        else
            return static_cast<uint32_t>(value);
    }

    static constexpr uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }
    // count is 1..8 here, so the shift never reaches 32.
    static constexpr uint32_t LowMask(uint32_t count) { return (1u << count) - 1u; }
};
