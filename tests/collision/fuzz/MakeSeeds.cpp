// Writes well-formed inputs of each fuzzed reader, prefixed with the
// reader's byte, as the fuzzer's starting corpus:
//   collision_fuzz_seeds DIR [SURFACE_DEFINITIONS...]
// Each surface-definition file given is copied in as a seed as well.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: collision_fuzz_seeds DIR [SURFACE_DEFINITIONS...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = Save(dir + "/surfaces", 0, kKeywordText);
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ok = ok && !in.bad() && Save(dir + "/surfaces" + std::to_string(i - 1), 0, text);
    }
    return ok ? 0 : 1;
}
