/*
 * Drives the making of a track's chunked file and the listing of one as text. To build, the
 * description is parsed, the centre line is made from it, and the rows of the writer table run in
 * order, all adding to one TrackFileOut; a row's failure stops the build with its label put before
 * the message. To list, each chunk is sent by its id to a describing function, which appends lines
 * to the shared string. The describers here test sizes before they load big-endian words, since
 * the bytes come from a stored file.
 */
#include "TrackFile.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "NavBuilder.h"
#include "NavModel.h"
#include "ToolFiles.h"
#include "TrackCollision.h"
#include "TrackForest.h"
#include "TrackLensFlare.h"
#include "TrackLighting.h"
#include "TrackLogic.h"
#include "TrackVisibility.h"
#include "foundation/ByteOrder.h"
#include "resources/formats/ChunkHeader.h"

namespace {

bool WriteNavigation(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error)
{
    NavModel model;
    if (!BuildNavModel(source, road, &model, error))
        return false;
    out->file.AddChunk(ChunkId("TRAK"), WriteNavBlob(model), {}); // refs are offsets the game fixes up itself
    return true;
}

// The forest first: its images must start 32-byte aligned in the file.
constexpr TrackChunkWriter kWriters[] = {
    {"forest", WriteTrackForest},
    {"navigation", WriteNavigation},
    {"collision mesh", WriteTrackCollision},
    {"lighting", WriteTrackLighting},
    {"logic data", WriteTrackLogic},
    {"lens flare", WriteTrackLensFlare},
    {"visibility", WriteTrackVisibility},
};

bool DescribeNavigation(const uint8_t* p, uint32_t size, std::string* out, std::string* why)
{
    // The furthest field read below is the lap at 0x64, ending at byte 104, so this test covers
    // each load.
    if (size < 212) {
        *why = "a navigation blob shorter than its header";
        return false;
    }
    *out += FormatLine("navigation 0x%08x version %u: %u vertices, %u normals, %u triangles, %u waypoints, %u "
                 "racing lines, %u markers, %u traffic routes, %u spawn points, %u blockers, %u errors, %u "
                 "spatial groups; lap %.3f\n",
                 LoadBE32(p), LoadBE32(p + 4), LoadBE32(p + 0x0C), LoadBE32(p + 0x10), LoadBE32(p + 0x14),
                 LoadBE32(p + 0x18), LoadBE32(p + 0x1C), LoadBE32(p + 0x20), LoadBE32(p + 0x24), LoadBE32(p + 0x28),
                 LoadBE32(p + 0x2C), LoadBE32(p + 0x30), LoadBE32(p + 0x34), static_cast<double>(LoadBEFloat(p + 0x64)));
    return true;
}

// FORE: u32 count, then per forest its name hash, name, image offset and
// graphics offset; an image's first word is its tree count.
bool DescribeForests(const uint8_t* p, uint32_t size, std::string* out, std::string* why)
{
    const uint32_t count = size >= 4 ? LoadBE32(p) : 0;
    // Dividing the room left, instead of multiplying the count, keeps a huge count from wrapping:
    // 36 bytes hold at most (36 - 4) / 16 = 2 headers.
    if (size < 4 || count > (size - 4) / 16) {
        *why = "a forest library shorter than its headers";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* header = p + 4 + 16 * i;
        const uint32_t image = LoadBE32(header + 8);
        // The offset counts from the start of the chunk. The first test must precede the
        // subtraction, which is unsigned and would wrap for an image beyond the end.
        if (image > size || size - image < 4) {
            *why = "a forest outside its library";
            return false;
        }
        *out += FormatLine("forest 0x%08x: %u trees\n", LoadBE32(header), LoadBE32(p + image));
    }
    return true;
}

// SH01: u32 set count, u32 set-table offset; sets of (offset, count).
bool DescribeLighting(const uint8_t* p, uint32_t size, std::string* out, std::string* why)
{
    const uint32_t sets = size >= 8 ? LoadBE32(p) : 0;
    const uint32_t table = size >= 8 ? LoadBE32(p + 4) : 0;
    if (size < 8 || table > size || sets > (size - table) / 8) {
        *why = "lighting samples shorter than their set table";
        return false;
    }
    // Sixty-four bits, because the sum of several 32-bit counts can pass 32 bits.
    uint64_t samples = 0;
    for (uint32_t i = 0; i < sets; ++i)
        samples += LoadBE32(p + table + 8 * i + 4);
    *out += FormatLine("lighting samples: %u sets, %llu samples\n", sets, static_cast<unsigned long long>(samples));
    return true;
}

} // namespace

std::string FormatLine(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    // Cuts a longer line to 511 characters and still terminates it, so an overlong line loses its
    // newline.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

bool BuildTrackFile(const std::string& description, std::vector<uint8_t>* file, std::string* error,
                    std::vector<uint8_t>* graphics)
{
    TrackSource source;
    CentreLine road;
    if (!source.Parse(description, error) || !road.Build(source, error))
        return false;
    TrackFileOut out;
    for (const TrackChunkWriter& w : kWriters) {
        if (!w.write(source, road, &out, error)) {
            *error = std::string(w.what) + ": " + *error;
            return false;
        }
    }
    // Only after the last writer has run is it known which directives and keys went unread. Until
    // this passes, `*file` and `*graphics` stay untouched.
    if (!source.CheckAllRead(error))
        return false;
    *file = out.file.Bytes();
    if (graphics != nullptr)
        *graphics = std::move(out.graphics);
    return true;
}

bool DescribeTrackFile(const std::vector<uint8_t>& stored, std::string* out, std::string* error)
{
    out->clear();
    return ForEachChunk(
        stored,
        [out](uint32_t id, const uint8_t* p, uint32_t size, std::string* why) {
            switch (id) {
            case ChunkId("TRAK"):
                return DescribeNavigation(p, size, out, why);
            case ChunkId("FORE"):
                return DescribeForests(p, size, out, why);
            case ChunkId("SH01"):
                return DescribeLighting(p, size, out, why);
            case ChunkId("LOGC"):
                return DescribeLogic(p, size, out, why);
            case ChunkId("PVD4"):
                return DescribeVisibility(p, size, out, why);
            default:
                // A chunk with no describer, such as COLI, is passed over without a line.
                return true;
            }
        },
        error);
}
