#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// An index, built at compile time, over a constant table of rows keyed by a
// 32-bit name hash (a `hash` member, each value once): a look-up takes one
// multiply and a probe or two, where a search of the sorted table compares
// six or seven times for every script call that names a row. The table is
// kept at most half full so that a missing hash ends its probe soon.
template <typename Row, size_t N, unsigned Bits>
class HashRowIndex {
    static constexpr uint8_t kEmpty = 0xFF;
    static constexpr uint32_t kMask = (1u << Bits) - 1;

public:
    static_assert(Bits >= 1 && Bits <= 16, "a small table's index");
    static_assert(N < kEmpty && 2 * N <= (size_t{1} << Bits), "the index keeps a row in a byte and half its slots free");

    // A hash held by two rows stops the build.
    consteval explicit HashRowIndex(const Row (&rows)[N]) : m_rows(rows)
    {
        m_slots.fill(kEmpty);
        for (size_t r = 0; r < N; ++r) {
            uint32_t s = Slot(rows[r].hash);
            while (m_slots[s] != kEmpty) {
                if (rows[m_slots[s]].hash == rows[r].hash)
                    TwoRowsHoldOneHash();
                s = (s + 1) & kMask;
            }
            m_slots[s] = static_cast<uint8_t>(r);
        }
    }

    // The row of `hash`, or null.
    const Row* Find(uint32_t hash) const
    {
        for (uint32_t s = Slot(hash);; s = (s + 1) & kMask) {
            const uint8_t r = m_slots[s];
            if (r == kEmpty)
                return nullptr;
            if (m_rows[r].hash == hash)
                return &m_rows[r];
        }
    }

private:
    static void TwoRowsHoldOneHash() {} // not constant: a call from the constructor fails its evaluation

    // The top bits of a Fibonacci product: name hashes that differ only in
    // their low bits still land apart.
    static constexpr uint32_t Slot(uint32_t hash) { return (hash * 0x9E3779B1u) >> (32 - Bits); }

    const Row* m_rows;
    std::array<uint8_t, size_t{1} << Bits> m_slots{};
};
