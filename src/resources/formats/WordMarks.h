#pragma once

#include <cstdint>
#include <vector>

// One mark per 4-byte word of a buffer, so a fix-up can refuse a word that
// two records claim (a word swapped or relocated twice would be corrupt).
class WordMarks {
public:
    // Clears the marks for a buffer of `bytes` bytes.
    void Reset(uint32_t bytes) { m_bits.assign((bytes / 4 + 31) / 32, 0u); }

    // Marks the words of [offset, offset + bytes); false, marking nothing
    // more, when one of them is marked already. The range lies in the buffer.
    bool Claim(uint32_t offset, uint32_t bytes)
    {
        for (uint32_t word = offset / 4; word < (offset + bytes + 3) / 4; ++word) {
            uint32_t& bits = m_bits[word / 32];
            const uint32_t bit = 1u << (word % 32);
            if ((bits & bit) != 0)
                return false;
            bits |= bit;
        }
        return true;
    }

private:
    std::vector<uint32_t> m_bits;
};
