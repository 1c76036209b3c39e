#include "platform/gx/GXFrameBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kWidth = GX_EFB_MAX_WIDTH;
constexpr uint32_t kHeight = GX_EFB_MAX_HEIGHT;

// Every pixel as a plain array would hold it.
struct Plain {
    std::vector<host_gx::Pixel> pixels = std::vector<host_gx::Pixel>(kWidth * kHeight);

    void Clear(const host_gx::Rect& r, uint32_t colour, uint32_t z)
    {
        for (uint32_t y = r.top; y < r.top + r.height; ++y)
            for (uint32_t x = r.left; x < r.left + r.width; ++x)
                pixels[y * kWidth + x] = {colour, z};
    }
};

bool Same(host_gx::Pixel a, host_gx::Pixel b) { return a.rgba == b.rgba && a.z == b.z; }

// Reads after clears see the last clear's colour and depth wherever it
// reached and what was there before elsewhere: clears of whole frames, of
// rectangles that cover blocks in part and whole, and of single pixels,
// read pixel by pixel and row by row from any column, against a plain
// array of pixels.
TEST(GXFrameBuffer, ReadsSeeTheLastClearOfEachPixel)
{
    Plain plain;
    const host_gx::Rect whole = {0, 0, kWidth, kHeight};
    host_gx::efb::Clear(whole, 0x11223344, 0x556677);
    plain.Clear(whole, 0x11223344, 0x556677);
    EXPECT_TRUE(Same(host_gx::efb::Read(0, 0), {0x11223344, 0x556677}));
    EXPECT_TRUE(Same(host_gx::efb::Read(kWidth - 1, kHeight - 1), {0x11223344, 0x556677}));

    const host_gx::Rect fixed[] = {
        {3, 5, 13, 9},   // parts of six blocks
        {8, 8, 16, 16},  // four whole blocks over what the first wrote
        {0, 0, 1, 1},    // one pixel
        {630, 520, 10, 8}, // the last corner
        {0, 100, kWidth, 3},
        {17, 0, 2, kHeight},
        {0, 40, kWidth, 16},  // two whole lines of blocks
        {100, 44, 10, 10},    // then parts of them
        {0, 512, kWidth, 16}, // the last two lines
        {632, 520, 8, 8},     // and their last block
    };
    uint32_t seed = 99;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    std::vector<host_gx::Pixel> row(kWidth);
    for (uint32_t i = 0; i < 200; ++i) {
        host_gx::Rect r{};
        if (i < std::size(fixed)) {
            r = fixed[i];
        } else {
            r.left = next(kWidth);
            r.top = next(kHeight);
            r.width = 1 + next(i % 3 == 0 ? kWidth - r.left : std::min(40u, kWidth - r.left));
            r.height = 1 + next(i % 3 == 0 ? kHeight - r.top : std::min(40u, kHeight - r.top));
        }
        const uint32_t colour = 0x01010101u * i + 0x10203040u;
        const uint32_t z = (i * 0x10307u) & 0xFFFFFF;
        host_gx::efb::Clear(r, colour, z);
        plain.Clear(r, colour, z);
        EXPECT_TRUE(Same(host_gx::efb::Read(r.left, r.top), {colour, z})) << i;
        EXPECT_TRUE(Same(host_gx::efb::Read(r.left + r.width - 1, r.top + r.height - 1), {colour, z})) << i;
        if (i % 20 != 19)
            continue;
        for (uint32_t y = 0; y < kHeight; ++y) {
            const uint32_t x = y % 11; // rows read from columns inside a block too
            host_gx::efb::ReadRow(x, y, kWidth - x, row.data());
            for (uint32_t k = 0; k < kWidth - x; ++k)
                ASSERT_TRUE(Same(row[k], plain.pixels[y * kWidth + x + k])) << "after clear " << i << " at " << x + k
                                                                            << ", " << y;
            ASSERT_TRUE(Same(host_gx::efb::Read(kWidth - 1 - y % 7, y), plain.pixels[y * kWidth + kWidth - 1 - y % 7]));
        }
        // Areas across the frame are one pixel only where the plain array
        // says so, and areas within the whole blocks the last clear covered
        // always are.
        const uint32_t innerLeft = (r.left + 7) / 8 * 8, innerRight = (r.left + r.width) / 8 * 8;
        const uint32_t innerTop = (r.top + 7) / 8 * 8, innerBottom = (r.top + r.height) / 8 * 8;
        for (uint32_t k = 0; k < 40; ++k) {
            const bool inner = k % 2 == 0 && innerLeft < innerRight && innerTop < innerBottom;
            host_gx::Rect a{};
            if (inner) {
                a = {innerLeft + next(innerRight - innerLeft), innerTop + next(innerBottom - innerTop), 0, 0};
                a.width = 1 + next(innerRight - a.left);
                a.height = 1 + next(innerBottom - a.top);
            } else {
                a = {next(kWidth), next(kHeight), 0, 0};
                a.width = 1 + next(std::min(k % 4 == 1 ? kWidth : 64u, kWidth - a.left));
                a.height = 1 + next(std::min(64u, kHeight - a.top));
            }
            bool uniform = true;
            for (uint32_t y = a.top; y < a.top + a.height; ++y)
                for (uint32_t x = a.left; x < a.left + a.width; ++x)
                    uniform = uniform && Same(plain.pixels[y * kWidth + x], plain.pixels[a.top * kWidth + a.left]);
            host_gx::Pixel pixel{};
            const bool found = host_gx::efb::Uniform(a, &pixel);
            if (inner) {
                EXPECT_TRUE(found && Same(pixel, {colour, z})) << i << " " << k;
            }
            if (found) {
                EXPECT_TRUE(uniform && Same(pixel, plain.pixels[a.top * kWidth + a.left])) << i << " " << k;
            }
        }
    }
    host_gx::efb::Clear(whole, 0, 0); // as at power-on
}

// Clearing part of a line of blocks again with the colour and depth the
// whole line holds leaves it one record; a clear that differs in colour or
// in depth alone still reaches its pixels, and a line already cut into
// blocks takes the repeated clear as any other.
TEST(GXFrameBuffer, ARepeatedClearChangesOnlyWhatDiffers)
{
    constexpr uint32_t kA = 0x10203040, kB = 0x50607080;
    struct Step {
        host_gx::Rect area;
        uint32_t colour, z;
    };
    const Step steps[] = {
        {{0, 0, kWidth, kHeight}, kA, 0x111111},
        {{3, 5, 13, 9}, kA, 0x111111},       // parts of blocks, as the line holds
        {{0, 40, kWidth, 16}, kA, 0x111111}, // whole lines, as they hold
        {{3, 5, 13, 9}, kA, 0x222222},       // the depth alone differs
        {{0, 8, kWidth, 8}, kB, 0x111111},
        {{5, 9, 20, 3}, kB, 0x111111},  // as the line holds
        {{5, 9, 20, 3}, kA, 0x111111},  // the colour alone differs
        {{0, 6, 24, 12}, kA, 0x111111}, // over lines cut into blocks
    };
    Plain plain;
    std::vector<host_gx::Pixel> row(kWidth);
    for (const Step& step : steps) {
        host_gx::efb::Clear(step.area, step.colour, step.z);
        plain.Clear(step.area, step.colour, step.z);
        for (uint32_t y = 0; y < kHeight; ++y) {
            host_gx::efb::ReadRow(0, y, kWidth, row.data());
            for (uint32_t x = 0; x < kWidth; ++x)
                ASSERT_TRUE(Same(row[x], plain.pixels[y * kWidth + x])) << step.area.left << ", " << step.area.top
                                                                         << " at " << x << ", " << y;
        }
    }
    host_gx::Pixel pixel{};
    EXPECT_FALSE(host_gx::efb::Uniform({0, 0, 24, 24}, &pixel));      // the depth of the fourth clear remains
    EXPECT_TRUE(host_gx::efb::Uniform({0, 40, kWidth, 16}, &pixel)); // never cut
    EXPECT_TRUE(Same(pixel, {kA, 0x111111}));
    host_gx::efb::Clear({0, 0, kWidth, kHeight}, 0, 0); // as at power-on
}

// A renderer's pixels are fetched into an opened area: it holds what the
// records held, and what is written there is read back, beside records
// that stay records.
TEST(GXFrameBuffer, AnOpenedAreaHoldsItsRecordsAndKeepsWhatIsWrittenThere)
{
    const host_gx::Rect whole = {0, 0, kWidth, kHeight};
    host_gx::efb::Clear(whole, 0xAAAAAAAA, 0x111111);
    host_gx::efb::Clear({8, 8, 16, 16}, 0xBBBBBBBB, 0x222222);
    uint32_t* colour = nullptr;
    uint32_t* depth = nullptr;
    host_gx::efb::Open({4, 6, 20, 10}, &colour, &depth);
    EXPECT_EQ(colour[0], 0xAAAAAAAAu); // (4, 6)
    EXPECT_EQ(depth[0], 0x111111u);
    EXPECT_EQ(colour[2 * kWidth + 4], 0xBBBBBBBBu); // (8, 8)
    EXPECT_EQ(depth[2 * kWidth + 4], 0x222222u);
    colour[4 * kWidth + 6] = 0xCCCCCCCC; // (10, 10)
    depth[4 * kWidth + 6] = 0x333333;
    EXPECT_TRUE(Same(host_gx::efb::Read(10, 10), {0xCCCCCCCC, 0x333333}));
    EXPECT_TRUE(Same(host_gx::efb::Read(11, 10), {0xBBBBBBBB, 0x222222}));
    EXPECT_TRUE(Same(host_gx::efb::Read(30, 10), {0xAAAAAAAA, 0x111111})); // outside the area
    std::vector<host_gx::Pixel> row(kWidth);
    host_gx::efb::ReadRow(0, 10, kWidth, row.data());
    EXPECT_TRUE(Same(row[7], {0xAAAAAAAA, 0x111111}));
    EXPECT_TRUE(Same(row[10], {0xCCCCCCCC, 0x333333}));
    EXPECT_TRUE(Same(row[639], {0xAAAAAAAA, 0x111111}));
    host_gx::efb::Clear(whole, 0, 0); // as at power-on
    EXPECT_TRUE(Same(host_gx::efb::Read(10, 10), {0, 0}));
}

// Opened for overwriting its colours only, an area keeps the records' depths,
// and the blocks it cuts keep their records' colours outside it.
TEST(GXFrameBuffer, AnAreaOpenedToOverwriteKeepsWhatTheCallerLeaves)
{
    host_gx::efb::Clear({0, 0, kWidth, kHeight}, 0xDDDDDDDD, 0x444444);
    uint32_t* colour = nullptr;
    uint32_t* depth = nullptr;
    const host_gx::Rect area = {4, 6, 20, 10};
    host_gx::efb::OpenToOverwrite(area, &colour, &depth, true, false);
    for (uint32_t y = 0; y < area.height; ++y)
        std::fill_n(colour + y * kWidth, area.width, 0xCCCCCCCCu);
    EXPECT_TRUE(Same(host_gx::efb::Read(12, 10), {0xCCCCCCCC, 0x444444})); // a block inside
    EXPECT_TRUE(Same(host_gx::efb::Read(4, 6), {0xCCCCCCCC, 0x444444}));   // a cut block, inside
    EXPECT_TRUE(Same(host_gx::efb::Read(3, 6), {0xDDDDDDDD, 0x444444}));   // the same block, outside
    EXPECT_TRUE(Same(host_gx::efb::Read(24, 15), {0xDDDDDDDD, 0x444444}));
    host_gx::efb::Clear({0, 0, kWidth, kHeight}, 0, 0); // as at power-on
}

// A row's colours are handed out where they lie only when every block the
// span touches holds its pixels: one block of records anywhere in it, the
// first, a middle one or the last, and there are none to hand.
TEST(GXFrameBuffer, ColoursAreHandedOutOnlyWhereEveryBlockOfTheSpanIsWritten)
{
    host_gx::efb::Clear({0, 0, kWidth, kHeight}, 0xDDDDDDDD, 0x444444);
    uint32_t* colour = nullptr;
    uint32_t* depth = nullptr;
    host_gx::efb::OpenToOverwrite({0, 16, kWidth, 8}, &colour, &depth, true, true);
    struct Case {
        uint32_t x, count;
    };
    const Case spans[] = {{0, kWidth}, {3, 9}, {8, 16}, {8, 24}, {5, 600}, {kWidth - 1, 1}};
    for (const Case c : spans) {
        SCOPED_TRACE(testing::Message() << c.x << "+" << c.count);
        EXPECT_EQ(host_gx::efb::ColourRow(c.x, 20, c.count), colour + 4 * kWidth + c.x);
        const uint32_t first = c.x / 8 * 8, last = (c.x + c.count - 1) / 8 * 8;
        for (const uint32_t cleared : {first, (first + last) / 16 * 8, last}) {
            host_gx::efb::Clear({cleared, 16, 8, 8}, 0xEEEEEEEE, 0x555555);
            EXPECT_EQ(host_gx::efb::ColourRow(c.x, 20, c.count), nullptr) << "block at " << cleared;
            host_gx::efb::OpenToOverwrite({cleared, 16, 8, 8}, &colour, &depth, true, true);
            colour -= cleared; // the line's start again
        }
    }
    EXPECT_EQ(host_gx::efb::ColourRow(0, 100, kWidth), nullptr) << "a line of one clear";
    host_gx::efb::Clear({0, 0, kWidth, kHeight}, 0, 0); // as at power-on
}

} // namespace
