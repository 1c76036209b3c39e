#include "CollisionMeshDump.h"

#include <zlib.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include "resources/ChunkHeader.h"

namespace {

constexpr uint32_t kMeshVersion = 0x00010002u;
constexpr uint32_t kHeaderSize = 72;
constexpr uint32_t kNodeSize = 24;

uint32_t BE32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
float BEFloat(const uint8_t* p) { return std::bit_cast<float>(BE32(p)); }

// A zipped file: one zlib stream of a 4-byte big-endian length and the data.
bool Unzip(const std::vector<uint8_t>& zipped, std::vector<uint8_t>* data)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::vector<uint8_t> out;
    uint8_t buffer[16384];
    z.next_in = const_cast<Bytef*>(zipped.data());
    z.avail_in = static_cast<uInt>(zipped.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || z.avail_in != 0 || out.size() < 4 || BE32(out.data()) != out.size() - 4)
        return false;
    data->assign(out.begin() + 4, out.end());
    return true;
}

// The deepest level of the octree below the root (0: the root alone), or
// -1 when a child index leaves the table or a node is reached twice.
int OctreeDepth(const uint8_t* nodes, uint32_t count)
{
    std::vector<bool> reached(count, false);
    std::vector<std::pair<uint32_t, int>> pending{{0, 0}};
    reached[0] = true;
    int depth = 0;
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        depth = level > depth ? level : depth;
        if (BE32(nodes + node * kNodeSize) != 0)
            continue;
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t child = BE16(nodes + node * kNodeSize + 8 + k * 2);
            if (child == 0)
                continue;
            if (child >= count || reached[child])
                return -1;
            reached[child] = true;
            pending.emplace_back(child, level + 1);
        }
    }
    return depth;
}

bool DescribeMesh(const uint8_t* p, uint32_t size, std::string* out, std::string* error)
{
    char line[512];
    if (size < 8) {
        *error = "a collision chunk shorter than its header";
        return false;
    }
    if (BE32(p + 4) != kMeshVersion) {
        std::snprintf(line, sizeof line, "collision data 0x%08X: layout version 0x%08X\n", BE32(p), BE32(p + 4));
        *out += line;
        return true;
    }
    const uint32_t nameOffset = size >= kHeaderSize ? BE32(p + 68) : size;
    const uint32_t nodesOffset = size >= kHeaderSize ? BE32(p + 60) : size;
    const uint32_t numNodes = size >= kHeaderSize ? BE32(p + 16) : 0;
    if (size < kHeaderSize || nameOffset >= size || std::memchr(p + nameOffset, 0, size - nameOffset) == nullptr ||
        numNodes == 0 || nodesOffset > size || numNodes > (size - nodesOffset) / kNodeSize) {
        *error = "a collision mesh whose header, name or octree does not fit its chunk";
        return false;
    }
    const int depth = OctreeDepth(p + nodesOffset, numNodes);
    if (depth < 0) {
        *error = "a collision mesh whose octree is no tree";
        return false;
    }
    std::snprintf(line, sizeof line,
                  "%s: %u vertices, %u triangles, %u octree nodes, %u triangle indices, depth %d; "
                  "bounds (%.3f, %.3f, %.3f) to (%.3f, %.3f, %.3f)\n",
                  reinterpret_cast<const char*>(p + nameOffset), BE32(p + 8), BE32(p + 12), numNodes, BE32(p + 20),
                  depth, static_cast<double>(BEFloat(p + 24)), static_cast<double>(BEFloat(p + 28)),
                  static_cast<double>(BEFloat(p + 32)), static_cast<double>(BEFloat(p + 36)),
                  static_cast<double>(BEFloat(p + 40)), static_cast<double>(BEFloat(p + 44)));
    *out += line;
    return true;
}

} // namespace

bool DescribeCollisionMeshes(const std::vector<uint8_t>& stored, std::string* out, std::string* error)
{
    std::vector<uint8_t> file = stored;
    // A chunked file starts with a chunk header whose endian word is fixed;
    // anything else is taken for a zipped file.
    if (file.size() < 16 || BE32(file.data() + 12) != kChunkEndianIndicator) {
        if (!Unzip(stored, &file)) {
            *error = "neither a chunked file nor a zipped one";
            return false;
        }
    }
    out->clear();
    bool chunk = true; // blocks alternate: a chunk, then its relocation block
    for (size_t at = 0; at < file.size(); chunk = !chunk) {
        const uint8_t* block = file.data() + at;
        if (file.size() - at < 16 || BE32(block + 4) < 16 || BE32(block + 4) > file.size() - at ||
            BE32(block + 8) > BE32(block + 4) - 16) {
            *error = "a block at " + std::to_string(at) + " does not fit the file";
            return false;
        }
        if (chunk && BE32(block) == ChunkId("COLI") && !DescribeMesh(block + 16, BE32(block + 8), out, error))
            return false;
        at += BE32(block + 4);
    }
    return true;
}
