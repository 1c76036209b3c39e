// The sample disc's harbour drawn through the gl back end by the engine's
// render walk from a fixed camera, against a golden picture checked by eye
// (regenerate with KART_UPDATE_GOLDENS=1, and say why in the commit).
#include <gtest/gtest.h>

#include <vector>

#include "HarbourSceneTest.h"
#include "collision/CollisionDebugSwitches.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "engine/debug/KoDebugPrims.h"
#include "resources/formats/DataRegistries.h"
#include "engine/tree/KoRenderTree.h"
#include "resources/formats/ForestManager.h"
#include "TestPaths.h"

namespace {

class HarbourPictureTest : public HarbourSceneTest {};

// From 35 units above the straight behind the start line, looking down it
// and across the far bend to the back straight.
TEST_F(HarbourPictureTest, TheHarbourLooksAsItDid)
{
    KoRenderTree* tree = nullptr;
    ASSERT_NE(g_forestManager.FindForestAndTree(Hash("track.Forest"), Hash("track"), &tree), nullptr);
    ASSERT_NE(tree, nullptr);
    Instance track(tree->CreateInstance(0, false));
    ASSERT_NE(track, nullptr);

    KoMatrix44 to, turn, tilt;
    to.SetToTranslation(KoVector3(95.0f, -35.0f, 60.0f));
    turn.SetToYRotation(1.95f);
    tilt.SetToXRotation(0.35f);
    KoMatrix44 place = to * turn * tilt;
    track->m_pWorldTransform = &place;
    track->UpdateWorldTransforms();

    gl_test::ClearFrame(GXColor{120, 170, 230, 255}, 640, 448);
    track->Render();

    gl_test::ExpectFrameMatchesGolden(640, 448, 4, std::string(KART_SOURCE_DIR) + "/tests/track/goldens/harbour.png", 12, 30);
}

// The developer's collision view of the same stretch: the collision mesh as
// wire, green where it can be driven on, red along its barriers, over
// black, with each face's normal.
TEST_F(HarbourPictureTest, TheCollisionWireShowsWhereTheHarbourCanBeDriven)
{
    ResetSurfaceTypes();
    std::string surfaces = ReadContent("Resource/surfacetypes.def");
    ASSERT_TRUE(ParseSurfaceDefinitionText(surfaces.data()));
    CollisionHeader* header = g_collisionDataManager.Find("track.CollisionData");
    ASSERT_NE(header, nullptr);
    EmCollisionCache::CreateCache();
    EmCollisionCache::Preallocate();
    EmCollShapeMesh mesh(header);

    KoMatrix44 to, turn, tilt;
    to.SetToTranslation(KoVector3(95.0f, -35.0f, 60.0f));
    turn.SetToYRotation(1.95f);
    tilt.SetToXRotation(0.35f);
    const KoMatrix44 place = to * turn * tilt;
    CollisionDebugSwitches::g_bShowCollisionAsWire = true;
    CollisionDebugSwitches::g_bShowCollisionDrivable = true;
    CollisionDebugSwitches::g_bShowCollisionNormals = true;
    Debug_InitDebugPrims(false);
    Debug_SetBatch(0);
    EmCollShapeMesh::BeginDebugRenderPass();
    mesh.DebugRender(0xFFFFFFFFu, place);
    CollisionDebugSwitches::g_bShowCollisionAsWire = false;
    CollisionDebugSwitches::g_bShowCollisionDrivable = false;
    CollisionDebugSwitches::g_bShowCollisionNormals = false;
    // Every triangle once, though the octree's leaves list most of them
    // several times: three edges and a normal each.
    EXPECT_EQ(s3dLines[0].vertsUsed, 2u * 4u * mesh.GetMeshHeader()->m_numTriangles);

    gl_test::ClearFrame(GXColor{0, 0, 0, 255}, 640, 448);
    Debug_FlushBatchedPrims();
    Debug_DeleteDebugPrims();
    ResetSurfaceTypes();
    gl_test::ExpectFrameMatchesGolden(640, 448, 2,
                                      std::string(KART_SOURCE_DIR) + "/tests/track/goldens/harbour_collision_wire.png",
                                      24, 200);
}

} // namespace
