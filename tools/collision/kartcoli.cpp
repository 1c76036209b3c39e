// Builds collision meshes from their texts into a chunked data file, or
// lists the collision meshes of a chunked file:
//   kartcoli OUT SOURCE...   (OUT ending in .zif is zipped)
//   kartcoli -d FILE
// COLLISION_FORMAT.md describes the texts.
#include <cstdio>
#include <string>
#include <vector>

#include "CollisionMeshDump.h"
#include "CollisionMeshText.h"
#include "ToolFiles.h"
#include "ViffFileWriter.h"
#include "resources/ChunkHeader.h"

namespace {

int Fail(const std::string& what, const std::string& why)
{
    std::fprintf(stderr, "kartcoli: %s: %s\n", what.c_str(), why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool dump = argc == 3 && std::string(argv[1]) == "-d";
    if (argc < 3 || (std::string(argv[1]) == "-d" && !dump)) {
        std::fprintf(stderr, "usage: kartcoli OUT SOURCE...\n       kartcoli -d FILE\n");
        return 2;
    }
    std::string error;
    if (dump) {
        std::vector<uint8_t> file;
        std::string text;
        if (!ReadToolFile(argv[2], &file))
            return Fail(argv[2], "cannot read");
        if (!DescribeCollisionMeshes(file, &text, &error))
            return Fail(argv[2], error);
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    ViffFileWriter writer;
    for (int i = 2; i < argc; ++i) {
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
        }
    }
    if (!WriteDataFile(argv[1], writer.Bytes()))
        return Fail(argv[1], "cannot write");
    return 0;
}
