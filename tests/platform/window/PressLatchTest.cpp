#include "platform/window/PressLatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host_window::PressLatch;

// Each step is a frame: the changes that came before it ('+' a press, '-' a
// release of key 0), then whether the game read the frame shown before; the
// expected key state shown, frame by frame.
struct Case {
    const char* name;
    uint32_t slowKeys;
    const char* changes[8]; // per frame
    const char* reads;      // per frame: 'r' read, '.' not
    const char* shown;      // per frame: '1' held, '0' not
};

const Case kCases[] = {
    {"a held key", 0, {"+", "", "", "-", "", "", "", ""}, "rrrrrrrr", "11100000"},
    {"a tap within a frame", 0, {"+-", "", "", "", "", "", "", ""}, "rrrrrrrr", "10000000"},
    {"two taps within a frame", 0, {"+-+-", "", "", "", "", "", "", ""}, "rrrrrrrr", "10100000"},
    {"a tap the game does not read at once", 0, {"+-", "", "", "", "", "", "", ""}, "r...rrrr", "11110000"},
    {"let go and pressed again", 0, {"+", "", "-+", "", "", "-", "", ""}, "rrrrrrrr", "11011000"},
    {"the same change twice is one", 0, {"++", "", "--", "", "", "", "", ""}, "rrrrrrrr", "11000000"},
    {"a slow key shows each change over two reads", 1, {"+-", "", "", "", "", "", "", ""}, "rrrrrrrr", "11000000"},
    {"a slow key counts only read frames", 1, {"+-", "", "", "", "", "", "", ""}, "r..rrrrr", "11110000"},
    {"shaken past what is kept: the last state stays", 0,
     {"+-+-+-+-+-+-", "", "", "", "", "", "", ""}, "rrrrrrrr", "10101010"},
};

TEST(PressLatch, EveryPressAndReleaseShowsInOrderOnceTheGameHasReadTheChangeBefore)
{
    for (const Case& c : kCases) {
        PressLatch latch(c.slowKeys);
        std::string shown;
        for (int frame = 0; frame < 8; ++frame) {
            for (const char* change = c.changes[frame]; *change != '\0'; ++change)
                latch.Change(0, *change == '+');
            shown += (latch.Next(c.reads[frame] == 'r') & 1u) != 0 ? '1' : '0';
        }
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(PressLatch, KeysChangeApartAndReleaseAllLetsGoOfEach)
{
    PressLatch latch;
    latch.Change(3, true);
    latch.Change(31, true);
    EXPECT_EQ(latch.Next(true), 1u << 3 | 1u << 31);
    latch.Change(3, false);
    EXPECT_EQ(latch.Next(true), 1u << 31);
    latch.Change(5, true);
    latch.ReleaseAll();
    EXPECT_EQ(latch.Next(true), 1u << 5) << "the tap still counts";
    EXPECT_EQ(latch.Next(true), 0u);
    latch.Change(32, true);
    latch.Change(-1, true);
    EXPECT_EQ(latch.Next(true), 0u) << "keys outside 0 .. 31 are none";
}

} // namespace
