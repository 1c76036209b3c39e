#include "foundation/HashRowIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "foundation/VornHash.h"

namespace {

struct Row {
    uint32_t hash;
    int value;
};

// Eight rows in sixteen slots, the fullest the index allows: several share
// a home slot, so probes run over neighbours and round the end.
constexpr Row kRows[] = {
    {0x00000000, 1}, {0x00000001, 2}, {0x10000000, 3}, {0x80000000, 4},
    {0xFFFFFFFF, 5}, {Hash("Move"), 6}, {Hash("Stop"), 7}, {0x9E3779B1, 8},
};
constexpr HashRowIndex<Row, std::size(kRows), 4> kIndex(kRows);

const Row* Search(uint32_t hash)
{
    for (const Row& r : kRows)
        if (r.hash == hash)
            return &r;
    return nullptr;
}

TEST(HashRowIndex, FindsEveryRowAndNothingElse)
{
    for (const Row& r : kRows)
        EXPECT_EQ(kIndex.Find(r.hash), &r) << std::hex << r.hash;
    // Absent hashes near and far from the rows' own, against a plain search.
    for (uint32_t base : {0x00000000u, 0x10000000u, 0x7FFFFF00u, 0xFFFFFF00u, Hash("Move")})
        for (uint32_t d = 0; d < 512; ++d)
            EXPECT_EQ(kIndex.Find(base + d), Search(base + d)) << std::hex << base + d;
    for (uint32_t k = 0; k < 100000; ++k) {
        const uint32_t h = k * 0x01000193u;
        EXPECT_EQ(kIndex.Find(h), Search(h)) << std::hex << h;
    }
}

TEST(HashRowIndex, EmptySlotsStopTheProbe)
{
    static constexpr Row one[] = {{42, 1}};
    constexpr HashRowIndex<Row, 1, 1> index(one);
    EXPECT_EQ(index.Find(42), &one[0]);
    for (uint32_t h = 0; h < 1000; ++h) {
        if (h == 42)
            continue;
        EXPECT_EQ(index.Find(h), nullptr) << h;
    }
}

} // namespace
