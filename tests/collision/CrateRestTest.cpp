// A crate dropped on a flat mesh, level, tilted and on an edge, or released
// partly under it: it comes to rest, falls asleep lying on the plane and
// stays there, the same on every run.
#include <gtest/gtest.h>

#include <vector>

#include "../framework/GameTimeScope.h"
#include "CollisionMeshFixture.h"
#include "CrateDrop.h"

namespace {

class CrateRest : public CollisionMeshTest {
protected:
    CrateRest() : m_file({Payload(Grid("plane.CollisionData", 20))}) {}

    GameTimeScope m_time;
    LinkedMeshFile m_file;
};

TEST_F(CrateRest, ACrateDroppedOnAPlaneComesToRestOnIt)
{
    ASSERT_NE(LinkedMeshFile::Find("plane.CollisionData"), nullptr);
    const struct {
        const char* how;
        KoQuaternion rotation;
        float height; // of its centre above the plane, released
    } drops[] = {
        {"level", KoQuaternionConstants::g_IDENTITY, 0.5f},
        {"level, just above", KoQuaternionConstants::g_IDENTITY, 0.508f},
        {"tilted", Turn(KoVector3(0.8f, 0.0f, -0.6f), 0.35f), 2.5f},
        {"on an edge", Turn(KoVector3(1.0f, 0.0f, 0.0f), 0.785398f), 2.5f},
        {"on a corner", Turn(KoVector3(0.57735f, 0.0f, 0.816497f), 0.955317f), 2.5f},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.how);
        const std::vector<CrateState> run = DropCrate("Plane", KoVector3(10, drop.height, 10), drop.rotation, 1500);
        ExpectComesToRest(run);
        EXPECT_TRUE(DropCrate("Plane", KoVector3(10, drop.height, 10), drop.rotation, 1500) == run);
    }
}

// The ground is one-sided: a crate released with its centre under it, most
// of the crate still above, comes out through the top and rests there.
TEST_F(CrateRest, ACrateReleasedPartlyUnderTheGroundComesUpOnTop)
{
    for (float under : {0.05f, 0.2f, 0.4f}) {
        SCOPED_TRACE(testing::Message() << "centre " << under << " m under the ground");
        const std::vector<CrateState> run =
            DropCrate("Plane", KoVector3(10, -under, 10), KoQuaternionConstants::g_IDENTITY, 600);
        const CrateState& last = run.back();
        // On top, not under: a crate pushed the shorter way would sleep
        // with its centre below the ground.
        EXPECT_TRUE(last.asleep);
        EXPECT_NEAR(last.position.y, 0.5f, 0.05f);
        EXPECT_GT(last.lowest, -0.05f);
    }
}

} // namespace
