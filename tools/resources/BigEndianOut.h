#pragma once

#include <bit>
#include <cstdint>
#include <vector>

// Fields appended to a file being built, in the big-endian order of every
// stored format.
inline void PutBE16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void PutBE32(std::vector<uint8_t>& out, uint32_t v)
{
    PutBE16(out, static_cast<uint16_t>(v >> 16));
    PutBE16(out, static_cast<uint16_t>(v));
}

inline void PutBEFloat(std::vector<uint8_t>& out, float v)
{
    PutBE32(out, std::bit_cast<uint32_t>(v));
}
