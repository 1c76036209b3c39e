/*
 * Compares the hash with known values, both through the raw function, which takes bytes, a length
 * and an initial value, and through the Hash wrapper for names. Further tests cover compile-time
 * use, unaligned keys and the effect of length and initial value.
 */
#include "foundation/VornHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct HashCase {
    const char* name;
    uint32_t expected;
};

// The lengths straddle the 12-byte block: 11 bytes leave only a remainder, 12 fill one block, and
// 18 make one block plus 6.
constexpr HashCase kCases[] = {
    {"", 0x10601bec},                   // no block, no remainder
    {"None", 0xd3f77803},               // 4-byte remainder
    {"none", 0x987b66c0},               // case is significant
    {"mc_autoload", 0xdafa80fc},        // 11-byte remainder, the longest
    {"cmdline_seed", 0x55e7df7e},       // exactly one block
    {"cmdline_soft_reset", 0x53e59ef5}, // one block and a 6-byte remainder
};

TEST(VornHash, KnownNames)
{
    for (const HashCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.name);
        EXPECT_EQ(vornhash(bytes, static_cast<unsigned>(std::strlen(c.name)), kVornHashInitial), c.expected);
        EXPECT_EQ(Hash(c.name), c.expected);
    }
}

TEST(VornHash, UsableInConstantExpressions)
{
    // These are evaluated by the compiler, so a wrong value stops the build instead of failing at
    // run time.
    static_assert(Hash("cmdline_seed") == 0x55e7df7e);
    static_assert(kHashNone == 0xd3f77803);
}

TEST(VornHash, UnalignedKeyHashesLikeAligned)
{
    const std::string name = "cmdline_soft_reset";
    alignas(16) unsigned char buffer[64] = {};
    for (unsigned offset = 0; offset < 8; ++offset) {
        // Earlier copies leave name bytes in front of the key, so reading before its start could
        // change the result.
        std::memcpy(buffer + offset, name.data(), name.size());
        EXPECT_EQ(vornhash(buffer + offset, static_cast<unsigned>(name.size()), kVornHashInitial), 0x53e59ef5u)
            << "offset " << offset;
    }
}

TEST(VornHash, LengthAndInitialValueBothMatter)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>("None");
    EXPECT_EQ(vornhash(bytes, 0, kVornHashInitial), 0x10601becu); // a count of zero reads nothing
    EXPECT_NE(vornhash(bytes, 3, kVornHashInitial), Hash("None"));
    EXPECT_NE(vornhash(bytes, 4, 0), Hash("None"));
}

} // namespace
