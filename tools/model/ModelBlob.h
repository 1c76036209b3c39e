/*
 * A growing byte buffer for big-endian records that refer to each other by offset. Reserve hands
 * out zeroed room, and the setters fill it without a bounds check. Offsets stay valid as the
 * buffer grows, where pointers would not.
 */
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "ModelImage.h"

namespace model {

// A big-endian image under construction: room is reserved first and filled
// in place, so records can point at records written later.
class Blob {
public:
    // Pads first, so the offset returned is aligned: 13 bytes at alignment 4 give 16. The
    // alignment must not be 0.
    uint32_t Reserve(uint32_t size, uint32_t alignment = 4)
    {
        while (m_bytes.size() % alignment != 0)
            m_bytes.push_back(0);
        const auto at = static_cast<uint32_t>(m_bytes.size());
        m_bytes.resize(m_bytes.size() + size, 0);
        return at;
    }
    void U8(uint32_t at, uint8_t v) { m_bytes[at] = v; }
    void U16(uint32_t at, uint16_t v)
    {
        // High byte first: 0x1234 is stored as 12 34.
        m_bytes[at] = static_cast<uint8_t>(v >> 8);
        m_bytes[at + 1] = static_cast<uint8_t>(v);
    }
    void U32(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    void F32(uint32_t at, float v) { U32(at, std::bit_cast<uint32_t>(v)); }
    void Floats(uint32_t at, const float* v, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            F32(at + 4 * i, v[i]);
    }
    // An empty list still gives an offset, not 0, so a count must go with it.
    uint32_t WordArray(const Words& words)
    {
        const uint32_t at = Reserve(4 * static_cast<uint32_t>(words.size()));
        for (size_t i = 0; i < words.size(); ++i)
            U32(at + 4 * static_cast<uint32_t>(i), words[i]);
        return at;
    }
    uint32_t FloatArray(const std::vector<float>& floats)
    {
        const uint32_t at = Reserve(4 * static_cast<uint32_t>(floats.size()));
        Floats(at, floats.data(), static_cast<uint32_t>(floats.size()));
        return at;
    }
    uint32_t Bytes(const std::vector<uint8_t>& bytes, uint32_t alignment = 4)
    {
        const uint32_t at = Reserve(static_cast<uint32_t>(bytes.size()), alignment);
        std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + at);
        return at;
    }
    uint32_t Text(const std::string& text)
    {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        // The end mark is counted in the bytes; text needs no alignment.
        bytes.push_back(0);
        return Bytes(bytes, 1);
    }
    // The live buffer, which callers append to or move from.
    std::vector<uint8_t>& Data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace model
