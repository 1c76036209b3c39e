/*
 * Builds road collision meshes from lists of cross-sections and checks them, mostly by casting
 * rays. The fixture's constructor sets up the sections and style, which a test may change before
 * Build() turns them into a mesh source, links that as a file payload and wraps it in a collision
 * shape. SurfaceHit() then probes the shape with one segment, so Build() has to run first. The
 * tests of triangle counts and refusals call the builder directly and link nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CollisionMeshFixture.h"
#include "RoadCollisionMesh.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "foundation/VornHash.h"

namespace {

// A straight road 10 m wide heading +z over three sections 10 m apart (its
// left edge at x = 5), verges 4 m wide, walls 1.5 m high, and reset strips
// instead of verges along the second leg.
class RoadCollisionMeshTest : public CollisionMeshTest {
protected:
    RoadCollisionMeshTest()
    {
        m_style.name = "road.CollisionData";
        // Leg i runs from section i to section i + 1, so three sections of an open road give legs
        // 0 and 1. The reset range includes both its ends: 1 to 1 covers just the leg from z = 10
        // to z = 20.
        m_style.resetFirst = 1;
        m_style.resetLast = 1;
        for (const float z : {0.0f, 10.0f, 20.0f})
            m_sections.push_back({{5, 0, z}, {-5, 0, z}});
    }

    void Build()
    {
        CollisionMeshSource source;
        std::string error;
        ASSERT_TRUE(BuildRoadCollisionMesh(m_sections, false, m_style, &source, &error)) << error;
        m_file = std::make_unique<LinkedMeshFile>(std::vector<ViffPayload>{Payload(source)});
        // The shape is found by name in the linked data, so this string has to match m_style.name.
        m_mesh = std::make_unique<EmCollShapeMesh>(LinkedMeshFile::Find("road.CollisionData"));
        ASSERT_NE(m_mesh->GetMeshHeader(), nullptr);
    }

    // The surface hit by a single-sided segment through triangles sharing
    // `flags`, or 0 for a miss.
    uint32_t SurfaceHit(const KoVector3& start, const KoVector3& dir, uint16_t flags, KoVector3* normal = nullptr)
    {
        EmCollisionRayCastResult result;
        EmRayCastTriangleCallBack callback(start, dir, result, nullptr, true);
        callback.m_searchFlags = flags;
        // `dir` is the whole displacement, not a unit vector: from y = 1, a `dir` of -2 in y ends
        // at y = -1 and crosses the ground at y = 0. Since `dir` may be negative, the box takes
        // the smaller and larger of both ends on each axis.
        const KoVector3 end = start + dir;
        EmAABB box;
        box.m_Min = KoVector3::GetMin(start, end);
        box.m_Max = KoVector3::GetMax(start, end);
        m_mesh->RayCast(box, callback);
        if (!result.IsHit())
            return 0;
        if (normal != nullptr)
            *normal = result.m_vContactNormal;
        return static_cast<uint32_t>(result.m_pTriangle->GetSurfaceType());
    }

    RoadCollisionStyle m_style;
    std::vector<RoadSection> m_sections;
    // Declared before m_mesh, so the shape is destroyed before the file it was found in.
    std::unique_ptr<LinkedMeshFile> m_file;
    std::unique_ptr<EmCollShapeMesh> m_mesh;
};

TEST_F(RoadCollisionMeshTest, GroundVergesWallsAndResetStripsAreWhereRaysFindThem)
{
    Build();
    const KoVector3 down(0, -2, 0);
    struct Case {
        const char* what;
        KoVector3 start, dir;
        uint16_t flags; // the search's mask, as the world derives it
        uint32_t surface;
        KoVector3 normal;
    };
    // The verges span x = 5 to 9 on the left and -5 to -9 on the right, so x = 7 falls mid-verge
    // and a 20 m sideways ray reaches the wall at 9. That ray's height of 0.5 is below the wall's
    // top at 1.5. The last case searches with all flag bits set, so its miss comes from the road
    // ending at z = 20, not from the mask.
    const Case cases[] = {
        {"road, leg 0", KoVector3(0, 1, 5), down, 0x0001, Hash("road"), KoVector3(0, 1, 0)},
        {"left verge, leg 0", KoVector3(7, 1, 5), down, 0x0001, Hash("grass"), KoVector3(0, 1, 0)},
        {"right verge, leg 0", KoVector3(-7, 1, 5), down, 0x0001, Hash("grass"), KoVector3(0, 1, 0)},
        {"left wall from the road", KoVector3(0, 0.5f, 5), KoVector3(20, 0, 0), 0x0002, Hash("barrier_stone"),
         KoVector3(-1, 0, 0)},
        {"right wall from the road", KoVector3(0, 0.5f, 5), KoVector3(-20, 0, 0), 0x0002, Hash("barrier_stone"),
         KoVector3(1, 0, 0)},
        {"walls are not ground", KoVector3(0, 0.5f, 5), KoVector3(20, 0, 0), 0x0001, 0, KoVector3()},
        {"reset strip, leg 1", KoVector3(7, 1, 15), down, 0x0004, Hash("reset"), KoVector3(0, 1, 0)},
        {"reset strips are not ground", KoVector3(7, 1, 15), down, 0x0001, 0, KoVector3()},
        {"no wall along the reset strips", KoVector3(0, 0.5f, 15), KoVector3(20, 0, 0), 0x0002, 0, KoVector3()},
        {"road, leg 1", KoVector3(0, 1, 15), down, 0x0001, Hash("road"), KoVector3(0, 1, 0)},
        {"past the end", KoVector3(0, 1, 25), down, 0xFFFF, 0, KoVector3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KoVector3 normal;
        EXPECT_EQ(SurfaceHit(c.start, c.dir, c.flags, &normal), c.surface);
        // On a miss SurfaceHit() leaves the normal unwritten, so there is nothing to compare.
        if (c.surface != 0) {
            EXPECT_VEC3_NEAR(normal, c.normal.x, c.normal.y, c.normal.z, 1e-6f);
        }
    }
}

TEST_F(RoadCollisionMeshTest, ALoopClosesItsLastLeg)
{
    m_sections = {{{5, 0, 0}, {-5, 0, 0}}, {{5, 0, 20}, {-5, 0, 20}}, {{45, 0, 20}, {45, 0, 10}}};
    // A last reset leg below the first leaves the range empty, so no leg loses its walls. Each
    // then has ten triangles, two each for the road, two verges and two walls: 20 for the two open
    // legs, 30 once the loop joins section 2 back to section 0.
    m_style.resetLast = 0;
    CollisionMeshSource open;
    CollisionMeshSource loop;
    std::string error;
    ASSERT_TRUE(BuildRoadCollisionMesh(m_sections, false, m_style, &open, &error)) << error;
    ASSERT_TRUE(BuildRoadCollisionMesh(m_sections, true, m_style, &loop, &error)) << error;
    EXPECT_EQ(open.triangles.size(), 2u * 10u);
    EXPECT_EQ(loop.triangles.size(), 3u * 10u);
}

TEST_F(RoadCollisionMeshTest, RefusesRoadsItCannotBuild)
{
    CollisionMeshSource mesh;
    std::string error;
    EXPECT_FALSE(BuildRoadCollisionMesh({m_sections[0]}, false, m_style, &mesh, &error));
    m_style.resetLast = 2; // an open road of three sections has legs 0 and 1
    EXPECT_FALSE(BuildRoadCollisionMesh(m_sections, false, m_style, &mesh, &error));
    EXPECT_NE(error.find("past the last leg"), std::string::npos) << error;
    // Puts back a valid reset range, so that the missing width is the one thing left to refuse.
    m_style.resetLast = 1;
    m_sections[1].right = m_sections[1].left;
    EXPECT_FALSE(BuildRoadCollisionMesh(m_sections, false, m_style, &mesh, &error));
    EXPECT_NE(error.find("section 1 has no width"), std::string::npos) << error;
}

} // namespace
