#include "TrackFile.h"

#include <zlib.h>

#include <bit>
#include <cstdio>

#include "NavBuilder.h"
#include "NavModel.h"
#include "ViffFileWriter.h"
#include "resources/ChunkHeader.h"

namespace {

bool WriteNavigation(const TrackSource& source, const CentreLine& road, ViffFileWriter* file, std::string* error)
{
    NavModel model;
    if (!BuildNavModel(source, road, &model, error))
        return false;
    file->AddChunk(ChunkId("TRAK"), WriteNavBlob(model), {}); // refs are offsets the game fixes up itself
    return true;
}

constexpr TrackChunkWriter kWriters[] = {
    {"navigation", WriteNavigation},
};

uint32_t BE32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | uint32_t{b[at + 3]};
}

} // namespace

bool BuildTrackFile(const std::string& description, std::vector<uint8_t>* file, std::string* error)
{
    TrackSource source;
    CentreLine road;
    if (!source.Parse(description, error) || !road.Build(source, error))
        return false;
    ViffFileWriter writer;
    for (const TrackChunkWriter& w : kWriters) {
        if (!w.write(source, road, &writer, error)) {
            *error = std::string(w.what) + ": " + *error;
            return false;
        }
    }
    if (!source.CheckAllRead(error))
        return false;
    *file = writer.Bytes();
    return true;
}

bool ReadZippedFile(const std::vector<uint8_t>& zipped, std::vector<uint8_t>* data)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(zipped.data());
    z.avail_in = static_cast<uInt>(zipped.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || z.avail_in != 0 || out.size() < 4 || BE32(out, 0) != out.size() - 4)
        return false;
    data->assign(out.begin() + 4, out.end());
    return true;
}

bool DescribeNavigation(const std::vector<uint8_t>& stored, std::string* out, std::string* error)
{
    std::vector<uint8_t> file = stored;
    // A chunked file starts with a chunk header whose endian word is fixed;
    // anything else is taken for a zipped file.
    if (file.size() < 16 || BE32(file, 12) != kChunkEndianIndicator) {
        if (!ReadZippedFile(stored, &file)) {
            *error = "neither a chunked file nor a zipped one";
            return false;
        }
    }
    out->clear();
    size_t at = 0;
    bool chunk = true; // blocks alternate: a chunk, then its relocation block
    while (at < file.size()) {
        if (file.size() - at < 16 || BE32(file, at + 4) < 16 || BE32(file, at + 4) > file.size() - at ||
            BE32(file, at + 8) > BE32(file, at + 4) - 16) {
            *error = "a block at " + std::to_string(at) + " does not fit the file";
            return false;
        }
        const uint32_t size = BE32(file, at + 8);
        if (chunk && BE32(file, at) == ChunkId("TRAK")) {
            if (size < 212) {
                *error = "a navigation blob shorter than its header";
                return false;
            }
            const size_t p = at + 16;
            char line[512];
            std::snprintf(line, sizeof line,
                          "navigation 0x%08x version %u: %u vertices, %u normals, %u triangles, %u waypoints, %u "
                          "racing lines, %u markers, %u traffic routes, %u spawn points, %u blockers, %u errors, %u "
                          "spatial groups; lap %.3f\n",
                          BE32(file, p), BE32(file, p + 4), BE32(file, p + 0x0C), BE32(file, p + 0x10),
                          BE32(file, p + 0x14), BE32(file, p + 0x18), BE32(file, p + 0x1C), BE32(file, p + 0x20),
                          BE32(file, p + 0x24), BE32(file, p + 0x28), BE32(file, p + 0x2C), BE32(file, p + 0x30),
                          BE32(file, p + 0x34), static_cast<double>(std::bit_cast<float>(BE32(file, p + 0x64))));
            *out += line;
        }
        at += BE32(file, at + 4);
        chunk = !chunk;
    }
    return true;
}
