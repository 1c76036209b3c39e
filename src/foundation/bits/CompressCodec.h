#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/bits/INetPackable.h"

// A packet record: up to N packable members, packed one after another from
// bit 0 in the order they were added. The packed form, GetNumPackedBytes()
// long, goes into a buffer the caller supplies; the unused low bits of its
// last byte are 0.
template <uint32_t N>
class CompressCodec {
public:
    CompressCodec() = default;
    // A copy would pack the members of the record it was copied from.
    CompressCodec(const CompressCodec&) = delete;
    CompressCodec& operator=(const CompressCodec&) = delete;

    // Appends a member; the record's constructor adds each in declaration order.
    void AddElement(INetPackable* element)
    {
        KART_ASSERT(element != nullptr && m_NumElements < N);
        if (element != nullptr && m_NumElements < N)
            m_pElements[m_NumElements++] = element;
    }

    uint32_t GetNumPackedBits() const
    {
        uint32_t bits = 0;
        for (uint32_t i = 0; i < m_NumElements; ++i)
            bits += m_pElements[i]->GetNumPackedBits();
        return bits;
    }

    uint32_t GetNumPackedBytes() const { return (GetNumPackedBits() + 7) / 8; }

    // Clears the first GetNumPackedBytes() bytes of the buffer and packs every
    // member into them. A buffer too small for the record is refused.
    bool Pack(uint8_t* buffer, uint32_t size) const
    {
        const uint32_t bytes = GetNumPackedBytes();
        KART_ASSERT(size >= bytes);
        if (size < bytes)
            return false;
        std::memset(buffer, 0, bytes);
        uint32_t bitPosition = 0;
        for (uint32_t i = 0; i < m_NumElements; ++i)
            m_pElements[i]->Pack(buffer, &bitPosition);
        return true;
    }

    // Unpacks every member from a received record. The record comes from the
    // network: one of any other length than GetNumPackedBytes() (truncated or
    // over-long) is refused and no member changes.
    bool UnPack(const uint8_t* buffer, uint32_t size)
    {
        if (size != GetNumPackedBytes())
            return false;
        uint32_t bitPosition = 0;
        for (uint32_t i = 0; i < m_NumElements; ++i)
            m_pElements[i]->UnPack(buffer, &bitPosition);
        return true;
    }

protected:
    INetPackable* m_pElements[N] = {};
    uint32_t m_NumElements = 0;
};
