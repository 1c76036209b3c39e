/*
 * Checks the routines that write numbers and text into a buffer bounded by an end pointer. Each
 * returns the place for the next write, so calls can be chained, or the end pointer when the text
 * did not fit.
 */
#include "foundation/memory/MemoryLibStringRoutines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace MemoryLibStringRoutines;

TEST(MemoryLibStringRoutines, NumbersArePaddedToWidthOrRefusedWhenTheyDoNotFit)
{
    struct Case {
        bool hex;
        uint64_t value;
        uint32_t width;
        char fill;
        size_t space;
        const char* expected; // null: nothing written
    };
    // The width is a minimum, so 0xDEADBEEFCAFE keeps its 12 digits at width 8. The space must
    // also hold the terminator: 123 at width 5 needs 6 bytes, and 0xABC needs 4.
    const Case cases[] = {
        {false, 7, 3, '0', 16, "007"},
        {false, 7, 0, '0', 16, "7"},
        {false, 0, 0, ' ', 16, "0"},
        {false, 4294967295u, 12, ' ', 16, "  4294967295"},
        {true, 171, 8, '0', 16, "000000AB"},
        {true, 0xDEADBEEFCAFEull, 8, '0', 16, "DEADBEEFCAFE"},
        {false, 123, 5, ' ', 6, "  123"}, // exactly fits with the terminator
        {false, 123, 5, ' ', 5, nullptr},
        {true, 0xABC, 0, '0', 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        char buffer[16];
        // The marker shows that a refused number left the first byte untouched.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        char* end = buffer + c.space;
        char* at = c.hex ? x2str(buffer, end, c.value, c.width, c.fill) : i2str(buffer, end, c.value, c.width, c.fill);
        if (c.expected == nullptr) {
            EXPECT_EQ(at, end);
            EXPECT_EQ(buffer[0], 'x');
        } else {
            EXPECT_EQ(std::string(buffer), c.expected);
            EXPECT_EQ(at, buffer + std::string(c.expected).size());
        }
    }
}

TEST(MemoryLibStringRoutines, CopiesChainAndStopAtTheEnd)
{
    char buffer[12];
    char* const end = buffer + sizeof buffer;
    char* at = str2str(buffer, end, "A ");
    at = i2str(at, end, 42, 4, ' ');
    at = str2str(at, end, ",z");
    EXPECT_EQ(std::string(buffer), "A   42,z");
    EXPECT_EQ(at, buffer + 8);
    EXPECT_EQ(str2str(at, end, "toolong"), end); // unterminated: the caller sizes for its longest text
    // Eight of the 12 bytes are taken, so only "tool" goes in, and the result must be read by
    // length.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("A   42,ztool"));
}

} // namespace
