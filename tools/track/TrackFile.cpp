#include "TrackFile.h"

#include <cstdio>

#include "NavBuilder.h"
#include "NavModel.h"
#include "TrackCollision.h"
#include "ToolFiles.h"
#include "ViffFileWriter.h"
#include "foundation/ByteOrder.h"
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
    {"collision mesh", WriteTrackCollision},
};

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

bool DescribeNavigation(const std::vector<uint8_t>& stored, std::string* out, std::string* error)
{
    out->clear();
    return ForEachChunk(
        stored,
        [out](uint32_t id, const uint8_t* p, uint32_t size, std::string* why) {
            if (id != ChunkId("TRAK"))
                return true;
            if (size < 212) {
                *why = "a navigation blob shorter than its header";
                return false;
            }
            char line[512];
            std::snprintf(line, sizeof line,
                          "navigation 0x%08x version %u: %u vertices, %u normals, %u triangles, %u waypoints, %u "
                          "racing lines, %u markers, %u traffic routes, %u spawn points, %u blockers, %u errors, %u "
                          "spatial groups; lap %.3f\n",
                          LoadBE32(p), LoadBE32(p + 4), LoadBE32(p + 0x0C), LoadBE32(p + 0x10), LoadBE32(p + 0x14), LoadBE32(p + 0x18),
                          LoadBE32(p + 0x1C), LoadBE32(p + 0x20), LoadBE32(p + 0x24), LoadBE32(p + 0x28), LoadBE32(p + 0x2C),
                          LoadBE32(p + 0x30), LoadBE32(p + 0x34), static_cast<double>(LoadBEFloat(p + 0x64)));
            *out += line;
            return true;
        },
        error);
}
