/*
 * Checks and lists the "COLI" chunks of a chunked file by two separate routes. The check passes
 * the whole file to CheckAsTheGameLoads with a callback that answers null for an accepted chunk
 * and the reason for a refused one. The listing visits the chunks through ForEachChunk and reads
 * the big-endian fields where they lie, testing header, name and octree bounds before printing
 * anything from them. A chunk of another layout version is listed by the second route but refused
 * by the first.
 */
#include "CollisionMeshDump.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "GameFileCheck.h"
#include "ToolFiles.h"
#include "foundation/ByteOrder.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/ChunkPayload.h"
#include "resources/formats/CollisionMeshImage.h"
#include "resources/formats/DataRegistries.h"

namespace {

constexpr uint32_t kMeshVersion = 0x00010002u;
constexpr uint32_t kHeaderSize = 72;
constexpr uint32_t kNodeSize = 24;


// The deepest level of the octree below the root (0: the root alone), or
// -1 when a child index leaves the table or a node is reached twice.
int OctreeDepth(const uint8_t* nodes, uint32_t count)
{
    // Needs a `count` of at least 1, which DescribeMesh ensures. A node is marked when it is
    // queued, so it enters `pending` at most once and the walk ends even on a table with cycles.
    std::vector<bool> reached(count, false);
    std::vector<std::pair<uint32_t, int>> pending{{0, 0}};
    reached[0] = true;
    int depth = 0;
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        depth = level > depth ? level : depth;
        if (LoadBE32(nodes + node * kNodeSize) != 0)
            continue;
        // The eight 16-bit child indices follow two 32-bit words: the last one lies at 8 + 7 * 2 =
        // 22 and ends at 24, the node size.
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t child = LoadBE16(nodes + node * kNodeSize + 8 + k * 2);
            // Index 0 is the root, which is nobody's child, so 0 can mark an empty octant.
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
    // Eight bytes hold the two words that the line for another layout version prints; the full
    // header is required only further down.
    if (size < 8) {
        *error = "a collision chunk shorter than its header";
        return false;
    }
    if (LoadBE32(p + 4) != kMeshVersion) {
        std::snprintf(line, sizeof line, "collision data 0x%08X: layout version 0x%08X\n", LoadBE32(p), LoadBE32(p + 4));
        *out += line;
        return true;
    }
    // With a short header the offsets become `size`, so no field is read past the chunk and the
    // test below refuses it.
    const uint32_t nameOffset = size >= kHeaderSize ? LoadBE32(p + 68) : size;
    const uint32_t nodesOffset = size >= kHeaderSize ? LoadBE32(p + 60) : size;
    const uint32_t numNodes = size >= kHeaderSize ? LoadBE32(p + 16) : 0;
    // Dividing the remaining bytes keeps the node count from overflowing: 0x0AAAAAAB nodes of 24
    // bytes would wrap to 8 in 32 bits and seem to fit.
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
                  reinterpret_cast<const char*>(p + nameOffset), LoadBE32(p + 8), LoadBE32(p + 12), numNodes, LoadBE32(p + 20),
                  depth, static_cast<double>(LoadBEFloat(p + 24)), static_cast<double>(LoadBEFloat(p + 28)),
                  static_cast<double>(LoadBEFloat(p + 32)), static_cast<double>(LoadBEFloat(p + 36)),
                  static_cast<double>(LoadBEFloat(p + 40)), static_cast<double>(LoadBEFloat(p + 44)));
    *out += line;
    return true;
}

// What the game asks of a COLI chunk: a whole header, a collision mesh of
// its layout that holds (the registry), and no other layout (a circuit
// refuses the track's collision data of another version at set-up).
const char* CheckCollisionChunk(char* data, uint32_t size)
{
    if (size < sizeof(CollisionHeader))
        return "a collision chunk shorter than its header";
    // Compared before the mesh check, so another layout gets this reason whatever its tables hold.
    if (LoadBE32(data + 4) != Viff::CollisionData::kCollisionMeshVersion)
        return "Incorrect collision data version - you probably need new data";
    const char* error = nullptr;
    return Viff::CollisionData::CheckAndSwapCollisionMesh(ChunkPayload(data, size), &error) ? nullptr : error;
}

} // namespace

bool CheckCollisionFile(const std::vector<uint8_t>& file, std::string* error)
{
    return CheckAsTheGameLoads(file, ChunkId("COLI"), CheckCollisionChunk, error);
}

bool DescribeCollisionMeshes(const std::vector<uint8_t>& stored, std::string* out, std::string* error)
{
    out->clear();
    return ForEachChunk(
        stored,
        [out](uint32_t id, const uint8_t* payload, uint32_t size, std::string* why) {
            // Chunks with another id count as success without being read; only a failing
            // DescribeMesh gives false.
            return id != ChunkId("COLI") || DescribeMesh(payload, size, out, why);
        },
        error);
}
