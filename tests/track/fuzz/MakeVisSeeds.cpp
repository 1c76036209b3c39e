// Writes the visibility reader's starting corpus: the PVD4 chunk of the
// sample disc's harbour, as kartnav writes it, a small chunk of two
// overlapping volumes with every kind of list, and one with no trees.
//   vis_fuzz_seeds DIR CONTENT_DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "TrackFile.h"
#include "TrackVisibility.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vis_fuzz_seeds DIR CONTENT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream in(std::string(argv[2]) + "/tracks/harbour/harbour.track");
    std::stringstream harbour;
    harbour << in.rdbuf();
    // An unreadable track file isn't checked for here: it leaves the text empty, and
    // BuildTrackFile gets an empty string.
    std::vector<uint8_t> file, chunk;
    std::string error;
    if (!BuildTrackFile(harbour.str(), &file, &error) ||
        !ForEachChunk(
            file,
            [&chunk](uint32_t id, const uint8_t* payload, uint32_t size, std::string*) {
                // Returning true for each chunk keeps the walk going, so the other chunks are
                // passed over and a later PVD4 would replace an earlier one.
                if (id == ChunkId("PVD4"))
                    chunk.assign(payload, payload + size);
                return true;
            },
            &error)) {
        std::fprintf(stderr, "vis_fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    VisibilityModel small;
    small.staticTrees = small.skydomeTrees = small.animatedTrees = 1;
    // The blocks below name a tree by its place in this list: 0 is the static one, 1 the skydome,
    // 2 the animated.
    small.treeHashes = {Hash("track"), Hash("skydome"), Hash("crane")};
    VisBox a, b;
    a.centre = {-60, 0, -60};
    b.centre = {-58, 0, -60};
    a.extents[0] = b.extents[0] = 20.0f;
    small.cameraVolumes = {a, b};
    small.itemVolumes = {b, a};
    // Block 0 keeps its lists empty, and block 2 has neither skydome nor animated entries, so
    // full, partial and empty blocks all occur.
    small.blocks.resize(3);
    small.blocks[1].statics = {{0, {{0, 2}}}};
    small.blocks[1].skydome = {{1, {{0}}}};
    small.blocks[1].animated = {false};
    small.blocks[1].items = {true, false};
    small.blocks[2].statics = {{0, {{1, 3}}}};
    small.blocks[2].items = {false, true};
    // The && stops at the first failure, leaving earlier files written. A missing or empty PVD4
    // writes nothing.
    const bool ok = !chunk.empty() && WriteDataFile(dir + "/harbour", chunk) &&
                    WriteDataFile(dir + "/small", WriteVisibilityChunk(small)) &&
                    WriteDataFile(dir + "/no_trees", WriteVisibilityChunk(VisibilityModel{}));
    return ok ? 0 : 1;
}
