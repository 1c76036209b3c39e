/*
 * Tests the tools that turn mesh text into collision chunks and report on the result. One text of
 * two meshes is parsed, built into payloads, written as COLI chunks, and then either described as
 * a listing or checked against the game's own loader. The parser and the builder are also given
 * input they must refuse, each with a message that names the cause. The expected listing and the
 * patched byte positions follow from that text and the mesh header's layout, so changes to either
 * reach several tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../resources/GameLinkedFile.h"
#include "CollisionMeshBuilder.h"
#include "CollisionMeshDump.h"
#include "CollisionMeshText.h"
#include "CompressedWriters.h"
#include "ViffFileWriter.h"
#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/DataRegistries.h"

namespace {

// The first mesh sets octree limits and mixes a hexadecimal flag with an omitted one; the second
// omits the limits and writes its flag in decimal, so both defaults are exercised.
const char* const kTwoMeshes = R"(# two meshes
mesh a.CollisionData
octree 2 3
vertex 0 0 0
vertex 0 0 4      # a comment after a directive
vertex 4 0 0
vertex 4 2 4
triangle 0 1 2 road 0x0001
triangle 2 1 3 barrier_stone

mesh b.CollisionData
vertex 0 0 0
vertex 0 0 1
vertex 1 0 0
triangle 0 1 2 reset 1
)";

TEST(CollisionMeshText, ReadsMeshesWithTheirLimits)
{
    std::vector<CollisionMeshText> meshes;
    std::string error;
    ASSERT_TRUE(ParseCollisionMeshText(kTwoMeshes, &meshes, &error)) << error;
    ASSERT_EQ(meshes.size(), 2u);
    const CollisionMeshSource& a = meshes[0].mesh;
    EXPECT_EQ(a.name, "a.CollisionData");
    EXPECT_EQ(meshes[0].limits.leafTriangles, 2u);
    EXPECT_EQ(meshes[0].limits.maxDepth, 3u);
    ASSERT_EQ(a.vertices.size(), 4u);
    EXPECT_EQ(a.vertices[3], (std::array<float, 3>{4, 2, 4}));
    ASSERT_EQ(a.triangles.size(), 2u);
    EXPECT_EQ(a.triangles[0].flags, 0x0001u);
    EXPECT_EQ(a.triangles[1].surface, "barrier_stone");
    EXPECT_EQ(a.triangles[1].flags, 0u);
    // Mesh b has no octree line, so it must get the default limits and not those of the mesh
    // before it.
    EXPECT_EQ(meshes[1].limits.maxDepth, OctreeLimits().maxDepth);
    EXPECT_EQ(meshes[1].mesh.triangles[0].flags, 1u);
}

TEST(CollisionMeshText, RefusesWhatItCannotRead)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Line numbers in the errors count from 1. The values sit just outside their ranges: flags of
    // 0x10000 need 17 bits where 16 are allowed, an index of -1 is negative, and an octree depth
    // of 9 is one above the builder's limit of 8.
    const Case cases[] = {
        {"vertex 0 0 0\n", "line 1: \"vertex\" before the first mesh"},
        {"mesh a\nvertex 0 0\n", "line 2: vertex takes three numbers"},
        {"mesh a\nvertex 0 0 zero\n", "line 2: vertex takes three numbers"},
        {"mesh a\ntriangle 0 1 road\n", "line 2: triangle takes"},
        {"mesh a\ntriangle 0 1 2 road 0x10000\n", "line 2: triangle takes"},
        {"mesh a\ntriangle -1 1 2 road\n", "line 2: triangle takes"},
        {"mesh a\noctree 4 9\n", "line 2: octree takes"},
        {"mesh a\nsurface road\n", "line 2: unknown directive \"surface\""},
        {"mesh\n", "line 1: mesh takes one name"},
    };
    for (const Case& c : cases) {
        std::vector<CollisionMeshText> meshes;
        std::string error;
        EXPECT_FALSE(ParseCollisionMeshText(c.text, &meshes, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(CollisionMeshBuilder, RefusesMeshesTheLayoutCannotHold)
{
    CollisionMeshSource base;
    base.name = "m";
    base.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    base.triangles = {{{0, 1, 2}, "road", 0}};
    struct Case {
        const char* what;
        void (*change)(CollisionMeshSource&, OctreeLimits&);
        const char* error;
    };
    // Each change breaks a single rule. Vertex 3 is the first index past three vertices; moving
    // vertex 2 to (0, 0, 2) puts all three corners on the z axis; and 65537 vertices are one more
    // than 16-bit indices, 0 to 65535, can name.
    const Case cases[] = {
        {"vertex out of range", [](CollisionMeshSource& m, OctreeLimits&) { m.triangles[0].v[2] = 3; },
         "triangle 0 names vertex 3"},
        {"no area", [](CollisionMeshSource& m, OctreeLimits&) { m.vertices[2] = {0, 0, 2}; },
         "triangle 0 has no area"},
        {"too deep", [](CollisionMeshSource&, OctreeLimits& l) { l.maxDepth = 9; }, "octree depth above 8"},
        {"too many vertices", [](CollisionMeshSource& m, OctreeLimits&) { m.vertices.resize(65537); },
         "more than 65536"},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, so one change does not carry over into the next.
        CollisionMeshSource mesh = base;
        OctreeLimits limits;
        c.change(mesh, limits);
        ViffPayload payload;
        std::string error;
        EXPECT_FALSE(BuildCollisionMeshPayload(mesh, limits, &payload, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(CollisionMeshDump, ListsEveryMeshOfAFileZippedOrNot)
{
    std::vector<CollisionMeshText> meshes;
    std::string error;
    ASSERT_TRUE(ParseCollisionMeshText(kTwoMeshes, &meshes, &error));
    ViffFileWriter writer;
    for (const CollisionMeshText& m : meshes) {
        ViffPayload payload;
        ASSERT_TRUE(BuildCollisionMeshPayload(m.mesh, m.limits, &payload, &error)) << error;
        writer.AddChunk(ChunkId("COLI"), payload);
    }
    writer.AddChunk(ChunkId("COLI"), CollisionPayload("old", 7, {}));
    // Both triangles of mesh a fit its leaf limit of 2, so the root stays a leaf: one node, depth
    // 0, two indices. The chunk with layout version 7 is listed by hash and version alone, as its
    // tables cannot be read as a mesh.
    const std::string expected =
        "a.CollisionData: 4 vertices, 2 triangles, 1 octree nodes, 2 triangle indices, depth 0; "
        "bounds (0.000, 0.000, 0.000) to (4.000, 2.000, 4.000)\n"
        "b.CollisionData: 3 vertices, 1 triangles, 1 octree nodes, 1 triangle indices, depth 0; "
        "bounds (0.000, 0.000, 0.000) to (1.000, 0.000, 1.000)\n"
        "collision data 0x" +
        [] {
            char hash[9];
            std::snprintf(hash, sizeof hash, "%08X", Hash("old"));
            return std::string(hash);
        }() +
        ": layout version 0x00000007\n";
    for (const std::vector<uint8_t>& file : {writer.Bytes(), WriteZippedFile(writer.Bytes())}) {
        std::string text;
        ASSERT_TRUE(DescribeCollisionMeshes(file, &text, &error)) << error;
        EXPECT_EQ(text, expected);
    }

    // Four bytes short, the last chunk is incomplete, and the whole description fails although the
    // two meshes before it are intact.
    std::vector<uint8_t> cut = writer.Bytes();
    cut.resize(cut.size() - 4);
    std::string text;
    EXPECT_FALSE(DescribeCollisionMeshes(cut, &text, &error));
}

// The tool's check is the game's: a file passes exactly when the game's
// loader takes its mesh and a circuit would use it (the circuit refuses
// collision data of another version), and a refusal gives the game's
// reason.
TEST(CollisionMeshTools, TheCheckRefusesWhatTheGameRefuses)
{
    const uint32_t savedTTY = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = 0;
    std::vector<CollisionMeshText> meshes;
    std::string error;
    ASSERT_TRUE(ParseCollisionMeshText(kTwoMeshes, &meshes, &error)) << error;
    ViffPayload payload;
    ASSERT_TRUE(BuildCollisionMeshPayload(meshes[0].mesh, meshes[0].limits, &payload, &error)) << error;
    ViffFileWriter writer;
    writer.AddChunk(ChunkId("COLI"), payload);
    const std::vector<uint8_t> good = writer.Bytes();
    auto poked = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> file = good;
        StoreBE32(file.data() + at, value);
        return file;
    };
    constexpr uint32_t kMesh = sizeof(ChunkHeader); // the payload: the mesh's header first
    // Before linking, the word at byte 60 of the mesh header is an offset from the start of the
    // payload, not a pointer.
    const uint32_t root = kMesh + LoadBE32(good.data() + kMesh + 60); // the first octree node
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason; // the start of the game's reason; null: taken
    };
    // In the mesh header, byte 4 is the version, 8 the vertex count and 12 the triangle count;
    // byte 4 of the file is the chunk's size. Writing 1 at the root lowers its triangle count from
    // 2 to 1. Dropping three bytes shifts the file so that neither format is recognised at its
    // start.
    const Case cases[] = {
        {"as built", good, nullptr},
        {"zipped", WriteZippedFile(good), nullptr},
        {"more vertices than the chunk holds", poked(kMesh + 8, 0x00FFFFFF),
         "a table does not fit the chunk or overlaps another"},
        {"more triangles than the chunk holds", poked(kMesh + 12, 0x0000FFFF),
         "a table does not fit the chunk or overlaps another"},
        {"a chunk past the file's end", poked(4, 0x10000000), "chunk size outside the file"},
        {"another version", poked(kMesh + 4, 0x00010003), "Incorrect collision data version"},
        {"a root leaf that leaves a triangle out", poked(root, 1), "a triangle is in no octree leaf"},
        {"neither chunked nor zipped", std::vector<uint8_t>(good.begin() + 3, good.end()),
         "neither a chunked file nor a zipped one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        const bool taken = CheckCollisionFile(c.file, &reason);
        // Finding the mesh is not enough: data of another version is still registered by its
        // header, so the version has to be compared as well. Without that, the case with version
        // 0x00010003 would count as taken by the game.
        EXPECT_EQ(taken, GameLinks<CollisionDataLoader>(c.file, ChunkId("COLI"), [] {
                      const CollisionHeader* found = g_collisionDataManager.Find("a.CollisionData");
                      return found != nullptr && found->m_collisionVersion == Viff::CollisionData::kCollisionMeshVersion;
                  }));
        EXPECT_EQ(taken, c.reason == nullptr) << reason;
        if (c.reason != nullptr) {
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        }
    }
    g_activeTTYOutputTypes = savedTTY;
}

} // namespace
