/*
 * Checks that a name made of "#" and exactly eight hexadecimal digits is taken as the hash itself,
 * while the other names are hashed whole, "#" included.
 */
#include "audio/External_XoHash.h"

#include <gtest/gtest.h>

#include "audio/al0/XoAL0_Hash.h"
#include "foundation/VornHash.h"

namespace {

TEST(External_XoHash, HashesNamesAndTakesHashLiteralsAsTheyStand)
{
    struct Case {
        const char* name;
        uint32_t expected;
    };
    const Case cases[] = {
        {"#40CE3F41", 0x40CE3F41u},
        {"#8bb87623", 0x8BB87623u},
        {"#00000000", 0u},
        {"#40CE3F4", Hash("#40CE3F4")},    // seven digits
        {"#40CE3F411", Hash("#40CE3F411")}, // nine
        {"#40CE3G41", Hash("#40CE3G41")},   // not hexadecimal
        {"40CE3F41", Hash("40CE3F41")},
        {"Music", Hash("Music")},
        {"", Hash("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(External_XoHash(c.name), c.expected) << c.name;
    EXPECT_EQ(XoAL0_Hash_String("SpeechCue"), Hash("SpeechCue"));
    // A null name hashes like the empty one, so callers need not test for it first.
    EXPECT_EQ(XoAL0_Hash_String(nullptr), Hash(""));
}

} // namespace
