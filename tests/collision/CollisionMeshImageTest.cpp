/*
 * Links collision mesh images through the COLI chunk handler and checks what comes out: a
 * well-formed image is registered by name and swapped to host byte order, a malformed one is
 * refused with a logged reason. Small builders describe a flat square as loose tables and reshape
 * its octree; WriteCollisionMeshImage turns the tables into bytes, and LinkedMeshFile links them.
 * The malformed cases go through one helper, which changes either the tables before writing or the
 * bytes afterwards. The expected values are those of this square, so a change to it has to be
 * carried through to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "CollisionMeshFixture.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/formats/CollisionMeshImage.h"

namespace {

namespace cd = Viff::CollisionData;
using CollisionMeshImageTest = CollisionMeshTest;

// Two triangles under a root leaf.
CollisionMeshImageParts Square()
{
    CollisionMeshImageParts parts;
    parts.name = "square.CollisionData";
    parts.lo = {0, 0, 0};
    // The box is one unit high although the square lies flat at y = 0, so the octants of the upper
    // half, from y = 0.5 up, hold none of it.
    parts.hi = {2, 1, 2};
    parts.vertices = {{0, 0, 0, 0}, {0, 0, 2, 0}, {2, 0, 0, 0}, {2, 0, 2, 0}};
    parts.triangles = {{{0, 1, 2}, 0x0001, Hash("road")}, {{2, 1, 3}, 0x0000, Hash("grass")}};
    // The normals must agree with the winding: the edges (0, 0, 2) and (2, 0, 0) of triangle 0
    // have the cross product (0, 4, 0), which points along (0, 1, 0).
    parts.normals = {{0, 1, 0, 0}, {0, 1, 0, 0}};
    parts.nodes = {{2, 0, {}}};
    parts.indices = {0, 1};
    return parts;
}

// The square's triangles in leaves of their own, in octants 0 and 5 (the
// lower half in y, where the flat square lies).
void TwoLeaves(CollisionMeshImageParts& p)
{
    // A node gives its triangle count, the start of its run in the index table, and its children.
    // The second leaf's run starts at entry 1. A child of 0 means none, since node 0 is the root.
    p.nodes = {{0, 0, {}}, {1, 0, {}}, {1, 1, {}}};
    p.nodes[0].children[0] = 1;
    p.nodes[0].children[5] = 2;
}

// `levels` levels of eight inner children, each level under the last child
// of the one above, ending in a leaf of the square's two triangles. A query
// walking it holds at most 7 pending siblings a level plus the last 8.
void FullLevels(CollisionMeshImageParts& p, int levels)
{
    p.nodes = {{0, 0, {}}};
    uint16_t parent = 0;
    for (int level = 0; level < levels; ++level) {
        for (uint16_t k = 0; k < 8; ++k) {
            p.nodes[parent].children[k] = static_cast<uint16_t>(p.nodes.size());
            p.nodes.push_back({0, 0, {}});
        }
        // Only the last of the eight goes deeper; the other seven stay empty. Ten levels make 1 +
        // 10 * 8 = 81 nodes.
        parent = static_cast<uint16_t>(p.nodes.size() - 1);
    }
    p.nodes[parent].numTriangles = 2;
}

TEST_F(CollisionMeshImageTest, ACheckedImageIsSwappedToHostOrderOnce)
{
    LinkedMeshFile file({WriteCollisionMeshImage(Square())});
    CollisionHeader* found = LinkedMeshFile::Find("square.CollisionData");
    ASSERT_NE(found, nullptr);
    // The fields are read directly, without byte order helpers, so they must already be in host
    // order: an unswapped count of 4 would read as 0x04000000 on a little-endian machine. Reading
    // through the table pointers checks their relocation as well.
    const auto* image = reinterpret_cast<const cd::CollisionMeshHeader_V1_1*>(found);
    EXPECT_EQ(image->m_nameHash, Hash("square.CollisionData"));
    EXPECT_EQ(image->m_collisionVersion, cd::kCollisionMeshVersion);
    EXPECT_EQ(image->m_numVertices, 4u);
    EXPECT_EQ(image->m_numTriangles, 2u);
    EXPECT_EQ(image->maxy, 1.0f);
    EXPECT_EQ(image->m_pVertices[3].z, 2.0f);
    EXPECT_EQ(image->m_pTriangles[1].v[2], 3u);
    EXPECT_EQ(image->m_pTriangles[1].surfaceType, static_cast<int32_t>(Hash("grass")));
    EXPECT_EQ(image->m_pTriangles[0].flags, 0x0001u);
    EXPECT_EQ(image->m_pTriangleNormals[0].y, 1.0f);
    EXPECT_EQ(image->m_pOctreeNodes[0].m_numTriangles, 2u);
    EXPECT_EQ(image->m_pOctreeTriangleIndices[1], 1u);
    EXPECT_STREQ(image->m_pName, "square.CollisionData");
}

TEST_F(CollisionMeshImageTest, OtherLayoutsKeepTheirHeaderOnlyRegistration)
{
    // With this other version only the hash and version are swapped. The bytes from 8 on stay
    // big-endian, which is why the check below reads them with LoadBE32.
    LinkedMeshFile file({CollisionPayload("old.CollisionData", 0x00010001u, {1, 2, 3, 4})});
    CollisionHeader* found = LinkedMeshFile::Find("old.CollisionData");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_collisionVersion, 0x00010001u);
    EXPECT_EQ(LoadBE32(reinterpret_cast<const char*>(found) + 8), 0x01020304u); // the rest as stored
}

// A malformed image is refused, and its payload is left as stored (but for
// the pointer fields, which the chunk's relocation rewrote).
struct Malformation {
    const char* what;
    std::function<void(CollisionMeshImageParts&)> parts; // changes to the tables
    std::function<void(ViffPayload&)> payload;           // or to the written payload
    const char* reason;
};

// Table changes are made before writing, so the writer lays out the changed tables; payload
// patches come after it, to make counts and offsets disagree with the tables.
void ExpectRefusedUnchanged(const Malformation& m)
{
    SCOPED_TRACE(m.what);
    CollisionMeshImageParts parts = Square();
    if (m.parts)
        m.parts(parts);
    ViffPayload payload = WriteCollisionMeshImage(parts);
    if (m.payload)
        m.payload(payload);
    const std::vector<uint8_t> stored = payload.Data();
    // The capture must be open before the file is constructed, because linking, and with it the
    // log line, happens in the constructor.
    TTYCapture capture(tty::kSystem);
    LinkedMeshFile file({payload});
    const std::string log = capture.Take();
    EXPECT_EQ(LinkedMeshFile::Find(parts.name.c_str()), nullptr);
    EXPECT_EQ(log.rfind("Chunk COLI of ", 0), 0u) << log;
    EXPECT_NE(log.find(std::string(" bytes refused: ") + m.reason), std::string::npos) << log;
    // The counts and the box lie in the first 48 bytes, the six pointer fields in bytes 48 to 71,
    // and the rest from 72 on. Comparing both sides shows that nothing was swapped before the
    // refusal.
    EXPECT_EQ(std::memcmp(file.Payload(), stored.data(), 48), 0);
    EXPECT_EQ(std::memcmp(file.Payload() + 72, stored.data() + 72, stored.size() - 72), 0);
}

TEST_F(CollisionMeshImageTest, MalformedImagesAreRefusedUnchanged)
{
    using P = CollisionMeshImageParts;
    // In the patches, byte 8 is the vertex count, 20 the index count, 52 the triangle table's
    // offset and 68 the name's. At 16 bytes a vertex, 0x40000001 vertices take 0x400000010 bytes,
    // which cut to 32 bits is 16 and would seem to fit. The leaf run with base 1 still counts two
    // triangles, so it needs entries 1 and 2 of a table that ends at entry 1.
    const Malformation cases[] = {
        {"vertex table past the end", nullptr, [](ViffPayload& p) { p.PatchU32(8, 1000); }, "a table does not fit"},
        {"vertex count that overflows", nullptr, [](ViffPayload& p) { p.PatchU32(8, 0x40000001u); },
         "a table does not fit"},
        {"index table past the end", nullptr, [](ViffPayload& p) { p.PatchU32(20, 200); }, "a table does not fit"},
        {"triangle table overlapping the vertices", nullptr, [](ViffPayload& p) { p.PatchU32(52, 72); },
         "a table does not fit"},
        {"table inside the header", nullptr, [](ViffPayload& p) { p.PatchU32(48, 8); }, "a table does not fit"},
        {"name inside the header", nullptr, [](ViffPayload& p) { p.PatchU32(68, 4); }, "the name is not a text"},
        {"name inside a table", nullptr, [](ViffPayload& p) { p.PatchU32(68, 72); }, "the name is not a text"},
        {"vertex index out of range", [](P& p) { p.triangles[1].v[2] = 4; }, nullptr,
         "a triangle names a vertex out of range"},
        {"triangle index out of range", [](P& p) { p.indices[1] = 2; }, nullptr,
         "the octree names a triangle out of range"},
        {"leaf run past the index table", [](P& p) { p.nodes[0].base = 1; }, nullptr,
         "a leaf's run leaves the index table"},
        {"no root node", [](P& p) { p.nodes.clear(); }, nullptr, "the octree has no root"},
        {"child index out of range",
         [](P& p) {
             p.nodes[0] = {0, 0, {}};
             p.nodes[0].children[3] = 1;
         },
         nullptr, "the octree names a node out of range"},
        {"a cycle back to an inner node",
         [](P& p) {
             // Node 1 names itself beside a leaf that holds both triangles, so no triangle is
             // missing and the loop is the only defect. A query following it would not end.
             p.nodes = {{0, 0, {}}, {0, 0, {}}, {2, 0, {}}};
             p.nodes[0].children[0] = 1;
             p.nodes[1].children[0] = 2;
             p.nodes[1].children[1] = 1;
         },
         nullptr, "the octree reaches a node twice"},
        {"one leaf under two parents",
         [](P& p) {
             // Two slots of the root name the same leaf, so a query could meet its triangles
             // twice.
             p.nodes = {{0, 0, {}}, {2, 0, {}}};
             p.nodes[0].children[0] = 1;
             p.nodes[0].children[5] = 1;
         },
         nullptr, "the octree reaches a node twice"},
        {"too deep for the node stack: 7 * 9 + 8 = 71 pending", [](P& p) { FullLevels(p, 10); }, nullptr,
         "the octree is too deep"},
        {"a vertex that is not a number", [](P& p) { p.vertices[2][1] = std::nanf(""); }, nullptr,
         "a vertex is not a finite number"},
        {"an infinite vertex", [](P& p) { p.vertices[0][0] = -HUGE_VALF; }, nullptr, "a vertex is not a finite number"},
        {"a normal that is not a number", [](P& p) { p.normals[1][0] = std::nanf(""); }, nullptr,
         "a triangle's normal is not a unit vector"},
        {"a zero normal", [](P& p) { p.normals[0] = {0, 0, 0, 0}; }, nullptr, "a triangle's normal is not a unit vector"},
        {"a normal of half length", [](P& p) { p.normals[0] = {0, 0.5f, 0, 0}; }, nullptr,
         "a triangle's normal is not a unit vector"},
        {"a box that is not finite", [](P& p) { p.hi[0] = HUGE_VALF; }, nullptr, "the bounding box is not finite"},
        // Unit normals against the winding: the contacts would push the
        // wrong way out of the face.
        {"a normal facing down", [](P& p) { p.normals[0] = {0, -1, 0, 0}; }, nullptr,
         "a triangle's normal does not face the way the triangle winds"},
        {"a normal facing sideways", [](P& p) { p.normals[1] = {1, 0, 0, 0}; }, nullptr,
         "a triangle's normal does not face the way the triangle winds"},
        {"a vertex past the box", [](P& p) { p.vertices[3][0] = 3.0f; }, nullptr,
         "a vertex lies outside the mesh's bounding box"},
        {"a leaf in an octant its triangles are not in",
         [](P& p) {
             p.nodes = {{0, 0, {}}, {2, 0, {}}};
             p.nodes[0].children[7] = 1; // the upper half in y: the square lies at y = 0
         },
         nullptr, "an octree leaf's box misses a triangle it names"},
        // A tree that leaves part of the mesh out: no query finds it, and
        // karts fall through the road there.
        {"a leaf that leaves a triangle out", [](P& p) { p.nodes[0].numTriangles = 1; }, nullptr,
         "a triangle is in no octree leaf"},
        {"an octant cut off, its node left in the table",
         [](P& p) {
             // Triangle 1 is lost here too, but the node left in the table is the reason reported;
             // the next case removes that node to reach the other reason.
             TwoLeaves(p);
             p.nodes[0].children[5] = 0;
         },
         nullptr, "the octree has a node that no query reaches"},
        {"an octant cut off with its node",
         [](P& p) {
             TwoLeaves(p);
             p.nodes[0].children[5] = 0;
             p.nodes.pop_back();
         },
         nullptr, "a triangle is in no octree leaf"},
        {"a node under a leaf",
         [](P& p) {
             // Node 1 now names both triangles, so none is missing. Its triangle count makes it a
             // leaf, and a query does not go on to a leaf's children, which leaves node 2
             // unreached.
             TwoLeaves(p);
             p.nodes[1].numTriangles = 2;
             p.nodes[0].children[5] = 0;
             p.nodes[1].children[5] = 2;
         },
         nullptr, "the octree has a node that no query reaches"},
    };
    for (const Malformation& m : cases)
        ExpectRefusedUnchanged(m);
}

TEST_F(CollisionMeshImageTest, AnOctreeOfSeveralLeavesIsAccepted)
{
    CollisionMeshImageParts parts = Square();
    TwoLeaves(parts);
    LinkedMeshFile file({WriteCollisionMeshImage(parts)});
    EXPECT_NE(LinkedMeshFile::Find("square.CollisionData"), nullptr);
}

TEST_F(CollisionMeshImageTest, TheDeepestOctreeTheStackHoldsIsAccepted)
{
    CollisionMeshImageParts parts = Square();
    parts.hi[1] = 0.0f; // the leaf's box, a corner of the last octants', still meets the flat square
    // Together with the refused tree of ten levels this brackets the limit: 64 pending nodes are
    // accepted and 71 are not. A change to the query's stack size has to keep both cases in step.
    FullLevels(parts, 9); // 7 * 8 + 8 = 64 pending at most
    LinkedMeshFile file({WriteCollisionMeshImage(parts)});
    EXPECT_NE(LinkedMeshFile::Find("square.CollisionData"), nullptr);
}

} // namespace
