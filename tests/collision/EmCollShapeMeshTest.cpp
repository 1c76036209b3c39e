/*
 * Tests the mesh collision shape from loading through to its box and ray queries, on small
 * collision images built in memory and found by name once linked. A box query walks the image's
 * octree and hands a leaf's triangles to a callback as a run of indices, which RunRecorder keeps
 * so that both content and order can be compared. Ray casts take the segment's box for the walk
 * and leave the nearest hit in a result the callback shares with the caller. The linked file has
 * to exist before the mesh that is built on it and stay alive as long, because the image is still
 * read through the mesh afterwards.
 */
#include "collision/shapes/EmCollShapeMesh.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "CollisionMeshFixture.h"
#include "collision/shapes/BktCollShapeMeshNode.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "foundation/VornHash.h"
#include "resources/formats/CollisionMeshImage.h"

namespace {

namespace cd = Viff::CollisionData;
using EmCollShapeMeshTest = CollisionMeshTest;

// Records each run a query hands over.
class RunRecorder final : public EmTriangleCallBack {
public:
    // A single triangle counts as a run of one. No search flags come with it, so m_flags can be
    // shorter than m_runs and the two must not be paired by index.
    void ProcessTriangle(EmCollShapeTriangle& triangle) override { m_runs.push_back({triangle.m_triangleIndex}); }
    void ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const uint16_t* indices,
                              uint16_t searchFlags) override
    {
        // The indices select from the mesh's triangle array. What is recorded is the number each
        // triangle shape carries itself, so a shape numbered wrongly shows up here as well as a
        // wrong index.
        std::vector<uint32_t> run;
        for (int i = 0; i < count; ++i)
            run.push_back(triangles[indices[i]].m_triangleIndex);
        m_runs.push_back(run);
        m_flags.push_back(searchFlags);
    }
    // Runs with 32-bit indices are dropped. A mesh query that used this overload would look empty
    // to the recorder and fail the comparisons below.
    void ProcessTriangleArray(int, EmCollShapeTriangle*, const int32_t*, uint16_t) override {}

    std::vector<std::vector<uint32_t>> m_runs;
    std::vector<uint16_t> m_flags;
};

EmAABB QueryBox(const KoVector3& lo, const KoVector3& hi)
{
    EmAABB box;
    box.m_Min = lo;
    box.m_Max = hi;
    // The local corners have to be set before this call, since the box holds a second, world pair
    // that is filled from them.
    box.CopyLocalToWorld();
    return box;
}

// The segment's own box, as the world's ray casts give it.
EmAABB SegmentBox(const KoVector3& start, const KoVector3& dir)
{
    // The direction is the whole displacement, not a unit vector. Taking minimum and maximum per
    // axis keeps the box ordered for a ray that runs downwards: start (0.5, 1, 0.5) with direction
    // (0, -2, 0) gives (0.5, -1, 0.5) to (0.5, 1, 0.5).
    const KoVector3 end = start + dir;
    return QueryBox(KoVector3::GetMin(start, end), KoVector3::GetMax(start, end));
}

// A tiny octree over the box (0,0,0)-(4,4,4): the root has a leaf in octant
// 0, an inner node in octant 1 with a leaf in its octant 0, and a leaf in
// octant 7. Triangles 0 to 3 sit in the middle of those octants' boxes.
CollisionMeshImageParts SmallOctree()
{
    CollisionMeshImageParts p;
    p.name = "octree.CollisionData";
    p.lo = {0, 0, 0};
    p.hi = {4, 4, 4};
    // Entries 1 and 3 are equal on purpose of the layout: both triangles belong to the one deeper
    // leaf, which gives the tests a run longer than one.
    const float corners[4][3] = {{0.5f, 0.5f, 0.5f}, {2.5f, 0.5f, 0.5f}, {3.5f, 3.5f, 3.5f}, {2.5f, 0.5f, 0.5f}};
    for (int t = 0; t < 4; ++t) {
        const float* c = corners[t];
        const auto base = static_cast<uint16_t>(p.vertices.size());
        p.vertices.push_back({c[0], c[1], c[2], 0});
        // The corners go from c along z and then along x, so the cross product of the edges points
        // to +y and agrees with the normal stored below.
        p.vertices.push_back({c[0], c[1], c[2] + 0.5f, 0});
        p.vertices.push_back({c[0] + 0.5f, c[1], c[2], 0});
        const auto b1 = static_cast<uint16_t>(base + 1);
        const auto b2 = static_cast<uint16_t>(base + 2);
        p.triangles.push_back({{base, b1, b2}, 1, Hash("road")});
        p.normals.push_back({0, 1, 0, 0});
    }
    // Child index 0 means no child, which works because node 0 is the root and is nobody's child.
    // A node with a triangle count of 0 is an inner node.
    p.nodes.resize(5);
    p.nodes[0].children[0] = 1; // leaf: triangle 0
    p.nodes[0].children[1] = 2; // inner
    p.nodes[0].children[7] = 3; // leaf: triangle 2
    p.nodes[2].children[0] = 4; // leaf: triangles 1 and 3
    p.nodes[1] = {1, 0, {}};
    p.nodes[3] = {1, 1, {}};
    p.nodes[4] = {2, 2, {}};
    // A leaf gives a count and a base into this list. Node 4 with count 2 and base 2 reads entries
    // 2 and 3, triangles 1 and 3; node 3 with count 1 and base 1 reads triangle 2.
    p.indices = {0, 2, 1, 3};
    return p;
}

// Runs pairs of surface and stored flags through loading. A stored 0 becomes 0x0002 on a plain
// road and 0x0012 on a barrier, while reset and water surfaces bring in 0x0004 and 0x0008 and
// leave 0x0002 out. A stored 0x0001 or 0x0040 also keeps 0x0002 from being added.
TEST_F(EmCollShapeMeshTest, LoadingFlagsTrianglesFromTheirSurfaces)
{
    struct Case {
        const char* surface;
        uint16_t stored;
        uint16_t loaded;
    };
    const Case cases[] = {
        {"road", 0x0000, 0x0002},         {"road", 0x0001, 0x0001},
        {"barrier_rock", 0x0000, 0x0012}, {"barrier_rock", 0x0001, 0x0011},
        {"reset", 0x0000, 0x0014},        {"reset", 0x0001, 0x0015}, // "reset" is a barrier name too
        {"grass", 0x0000, 0x0008},        {"lava", 0x0040, 0x0040},  // grass is made water below
    };
    // The surface has to be changed before the mesh is built, or the grass triangle would not load
    // with the 0x0008 expected in the table.
    LookupSurface(Hash("grass"))->bWater = true;
    CollisionMeshSource source;
    source.name = "flags.CollisionData";
    for (const Case& c : cases) {
        // Each case gets three vertices of its own, so triangle i belongs to case i and its
        // corners start at 3 * i.
        const auto base = static_cast<uint32_t>(source.vertices.size());
        source.vertices.push_back({0, 0, 0});
        source.vertices.push_back({0, 0, 1});
        source.vertices.push_back({1, 0, 0});
        source.triangles.push_back({{base, base + 1, base + 2}, c.surface, c.stored});
    }
    LinkedMeshFile file({Payload(source)});
    // Linking the file alone must not mark a surface as used. Together with the check after the
    // mesh is built, this pins the marking to the mesh's construction.
    EXPECT_FALSE(LookupSurface(Hash("road"))->mbUsed);
    EmCollShapeMesh mesh(LinkedMeshFile::Find("flags.CollisionData"));
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(mesh.GetTriangle(i).flags, cases[i].loaded) << cases[i].surface << " " << cases[i].stored;
        EXPECT_EQ(mesh.GetTriangles()[i].m_triangleIndex, i);
        EXPECT_EQ(mesh.GetTriangles()[i].m_pMyMesh, &mesh);
    }
    for (const char* used : {"road", "barrier_rock", "reset", "grass"})
        EXPECT_TRUE(LookupSurface(Hash(used))->mbUsed) << used;

    // A second mesh over the same image must arrive at the same flags, whether or not the first
    // load left its results in the image. A rule that added bits on each load would show here.
    EmCollShapeMesh again(LinkedMeshFile::Find("flags.CollisionData"));
    for (uint32_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(again.GetTriangle(i).flags, cases[i].loaded);
}

// The mesh keeps two boxes: m_vLocalAABB with its corners put in order, and m_meshBounds with the
// corners exactly as the image has them, from which the walk starts.
TEST_F(EmCollShapeMeshTest, SwappedCornersGiveAnOrderedBoxButTheWalkStartsFromThemAsStored)
{
    // Under swapped corners a node's box meets only a triangle that spans
    // it: one across the whole box, in a root leaf.
    CollisionMeshImageParts parts;
    parts.name = "octree.CollisionData";
    parts.lo = {4, 4, 4};
    parts.hi = {0, 0, 0};
    parts.vertices = {{0, 0, 0, 0}, {4, 4, 0, 0}, {0, 4, 4, 0}};
    parts.triangles = {{{0, 1, 2}, 1, Hash("road")}};
    // The edges (4, 4, 0) and (0, 4, 4) have the cross product (16, -16, 16), which normalises to
    // one third's root in each component with y negative.
    const float third = 1.0f / std::sqrt(3.0f);
    parts.normals = {{third, -third, third, 0}};
    parts.nodes = {{1, 0, {}}};
    parts.indices = {0};
    LinkedMeshFile file({WriteCollisionMeshImage(parts)});
    EmCollShapeMesh mesh(LinkedMeshFile::Find("octree.CollisionData"));
    EXPECT_EQ(mesh.m_vLocalAABB.m_Min, KoVector3(0, 0, 0));
    EXPECT_EQ(mesh.m_vLocalAABB.m_WorldMax, KoVector3(4, 4, 4));
    EXPECT_EQ(mesh.m_meshBounds.m_vMins, KoVector3(4, 4, 4));
    EmAABB box;
    mesh.UpdateAABB(Translation(10, 0, 0), box);
    // The ordered local box 0 to 4 is moved by 10 in x without a margin, so exact comparison works
    // here. A node shape, tested further down, does add one.
    EXPECT_EQ(box.m_Min, KoVector3(10, 0, 0));
    EXPECT_EQ(box.m_Max, KoVector3(14, 4, 4));
    EXPECT_EQ(mesh.GetType(), eMESH_TYPE);
}

TEST_F(EmCollShapeMeshTest, AnotherLayoutOrNoImageGivesAnEmptyMesh)
{
    LinkedMeshFile file({CollisionPayload("old.CollisionData", 0x00010001u, {1, 2, 3, 4})});
    // The capture has to begin before the mesh is constructed, because the message about the
    // layout version is printed during construction.
    TTYCapture capture(tty::kGame);
    EmCollShapeMesh old(LinkedMeshFile::Find("old.CollisionData"));
    EXPECT_NE(capture.Take().find("layout version 0x00010001"), std::string::npos);
    EmCollShapeMesh none(nullptr);
    for (const EmCollShapeMesh* mesh : {&old, &none}) {
        // A null header is how an empty mesh shows itself. Queries must still be allowed on it,
        // whether it came from a refused image or from no image.
        EXPECT_EQ(mesh->GetMeshHeader(), nullptr);
        RunRecorder recorder;
        // The box reaches a million units each way, so an empty result cannot come from the query
        // simply missing the mesh.
        mesh->ProcessTriangles(QueryBox(KoVector3(-1e6f), KoVector3(1e6f)), recorder);
        EXPECT_TRUE(recorder.m_runs.empty());
    }
}

// The octree is tested by node boxes, not by triangles. The query from (1, 0, 0) to (2, 1, 1) ends
// at x = 2, short of triangles 1 and 3 at x = 2.5, yet gets them because it touches their leaf's
// box, which starts at x = 2.
TEST_F(EmCollShapeMeshTest, TriangleQueryHandsOverLeavesDepthFirst)
{
    LinkedMeshFile file({WriteCollisionMeshImage(SmallOctree())});
    EmCollShapeMesh mesh(LinkedMeshFile::Find("octree.CollisionData"));
    struct Case {
        const char* what;
        KoVector3 lo, hi;
        std::vector<std::vector<uint32_t>> runs;
    };
    const Case cases[] = {
        // Leaf children of the root in octant order, then the inner node's.
        {"everything", KoVector3(-1), KoVector3(5), {{0}, {2}, {1, 3}}},
        {"octant 0 only", KoVector3(0.1f), KoVector3(1.0f), {{0}}},
        {"touching the mesh's x = 4 face", KoVector3(4, 3, 3), KoVector3(5, 4, 4), {{2}}},
        {"touching the inner node's x = 2 face from below", KoVector3(1, 0, 0), KoVector3(2, 1, 1), {{0}, {1, 3}}},
        {"outside", KoVector3(5), KoVector3(6), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunRecorder recorder;
        // These bits must arrive at the callback unchanged. They do not filter the walk: the
        // triangles were stored with 0x0001, which shares no bit with 0x0042, and are handed over
        // all the same.
        recorder.m_searchFlags = 0x0042;
        mesh.ProcessTriangles(QueryBox(c.lo, c.hi), recorder);
        EXPECT_EQ(recorder.m_runs, c.runs);
        for (const uint16_t flags : recorder.m_flags)
            EXPECT_EQ(flags, 0x0042u);

        // The corners' pads take no part, whatever they hold.
        EmAABB padded = QueryBox(c.lo, c.hi);
        // A minimum pad above the maximum pad makes the box inside out in the fourth component. A
        // comparison that included that component would reject the nodes and leave the recorder
        // empty.
        padded.m_Min.pad = 1e9f;
        padded.m_Max.pad = -1e9f;
        RunRecorder paddedRecorder;
        mesh.ProcessTriangles(padded, paddedRecorder);
        EXPECT_EQ(paddedRecorder.m_runs, c.runs);
    }

    // The switch stays set on the mesh, so this check comes after the cases. The box is the one
    // that delivered three runs above.
    mesh.m_bDisableMeshCollisions = true;
    RunRecorder disabled;
    mesh.ProcessTriangles(QueryBox(KoVector3(-1), KoVector3(5)), disabled);
    EXPECT_TRUE(disabled.m_runs.empty());
}

// Loading refuses a tree whose leaves have children (they are never
// reached); the query holds to the rule on an image turned so after it was
// loaded.
TEST_F(EmCollShapeMeshTest, ARootLeafIsTheOnlyLeafWhateverItsChildren)
{
    LinkedMeshFile file({WriteCollisionMeshImage(SmallOctree())});
    CollisionHeader* found = LinkedMeshFile::Find("octree.CollisionData");
    ASSERT_NE(found, nullptr);
    auto* image = reinterpret_cast<Viff::CollisionData::CollisionMeshHeader_V1_1*>(found);
    // The root now has a triangle count and still has its three children. Base 3 points at the
    // last entry of the index list, which is triangle 3, so the expected result is that one run
    // and nothing from the children.
    image->m_pOctreeNodes[0].m_numTriangles = 1;
    image->m_pOctreeNodes[0].m_triangleBaseIndex = 3;
    EmCollShapeMesh mesh(found);
    RunRecorder recorder;
    mesh.ProcessTriangles(QueryBox(KoVector3(-1), KoVector3(5)), recorder);
    EXPECT_EQ(recorder.m_runs, (std::vector<std::vector<uint32_t>>{{3}}));
}

// One triangle facing up in the plane y = 0 over x, z in [0, 2], and a
// second one, later in the run, in the same place.
class MeshRayTest : public CollisionMeshTest {
protected:
    MeshRayTest()
    {
        CollisionMeshSource source;
        source.name = "ray.CollisionData";
        // The corners cover only the half of the square where x + z is at most 2. Their order
        // makes the edges' cross product (0, 4, 0), so the front side faces up.
        source.vertices = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}};
        source.triangles = {{{0, 1, 2}, "road", 0x0001}, {{0, 1, 2}, "grass", 0x0001}};
        // The file is linked first because the lookup by name on the next line needs it.
        m_file = std::make_unique<LinkedMeshFile>(std::vector<ViffPayload>{Payload(source)});
        m_mesh = std::make_unique<EmCollShapeMesh>(LinkedMeshFile::Find("ray.CollisionData"));
    }

    // The mesh's ray query; the result starts at `distance`.
    EmCollisionRayCastResult Cast(const KoVector3& start, const KoVector3& dir, bool singleSided,
                                  uint16_t flags = 0x0001, float distance = KoFloatInVecConstants::g_FLOATMAX.v)
    {
        EmCollisionRayCastResult result;
        // The starting distance is also the limit a hit has to beat, so it is set before the cast.
        // The default is the largest float, which lets a hit at any fraction of the segment count.
        result.m_fIntersectDistance = distance;
        EmRayCastTriangleCallBack callback(start, dir, result, nullptr, singleSided);
        callback.m_searchFlags = flags;
        m_mesh->RayCast(SegmentBox(start, dir), callback);
        return result;
    }

    // Declared before the mesh so that it is destroyed after it; members go in reverse order, and
    // the mesh depends on the image held here.
    std::unique_ptr<LinkedMeshFile> m_file;
    std::unique_ptr<EmCollShapeMesh> m_mesh;
};

// Distances are fractions of the direction vector: from y = 1 with direction y = -2 the plane is
// reached at 0.5. Both ends count, at 0 and 1. The nearly parallel segment would cross inside the
// triangle at 0.5, but its direction times the edges' cross product is only 0.0002 * 4 = 0.0008,
// below the limit, so it misses.
TEST_F(MeshRayTest, SegmentCases)
{
    struct Case {
        const char* what;
        KoVector3 start, dir;
        bool singleSided;
        uint16_t flags;
        bool hit;
        float t;
    };
    const Case cases[] = {
        {"straight down", KoVector3(0.5f, 1, 0.5f), KoVector3(0, -2, 0), true, 1, true, 0.5f},
        {"from below, single-sided", KoVector3(0.5f, -1, 0.5f), KoVector3(0, 2, 0), true, 1, false, 0},
        {"from below, double-sided", KoVector3(0.5f, -1, 0.5f), KoVector3(0, 2, 0), false, 1, true, 0.5f},
        {"in the plane, single-sided", KoVector3(-1, 0, 0.5f), KoVector3(4, 0, 0), true, 1, false, 0},
        {"in the plane, double-sided", KoVector3(-1, 0, 0.5f), KoVector3(4, 0, 0), false, 1, false, 0},
        {"nearly parallel: |det| below 0.001", KoVector3(-1, 0.0001f, 0.5f), KoVector3(4, -0.0002f, 0), false, 1,
         false, 0},
        {"ending on the triangle", KoVector3(0.5f, 1, 0.5f), KoVector3(0, -1, 0), true, 1, true, 1.0f},
        {"starting on the triangle", KoVector3(0.5f, 0, 0.5f), KoVector3(0, -1, 0), true, 1, true, 0.0f},
        {"stopping short", KoVector3(0.5f, 1, 0.5f), KoVector3(0, -0.9f, 0), true, 1, false, 0},
        {"beside it", KoVector3(1.5f, 1, 1.5f), KoVector3(0, -2, 0), true, 1, false, 0},
        {"no shared flag", KoVector3(0.5f, 1, 0.5f), KoVector3(0, -2, 0), true, 0x0002, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EmCollisionRayCastResult r = Cast(c.start, c.dir, c.singleSided, c.flags);
        EXPECT_EQ(r.IsHit(), c.hit);
        // The contact fields are compared only for a hit that was expected and found. A wrong hit
        // or miss has already been reported by the line above.
        if (!c.hit || !r.IsHit())
            continue;
        EXPECT_FLOAT_EQ(r.m_fIntersectDistance.v, c.t);
        EXPECT_EQ(r.m_vContactNormal, KoVector3(0, 1, 0)); // as stored, even from behind
        EXPECT_EQ(r.m_pTriangle, &m_mesh->GetTriangles()[0]); // the first at equal t stays
        EXPECT_EQ(r.m_pObject, nullptr);
        const KoVector3 point = c.start + c.dir * c.t;
        EXPECT_VEC3_NEAR(r.m_vContactPoint, point.x, point.y, point.z, 1e-6f);
    }

    // The triangle lies at 0.5, beyond the starting distance of 0.25, so the result must come back
    // untouched: same distance and no triangle.
    const EmCollisionRayCastResult nearer = Cast(KoVector3(0.5f, 1, 0.5f), KoVector3(0, -2, 0), true, 1, 0.25f);
    EXPECT_EQ(nearer.m_fIntersectDistance.v, 0.25f);
    EXPECT_EQ(nearer.m_pTriangle, nullptr);

    m_mesh->m_bDisableMeshCollisions = true;
    EXPECT_FALSE(Cast(KoVector3(0.5f, 1, 0.5f), KoVector3(0, -2, 0), true).IsHit());
}

// Calls the ray callback directly, without the mesh's walk. The side test still applies here, but
// the search flags play no part, so flags of 0 must not prevent a hit.
TEST_F(MeshRayTest, CallbackTestsSingleTrianglesTheSameWayWithoutFlags)
{
    EmCollShapeTriangle& first = m_mesh->GetTriangles()[0];
    for (const bool singleSided : {true, false}) {
        // A fresh result for each pass, since a hit left over from one pass would be seen by IsHit
        // in the next.
        EmCollisionRayCastResult result;
        EmRayCastTriangleCallBack callback(KoVector3(0.5f, -1, 0.5f), KoVector3(0, 2, 0), result, nullptr,
                                           singleSided);
        callback.m_searchFlags = 0; // the callback's own tests ignore flags
        callback.ProcessTriangle(first);
        EXPECT_EQ(result.IsHit(), !singleSided);
    }
    EmCollisionRayCastResult result;
    EmRayCastTriangleCallBack callback(KoVector3(0.5f, 1, 0.5f), KoVector3(0, -2, 0), result, nullptr, true);
    // Triangle 1 comes first in this run and triangle 0 follows at the same distance. The earlier
    // visit wins, not the lower index, so the mesh query's choice of triangle 0 depends on the
    // order within the run.
    const uint16_t reversed[] = {1, 0};
    callback.ProcessTriangleArray(2, m_mesh->GetTriangles(), reversed, 0);
    EXPECT_EQ(result.m_pTriangle, &m_mesh->GetTriangles()[1]);
    const int32_t wide[] = {0};
    callback.ProcessTriangleArray(1, m_mesh->GetTriangles(), wide, 0);
    EXPECT_EQ(result.m_pTriangle, &m_mesh->GetTriangles()[1]); // equal t keeps the earlier hit
}

TEST_F(MeshRayTest, TriangleShapesReadTheirMeshVertices)
{
    // Triangle 1 lies in the same place as triangle 0 but has another surface, so reading the
    // wrong triangle's record would show in the surface check.
    const EmCollShapeTriangle& triangle = m_mesh->GetTriangles()[1];
    KoVector3 v;
    triangle.GetLocalVertex(2, v);
    EXPECT_EQ(v, KoVector3(2, 0, 0));
    EXPECT_EQ(triangle.GetSurfaceType(), static_cast<int32_t>(Hash("grass")));
    struct Case {
        KoVector3 direction, expected;
    };
    // The support vertex is the one with the largest dot product. For (1, 0, 1) the three vertices
    // give 0, 2 and 2, and the tie goes to vertex 1; for (-1, 0, -1) they give 0, -2 and -2, so
    // vertex 0 wins.
    const Case cases[] = {
        {KoVector3(0, 0, 1), KoVector3(0, 0, 2)},
        {KoVector3(1, 0, 1), KoVector3(0, 0, 2)}, // vertices 1 and 2 tie: the lower index
        {KoVector3(0, 1, 0), KoVector3(0, 0, 0)}, // all three tie
        {KoVector3(-1, 0, -1), KoVector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        triangle.GetLocalSupporVert(c.direction, v);
        EXPECT_EQ(v, c.expected);
    }
    EXPECT_FALSE(triangle.HasAABBSlot());
    EmAABB box;
    // A marker value that the moved triangle's own bounds, starting at (1, 1, 1), could not
    // produce. It must survive, because a triangle shape has no cache slot and leaves the box
    // alone.
    box.m_Min = KoVector3(7, 7, 7);
    triangle.UpdateAABB(Translation(1, 1, 1), box);
    EXPECT_EQ(box.m_Min, KoVector3(7, 7, 7));
    // Starts at one so that the zeros have to be written by the call.
    KoVector3 inertia(1.0f);
    triangle.GetLocalInertia(5.0f, inertia);
    EXPECT_EQ(inertia, KoVector3(0, 0, 0));
}

// More leaves than one batch: 16 x 16 cells split four levels deep.
class ManyLeavesTest : public CollisionMeshTest {
protected:
    ManyLeavesTest()
    {
        const ViffPayload grid = Payload(Grid("grid.CollisionData", 16), {4, 4});
        m_file = std::make_unique<LinkedMeshFile>(std::vector<ViffPayload>{grid});
        m_mesh = std::make_unique<EmCollShapeMesh>(LinkedMeshFile::Find("grid.CollisionData"));
        const auto* image = m_mesh->GetMeshHeader();
        // Counts leaves straight from the flat node array by their nonzero triangle counts. This
        // does not depend on the walk, so the tests can hold the number of runs against it.
        for (uint32_t n = 0; n < image->m_numOctreeNodes; ++n)
            m_leaves += image->m_pOctreeNodes[n].m_numTriangles != 0 ? 1 : 0;
    }

    std::unique_ptr<LinkedMeshFile> m_file;
    std::unique_ptr<EmCollShapeMesh> m_mesh;
    uint32_t m_leaves = 0;
};

TEST_F(ManyLeavesTest, BothQueriesGoOnPastAFullBatchOfLeaves)
{
    // Guards the premise: with no more leaves than one batch holds, the test would pass without
    // the walk ever having to continue after a full one.
    ASSERT_GT(m_leaves, EmCollShapeMesh::kLeafBatch) << m_leaves;
    RunRecorder recorder;
    m_mesh->ProcessTriangles(QueryBox(KoVector3(-1), KoVector3(20)), recorder);
    EXPECT_EQ(recorder.m_runs.size(), m_leaves);
    // A set, so a triangle that stands in more than one leaf counts once. The grid has 16 * 16
    // cells of two triangles, 512 in all.
    std::set<uint32_t> seen;
    for (const auto& run : recorder.m_runs)
        seen.insert(run.begin(), run.end());
    EXPECT_EQ(seen.size(), 16u * 16u * 2u);

    // A segment whose box covers the whole mesh meets the ground once.
    EmCollisionRayCastResult result;
    // Half of the direction added to the start gives (8, 0, 8), the middle of the grid, which is
    // where the distance 0.5 and the contact point below come from.
    EmRayCastTriangleCallBack callback(KoVector3(0.25f, 1, 15.5f), KoVector3(15.5f, -2, -15), result, nullptr, true);
    callback.m_searchFlags = 0x0001;
    // Start and direction are read back from the callback, so the box that steers the walk always
    // fits the segment that is tested.
    m_mesh->RayCast(SegmentBox(callback.m_start, callback.m_dir), callback);
    ASSERT_TRUE(result.IsHit());
    EXPECT_FLOAT_EQ(result.m_fIntersectDistance.v, 0.5f);
    EXPECT_VEC3_NEAR(result.m_vContactPoint, 8.0f, 0.0f, 8.0f, 1e-4f);
}

// The order the walk hands leaves over in, worked out by recursion: a node's
// leaf children met in octant order, then the subtrees of its inner children
// met, the last octant's first.
void ReferenceWalk(const EmCollShapeMesh& mesh, uint32_t node, const KoVector3& lo, const KoVector3& hi,
                   const EmAABB& query, std::vector<std::vector<uint32_t>>& runs)
{
    // Only children are tested, never the node passed in. The root must therefore be an inner
    // node; a root leaf would yield no runs here.
    const auto* image = mesh.GetMeshHeader();
    const KoVector3 c = (lo + hi) * 0.5f;
    struct Inner {
        uint32_t node;
        KoVector3 lo, hi;
    };
    std::vector<Inner> inner;
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t child = image->m_pOctreeNodes[node].m_childIndices[k];
        if (child == 0)
            continue;
        // Bits 0, 1 and 2 of the octant number choose the upper half in x, y and z. Octant 5, for
        // example, takes the upper x, the lower y and the upper z half.
        const KoVector3 childLo((k & 1) ? c.x : lo.x, (k & 2) ? c.y : lo.y, (k & 4) ? c.z : lo.z);
        const KoVector3 childHi((k & 1) ? hi.x : c.x, (k & 2) ? hi.y : c.y, (k & 4) ? hi.z : c.z);
        // The comparisons are strict, so boxes that merely touch still meet. A query lying on a
        // split plane therefore enters the children on both sides.
        if (query.m_Min.x > childHi.x || childLo.x > query.m_Max.x || query.m_Min.y > childHi.y ||
            childLo.y > query.m_Max.y || query.m_Min.z > childHi.z || childLo.z > query.m_Max.z)
            continue;
        const auto& record = image->m_pOctreeNodes[child];
        if (record.m_numTriangles == 0) {
            inner.push_back({child, childLo, childHi});
            continue;
        }
        const uint16_t* run = image->m_pOctreeTriangleIndices + record.m_triangleBaseIndex;
        runs.emplace_back(run, run + record.m_numTriangles);
    }
    // Going backwards gives the order of a stack on which the inner children are pushed by octant:
    // with inner children 0, 1 and 4, the whole subtree of 4 comes first, then 1, then 0.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it)
        ReferenceWalk(mesh, it->node, it->lo, it->hi, query, runs);
}

TEST_F(ManyLeavesTest, LeavesComeDepthFirstWithTheLastInnerChildFirst)
{
    const KoVector3 lo = m_mesh->m_meshBounds.m_vMins;
    const KoVector3 hi = m_mesh->m_meshBounds.m_vMaxs;
    const EmAABB queries[] = {
        QueryBox(KoVector3(-1), KoVector3(20)),
        QueryBox(KoVector3(3.5f, -1, 2.25f), KoVector3(11.0f, 1, 9.75f)),
        QueryBox(KoVector3(8, -1, 0), KoVector3(8, 1, 16)), // on the root's x split
    };
    for (const EmAABB& query : queries) {
        std::vector<std::vector<uint32_t>> expected;
        ReferenceWalk(*m_mesh, 0, lo, hi, query, expected);
        // With fewer than three runs the comparison would say little about order, so the reference
        // has to find more than two.
        ASSERT_GT(expected.size(), 2u);
        RunRecorder recorder;
        m_mesh->ProcessTriangles(query, recorder);
        EXPECT_EQ(recorder.m_runs, expected);
    }
}

// A callback that starts another query of the same mesh, around one cell,
// from inside its own.
class NestedQuery final : public EmTriangleCallBack {
public:
    explicit NestedQuery(const EmCollShapeMesh& mesh) : m_mesh(mesh) {}
    // The box lies strictly inside one grid cell and has no height, as the grid is flat at y = 0.
    static EmAABB Cell() { return QueryBox(KoVector3(10.25f, 0, 10.25f), KoVector3(10.75f, 0, 10.75f)); }
    void ProcessTriangle(EmCollShapeTriangle&) override {}
    void ProcessTriangleArray(int, EmCollShapeTriangle*, const uint16_t*, uint16_t) override
    {
        ++m_outer;
        // A new recorder for each outer run, so the inner total grows by just what one nested
        // query delivers.
        RunRecorder inner;
        m_mesh.ProcessTriangles(Cell(), inner);
        m_inner += inner.m_runs.size();
    }
    void ProcessTriangleArray(int, EmCollShapeTriangle*, const int32_t*, uint16_t) override {}

    const EmCollShapeMesh& m_mesh;
    size_t m_outer = 0;
    size_t m_inner = 0;
};

TEST_F(ManyLeavesTest, ACallbackMayStartAQuery)
{
    RunRecorder alone;
    m_mesh->ProcessTriangles(NestedQuery::Cell(), alone);
    // Without this, a cell query that found nothing would make the product at the end zero and the
    // test would prove nothing about nesting.
    ASSERT_FALSE(alone.m_runs.empty());
    NestedQuery nested(*m_mesh);
    m_mesh->ProcessTriangles(QueryBox(KoVector3(-1), KoVector3(20)), nested);
    // The outer walk must neither lose nor repeat leaves while others run inside it. State shared
    // between queries of the same mesh would upset this count or the inner one.
    EXPECT_EQ(nested.m_outer, m_leaves);
    EXPECT_EQ(nested.m_inner, m_leaves * alone.m_runs.size());
}

TEST_F(ManyLeavesTest, NodeShapesStandForTheirSubtree)
{
    const auto* image = m_mesh->GetMeshHeader();
    // The root's child in octant 0 covers x and z in [0, 8]; the grid is
    // flat, so its y range is the root's.
    const uint16_t index = image->m_pOctreeNodes[0].m_childIndices[0];
    // Index 0 would mean that the octant has no child, and would then pick the root as the node
    // under test.
    ASSERT_NE(index, 0u);
    const Aabb nodeBox(KoVector3(0, 0, 0), KoVector3(8, 0, 8));
    BktCollShapeMeshNode node(m_mesh.get(), &image->m_pOctreeNodes[index], nodeBox);
    EXPECT_EQ(node.GetType(), eMESH_TYPE);
    EXPECT_TRUE(node.HasAABBSlot());

    EmAABB box;
    node.UpdateAABB(KoMatrix44Constants::g_IDENTITY, box);
    // The node's box is widened by 0.001 on each side, which gives even the flat y range a
    // thickness of 0.002.
    EXPECT_VEC3_NEAR(box.m_Min, -0.001f, -0.001f, -0.001f, 1e-6f);
    EXPECT_VEC3_NEAR(box.m_WorldMax, 8.001f, 0.001f, 8.001f, 1e-5f);
    const KoMatrix44 quarterTurnY{KoVector4(0, 0, -1, 0), KoVector4(0, 1, 0, 0), KoVector4(1, 0, 0, 0),
                                  KoVector4(0, 0, 0, 1)};
    const Aabb longBox(KoVector3(0, 0, 0), KoVector3(16, 2, 4));
    BktCollShapeMeshNode longNode(m_mesh.get(), &image->m_pOctreeNodes[index], longBox);
    // Only the extents are compared, so it does not matter which way the quarter turn goes: 16, 2,
    // 4 becomes 4, 2, 16, plus 0.002 on each axis for the margin.
    longNode.UpdateAABB(quarterTurnY, box);
    EXPECT_VEC3_NEAR(box.m_Max - box.m_Min, 4.002f, 2.002f, 16.002f, 1e-4f); // x and z extents swap

    RunRecorder recorder;
    node.ProcessTriangles(QueryBox(KoVector3(-1), KoVector3(20)), recorder);
    std::set<uint32_t> delivered;
    for (const auto& run : recorder.m_runs) {
        delivered.insert(run.begin(), run.end());
        for (const uint32_t t : run) { // every triangle delivered touches the node's box
            // Starts above any grid coordinate so that the first vertex replaces it.
            KoVector3 lowest(1e6f);
            for (uint32_t i = 0; i < 3; ++i) {
                KoVector3 v;
                m_mesh->GetTriangles()[t].GetLocalVertex(i, v);
                lowest = KoVector3::GetMin(lowest, v);
            }
            // The node covers 0 to 8 and the mesh starts at 0, so only the upper side needs
            // checking. A triangle whose lowest corner is exactly at 8 touches the box and is
            // allowed.
            EXPECT_LE(lowest.x, 8.0f);
            EXPECT_LE(lowest.z, 8.0f);
        }
    }
    EXPECT_GT(delivered.size(), 0u);
    // The query box covers the whole grid, so getting fewer than the 512 triangles shows that the
    // node limits the result to its own part.
    EXPECT_LT(delivered.size(), 16u * 16u * 2u);

    EmCollisionRayCastResult result;
    EmRayCastTriangleCallBack near(KoVector3(4.25f, 1, 4.5f), KoVector3(0, -2, 0), result, nullptr, true);
    near.m_searchFlags = 0x0001;
    node.RayCast(SegmentBox(near.m_start, near.m_dir), near);
    EXPECT_TRUE(result.IsHit());
    EmCollisionRayCastResult elsewhere;
    // This segment crosses the grid at x = 12.25, z = 12.5, outside the node's 0 to 8, so a cast
    // through the node must miss. It has its own result because the near cast has already filled
    // the first one.
    EmRayCastTriangleCallBack far(KoVector3(12.25f, 1, 12.5f), KoVector3(0, -2, 0), elsewhere, nullptr, true);
    far.m_searchFlags = 0x0001;
    node.RayCast(SegmentBox(far.m_start, far.m_dir), far);
    EXPECT_FALSE(elsewhere.IsHit());
}

} // namespace
