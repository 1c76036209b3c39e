#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/bits/BitPacker.h"
#include "foundation/bits/INetPackable.h"
#include "foundation/bits/NetCompress.h"

// A float in [Min, Max] sent as a linear code of Bits bits (NetFloatCompress):
// Min and below pack to 0, Max and above to 2^Bits - 1. Unpacking replaces
// the value with the code's decoded float. The last parameter is true in
// every instance and changes nothing.
template <typename T, uint32_t Bits, int Min, int Max, bool Reserved>
class PackedFloat : public INetPackable {
    static_assert(std::is_same_v<T, float>);
    static_assert(Bits >= 1 && Bits <= 32);
    static_assert(Min < Max);

public:
    float m_Data = 0.0f;

    uint32_t GetNumPackedBits() const override { return Bits; }
    uint32_t GetNumUnpackedBits() const override { return 32; }

    void Pack(uint8_t* buffer, uint32_t* bitPosition) const override
    {
        BitPacker::PackBits(Quantise(m_Data), Bits, buffer, *bitPosition);
        *bitPosition += Bits;
    }

    void UnPack(const uint8_t* buffer, uint32_t* bitPosition) override
    {
        uint32_t code = 0;
        BitPacker::UnPackBits(&code, Bits, buffer, *bitPosition);
        *bitPosition += Bits;
        m_Data = NetFloatDecompress(Bits, code, static_cast<float>(Min), static_cast<float>(Max));
    }

    void Copy(uint8_t* destination) const override { std::memcpy(destination, &m_Data, sizeof(float)); }

    bool Compare(const uint8_t* source) const override
    {
        float stored;
        std::memcpy(&stored, source, sizeof(float));
        return Quantise(stored) != Quantise(m_Data);
    }

private:
    static uint32_t Quantise(float v)
    {
        return NetFloatCompress(Bits, v, static_cast<float>(Min), static_cast<float>(Max));
    }
};
