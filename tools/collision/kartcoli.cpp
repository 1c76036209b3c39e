// Builds collision meshes from their texts into a chunked data file, or
// checks and lists the collision meshes of a chunked file:
//   kartcoli [-s SURFACES] OUT SOURCE...   (OUT ending in .zif is zipped)
//   kartcoli -d FILE
// COLLISION_FORMAT.md describes the texts. With -s, surface names that the
// surface definitions SURFACES do not define are reported. -d refuses a
// file that the game's loader refuses, or whose collision data a circuit
// refuses (another layout version), saying why.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CollisionMeshDump.h"
#include "CollisionMeshText.h"
#include "ToolFiles.h"
#include "ViffFileWriter.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"

namespace {

int Fail(const std::string& what, const std::string& why)
{
    std::fprintf(stderr, "kartcoli: %s: %s\n", what.c_str(), why.c_str());
    return 1;
}

int Dump(const char* path)
{
    std::vector<uint8_t> file;
    std::string text, error;
    if (!ReadToolFile(path, &file))
        return Fail(path, "cannot read");
    if (!CheckCollisionFile(file, &error))
        return Fail(path, "refused by the game: " + error);
    if (!DescribeCollisionMeshes(file, &text, &error))
        return Fail(path, error);
    std::fputs(text.c_str(), stdout);
    return 0;
}

// Loads the surface definitions as the game parses them; false when the
// file cannot be read or parsed.
bool LoadSurfaces(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!ReadToolFile(path, &bytes))
        return false;
    std::vector<char> text(bytes.begin(), bytes.end());
    text.push_back('\0');
    ResetSurfaceTypes();
    return ParseSurfaceDefinitionText(text.data());
}

} // namespace

int main(int argc, char** argv)
{
    g_activeTTYOutputTypes = 0; // the game's own lines would repeat what is reported here
    if (argc == 3 && std::string(argv[1]) == "-d")
        return Dump(argv[2]);
    int first = 1;
    const char* surfaces = nullptr;
    if (argc > 2 && std::string(argv[1]) == "-s") {
        surfaces = argv[2];
        first = 3;
    }
    if (argc - first < 2 || std::string(argv[1]) == "-d") {
        std::fprintf(stderr, "usage: kartcoli [-s SURFACES] OUT SOURCE...\n       kartcoli -d FILE\n");
        return 2;
    }
    if (surfaces != nullptr && !LoadSurfaces(surfaces))
        return Fail(surfaces, "cannot read the surface definitions");
    std::string error;
    ViffFileWriter writer;
    for (int i = first + 1; i < argc; ++i) {
        std::vector<uint8_t> source;
        std::vector<CollisionMeshText> meshes;
        if (!ReadToolFile(argv[i], &source))
            return Fail(argv[i], "cannot read");
        if (!ParseCollisionMeshText(std::string(source.begin(), source.end()), &meshes, &error))
            return Fail(argv[i], error);
        for (const CollisionMeshText& m : meshes) {
            ViffPayload payload;
            if (!BuildCollisionMeshPayload(m.mesh, m.limits, &payload, &error))
                return Fail(argv[i], m.mesh.name + ": " + error);
            writer.AddChunk(ChunkId("COLI"), payload);
            if (surfaces == nullptr)
                continue;
            // The game gives a triangle of an unknown surface no surface
            // flags: it is neither ground, wall nor water to the game.
            std::vector<std::string> unknown;
            for (const CollisionMeshSource::Triangle& t : m.mesh.triangles)
                if (LookupSurface(Hash(t.surface.c_str())) == nullptr &&
                    std::find(unknown.begin(), unknown.end(), t.surface) == unknown.end())
                    unknown.push_back(t.surface);
            for (const std::string& name : unknown)
                std::fprintf(stderr, "kartcoli: %s: %s: warning: surface \"%s\" is not defined in %s\n", argv[i],
                             m.mesh.name.c_str(), name.c_str(), surfaces);
        }
    }
    if (!WriteDataFile(argv[first], writer.Bytes()))
        return Fail(argv[first], "cannot write");
    return 0;
}
