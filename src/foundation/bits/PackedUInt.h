#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/bits/BitPacker.h"
#include "foundation/bits/INetPackable.h"

// An unsigned value or flag sent as its low Bits bits; higher bits are dropped
// without notice. The last parameter is true in every instance and changes
// nothing. Copy and Compare work on the whole in-memory value (a flag's byte,
// a 32-bit value), not just the packed bits.
template <typename T, uint32_t Bits, bool Reserved>
class PackedUInt : public INetPackable {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, uint32_t>, "a flag or an unsigned 32-bit value");
    static_assert(Bits >= 1 && Bits <= 8 * sizeof(T));

public:
    T m_Data{};

    uint32_t GetNumPackedBits() const override { return Bits; }
    uint32_t GetNumUnpackedBits() const override { return 8 * sizeof(T); }

    void Pack(uint8_t* buffer, uint32_t* bitPosition) const override
    {
        BitPacker::PackBits(m_Data, Bits, buffer, *bitPosition);
        *bitPosition += Bits;
    }

    void UnPack(const uint8_t* buffer, uint32_t* bitPosition) override
    {
        m_Data = T{};
        BitPacker::UnPackBits(&m_Data, Bits, buffer, *bitPosition);
        *bitPosition += Bits;
    }

    void Copy(uint8_t* destination) const override { std::memcpy(destination, &m_Data, sizeof(T)); }

    bool Compare(const uint8_t* source) const override { return std::memcmp(source, &m_Data, sizeof(T)) != 0; }
};
