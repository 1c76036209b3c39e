#include "platform/gx/GXFrameBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kWidth = GX_EFB_MAX_WIDTH;
constexpr uint32_t kHeight = GX_EFB_MAX_HEIGHT;
constexpr uint32_t kBlock = 8; // pixels a side
constexpr uint32_t kBlocksX = kWidth / kBlock;
constexpr uint32_t kBlocksY = kHeight / kBlock;
static_assert(kWidth % kBlock == 0 && kHeight % kBlock == 0);

// A clear is recorded per block it covers whole: the block's colour and
// depth. Only a block that something has written in part holds its pixels
// in the arrays. A clear across whole lines of blocks is recorded once per
// line, so clearing a frame costs its lines of blocks, not its pixels.
// A record is one word, the depth (24 bits) above the colour, or kBlockWritten:
// an area check compares a run of blocks with one operation each.
using BlockRecord = uint64_t;
constexpr BlockRecord kBlockWritten = BlockRecord{1} << 63; // its pixels are in s_colour and s_depth
// Two records, compared in one vector operation.
using RecordPair = BlockRecord __attribute__((vector_size(2 * sizeof(BlockRecord))));

BlockRecord BlockRecordOf(uint32_t colour, uint32_t z) { return BlockRecord{z} << 32 | colour; }
host_gx::Pixel PixelOfRecord(BlockRecord record) { return {static_cast<uint32_t>(record), static_cast<uint32_t>(record >> 32)}; }

struct BlockLine {
    bool whole; // every block of the line is `fill` (their own records are stale)
    BlockRecord fill;
};

constinit BlockLine s_lines[kBlocksY] = {};
constinit BlockRecord s_blocks[kBlocksX * kBlocksY] = {};
constinit uint32_t s_colour[kWidth * kHeight] = {};
constinit uint32_t s_depth[kWidth * kHeight] = {};

BlockRecord* LineOfBlocks(uint32_t y) { return s_blocks + y / kBlock * kBlocksX; }

// Sets `count` records from `at` on to `fill`, two a store.
void FillRecords(BlockRecord* at, uint32_t count, BlockRecord fill)
{
    const RecordPair pair = {fill, fill};
    uint32_t i = 0;
#pragma GCC unroll 4
    for (; i + 2 <= count; i += 2)
        std::memcpy(at + i, &pair, sizeof pair);
    if (i < count)
        at[i] = fill;
}

// Whether records `first` to `end` - 1 of `blocks` all equal `record`:
// their differences gathered at once, two records an operation.
bool AllRecordsAre(const BlockRecord* blocks, uint32_t first, uint32_t end, BlockRecord record)
{
    const RecordPair recordPair = {record, record};
    RecordPair differPair = {0, 0};
    uint32_t b = first;
#pragma GCC unroll 8
    for (; b + 2 <= end; b += 2) {
        RecordPair pair;
        std::memcpy(&pair, blocks + b, sizeof pair);
        differPair |= pair ^ recordPair;
    }
    BlockRecord differ = differPair[0] | differPair[1];
    if (b < end)
        differ |= blocks[b] ^ record;
    return differ == 0;
}

// The line's own record handed down to its blocks.
void Split(BlockLine& line, BlockRecord* blocks)
{
    if (!line.whole)
        return;
    FillRecords(blocks, kBlocksX, line.fill);
    line.whole = false;
}

// Fills `block`'s pixels in the arrays from its record: its colours unless
// `colour` is false, its depths unless `depth` is (the caller overwrites them).
void Write(BlockRecord& block, uint32_t left, uint32_t top, bool colour = true, bool depth = true)
{
    if (block == kBlockWritten)
        return;
    const host_gx::Pixel fill = PixelOfRecord(block);
    for (uint32_t y = top; y < top + kBlock; ++y) {
        if (colour)
            std::fill_n(s_colour + y * kWidth + left, kBlock, fill.rgba);
        if (depth)
            std::fill_n(s_depth + y * kWidth + left, kBlock, fill.z);
    }
    block = kBlockWritten;
}

} // namespace

namespace host_gx::efb {

void Clear(const Rect& area, uint32_t colour, uint32_t z)
{
    if (area.width == 0 || area.height == 0)
        return;
    const BlockRecord fill = BlockRecordOf(colour, z);
    const uint32_t right = area.left + area.width;
    const uint32_t bottom = area.top + area.height;
    // The blocks the area covers from side to side: [inner, innerEnd).
    const uint32_t inner = (area.left + kBlock - 1) / kBlock;
    const uint32_t innerEnd = std::max(right / kBlock, inner);
    const auto part = [&](BlockRecord& block, uint32_t left, uint32_t top, uint32_t y0, uint32_t y1) {
        const uint32_t x0 = std::max(left, area.left);
        const uint32_t x1 = std::min(left + kBlock, right);
        Write(block, left, top);
        for (uint32_t y = y0; y < y1; ++y) {
            std::fill(s_colour + y * kWidth + x0, s_colour + y * kWidth + x1, colour);
            std::fill(s_depth + y * kWidth + x0, s_depth + y * kWidth + x1, z);
        }
    };
    for (uint32_t top = area.top / kBlock * kBlock; top < bottom; top += kBlock) {
        BlockLine& line = s_lines[top / kBlock];
        // A line that holds this clear throughout already keeps its one
        // record: clearing any part of it again changes no pixel.
        if (line.whole && line.fill == fill)
            continue;
        const uint32_t y0 = std::max(top, area.top);
        const uint32_t y1 = std::min(top + kBlock, bottom);
        const bool wholeHeight = y1 - y0 == kBlock;
        if (wholeHeight && area.left == 0 && right == kWidth) {
            line = {true, fill};
            continue;
        }
        BlockRecord* blocks = LineOfBlocks(top);
        Split(line, blocks);
        if (!wholeHeight) {
            for (uint32_t left = area.left / kBlock * kBlock; left < right; left += kBlock)
                part(blocks[left / kBlock], left, top, y0, y1);
            continue;
        }
        // Cut blocks at either side, and a run of whole ones between them.
        if (area.left % kBlock != 0)
            part(blocks[area.left / kBlock], area.left / kBlock * kBlock, top, y0, y1);
        FillRecords(blocks + inner, innerEnd - inner, fill);
        if (right % kBlock != 0 && right / kBlock >= inner)
            part(blocks[right / kBlock], right / kBlock * kBlock, top, y0, y1);
    }
}

Pixel Read(uint32_t x, uint32_t y)
{
    const BlockLine& line = s_lines[y / kBlock];
    if (line.whole)
        return PixelOfRecord(line.fill);
    const BlockRecord block = LineOfBlocks(y)[x / kBlock];
    if (block != kBlockWritten)
        return PixelOfRecord(block);
    return {s_colour[y * kWidth + x], s_depth[y * kWidth + x]};
}

void ReadRow(uint32_t x, uint32_t y, uint32_t count, Pixel* out)
{
    const BlockLine& line = s_lines[y / kBlock];
    if (line.whole) {
        std::fill_n(out, count, PixelOfRecord(line.fill));
        return;
    }
    const BlockRecord* blocks = LineOfBlocks(y);
    while (count > 0) {
        const uint32_t n = std::min(count, kBlock - x % kBlock);
        const BlockRecord block = blocks[x / kBlock];
        if (block != kBlockWritten) {
            std::fill_n(out, n, PixelOfRecord(block));
        } else {
            for (uint32_t i = 0; i < n; ++i)
                out[i] = {s_colour[y * kWidth + x + i], s_depth[y * kWidth + x + i]};
        }
        out += n;
        x += n;
        count -= n;
    }
}

const uint32_t* ColourRow(uint32_t x, uint32_t y, uint32_t count)
{
    if (count == 0 || s_lines[y / kBlock].whole)
        return nullptr;
    // A line is read for each line a copy writes.
    const bool written = AllRecordsAre(LineOfBlocks(y), x / kBlock, (x + count - 1) / kBlock + 1, kBlockWritten);
    return written ? s_colour + y * kWidth + x : nullptr;
}

bool Uniform(const Rect& area, Pixel* pixel)
{
    const uint32_t bottom = area.top + area.height;
    const uint32_t firstBlock = area.left / kBlock;
    const uint32_t endBlock = (area.left + area.width + kBlock - 1) / kBlock;
    // The first line's record, which every other must equal.
    const BlockLine& firstLine = s_lines[area.top / kBlock];
    const BlockRecord first = firstLine.whole ? firstLine.fill : LineOfBlocks(area.top)[firstBlock];
    if (first == kBlockWritten)
        return false;
    for (uint32_t top = area.top / kBlock * kBlock; top < bottom; top += kBlock) {
        const BlockLine& line = s_lines[top / kBlock];
        if (line.whole) {
            if (line.fill != first)
                return false;
            continue;
        }
        // A written block differs too, `first` being a record.
        if (!AllRecordsAre(LineOfBlocks(top), firstBlock, endBlock, first))
            return false;
    }
    *pixel = PixelOfRecord(first);
    return true;
}

void Open(const Rect& area, uint32_t** colour, uint32_t** depth) { OpenToOverwrite(area, colour, depth, false, false); }

void OpenToOverwrite(const Rect& area, uint32_t** colour, uint32_t** depth, bool colourOverwritten,
                     bool depthOverwritten)
{
    const uint32_t right = area.left + area.width;
    const uint32_t bottom = area.top + area.height;
    for (uint32_t top = area.top / kBlock * kBlock; top < bottom; top += kBlock) {
        BlockRecord* blocks = LineOfBlocks(top);
        Split(s_lines[top / kBlock], blocks);
        const bool rows = top >= area.top && top + kBlock <= bottom;
        for (uint32_t left = area.left / kBlock * kBlock; left < right; left += kBlock) {
            // A block inside the area keeps only what the caller leaves alone.
            const bool inside = rows && left >= area.left && left + kBlock <= right;
            Write(blocks[left / kBlock], left, top, !inside || !colourOverwritten, !inside || !depthOverwritten);
        }
    }
    *colour = s_colour + area.top * kWidth + area.left;
    *depth = s_depth + area.top * kWidth + area.left;
}

} // namespace host_gx::efb
