#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/bits/BitPacker.h"
#include "foundation/bits/INetPackable.h"

// A unit vector or quaternion sent as one code of Bits bits from a network
// compressor. Copy and Compare work on its Floats components as raw floats,
// so any change at all counts as a difference.
template <typename T, uint32_t Bits, uint32_t Floats, void (*Compress)(uint32_t, const T&, uint32_t*),
          void (*Decompress)(uint32_t, uint32_t, T*)>
class PackedUnitValue : public INetPackable {
    static_assert(Bits >= 1 && Bits <= 32);
    static_assert(Floats * sizeof(float) <= sizeof(T));

public:
    T m_Data{};

    uint32_t GetNumPackedBits() const override { return Bits; }
    uint32_t GetNumUnpackedBits() const override { return Floats * 32; }

    void Pack(uint8_t* buffer, uint32_t* bitPosition) const override
    {
        uint32_t code = 0;
        Compress(Bits, m_Data, &code);
        BitPacker::PackBits(static_cast<int32_t>(code), Bits, buffer, *bitPosition);
        *bitPosition += Bits;
    }

    void UnPack(const uint8_t* buffer, uint32_t* bitPosition) override
    {
        uint32_t code = 0;
        BitPacker::UnPackBits(&code, Bits, buffer, *bitPosition);
        *bitPosition += Bits;
        Decompress(Bits, code, &m_Data);
    }

    // The components lead T's representation: x, y, z (and w).
    void Copy(uint8_t* destination) const override { std::memcpy(destination, &m_Data, Floats * sizeof(float)); }

    bool Compare(const uint8_t* source) const override
    {
        float stored[Floats], current[Floats];
        std::memcpy(stored, source, sizeof stored);
        std::memcpy(current, &m_Data, sizeof current);
        for (uint32_t i = 0; i < Floats; ++i)
            if (stored[i] != current[i])
                return true;
        return false;
    }
};
