// Writes well-formed inputs of each fuzzed reader, prefixed with the
// reader's byte, as the fuzzer's starting corpus:
//   collision_fuzz_seeds DIR [FILE...]
// Each file given is a seed as well: a track description (".track") as the
// track file built from it, anything else as surface definitions.
#include <cstdio>
#include <utility>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CollisionMeshBuilder.h"
#include "TrackFile.h"
#include "ViffFileWriter.h"
#include "resources/formats/ChunkHeader.h"

namespace {

bool Save(const std::string& path, uint8_t reader, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(reader));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Every keyword once with a good value, then bad and out-of-range values.
const char* const kKeywordText =
    "// every keyword\r\n"
    "road {\n"
    "  e_color 0xff00ff00 e_transparency 0.5 e_aitype Track g_viewerSurface ROAD g_rumble gravel\n"
    "  g_drivable 1 g_restitution 0.3 g_speed 0.9 g_driftspeed 0.8 g_bumpiness 0.1 g_sink 0.2\n"
    "  g_grip 0.7 g_secondPhaseGrip 0.6 g_collidable yes g_reset no g_water false\n"
    "  g_slowSpeedDrivable true g_skidmark yes g_trackmark tyre g_audioEventName STONE_WALL\n"
    "  g_particleType_Light a g_particleType_Medium b g_particleType_Heavy c\n"
    "  g_particleMediumLevelSteerThreshold 2 g_particleMinScaleSpeed 3 g_particleMaxScaleSpeed 4\n"
    "  g_particleType_Collision d g_particleMinScaleCollisionSpeed 5 g_particleMaxScaleCollisionSpeed 6\n"
    "}\n"
    "bad { e_color 0x g_speed 0 g_driftspeed nan g_water maybe e_aitype road { g_unknown }\n"
    "road { } // a repeated name\n";

// A file of two meshes: a ramp over a grid split into a few octree levels,
// and one under a single root leaf; then a chunk of another layout.
std::string MeshFile()
{
    CollisionMeshSource grid;
    grid.name = "grid.CollisionData";
    const uint32_t cells = 4;
    for (uint32_t z = 0; z <= cells; ++z)
        for (uint32_t x = 0; x <= cells; ++x)
            grid.vertices.push_back({static_cast<float>(x), static_cast<float>(x) * 0.5f, static_cast<float>(z)});
    for (uint32_t z = 0; z < cells; ++z) {
        for (uint32_t x = 0; x < cells; ++x) {
            const uint32_t a = z * (cells + 1) + x;
            grid.triangles.push_back({{a, a + cells + 1, a + 1}, x == 0 ? "reset" : "road", 1});
            grid.triangles.push_back({{a + 1, a + cells + 1, a + cells + 2}, "barrier", 0});
        }
    }
    CollisionMeshSource single = grid;
    single.name = "single.CollisionData";
    single.triangles.resize(2);
    ViffFileWriter file;
    for (const auto& [mesh, limits] : {std::pair{grid, OctreeLimits{2, 3}}, std::pair{single, OctreeLimits{}}}) {
        ViffPayload payload;
        std::string error;
        if (!BuildCollisionMeshPayload(mesh, limits, &payload, &error))
            return {};
        file.AddChunk(ChunkId("COLI"), payload);
    }
    file.AddChunk(ChunkId("COLI"), CollisionPayload("old.CollisionData", 0x00010001u, {1, 2, 3, 4}));
    return std::string(file.Bytes().begin(), file.Bytes().end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: collision_fuzz_seeds DIR [FILE...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string meshes = MeshFile();
    bool ok = !meshes.empty() && Save(dir + "/surfaces", 0, kKeywordText) && Save(dir + "/meshes", 1, meshes);
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string path = argv[i];
        const std::string seed = dir + "/file" + std::to_string(i - 1);
        if (path.size() > 6 && path.compare(path.size() - 6, 6, ".track") == 0) {
            std::vector<uint8_t> track;
            std::string error;
            ok = ok && BuildTrackFile(text, &track, &error) && Save(seed, 1, std::string(track.begin(), track.end()));
        } else {
            ok = ok && !in.bad() && Save(seed, 0, text);
        }
    }
    return ok ? 0 : 1;
}
