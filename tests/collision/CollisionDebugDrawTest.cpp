// The collision library's debug drawing: what each shape, the world's
// objects, contact normals and item frames queue as debug lines, read back
// from the queued vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CollisionWorldFixture.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoImmediateDraw.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"

namespace {

struct Vertex {
    KoVector3 p;
    uint32_t colour;
};

class DebugDraw : public CollisionWorldTest {
protected:
    DebugDraw()
    {
        Debug_InitDebugPrims(false);
        Debug_SetBatch(0);
        // Each test turns on what it draws.
        EmCollisionWorld::g_bShowCollisionTrack = false;
        EmCollisionWorld::g_bShowCollisionItems = false;
        EmCollisionWorld::g_bShowCollisionRacers = false;
    }
    ~DebugDraw() override
    {
        Debug_DeleteDebugPrims();
        // The program's defaults again.
        EmCollisionWorld::g_bShowCollision = false;
        EmCollisionWorld::g_bShowCollisionTrack = true;
        EmCollisionWorld::g_bShowCollisionItems = true;
        EmCollisionWorld::g_bShowCollisionRacers = true;
    }

    // The 3D line vertices queued since the last call, two per line.
    static std::vector<Vertex> Lines()
    {
        sPrimage& set = s3dLines[0];
        std::vector<Vertex> out;
        const uint8_t* p = set.pBuffer + kRawListHeaderBytes;
        for (uint32_t i = 0; i < set.vertsUsed; ++i, p += 16)
            out.push_back({KoVector3(LoadBEFloat(p), LoadBEFloat(p + 4), LoadBEFloat(p + 8)), LoadBE32(p + 12)});
        set.vertsUsed = 0;
        return out;
    }

    static KoMatrix44 Placed()
    {
        KoMatrix44 m;
        m.SetToRotation(KoVector3(0.0f, 0.6f, 0.8f), 0.7f);
        m.SetRowW(KoVector4(3.0f, -2.0f, 5.0f, 1.0f));
        return m;
    }
    // A world point back in the frame of the rotation and origin of `m`.
    static KoVector3 Local(const KoMatrix44& m, const KoVector3& p)
    {
        const KoVector3 d = p - m.GetRowW().AsKoVector3();
        return KoVector3(d.DotProduct(m.GetRowX().AsKoVector3()).v, d.DotProduct(m.GetRowY().AsKoVector3()).v,
                         d.DotProduct(m.GetRowZ().AsKoVector3()).v);
    }
};

// Twelve edges, each joining two corners that differ along one axis only.
TEST_F(DebugDraw, ABoxDrawsItsTwelveEdges)
{
    const EmCollShapeBox box(KoVector3(1, 2, 3));
    const KoMatrix44 m = Placed();
    box.DebugRender(0x11223344u, m);
    const std::vector<Vertex> lines = Lines();
    ASSERT_EQ(lines.size(), 24u);
    int along[3] = {0, 0, 0};
    for (size_t i = 0; i < lines.size(); i += 2) {
        const KoVector3 a = Local(m, lines[i].p), b = Local(m, lines[i + 1].p);
        for (const KoVector3& c : {a, b}) {
            EXPECT_NEAR(std::fabs(c.x), 1.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(c.y), 2.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(c.z), 3.0f, 1e-3f);
        }
        const KoVector3 d = b - a;
        const int differ = (std::fabs(d.x) > 1e-3f) + (std::fabs(d.y) > 1e-3f) + (std::fabs(d.z) > 1e-3f);
        EXPECT_EQ(differ, 1);
        ++along[std::fabs(d.x) > 1e-3f ? 0 : std::fabs(d.y) > 1e-3f ? 1 : 2];
        EXPECT_EQ(lines[i].colour, 0x11223344u);
        EXPECT_EQ(lines[i + 1].colour, 0x11223344u);
    }
    EXPECT_EQ(along[0], 4);
    EXPECT_EQ(along[1], 4);
    EXPECT_EQ(along[2], 4);
}

// Both rims in eight chords each and eight uprights between them.
TEST_F(DebugDraw, ACylinderDrawsTwoRimsAndEightUprights)
{
    const EmCollShapeCylinder cylinder(0.5f, 1.5f);
    const KoMatrix44 m = Placed();
    cylinder.DebugRender(0xFF00FFFFu, m);
    const std::vector<Vertex> lines = Lines();
    ASSERT_EQ(lines.size(), 48u);
    int uprights = 0, rims = 0;
    for (size_t i = 0; i < lines.size(); i += 2) {
        const KoVector3 a = Local(m, lines[i].p), b = Local(m, lines[i + 1].p);
        for (const KoVector3& c : {a, b}) {
            EXPECT_NEAR(c.x * c.x + c.z * c.z, 0.25f, 1e-3f);
            EXPECT_NEAR(std::fabs(c.y), 1.5f, 1e-3f);
        }
        if (std::fabs(a.y - b.y) > 1e-3f) {
            ++uprights;
            EXPECT_NEAR(a.x, b.x, 1e-3f);
        } else {
            ++rims;
            EXPECT_NEAR((b - a).GetLength().v, 2 * 0.5f * std::sin(3.14159265f / 8), 1e-3f); // a 45 degree chord
        }
    }
    EXPECT_EQ(uprights, 8);
    EXPECT_EQ(rims, 16);
}

// A sphere is drawn at the placed centre, its radius scaled by the largest
// row of the transform.
TEST_F(DebugDraw, ASphereDrawsARingOfItsScaledRadius)
{
    const EmCollShapeSphere sphere(0.5f);
    KoMatrix44 m = Placed();
    m.SetRowY(m.GetRowY() * 3.0f);
    sphere.DebugRender(0xFFFFFFFFu, m);
    const std::vector<Vertex> lines = Lines();
    ASSERT_FALSE(lines.empty());
    for (const Vertex& v : lines)
        EXPECT_NEAR((v.p - KoVector3(3, -2, 5)).GetLength().v, 1.5f, 1e-3f);
}

// The world draws only what its switches show, each object at its world
// transform in its debug colour; contact normals are drawn by the collision
// pass, twice the normal long from the point on A.
TEST_F(DebugDraw, TheWorldDrawsWhatItsSwitchesShow)
{
    FakeBody* track = AddBox(KoVector3(0, 0, 0), 0x1, kTypeCircuit);
    FakeBody* item = AddBox(KoVector3(0, 1.5f, 0), 0x4);
    ObjectOf(item)->m_debugColor = 0xABCDEF01u;
    m_world.DebugRender();
    EXPECT_TRUE(Lines().empty());
    EmCollisionWorld::g_bShowCollisionItems = true;
    m_world.DebugRender();
    std::vector<Vertex> lines = Lines();
    ASSERT_EQ(lines.size(), 24u);
    for (const Vertex& v : lines) {
        EXPECT_EQ(v.colour, 0xABCDEF01u);
        EXPECT_NEAR(std::fabs(v.p.y - 1.5f), 1.0f, 1e-5f);
    }
    EmCollisionWorld::g_bShowCollisionTrack = true;
    m_world.DebugRender();
    EXPECT_EQ(Lines().size(), 48u);
    ObjectOf(track)->SetDebugRender(false);
    m_world.DebugRender();
    EXPECT_EQ(Lines().size(), 24u);

    // The two boxes overlap by half a metre: the pass draws each contact,
    // green while it is new.
    m_world.Update();
    EXPECT_TRUE(Lines().empty());
    EmCollisionWorld::g_bShowCollision = true;
    m_world.Update();
    lines = Lines();
    EmCollisionResult* result = OnlyResult();
    ASSERT_NE(result, nullptr);
    ASSERT_GT(result->m_uValidPoints, 0u);
    ASSERT_EQ(lines.size(), 2 * result->m_uValidPoints);
    for (uint32_t i = 0; i < result->m_uValidPoints; ++i) {
        const EmCollisionPoint& point = result->m_points[i];
        EXPECT_EQ(lines[2 * i].p, point.m_vPointA);
        EXPECT_VEC3_NEAR(lines[2 * i + 1].p - point.m_vPointA, -2 * point.m_normal.m_vDir.x,
                         -2 * point.m_normal.m_vDir.y, -2 * point.m_normal.m_vDir.z, 1e-5f);
        EXPECT_EQ(lines[2 * i].colour, 0xFF00FF00u);
    }
    // Lifted 1 cm clear, the kept points are apart: cyan.
    Place(item, KoVector3(0, 2.01f, 0));
    m_world.Update();
    lines = Lines();
    ASSERT_EQ(lines.size(), 2 * result->m_uValidPoints);
    ASSERT_FALSE(lines.empty());
    for (const Vertex& v : lines)
        EXPECT_EQ(v.colour, 0xFF00FFFFu);
}

// Items' frames: the three axes from the origin in red, green and blue, and
// the cached box; bodies whose records are not items' are left out.
TEST_F(DebugDraw, TheExtraDrawingShowsItemFrames)
{
    CollidableBodySetup itemRecord(Hash("crate"));
    itemRecord.m_uClassNameFlag |= kClass_ItemSetup;
    CollidableBodySetup plainRecord(Hash("post"));
    FakeBody* item = AddBox(KoVector3(4, 0, 0), 0x4);
    item->m_pSetupObject = &itemRecord;
    FakeBody* post = AddBox(KoVector3(-4, 0, 0), 0x4);
    post->m_pSetupObject = &plainRecord;
    m_world.DebugRenderExtra();
    const std::vector<Vertex> lines = Lines();
    ASSERT_EQ(lines.size(), 6u + 24u);
    const uint32_t colours[3] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu};
    const KoVector3 axes[3] = {KoVector3(1, 0, 0), KoVector3(0, 1, 0), KoVector3(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(lines[2 * axis].p, KoVector3(4, 0, 0));
        EXPECT_EQ(lines[2 * axis + 1].p, KoVector3(4, 0, 0) + axes[axis]);
        EXPECT_EQ(lines[2 * axis].colour, colours[axis]);
    }
    for (size_t i = 6; i < lines.size(); ++i)
        EXPECT_NEAR(std::fabs(lines[i].p.x - 4.0f), 1.001f, 1e-5f); // the box with its margin
}

} // namespace
